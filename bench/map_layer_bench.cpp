// Layer tables: a full cursor walk of a road table of 1 M features, and
// seeking the last layer of a dense tile through the per-run index against
// walking the earlier runs of the tile feature by feature.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/scratch_root.h"
#include "bench/shared_fixture.h"
#include "core/api/engine_setup.h"
#include "core/map/draw_state.h"
#include "core/map/layer_cursor.h"
#include "core/map/layer_table.h"
#include "core/map/map_context.h"
#include "core/map/map_engine.h"
#include "core/map/map_table.h"
#include "kit/le_bytes.h"
#include "tools/lib/map_package_writer.h"

namespace {

constexpr int kTiles = 20;
constexpr int kFeatures = 1000000;
constexpr int kDenseTile = 1;  // every tile is equally dense: 1 M / 20 / 50 per run

// One region map of 1 M roads of 4 points each, in a plain package (packing
// would only slow the set-up down), opened by an engine once per run.
class Fixture {
 public:
  friend Fixture& SharedFixture<Fixture>();
  ~Fixture() {
    MapEngine_Free(engine_);
  }
  MapContext* map() const { return *map_; }

 private:
  Fixture() {
    tools::MapPackage p;
    p.version = "2.0.0.1";
    tools::RegionMap m("B1");
    for (int t = 0; t < kTiles; ++t) m.AddTile({1000.0f * t, 0, 1000.0f * t + 1000, 1000});
    for (int i = 0; i < kFeatures; ++i) {
      int tile = 1 + i % kTiles;
      float x = 1000.0f * (tile - 1) + static_cast<float>(i % 500);
      m.Add(tile, 200 + (i / kTiles) % 50,
            {static_cast<uint32_t>(i), "Road", {{x, 10}, {x + 1, 12}, {x + 3, 11}, {x, 9}}, {}});
    }
    p.maps.push_back(std::move(m));
    tools::SaveMapPackage(p, root_.Host(tools::kMapPackageFile));
    engine_ = MapEngine_New();
    MapEngine_SetDataDir(engine_, "\\");
    std::strcpy(engine_->catalog->mapDir, "\\");
    std::strcpy(engine_->catalog->entries[0].name, "B1");
    engine_->catalog->firstKindCount = 1;
    DrawState_Defaults(engine_->draw);
    map_ = MapEngine_OpenMap(engine_, 0, "B1", "sa", 0);
    if (!map_) std::abort();
  }
  ScratchRoot root_;
  MapEngine* engine_ = nullptr;
  MapHandle map_ = nullptr;
};

void BM_CursorWalkOfAMillionRoads(benchmark::State& state) {
  const MapContext* map = SharedFixture<Fixture>().map();
  for (auto _ : state) {
    uint64_t sum = 0;
    int64_t n = 0;
    for (int t = 0; t <= kTiles; ++t) {
      for (int l = 0; l < kLayersPerKind; ++l) {
        LayerCursor c;
        for (auto* f = Layer_First(map, t, 200 + l, &c); f; f = Layer_Next(map, &c)) {
          sum += *f->id + *f->pointCount + *f->nameLength;
          ++n;
        }
      }
    }
    if (n != kFeatures) state.SkipWithError("feature count");
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kFeatures);
}
// Each row of this file runs 0.1 s of processor time where the library would
// run 0.5 s: a walk or a seek takes 10 ns to 8 ms, so 13 walks of a million
// roads and more of the rest, a figure the machine's load moves more than the
// count does.
BENCHMARK(BM_CursorWalkOfAMillionRoads)->Unit(benchmark::kMillisecond)->MinTime(0.1);

void BM_SeekLastLayerOfADenseTile(benchmark::State& state) {
  const MapContext* map = SharedFixture<Fixture>().map();
  const uint8_t* g = nullptr;
  const uint8_t* n = nullptr;
  for (auto _ : state) {
    Layer_Seek(map, kDenseTile, 249, &g, &n);
    benchmark::DoNotOptimize(g);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_SeekLastLayerOfADenseTile)->MinTime(0.1);

// The same seek by walking the tile's earlier runs from its start, feature
// by feature (ids and offsets take 8 bytes a feature outside tile 0).
void BM_SeekLastLayerByWalkingTheTile(benchmark::State& state) {
  const MapContext* map = SharedFixture<Fixture>().map();
  const LayerTable& t = map->layers[kLayerRoad];
  const uint8_t* wantGeometry = nullptr;
  const uint8_t* wantNames = nullptr;
  Layer_Seek(map, kDenseTile, 249, &wantGeometry, &wantNames);
  for (auto _ : state) {
    size_t run = static_cast<size_t>(kDenseTile) * kLayersPerKind;
    const uint8_t* g = t.geometry + t.runs[run].geometry;
    const uint8_t* n = t.names + t.runs[run].names;
    for (int l = 0; l < kLayersPerKind - 1; ++l, ++run) {
      uint32_t c = kit::LoadLeU32(t.geometry + 4 * run);
      const uint8_t* counts = g + 8 * static_cast<size_t>(c);
      g = counts + 4 * ((c + 1) / 2);
      for (uint32_t i = 0; i < c; ++i) g += 4 * kit::LoadLeU16(counts + 2 * i);
      const uint8_t* lengths = n;
      n += c;
      for (uint32_t i = 0; i < c; ++i) n += lengths[i];
    }
    if (g != wantGeometry || n != wantNames) state.SkipWithError("walk disagrees with the index");
    benchmark::DoNotOptimize(g);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_SeekLastLayerByWalkingTheTile)->MinTime(0.1);

}  // namespace
