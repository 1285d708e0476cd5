// The guided leg's map behind the maneuver analysis's services.
#include "core/nav/guide_map.h"

#include <cstring>

#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/route/junction_cache.h"
#include "core/route/road_flags.h"

namespace {

GuideMap* Of(void* user) { return static_cast<GuideMap*>(user); }

bool Marked(MapContext* map, kit::ObjId id, float x, float y) {
  const int32_t flags = Route_RoadFlags(map, id, x, y);
  return flags >= 0 && (flags & kRoadFlagRoundabout) != 0;
}

bool Junction(void* user, int32_t mapId, int32_t link, float x, float y, float probe,
              guide::JunctionEntry* out) {
  return GuideMap_Junction(Of(user), mapId, link, x, y, probe, out);
}

bool Roundabout(void* user, const RouteStep& step, float x, float y) {
  MapContext* map = MapHandle_Context(Of(user)->map);
  return map && Marked(map, step.roadId1, x, y);
}

const char* Label(void* user, int32_t roadClass) {
  const GuideMap* g = Of(user);
  return g->classLabel(g->labelUser, roadClass);
}

}  // namespace

bool GuideMap_Junction(GuideMap* g, int32_t mapId, int32_t link, float x, float y, float probe,
                       guide::JunctionEntry* out) {
  MapContext* map = MapHandle_Context(g->map);
  if (!map) return false;
  const JunctionCacheEntry* e = Junction_GetRoads(0, map->engine, g->map, mapId, link, x, y,
                                                  static_cast<int32_t>(probe));
  if (!e) return false;
  *out = guide::JunctionEntry{};
  out->point = {x, y};
  // Every slot, the unused ones too: a turn mask's bits name the roads by
  // their slots.
  static_assert(guide::kJunctionRoads == kJunctionRoads);
  out->roadCount = kJunctionRoads;
  for (int32_t i = 0; i < kJunctionRoads; ++i) {
    const JunctionRoad& from = e->roads[i];
    guide::JunctionRoad& r = out->roads[i];
    r.link = -1;
    r.point = {x, y};  // an unused slot lies at the junction
    if (from.link < 0) continue;
    r.link = from.link;
    r.roadId = from.roadId;
    r.point = {from.x, from.y};
    r.bearing = from.bearing;
    r.turnMask = from.mask;
    r.roadClass = static_cast<int16_t>(from.layerCode);
    static_assert(sizeof r.name == sizeof from.name);
    std::memcpy(r.name, from.name, sizeof r.name);
    r.name[sizeof r.name - 1] = 0;
  }
  // The marks once the entry is copied: reading the road attributes takes
  // a while, and the entry is the cache's to replace.
  for (guide::JunctionRoad& r : out->roads)
    r.roundabout = r.link >= 0 && Marked(map, r.roadId, x, y) ? 1 : 0;
  return true;
}

guide::GuideServices GuideMap_Services(GuideMap* g) {
  guide::GuideServices s{};
  s.junction = Junction;
  s.roundabout = Roundabout;
  s.classLabel = g->classLabel ? Label : nullptr;
  s.user = g;
  return s;
}
