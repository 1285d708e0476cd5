// The neighbour-border cache file ("NeiBrd_Tmp.dat") of a city cut into
// 2 x 2 region maps, read for every input by one engine whose provinces
// are read: loaded (accepted only whole), then loaded or paired afresh and
// saved. Whatever the file holds, every twin left names a catalogued map and
// one of its border nodes, or is -1/-1; anything else stops the run.
// Byte 0 chooses: bit 0 the rest of the input as the whole file instead of
// the file as the engine saves it with its bytes patched (each 3 bytes a
// 16-bit position and a byte to store there).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/route/border_costs.h"
#include "core/route/cross_map_state.h"
#include "core/route/neighbour_table.h"
#include "tests/fuzz/region_city_engine.h"

namespace {

void ExpectTwinsValid(const ClbCache* clb) {
  for (int32_t m = 0; m < clb->borderMaps; ++m) {
    const MapBorders& b = clb->borders[m];
    for (int32_t k = 0; k < b.count; ++k) {
      const BorderNode& n = b.nodes[k];
      if (n.twinMap == -1 && n.twinNode == -1) continue;
      if (n.twinMap < 0 || n.twinMap >= clb->borderMaps || n.twinNode < 0 ||
          n.twinNode >= clb->borders[n.twinMap].count)
        std::abort();
    }
  }
}

struct Setup {
  fuzz::CityPackage city = fuzz::SmallCity(2, 2, true);
  MapEngine* engine = nullptr;
  ClbCache* clb = nullptr;
  std::string file;  // as saved after pairing
  std::string path;
};

Setup* MakeSetup() {
  auto* s = new Setup;
  fuzz::WriteCityPackage(s->city, {});
  s->engine = fuzz::CityEngine(s->city);
  if (!s->engine || !s->engine->crossMap || !s->engine->crossMap->clb) std::abort();
  s->clb = s->engine->crossMap->clb;
  if (!Clb_SelectMode(s->clb, 2)) std::abort();
  NeiBrd_Pair(s->clb);
  s->path = fuzz::WriteScratchFile(kNeighbourFile, "");  // tracked for removal
  if (!NeiBrd_Save(s->clb)) std::abort();
  std::ifstream in(s->path, std::ios::binary);
  s->file.assign(std::istreambuf_iterator<char>(in), {});
  if (s->file.empty()) std::abort();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup* s = MakeSetup();
  const uint8_t choice = size > 0 ? data[0] : 0;
  const std::string file = (choice & 1) && size > 0
                               ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1)
                               : fuzz::Patched(s->file, data, size);
  fuzz::WriteScratchFile(kNeighbourFile, file);
  NeiBrd_Load(s->clb);
  ExpectTwinsValid(s->clb);
  fuzz::WriteScratchFile(kNeighbourFile, file);
  NeiBrd_Build(s->clb);
  ExpectTwinsValid(s->clb);
  return 0;
}
