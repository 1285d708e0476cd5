// The routing network of a damaged map member, read and used by a fresh
// engine for every input: the map opens (its network is read), every
// region is made a working region, the matrices of both modes are read or
// computed, routes are planned within a region and across the map, and a
// route is built along points; then everything is freed.
// Byte 0 chooses: bit 0 the packed form (version 2.0.0.2), bit 1 patching
// only the routing and turn tables (positions count from the routing
// table's start) instead of the whole member. Each following 3 bytes are a
// 16-bit position and a byte to store there.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/api/engine_setup.h"
#include "core/map/draw_state.h"
#include "core/map/map_context.h"
#include "core/map/map_engine.h"
#include "core/map/map_table.h"
#include "core/route/route_along.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"
#include "core/route/route_plan.h"
#include "kit/le_bytes.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/grid_city.h"
#include "tools/lib/map_member_writer.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/pkg_writer.h"

namespace {

tools::GridCity City(bool packed) {
  tools::GridCityOptions o;
  o.columns = o.rows = 14;
  o.tileBlocks = 7;
  o.modeKeys = {1, 2};
  o.version = packed ? "2.0.0.2" : "2.0.0.1";
  tools::GridCity city = tools::MakeGridCity(o);
  // A turn record in region 1, so that turn data is read too.
  auto net = std::make_shared<tools::RouteNetRec>(*city.package.maps[0].routing);
  tools::RouteRegionRec& r = net->regions[1];
  r.turns.push_back({{(1 << 16) | 0, (1 << 16) | 1, (1 << 16) | 2}});
  r.nodeRestrictions.assign(static_cast<size_t>(r.slots()), -2);
  city.package.maps[0].routing = net;
  return city;
}

struct Template {
  tools::GridCity city;
  std::string package;  // with an empty map member, its last entry
  size_t sizeField;
  std::string member;
  size_t routing;  // where the routing table begins in the member
};

Template MakeTemplate(bool packed) {
  Template t{City(packed), {}, 0, {}, 0};
  const std::string name = t.city.package.maps[0].name + ".mhw";
  tools::PkgWriter w = tools::MapPackageWriter(t.city.package, {{name, std::string()}});
  t.package = w.Build().bytes();
  t.sizeField = w.EntryAt(w.entryCount() - 1) + tools::PkgWriter::kEntrySizeField;
  t.member = tools::MapMemberBytes(t.city.package.maps[0], packed);
  t.routing = kit::LoadLeU32(reinterpret_cast<const uint8_t*>(t.member.data()) + 8);
  return t;
}

std::string MemberOf(const Template& t, const uint8_t* data, size_t size, bool tablesOnly) {
  if (!tablesOnly) return fuzz::Patched(t.member, data, size);
  std::string tables = fuzz::Patched(t.member.substr(t.routing), data, size);
  return t.member.substr(0, t.routing) + tables;
}

MapEngine* NewEngine(const std::string& mapName) {
  MapEngine* e = MapEngine_New();
  if (!e) return nullptr;
  MapEngine_SetDataDir(e, "\\");
  std::strcpy(e->catalog->mapDir, "\\");
  std::strcpy(e->catalog->entries[0].name, mapName.c_str());
  e->catalog->firstKindCount = 1;
  DrawState_Defaults(e->draw);
  RouteEngine_Create("\\", e);
  return e;
}

void Plan(MapHandle map, const tools::GridCity& city, double c0, double r0, double c1, double r1,
          int32_t type, RouteResult* leg) {
  const tools::MapPoint a = city.At(c0, r0), b = city.At(c1, r1);
  Route_PlanInMap(0, nullptr, map, 0, map, a.x, a.y, b.x, b.y, type, nullptr, nullptr, leg);
}

const Template& TemplateOf(bool packed) {
  static const Template templates[2] = {MakeTemplate(false), MakeTemplate(true)};
  return templates[packed];
}

}  // namespace

// Seeds: patch lists over the whole member and over its routing tables.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked([] {
    std::vector<std::string> seeds;
    for (uint8_t packed : {0, 1}) {
      const Template& t = TemplateOf(packed);
      seeds.push_back(fuzz::SpreadPatches(packed, t.member, 64));
      seeds.push_back(fuzz::SpreadPatches(packed | 2, t.member.substr(t.routing), 64));
    }
    return seeds;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<RouteStep> steps(3 * kLegSteps);
  static std::vector<MapPointF> points(3 * kLegPoints);
  const uint8_t choice = size > 0 ? data[0] : 0;
  const Template& t = TemplateOf(choice & 1);
  const std::string member = MemberOf(t, data, size, choice & 2);
  std::string bytes = t.package + member;
  for (int i = 0; i < 4; ++i)
    bytes[t.sizeField + i] = static_cast<char>(member.size() >> (8 * i));
  fuzz::WriteScratchFile(tools::kMapPackageFile, bytes);

  const std::string name = t.city.package.maps[0].name;
  MapEngine* engine = NewEngine(name);
  if (!engine) return 0;
  MapHandle map = MapEngine_OpenMap(engine, 0, name.c_str(), "sa", 0);
  if (map && *map) {
    MapContext* m = *map;
    if (const RouteNetwork* net = RouteNet_Of(m)) {
      for (int32_t r = -1; r <= net->highestRegion + 1; ++r) RouteNet_LoadRegions(m, r, r + 1);
      for (int32_t key : {1, 2, 5}) {
        RouteNet_PrepareMode(m, key);
        RouteNet_ReleaseBlocks(m);
      }
    }
    RouteResult legs[3];
    for (int i = 0; i < 3; ++i) {
      legs[i] = RouteResult{0, -1.0f, 0, 0, points.data() + i * kLegPoints, 0, steps.data() + i * kLegSteps};
    }
    Plan(map, t.city, 1, 1.5, 3, 2, 2, &legs[0]);
    Plan(map, t.city, 0.5, 0, 12, 13.3, 1, &legs[0]);
    Plan(map, t.city, 12.5, 1, 2, 11, 3, &legs[0]);
    const MapPointF along[] = {{t.city.At(1.5, 1).x, t.city.At(1.5, 1).y},
                               {t.city.At(2.2, 1).x, t.city.At(2.2, 1).y},
                               {t.city.At(2, 1.5).x, t.city.At(2, 1.5).y}};
    Route_AlongPoints(0, 0, map, 3, along, legs);
  }
  MapEngine_Free(engine);
  return 0;
}
