// The province border-cost files ("pv_<province>.clb") of a damaged package,
// read by a fresh engine for every input: the provinces are read, every
// matrix cell of every map is asked for under three budgets (a byte limit,
// one matrix at a time, a limit smaller than any matrix) and for a key the
// province lacks, legs are estimated from the maps' link tables with the
// counts the province gave, and the border nodes are paired.
// Byte 0 chooses: bit 0 the packed form (version 2.0.0.2), bit 1 the rest
// of the input as the whole file instead of a valid file whose bytes it
// patches (each 3 bytes a 16-bit position and a byte to store there).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/route/border_costs.h"
#include "core/route/cross_map_state.h"
#include "core/route/neighbour_table.h"
#include "tests/fuzz/region_city_engine.h"

namespace {

constexpr int32_t kCellsPerSide = 24;  // cells asked for: a corner of each matrix

struct Template {
  fuzz::CityPackage city;
  std::string file;
};

Template MakeTemplate(bool packed) {
  Template t{fuzz::SmallCity(2, 1, packed), {}};
  for (const auto& [name, bytes] : t.city.city.package.members)
    if (name == t.city.province) t.file = bytes;
  return t;
}

void AskEveryCell(ClbCache* clb, int32_t key, int32_t budget) {
  if (!Clb_SelectMode(clb, key)) return;
  clb->budget = budget;
  for (int32_t m = -1; m <= clb->borderMaps; ++m) {
    const int32_t n = m >= 0 && m < clb->borderMaps ? std::min(clb->borders[m].count, kCellsPerSide) : 2;
    for (int32_t a = -1; a <= n; ++a)
      for (int32_t b = -1; b <= n; ++b) {
        Clb_MatrixCost(clb, key, m, a, b);
        float hours = 0, metres = 0;
        if (a == b + 1 || a == 0) Leg_Estimate(clb, key, m, a, b, &hours, &metres);
      }
  }
  Clb_Release(clb);
}

const Template& TemplateOf(bool packed) {
  static const Template templates[2] = {MakeTemplate(false), MakeTemplate(true)};
  return templates[packed];
}

}  // namespace

// Seeds: the province file whole, and patch lists over it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked([] {
    std::vector<std::string> seeds;
    for (uint8_t packed : {0, 1}) {
      seeds.push_back(fuzz::Led(packed | 2, TemplateOf(packed).file));
      seeds.push_back(fuzz::SpreadPatches(packed, TemplateOf(packed).file, 64));
    }
    return seeds;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t choice = size > 0 ? data[0] : 0;
  const Template& t = TemplateOf(choice & 1);
  const std::string file = (choice & 2) && size > 0
                               ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1)
                               : fuzz::Patched(t.file, data, size);
  fuzz::WriteCityPackage(t.city, {{t.city.province, file}});
  MapEngine* engine = fuzz::CityEngine(t.city);
  if (!engine) return 0;
  if (engine->crossMap && engine->crossMap->clb) {
    ClbCache* clb = engine->crossMap->clb;
    if (Clb_LoadProvinces(clb)) {
      AskEveryCell(clb, 1, kClbInitialBudget);
      AskEveryCell(clb, 2, -1);
      AskEveryCell(clb, 2, 16);
      AskEveryCell(clb, 9, kClbInitialBudget);
      NeiBrd_Pair(clb);
    }
  }
  MapEngine_Free(engine);
  return 0;
}
