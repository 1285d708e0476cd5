// NavCore_ServiceQuery: the one service function plug-ins, the bus
// manager, the panel, the dialogs and the sound-control library reach the
// shell through, with a code from 32769 to 32856 and one argument. A code
// returns a function of the shell, the core or the panel, a record or word,
// performs a small action, or stores a hook; a code without a meaning, or
// one that reaches a library that is not bound, returns 0 and does nothing.
//
// Threads: the window thread (plug-in code runs there); the hook setters
// store atomically since the hooks are read on other threads.
#pragma once

#include <cstdint>

#include "dialogs/msgdlg_api.h"
#include "panel/oprt_api.h"

// The host exports some codes hand out; installed once by the library's
// export file, since they live there.
struct ShellExportTable {
  void* mapCount;        // GetRoavelMap_Count
  void* currentMapBase;  // GetCurrent_RoavelMap_Base
  void* allMapBase;      // GetAll_RoavelMap_Base
  void* openAsCurrent;   // Open_As_Current_RoavelMap
  void* mapToLonLat;     // RoavelMap_GetJWxyFromGxy
  void* lonLatToMap;     // RoavelMap_GetGxyFromJWxy
  void* screenToMap;     // RoavelMap_GetFxy
  void* mapToScreen;     // RoavelMap_GetXY
  void* setCenter;       // Set_RoavelMap_Center
  void* setCodePage;     // SetCodePage_SmartRoavelDll
  void* showNavigator;   // ShowRoavel_SmartRoavelDll
};
void NavCore_SetExportTable(const ShellExportTable* table);

intptr_t NavCore_ServiceQuery(int32_t code, intptr_t argument);

// Service functions handed out.
// (page out, button out) -> 1: the panel's current page and focused button.
int32_t Svc_GetCurrentButton(int32_t* page, int32_t* button);
// (text, unused, keep) : stops the speech under way unless `keep`, then
// posts the text (flushed).
void Svc_Speak(const char* text, intptr_t unused, int32_t keep);
intptr_t Svc_Identity(intptr_t value);
// The datum conversion of a GPS fix; 1.
int32_t Svc_ConvertFix(float lon, float lat, float alt, float* outLon, float* outLat, float* outAlt);
// The region map at a point, or -1.
int32_t Svc_MapIndexAt(float lon, float lat);
// (mode, longitude, latitude, count, records): the place at a point. In
// mode -200 each of the first one or two RoutePointRecords of `records`
// gets the name of the named road nearest to the point (in its region-name
// field, cut to it) and the point itself; the core's answer, 1 when a road
// was found, else 0 (records untouched). Other modes, or no main view or
// records, answer 0.
int32_t Svc_PlaceNameAt(int32_t mode, float lon, float lat, int32_t count, void* records);
// (button record, layout name or null, user value, search function): the
// plug-in's search dialog (2807) with the layout it names (cut to its
// field; "RoavelQueryBus_A" when none), then the pages after the dialog;
// the row chosen, or -1 (cancelled, or no dialog library).
int32_t Svc_OpenQueryDialog(OprtButton* button, const char* layout, intptr_t userValue, MsgDlgPlugSearchFn search);
// (record cell, page, button, then the addresses that receive the record's
// command text, type, target page, target button, blend mode and checked
// state): an empty cell is filled by the panel's lookup (a page outside
// 0..127 or a button outside 0..47 gives 0); a filled one is used as it
// is. 1, or 0 without a record.
int32_t Svc_GetButtonFields(OprtButton** cell, int32_t page, int32_t button, char** command, int32_t** type,
                            int32_t** targetPage, int32_t** targetButton, int32_t** blend, int32_t** checked);
// The core's 8-bit text drawing (base slot 11) with the map engine and the
// eight arguments; 0 without the core.
int32_t Svc_DrawText(HDC dc, const char* text, int32_t byteCount, RECT* rect, UINT flags, int32_t pixelSize,
                     COLORREF colour, intptr_t extra);
