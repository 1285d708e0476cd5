/*
 * Sets the destination and keeps the page table's route-point records, region names and query city
 * in step with the core. Oprt_SetDestName ties these together: it hands the position to the
 * engine, fills the destination record, refreshes the start record, lets the road-name bar explain
 * a missing route and saves the name to the settings. Region names come from the current map's
 * base record or, for another map, from a queried service.
 */
#include "panel/view/route_points.h"

#include <cstring>

#include "common/query_cursor.h"
#include "panel/base/panel.h"
#include "panel/base/settings_file.h"
#include "panel/base/skin_name.h"
#include "panel/view/route_summary.h"

namespace {

constexpr int32_t kReadMapBaseService = 32773;
constexpr int32_t kGisRecordBytes = 216;
constexpr int32_t kRegionNameAt = 63;  // the region name in a GisBase record
constexpr int32_t kGisTextBytes = 21;  // the region name's bytes there
constexpr size_t kLineBytes = 256;
constexpr int32_t kNameBytes = 256;  // a road name of the name pair

typedef int32_t (*ReadMapBaseFn)(void* output, int32_t index);

// Has no null checks, so callers must have tested Panel() and its pages first.
OprtPageTail* Tail() { return &Panel()->pages->area.tail; }

constexpr int32_t kChineseCodePage = 936;

// A start the route can leave from: a point inside one of the maps.
bool StartKnown(const PanelState* p) {
  const LonLatF& start = p->core->route->routePoints[0];
  // 0,0 stands for no start; without Api_MapIndexAt a start elsewhere is taken as known.
  if (start.lon == 0 && start.lat == 0) return false;
  return !p->api->Api_MapIndexAt || p->api->Api_MapIndexAt(p->base->nav, start.lon, start.lat) >= 0;  // 19
}

}  // namespace

void Oprt_TellNoStart() {
  PanelState* p = Panel();
  if (!p || !p->core || !p->api->Api_SetNamePair) return;
  if (Panel_RouteExists()) return;
  const bool chinese = p->core->draw->codePage == kChineseCodePage;
  const bool started = Panel_FixValid() || StartKnown(p);
  const char* said = started ? (chinese ? kNoRouteGbk : kNoRouteText) : (chinese ? kNoStartGbk : kNoStartText);
  p->api->Api_SetNamePair(p->base->engine, said, "");  // slot 5
  Panel_InvalidateMap();
}

void Oprt_ForgetNoStart() {
  PanelState* p = Panel();
  if (!p || !p->api->Api_GetNamePair || !p->api->Api_SetNamePair) return;
  char first[kNameBytes] = {}, next[kNameBytes] = {};
  p->api->Api_GetNamePair(p->base->engine, first, next);
  // Clears the bar only when it holds one of the four messages in full, so a road name there
  // stays.
  for (const char* said : {kNoStartGbk, kNoStartText, kNoRouteGbk, kNoRouteText})
    if (std::strcmp(first, said) == 0) p->api->Api_SetNamePair(p->base->engine, "", "");
}

void Oprt_SettingValue(const char* text, char* out, size_t size) {
  if (!out || size == 0) return;
  size_t n = 0;
  // n + 1 keeps a byte for the terminator: with size 4, "ab,cd" becomes "abc". A null text gives
  // an empty value.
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
  // Without the core the record gets its name and position, and its other fields keep their old
  // values.
  if (!p || !p->core) return;
  MapHandle map = Panel_CurrentMap();
  if (map && p->api->Map_LonLatToMap) p->api->Map_LonLatToMap(map, &record->x, &record->y, lon, lat);
  const int32_t current = p->core->catalog->currentIndex;
  if (mapIndex >= 0 && mapIndex == current) {
    record->mapIndex = mapIndex;
    if (map && p->api->Map_GetBaseRecord)
      if (const GisBase* base = p->api->Map_GetBaseRecord(map))
        Text_Copy(record->region, kGisTextBytes + 1, reinterpret_cast<const char*>(base) + kRegionNameAt);
    return;
  }
  // A negative index means unknown and is looked up from the position; if it stays negative, the
  // region ends up empty.
  if (mapIndex < 0 && p->api->Api_MapIndexAt && p->base->nav)
    mapIndex = p->api->Api_MapIndexAt(p->base->nav, lon, lat);
  record->mapIndex = mapIndex;
  record->region[0] = '\0';
  if (p->shared->serviceQuery && mapIndex >= 0) {
    auto read = reinterpret_cast<ReadMapBaseFn>(p->shared->serviceQuery(kReadMapBaseService, 0));
    char base[kGisRecordBytes] = {};
    if (read && read(base, mapIndex) == 1) {
      // A name filling its 21 bytes would run on into the next field; the terminator at byte 83
      // cuts it to 20.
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
    // Rewrites the start record only when its map or position differs from the core's, so the name
    // of an unchanged start survives.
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
  // Runs even if the core refused the point, and says nothing when a route exists.
  Oprt_TellNoStart();
  char value[kLineBytes], line[kLineBytes];
  // Commas separate the fields of a settings line, so a name such as Bar, Grill is written as Bar
  // Grill and stays one value.
  Oprt_SettingValue(name, value, sizeof value);
  if (Skin_Format(line, sizeof line, "%s,%s,,,,,", "DSTNAME", value)) Oprt_WriteCfgKey("DSTNAME", line);
  return 1;
}

void Oprt_QueryMapName(char* out, size_t size) {
  PanelState* p = Panel();
  // Written before the checks, so out must have room for at least one byte.
  out[0] = '\0';
  MapHandle map = Panel_CurrentMap();
  if (!p || !map || !p->api->Map_GetBaseRecord) return;
  if (const GisBase* base = p->api->Map_GetBaseRecord(map)) {  // 25
    char name[kGisTextBytes + 1] = {};
    std::memcpy(name, reinterpret_cast<const char*>(base) + kRegionNameAt, kGisTextBytes);
    Text_Copy(out, size, name);
  }
}

void Oprt_QueryCityFromPlace() {
  PanelState* p = Panel();
  if (!p || !p->pages) return;
  if (const QueryCursor* place = p->shared->queryCursor) {
    // The extra zero byte ends a name that fills its kQueryNameSize bytes; an empty placeName
    // gives way to secondName.
    char city[kQueryNameSize + 1] = {};
    std::memcpy(city, place->placeName[0] ? place->placeName : place->secondName, kQueryNameSize);
    Text_Copy(Tail()->query.city, sizeof Tail()->query.city, city);
  }
}
