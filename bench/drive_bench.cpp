// Frames a second of the simulated drive at city zoom (600 m across an
// 800x480 window): one step of the drive (the car advanced, the view moved
// and a frame drawn on the render thread with the route in it) and its
// presentation with the car and the panel's line, through the demo city and
// through the Andorra extract (../shared/data, compiled by the map
// compiler; skipped when absent), in 2D and in 3D. Counters: fps, and the
// route drawing's share of the frame time. The peer is one frame of the
// same view without a route (the map alone), drawn in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bench/scratch_root.h"
#include "bench/shared_fixture.h"
#include "core/map/map_geo.h"
#include "core/view/map_view.h"
#include "core/view/view_frame.h"
#include "tools/drive/drive_session.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/demo_city.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/render/map_session.h"

namespace {

namespace fs = std::filesystem;

const std::string kExtract = std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf";

struct DemoCity {
  ScratchRoot root;
  DemoCity() {
    mapmake::DemoCityReport report;
    tools::SaveMapPackage(mapmake::DemoCityPackage({}, &report),
                          root.Host(tools::kMapPackageFile));
  }
};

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

struct Ends {
  bool lonLat;
  double fromX, fromY, toX, toY;
};

constexpr Ends kDemoRoute{false, 12600, 5800, 13800, 6700};
// From Andorra la Vella's centre toward Escaldes.
constexpr Ends kAndorraRoute{true, 1.5205, 42.5068, 1.5345, 42.5105};

void Drive(benchmark::State& state, const std::string& dir, const Ends& ends, bool perspective) {
  drive::Options o;
  o.session.dataFolder = dir;
  o.session.width = 800;
  o.session.height = 480;
  o.perspective = perspective;
  o.savePictures = false;
  o.fromGiven = o.toGiven = true;
  render::MapSession session(o.session);
  render::ViewSettings view;
  view.centre = ends.lonLat ? render::CentreKind::kLonLat : render::CentreKind::kMapUnits;
  view.x = ends.fromX;
  view.y = ends.fromY;
  view.widthMetres = o.widthMetres;
  view.perspective = perspective;
  session.SetView(view);
  drive::Driver driver(o, session, "");
  driver.Bind();
  MapHandle map = session.View()->mapCell;
  float fx = static_cast<float>(ends.fromX), fy = static_cast<float>(ends.fromY);
  float tx = static_cast<float>(ends.toX), ty = static_cast<float>(ends.toY);
  if (ends.lonLat) {
    Map_LonLatToMap(map, &fx, &fy, fx, fy);
    Map_LonLatToMap(map, &tx, &ty, tx, ty);
  }
  try {
    driver.Plan(fx, fy, tx, ty);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  driver.Start();
  const int64_t routeBefore = drive::Driver::RouteDrawNanoseconds();
  int64_t frameNs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!driver.Step()) {
      state.PauseTiming();
      driver.Start();
      state.ResumeTiming();
      driver.Step();
    }
    driver.Frame(false);
    frameNs += std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count();
  }
  const int64_t routeNs = drive::Driver::RouteDrawNanoseconds() - routeBefore;
  state.counters["fps"] = static_cast<double>(state.iterations()) / (static_cast<double>(frameNs) / 1e9);
  state.counters["route_%"] = frameNs > 0 ? 100.0 * static_cast<double>(routeNs) / frameNs : 0;
}

void BM_DriveDemoCity2D(benchmark::State& state) {
  Drive(state, SharedFixture<DemoCity>().root.dir(), kDemoRoute, false);
}
void BM_DriveDemoCity3D(benchmark::State& state) {
  Drive(state, SharedFixture<DemoCity>().root.dir(), kDemoRoute, true);
}
void AndorraDrive(benchmark::State& state, bool perspective) {
  const Andorra& andorra = SharedFixture<Andorra>();
  if (!andorra.present) {
    state.SkipWithError("the Andorra extract is missing");
    return;
  }
  Drive(state, andorra.root.dir(), kAndorraRoute, perspective);
}
void BM_DriveAndorra2D(benchmark::State& state) { AndorraDrive(state, false); }
void BM_DriveAndorra3D(benchmark::State& state) { AndorraDrive(state, true); }

// The peer: the same window's frame of the map alone, drawn by the render
// thread and presented.
void BM_DriveMapFrameAlone(benchmark::State& state) {
  render::SessionOptions options;
  options.dataFolder = SharedFixture<DemoCity>().root.dir();
  render::MapSession session(options);
  render::ViewSettings view;
  view.centre = render::CentreKind::kMapUnits;
  view.x = kDemoRoute.fromX;
  view.y = kDemoRoute.fromY;
  view.widthMetres = 600;
  session.SetView(view);
  int64_t frameNs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    session.Render();
    frameNs += std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count();
  }
  state.counters["fps"] = static_cast<double>(state.iterations()) / (static_cast<double>(frameNs) / 1e9);
}

BENCHMARK(BM_DriveDemoCity2D)->Unit(benchmark::kMillisecond)->Iterations(150);
BENCHMARK(BM_DriveDemoCity3D)->Unit(benchmark::kMillisecond)->Iterations(150);
BENCHMARK(BM_DriveAndorra2D)->Unit(benchmark::kMillisecond)->Iterations(150);
BENCHMARK(BM_DriveAndorra3D)->Unit(benchmark::kMillisecond)->Iterations(150);
BENCHMARK(BM_DriveMapFrameAlone)->Unit(benchmark::kMillisecond)->Iterations(150);

}  // namespace
