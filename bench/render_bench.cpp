// One 800x480 frame at city zoom (1,500 m across) of the demo city and of
// the Andorra extract (../shared/data, compiled by the map compiler; skipped
// when absent), drawn as the render thread draws it: roads only (with their
// names), and everything with labels. The peer is a memcpy of the whole back
// buffer in the same run. Counters give the frame time and each pass's share
// of it: area layers, road layers, point layers, overlay labels, and the
// rest (frame setup, tile selection, feature boxes, clearing).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/scratch_root.h"
#include "bench/shared_fixture.h"
#include "core/view/map_view.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/demo_city.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/render/map_session.h"
#include "tools/render/pass_probe.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 480;
constexpr double kCityZoomMetres = 1500;
const std::string kExtract = std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf";

// The demo city's package in a scratch folder.
struct DemoCity {
  ScratchRoot root;
  DemoCity() {
    mapmake::DemoCityReport report;
    tools::SaveMapPackage(mapmake::DemoCityPackage({}, &report),
                          root.Host(tools::kMapPackageFile));
  }
};

// The Andorra extract compiled by the map compiler into a scratch folder,
// when the extract is present.
struct Andorra {
  ScratchRoot root;
  bool present = fs::exists(kExtract);
  Andorra() {
    if (!present) return;
    mapmake::CompileOptions options;
    options.input = kExtract;
    options.output = root.Host(tools::kMapPackageFile);
    options.codePage = 1252;
    options.pinyin = false;
    mapmake::CompileOsm(options);
  }
};

render::ViewSettings CityView() {
  render::ViewSettings v;
  v.centre = render::CentreKind::kMapUnits;
  v.x = 13000;  // east of the centre, inside one region map
  v.y = 6100;
  v.widthMetres = kCityZoomMetres;
  return v;
}

render::ViewSettings AndorraView() {
  render::ViewSettings v;
  v.centre = render::CentreKind::kLonLat;
  v.x = 1.5218;  // Andorra la Vella
  v.y = 42.5070;
  v.widthMetres = kCityZoomMetres;
  return v;
}

double Share(int64_t part, int64_t whole) {
  return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

void Frames(benchmark::State& state, const std::string& dir, const render::ViewSettings& view,
            render::FrameSwitches switches) {
  render::SessionOptions options;
  options.dataFolder = dir;
  options.width = kWidth;
  options.height = kHeight;
  render::MapSession session(options);
  session.SetView(view);
  render::PassProbe probe(false);
  session.DrawHere(switches);  // tables loaded, the first frame's surroundings drawn
  probe.Reset();
  int64_t frameNs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!session.DrawHere(switches)) state.SkipWithError("the frame cannot be set up");
    frameNs += std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count();
  }
  const render::PassTotals t = probe.Totals();
  const int64_t areas = t.Nanoseconds(render::kPassAreas);
  const int64_t roads = t.Nanoseconds(render::kPassRoads);
  const int64_t points = t.Nanoseconds(render::kPassPoints);
  const int64_t labels = t.Nanoseconds(render::kPassOverlays);
  state.counters["frame_ms"] =
      benchmark::Counter(static_cast<double>(frameNs) / 1e6 / static_cast<double>(state.iterations()));
  state.counters["areas_%"] = Share(areas, frameNs);
  state.counters["roads_%"] = Share(roads, frameNs);
  state.counters["points_%"] = Share(points, frameNs);
  state.counters["labels_%"] = Share(labels, frameNs);
  state.counters["other_%"] = Share(frameNs - areas - roads - points - labels, frameNs);
}

constexpr render::FrameSwitches kRoadsOnly{false, true, false};
constexpr render::FrameSwitches kEverything{true, true, true};

void BM_DemoCityFrameRoadsOnly(benchmark::State& state) {
  Frames(state, SharedFixture<DemoCity>().root.dir(), CityView(), kRoadsOnly);
}
void BM_DemoCityFrameEverything(benchmark::State& state) {
  Frames(state, SharedFixture<DemoCity>().root.dir(), CityView(), kEverything);
}

void AndorraFrames(benchmark::State& state, render::FrameSwitches switches) {
  const Andorra& andorra = SharedFixture<Andorra>();
  if (!andorra.present) {
    state.SkipWithError("the Andorra extract is missing");
    return;
  }
  Frames(state, andorra.root.dir(), AndorraView(), switches);
}
void BM_AndorraFrameRoadsOnly(benchmark::State& state) { AndorraFrames(state, kRoadsOnly); }
void BM_AndorraFrameEverything(benchmark::State& state) { AndorraFrames(state, kEverything); }

// The peer: one copy of a back buffer of the same size (the view and its
// 40-pixel margins on each side, 16 bits a pixel).
void BM_FrameMemcpy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(kWidth + kViewMargin) * (kHeight + kViewMargin) * 2;
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["frame_ms"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / 1e3,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_DemoCityFrameRoadsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoCityFrameEverything)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AndorraFrameRoadsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AndorraFrameEverything)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
