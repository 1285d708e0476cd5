// The cross-map tables of a region map's member, damaged: its link table
// (table 0, read by leg estimates with the counts of an intact province
// file) and its boundary polygons (table 6, read by the lookup of the map
// holding a position), read by a fresh engine for every input.
// Byte 0 chooses: bit 0 the packed form (version 2.0.0.2); bit 1 the rest of
// the input checked as a boundary table by itself (and its polygons asked
// about a few points) instead of patching the member, whose tables 0 and 6
// take each 3 bytes as a 16-bit position (counted over the two tables
// together) and a byte to store there.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/map/map_table.h"
#include "core/route/border_costs.h"
#include "core/route/cross_map_state.h"
#include "core/route/map_at_point.h"
#include "kit/le_bytes.h"
#include "tests/fuzz/region_city_engine.h"

namespace {

constexpr int kLinkTable = 0;

struct Template {
  fuzz::CityPackage city;
  std::string memberName;  // the second map's
  std::string member;
  // Member offsets of tables 0 and 6, and their sizes.
  size_t at[2];
  size_t size[2];
};

Template MakeTemplate(bool packed) {
  Template t{fuzz::SmallCity(2, 1, packed), {}, {}, {}, {}};
  t.memberName = t.city.city.package.maps[1].name + ".mhw";
  t.member = *t.city.members.at(t.memberName);
  const auto* dir = reinterpret_cast<const uint8_t*>(t.member.data());
  for (int i = 0; i < 2; ++i) {
    const int table = i == 0 ? kLinkTable : kBoundaryTable;
    t.at[i] = kit::LoadLeU32(dir + 8 * table);
    t.size[i] = kit::LoadLeU32(dir + 8 * table + 4);
  }
  return t;
}

std::string Damaged(const Template& t, const uint8_t* data, size_t size) {
  std::string m = t.member;
  const size_t both = t.size[0] + t.size[1];
  if (both == 0) return m;
  for (size_t i = 1; i + 3 <= size; i += 3) {
    size_t p = (data[i] | data[i + 1] << 8) % both;
    p = p < t.size[0] ? t.at[0] + p : t.at[1] + (p - t.size[0]);
    m[p] = static_cast<char>(data[i + 2]);
  }
  return m;
}

// Points in and around the box of the second map.
std::vector<MapPointF> Probes(const tools::MapBox& b) {
  const float mx = (b.minX + b.maxX) / 2, my = (b.minY + b.maxY) / 2;
  return {{mx, my}, {b.minX, b.minY}, {b.maxX, b.maxY}, {b.minX + 1, my}, {b.maxX + 1e6f, my}};
}

void CheckAlone(const uint8_t* table, size_t size, const std::vector<MapPointF>& probes) {
  const int32_t polygons = Boundary_Check(table, static_cast<int64_t>(size));
  for (int32_t p = 0; p < polygons; ++p)
    for (const MapPointF& q : probes) Boundary_Holds(table, p, q.x, q.y);
}

const Template& TemplateOf(bool packed) {
  static const Template templates[2] = {MakeTemplate(false), MakeTemplate(true)};
  return templates[packed];
}

}  // namespace

// Seeds: the boundary table whole, and patch lists over both tables.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked([] {
    std::vector<std::string> seeds;
    for (uint8_t packed : {0, 1}) {
      const Template& t = TemplateOf(packed);
      seeds.push_back(fuzz::Led(packed | 2, t.member.substr(t.at[1], t.size[1])));
      seeds.push_back(fuzz::SpreadPatches(
          packed, t.member.substr(t.at[0], t.size[0]) + t.member.substr(t.at[1], t.size[1]), 64));
    }
    return seeds;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t choice = size > 0 ? data[0] : 0;
  const Template& t = TemplateOf(choice & 1);
  const std::vector<MapPointF> probes = Probes(t.city.city.package.maps[1].box);
  if (choice & 2) {
    // An exact-size copy, so that a read past the table is caught.
    std::vector<uint8_t> table(data + 1, data + size);
    CheckAlone(table.data(), table.size(), probes);
    return 0;
  }
  fuzz::WriteCityPackage(t.city, {{t.memberName, Damaged(t, data, size)}});
  MapEngine* engine = fuzz::CityEngine(t.city);
  if (!engine) return 0;
  ClbCache* clb = engine->crossMap ? engine->crossMap->clb : nullptr;
  if (clb) {
    for (int32_t key : {1, 2, 4}) {
      if (!Clb_SelectMode(clb, key)) continue;
      const int32_t n = clb->borderMaps > 1 ? clb->borders[1].count : 0;
      for (int32_t a = -1; a <= n; ++a)
        for (int32_t b = -1; b <= n; ++b) {
          float hours = 0, metres = 0;
          Leg_Estimate(clb, key, 1, a, b, &hours, &metres);
        }
      Clb_Release(clb);
    }
  }
  const std::string first = t.city.city.package.maps[0].name;
  MapHandle map = MapEngine_OpenMap(engine, 0, first.c_str(), "sa", 0);
  if (map && *map) {
    MapEngine_ActivateMap(engine, map);
    engine->catalog->currentIndex = 0;
    for (const MapPointF& q : probes) {
      RouteMap_AtPoint(map, q.x, q.y);
      float metres = 1e6f;
      RouteMap_NearestBorder(map, q.x, q.y, &metres);
    }
  }
  Boundary_Load(engine, 1);
  MapEngine_Free(engine);
  return 0;
}
