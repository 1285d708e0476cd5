// Showing a chosen result row on the map, as every search dialog does at
// OK: the row's point becomes the view's centre (in degrees and in map
// units), the view zooms to an entry of the navigation settings' zoom
// table, the display block's cursor and name take the place, the map moves
// there, and the place is kept as a recent destination.
//
// Threads: the window thread. No busy word: the view's fields are the
// shell's and the core's, written here only while a dialog is open.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dialogs/records/dlg_records.h"

// Zoom-table entries the dialogs zoom to.
inline constexpr int32_t kZoomEntryRoad = 6;
inline constexpr int32_t kZoomEntryHouse = 1;

// The view's centre and map centre on the row's map point; then the zoom of
// the entry (nothing when the settings hold no such entry). 1 when the
// point could be converted.
int32_t Place_CentreOn(const ResultRow& row, int32_t zoomEntry);
// The view's width in map units for the zoom-table entry (the mean of its
// two metre values per pixel, in map units, times the map window's width);
// 0 when the settings have no table or the table no such entry.
float Place_ZoomWidthUnits(int32_t zoomEntry);
// The list line without its area text ("name  [areas]" -> "name"), into
// `name` of `size` bytes; the area names inside the brackets into the host
// record's area text when `keepArea`.
void Place_SplitLine(const char* line, char* name, size_t size, bool keepArea);
// Moves the map to the place (refused outside -180..180, -90..90) with the
// display block's selection named after it: 1.
int32_t MsgDlg_GoToMap(float lon, float lat, const char* name, intptr_t unused1, intptr_t unused2);
// The display block's cursor on the view centre and its name, the map moved
// there (MsgDlg_GoToMap).
void Place_ShowOnMap(const char* name);
// The display block's cursor kept as a recent destination under `name`.
void Place_KeepRecent(const char* name);
// The map window asked to redraw.
void Place_Redraw();
