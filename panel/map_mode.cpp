/*
 * Carries out map display commands and records the route's end points. Layer commands are
 * recognised by the fixed layout of their names; the style and perspective functions change the
 * shared view state and act further only when the value really differs. Setting a destination
 * hands it to the core first, then fills the page's two route points from the result, and finally
 * stores the name as a setting. Most functions do nothing when the panel or its core is absent.
 */
#include "panel/map_mode.h"

#include <cstdlib>
#include <cstring>

#include "panel/car_image.h"
#include "panel/page_change.h"
#include "panel/panel.h"
#include "panel/route_summary.h"
#include "panel/settings_file.h"
#include "panel/show_tx.h"
#include "panel/skin_name.h"

namespace {

constexpr int32_t kReadMapBaseService = 32773;
constexpr int32_t kGisRecordBytes = 216;
constexpr int32_t kRegionNameAt = 63;
constexpr int32_t kGisTextBytes = 21;
constexpr size_t kLineBytes = 256;

typedef int32_t (*ReadMapBaseFn)(void* output, int32_t index);

// Accepts "ShowTx", any one character and an underscore. The sixth character is tested first, so a
// name that ends there is not read past its terminator.
bool IsShowTx(const char* name) {
  return std::strncmp(name, "ShowTx", 6) == 0 && name[6] && name[7] == '_';
}

}  // namespace

int32_t Oprt_ShowTxRun(const char* name) {
  if (!IsShowTx(name)) return 0;
  if (std::strncmp(name + 8, "All_", 4) == 0) return Oprt_ShowTxAll(name);
  char key[64], line[128];
  // The setting is written only when the toggle succeeds, yet the command counts as handled either
  // way.
  if (Oprt_ShowTxToggle(name, nullptr, key, sizeof key, line, sizeof line))
    Oprt_WriteCfgKey(key, line);
  return 1;
}

int32_t Oprt_ShowTxState(const char* name, int32_t* checked) {
  if (!IsShowTx(name)) return 0;
  if (std::strncmp(name + 8, "All_", 4) == 0) {
    const int32_t state = Oprt_ShowTxAllState();
    // Position 12 follows "All_", as in "ShowTx1_All_1", and is at worst the terminator. State 1
    // checks the button ending in 1 and state -1 the one ending in 0; any other state checks
    // neither.
    const char digit = name[12];
    *checked = (state == 1 && digit == '1') || (state == -1 && digit == '0') ? 1 : 0;
    return 1;
  }
  if (name[6] < '0' || name[6] > '9') return 0;
  // The digit before the underscore counts hundreds: "ShowTx1_25" is layer 1 * 100 + 25 = 125.
  const int32_t layer = (name[6] - '0') * 100 + static_cast<int32_t>(std::strtol(name + 8, nullptr, 10));
  *checked = Oprt_LayerVisibility(layer) >= 1 ? 1 : 0;
  return 1;
}

int32_t Oprt_SetDayNightDigit(int32_t digit) {
  PanelState* p = Panel();
  if (!p || !p->core) return 1;
  NavViewState* view = p->core->view;
  if (view->styleNumber % 10 == digit) return 1;
  // Only the last decimal digit changes: style 21 with digit 2 becomes 22. The same digit returned
  // above, so styles are not reloaded without need.
  view->styleNumber = view->styleNumber / 10 * 10 + digit;
  if (p->api->Api_LoadViewStyles && view->mainView)
    p->api->Api_LoadViewStyles(view->mainView, view->styleNumber, view->styleFolder);
  Panel_SetRedraw();
  return 1;
}

int32_t Oprt_SetDayNight(int32_t digit) {
  // Returns -1 without touching the style unless the settings allow outside switching, so a caller
  // can tell a refusal from the usual 1.
  PanelState* p = Panel();
  if (!p || !p->settings || p->settings->outsideDayNight != 1) return -1;
  return Oprt_SetDayNightDigit(digit);
}

void Oprt_Set3D(int32_t flag) {
  PanelState* p = Panel();
  if (!p || !p->core) return;
  NavViewState* view = p->core->view;
  // Compared before the value is overwritten, so the car image is loaded again only on a real
  // change.
  const bool changed = view->perspectiveValue != flag;
  view->perspectiveValue = flag;
  if (view->perspective) *view->perspective = flag;
  if (changed) Oprt_LoadCarImage();
}

// Drops line breaks and commas, which would split a stored setting line: "A,B" becomes "AB". Null
// text gives an empty string, and longer text is cut to leave room for the terminator.
void Oprt_SettingValue(const char* text, char* out, size_t size) {
  if (!out || size == 0) return;
  size_t n = 0;
  for (const char* c = text ? text : ""; *c && n + 1 < size; ++c)
    if (*c != '\r' && *c != '\n' && *c != ',') out[n++] = *c;
  out[n] = '\0';
}

void Oprt_FillRoutePoint(RoutePointRecord* record, float lon, float lat, const char* name,
                         int32_t mapIndex) {
  PanelState* p = Panel();
  Text_Copy(record->name, sizeof record->name, name);
  record->lon = lon;
  record->lat = lat;
  if (!p || !p->core) return;
  MapHandle map = Panel_CurrentMap();
  if (map && p->api->Map_LonLatToMap) p->api->Map_LonLatToMap(map, &record->x, &record->y, lon, lat);
  const int32_t current = p->core->catalog->currentIndex;
  // For the current map the region name comes straight from the loaded base record; other maps
  // have to go through the query service below.
  if (mapIndex >= 0 && mapIndex == current) {
    record->mapIndex = mapIndex;
    if (map && p->api->Map_GetBaseRecord)
      if (const GisBase* base = p->api->Map_GetBaseRecord(map))
        Text_Copy(record->region, kGisTextBytes + 1, reinterpret_cast<const char*>(base) + kRegionNameAt);
    return;
  }
  // A negative index asks for the map to be found by the coordinates.
  if (mapIndex < 0 && p->api->Api_MapIndexAt && p->base->nav)
    mapIndex = p->api->Api_MapIndexAt(p->base->nav, lon, lat);
  record->mapIndex = mapIndex;
  // Emptied first, so a missing service or a failed read leaves no region name from an earlier
  // point.
  record->region[0] = '\0';
  if (p->shared->serviceQuery && mapIndex >= 0) {
    auto read = reinterpret_cast<ReadMapBaseFn>(p->shared->serviceQuery(kReadMapBaseService, 0));
    char base[kGisRecordBytes] = {};
    if (read && read(base, mapIndex) == 1) {
      // Ends the name field by force, so that the copy cannot run on into the bytes after it.
      base[kRegionNameAt + kGisTextBytes - 1] = '\0';
      Text_Copy(record->region, sizeof record->region, base + kRegionNameAt);
    }
  }
}

int32_t Oprt_SetDestName(float lon, float lat, const char* name) {
  PanelState* p = Panel();
  if (!p) return 1;
  MapView* view = Panel_MainView();
  if (p->core && view && p->api->Api_SetDestination && p->api->Api_SetDestination(view, lon, lat)) {
    OprtPageTail* tail = &p->pages->area.tail;
    Oprt_FillRoutePoint(&tail->routePoints[1], lon, lat, name, p->core->catalog->currentIndex);
    const RouteRecord* r = p->core->route;
    RoutePointRecord* start = &tail->routePoints[0];
    // The start point is rewritten only when it differs from the planned start; otherwise it keeps
    // the name it has.
    if (start->mapIndex != r->planStartMapIndex || start->lon != r->routePoints[0].lon ||
        start->lat != r->routePoints[0].lat) {
      start->mapIndex = r->planStartMapIndex;
      start->lon = r->routePoints[0].lon;
      start->lat = r->routePoints[0].lat;
      start->x = r->routePointsMap[0].x;
      start->y = r->routePointsMap[0].y;
      Text_Copy(start->name, sizeof start->name, "GPS");
    }
    if (p->settings && p->settings->speakArrival >= 0) Oprt_SpeakRouteSummary();
  }
  // Runs even when the destination could not be set: the name is stored in any case, provided the
  // line can be formatted.
  char value[kLineBytes], line[kLineBytes];
  Oprt_SettingValue(name, value, sizeof value);
  if (Skin_Format(line, sizeof line, "%s,%s,,,,,", "DSTNAME", value)) Oprt_WriteCfgKey("DSTNAME", line);
  return 1;
}
