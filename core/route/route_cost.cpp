#include "core/route/route_cost.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/map/map_context.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"

namespace {

// The words of each road type, the map code page's (GBK) first, then English.
struct RoadWords {
  int32_t type;
  const char* words[2];
};
constexpr RoadWords kRoadWords[] = {
    {2, {"\xB8\xDF\xCB\xD9", "HIGHWAY"}},    // gaosu
    {3, {"\xB8\xDF\xBC\xDC", "MOTORWAY"}},   // gaojia
    {4, {"\xC1\xA2\xBD\xBB", "CROSSROAD"}},  // lijiao
    {5, {"\xCB\xED\xB5\xC0", "TUNNEL"}},     // suidao
    {6, {"\xB6\xC9", "FERRY"}},              // du
    {7, {"\xC7\xC5", "BRIDGE"}},             // qiao
    {8, {"\xBF\xEC\xCB\xD9", "FASTWAY"}},    // kuaisu
    {9, {"\xBB\xB7\xB5\xBA", "CIRCLE"}},     // huandao
};
constexpr float kPreferredFactor = 0.5f;

}  // namespace

int32_t RoadType_FromName(const char* text) {
  if (!text) return 1;
  for (const RoadWords& r : kRoadWords)
    for (const char* w : r.words)
      if (std::strstr(text, w)) return r.type;
  return 1;
}

int32_t Route_RoadTypeOfClass(const MapContext* map, int32_t classCode) {
  if (!map) return 1;
  const std::string label(Style_ClassLabel(&map->defaultStyle, classCode));
  return RoadType_FromName(label.c_str());
}

float Route_ClassCodeFactor(const MapContext* map, int32_t classCode) {
  const RouteNetwork* net = RouteNet_Of(map);
  if (!net || classCode < kFirstRoadClass || classCode > kLastRoadClass) return kDefaultClassSpeed;
  const RouteNetHeader& h = net->header;
  for (int32_t i = 0; i < h.classCount; ++i)
    if (h.classCodes[i] == classCode) return h.classSpeeds[i];
  return kDefaultClassSpeed;
}

float Route_ClassFactorOfId(const MapContext* map, kit::ObjId roadId) {
  return Route_ClassCodeFactor(map, kit::ObjId_Class(&roadId));
}

bool Route_LinkCost(const RoadPreference* preference, const MapContext* map, int32_t type,
                    float* cost, const RouteNode& node, int32_t arc, int32_t classCode) {
  const kit::ObjId road = RouteNode_Road(node, arc);
  // A speed a user gave the road replaces the arc's own; the shortest
  // route weighs its length by how much slower it became.
  const float given = preference && map ? RoadFactors_Speed(preference->roads, map->catalogIndex, road) : 0.0f;
  if (type == kRouteShortest) {
    if (given > 0) *cost *= Route_ClassFactorOfId(map, road) / given;
    return std::isnan(*cost);
  }
  float speed = given > 0 ? given : node.speed[arc];
  if (preference && map && preference->mapId == map->catalogIndex && preference->roadId == road &&
      preference->factor != 1.0f)
    speed = preference->factor * speed;
  // A speed of 0 divides by zero and a cost that is not a number breaks the
  // open list's order: such arcs are never used.
  if (!(speed > 0)) return true;
  *cost = (*cost + kLinkCostAllowance) / speed;
  if (std::isnan(*cost)) return true;
  if (type == kRouteFastest) return false;
  const int32_t c = classCode >= 0 ? classCode : kit::ObjId_Class(&road);
  if (Route_TypeExcludesClass(map, type, c)) return true;
  const int32_t t = Route_RoadTypeOfClass(map, c);
  if ((type == 4 && (t == 3 || t == 8)) || (type == 6 && t == 2)) *cost *= kPreferredFactor;
  return false;
}

bool Route_TypeExcludesClass(const MapContext* map, int32_t type, int32_t c) {
  if (type == kRouteShortest || type == kRouteFastest) return false;
  if (c < kFirstRoadClass || c > kLastRoadClass) return true;
  const int32_t t = Route_RoadTypeOfClass(map, c);
  return (type == 3 && (t == 2 || t == 3 || t == 8)) || (type == 5 && t == 2);
}
