/*
 * Turns a chosen result row into the map's new position and a recent destination. Place_CentreOn
 * writes the row's point and zoom into the shared view, Place_ShowOnMap copies that centre to the
 * display block's cursor and calls MsgDlg_GoToMap, and Place_KeepRecent reads the cursor back, so
 * they have to run in that order. The shared view and display block carry the place between these
 * steps, which change nothing when the shared block is missing.
 */
#include "dialogs/lists/place_choice.h"

#include <cstring>

#include "dialogs/records/dialog_text.h"
#include "dialogs/records/recent_store.h"

namespace {

constexpr float kDegreesPerMetre = 9.009009e-6f;  // one degree = 111,000 m
constexpr char kAreaOpen[] = "  [";
constexpr int32_t kDisplayNameSize = 128;
constexpr int32_t kSelectionText = 128;  // the selection's first name
constexpr int32_t kPendingCalloutPaints = 32;

// Null when a link is missing and also when currentMap points at a zero value, so callers need a
// single test.
MapHandle CurrentMap() {
  const MapCatalog* catalog = g_dlg.shared ? g_dlg.shared->catalog : nullptr;
  return catalog && catalog->currentMap && *catalog->currentMap ? catalog->currentMap : nullptr;
}

}  // namespace

float Place_ZoomWidthUnits(int32_t entry) {
  const NavSettings* settings = g_dlg.shared ? g_dlg.shared->settings : nullptr;
  const NavViewState* view = g_dlg.shared ? g_dlg.shared->view : nullptr;
  MapHandle map = CurrentMap();
  // The table is the settings' to fill: without it, or without the entry,
  // the zoom stays.
  if (!settings || !settings->speedTable || entry < 0 || entry >= settings->speedTableCount || !map ||
      !g_dlg.api || !view || !view->mapWindow)
    return 0.0f;
  const SimSpeedRow& row = settings->speedTable[entry];
  // Metre values of 2 and 4 per pixel have the mean 3; a map window 800 pixels wide then gives 800
  // times the map units of 3 metres.
  const float metres = (row.lowMetresPerPixel + row.highMetresPerPixel) / 2.0f;
  RECT client{};
  GetClientRect(view->mapWindow, &client);
  return static_cast<float>(client.right - client.left) * g_dlg.api->Geo_MetresToMapUnits(map, metres);
}

int32_t Place_CentreOn(const ResultRow& row, int32_t zoomEntry) {
  NavViewState* view = g_dlg.shared ? g_dlg.shared->view : nullptr;
  MapHandle map = CurrentMap();
  if (!view || !map || !g_dlg.api) return 0;
  float lon = 0, lat = 0;
  g_dlg.api->Map_MapToLonLat(map, row.x, row.y, &lon, &lat);
  view->centreLon = lon;
  view->centreLat = lat;
  view->centreX = row.x;
  view->centreY = row.y;
  MsgDlgHostContext* host = g_dlg.handle->host;
  // Packed lowest byte first: region bytes 1, 2, 3 and marker 4 give 0x04030201.
  host->chosenRegionCode = row.region[0] | row.region[1] << 8 | row.region[2] << 16 | row.marker << 24;
  // At 0 both width fields keep their values, and the result is still 1.
  if (const float units = Place_ZoomWidthUnits(zoomEntry); units > 0.0f) {
    view->visibleWidthUnits = units;
    view->visibleWidthDeg = units * kDegreesPerMetre;
  }
  return 1;
}

void Place_SplitLine(const char* line, char* name, size_t size, bool keepArea) {
  if (!line) line = "";
  // In "Elm Road  [North]" the match is at byte 8, so the name is the first 8 bytes and the area
  // the 5 bytes before the closing bracket.
  const char* area = std::strstr(line, kAreaOpen);
  size_t nameBytes = area ? static_cast<size_t>(area - line) : std::strlen(line);
  while (nameBytes > 0 && line[nameBytes - 1] == ' ') --nameBytes;  // a row without area names
  Dlg_CopyText(name, size, line, nameBytes);
  if (!keepArea || !g_dlg.handle) return;
  MsgDlgHostContext* host = g_dlg.handle->host;
  // Emptied before the test below, so a row without an area does not keep the area of an earlier
  // choice.
  host->chosenAreaText[0] = '\0';
  if (!area) return;
  const char* inside = area + std::strlen(kAreaOpen);
  const char* close = std::strchr(inside, ']');
  Dlg_CopyText(host->chosenAreaText, sizeof host->chosenAreaText, inside,
               close ? static_cast<size_t>(close - inside) : std::strlen(inside));
}

int32_t MsgDlg_GoToMap(float lon, float lat, const char* name, intptr_t, intptr_t) {
  if (!g_dlg.shared) return 1;
  DisplayBlock* display = g_dlg.shared->display;
  if (name) Dlg_CopyText(reinterpret_cast<char*>(display->selection), kSelectionText, name, kSelectionText);
  // The negated range test refuses a NaN too, since a NaN fails these comparisons.
  if (!(lon >= -180.0f && lon <= 180.0f && lat >= -90.0f && lat <= 90.0f)) return 1;
  NavViewState* view = g_dlg.shared->view;
  view->centreLon = lon;
  view->centreLat = lat;
  const MapCatalog* catalog = g_dlg.shared->catalog;
  if (g_dlg.api && catalog->currentMap)
    g_dlg.api->Map_LonLatToMap(catalog->currentMap, &view->centreX, &view->centreY, lon, lat);
  display->cursorLon = lon;
  display->cursorLat = lat;
  display->nameCount = 1;
  view->redrawFlag = 1;
  display->lookupWord = kPendingCalloutPaints;
  if (view->mapWindow) InvalidateRect(view->mapWindow, nullptr, FALSE);
  return 1;
}

void Place_ShowOnMap(const char* name) {
  const NavViewState* view = g_dlg.shared ? g_dlg.shared->view : nullptr;
  if (!view) return;
  DisplayBlock* display = g_dlg.shared->display;
  display->cursorLon = view->centreLon;
  display->cursorLat = view->centreLat;
  char text[kDisplayNameSize];
  // A null name goes on as an empty text, because MsgDlg_GoToMap leaves the selection untouched
  // when it gets null.
  Dlg_CopyText(text, sizeof text, name ? name : "", kDisplayNameSize);
  MsgDlg_GoToMap(view->centreLon, view->centreLat, text, 0, 0);
}

void Place_KeepRecent(const char* name) {
  if (!g_dlg.recentOpen || !g_dlg.shared) return;
  const DisplayBlock* display = g_dlg.shared->display;
  Recent_SetPending(&g_dlg.recent, display->cursorLon, display->cursorLat, name);
  Recent_AddStamped(&g_dlg.recent);
}

void Place_Redraw() {
  NavViewState* view = g_dlg.shared ? g_dlg.shared->view : nullptr;
  if (!view) return;
  NavView_AskRedraw(view);
  if (view->mapWindow) InvalidateRect(view->mapWindow, nullptr, FALSE);
}
