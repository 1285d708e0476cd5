// The simulated drive at city zoom (600 m across an 800x480 window): one
// step of the drive (the car advanced, the view moved and a frame drawn on
// the render thread with the route in it) and its presentation with the car
// and the panel's line, through the demo city and through the Andorra
// extract (../shared/data, compiled by the map compiler; skipped when
// absent), in 2D and in 3D. The peer is one frame of the same view without
// a route (the map alone), drawn in the same run.
//
// Counters, per frame: cpu_ms, the process's CPU time (the caller's view
// motion and presentation, the render thread's frame and route); cpu_fps,
// the frames a second that CPU time allows; caller_ms and render_ms, its
// two threads' shares; route_%, the route drawing's share of cpu_ms; and
// wall_fps, the rate a caller sees, which the render thread's idle poll
// (10 ms between looks for a request) bounds, not the drawing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>

#include "bench/map_fixtures.h"
#include "core/map/map_geo.h"
#include "core/view/map_view.h"
#include "core/view/view_frame.h"
#include "tools/drive/drive_session.h"
#include "tools/render/map_session.h"

namespace {

int64_t CpuNanoseconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Wall, process CPU and caller-thread CPU time of the timed frames.
struct FrameClock {
  int64_t wallNs = 0, cpuNs = 0, callerNs = 0;
  std::chrono::steady_clock::time_point wall;
  int64_t cpu = 0, caller = 0;
  void Start() {
    wall = std::chrono::steady_clock::now();
    cpu = CpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    caller = CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID);
  }
  void Stop() {
    callerNs += CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID) - caller;
    cpuNs += CpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    wallNs += std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::steady_clock::now() - wall)
                  .count();
  }
  void Report(benchmark::State& state) const {
    const double frames = static_cast<double>(state.iterations());
    if (frames <= 0 || cpuNs <= 0) return;
    state.counters["cpu_ms"] = static_cast<double>(cpuNs) / 1e6 / frames;
    state.counters["cpu_fps"] = frames / (static_cast<double>(cpuNs) / 1e9);
    state.counters["caller_ms"] = static_cast<double>(callerNs) / 1e6 / frames;
    state.counters["render_ms"] = static_cast<double>(cpuNs - callerNs) / 1e6 / frames;
    state.counters["wall_fps"] = frames / (static_cast<double>(wallNs) / 1e9);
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
  o.quiet = true;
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
  FrameClock clock;
  for (auto _ : state) {
    clock.Start();
    if (!driver.Step()) {
      clock.Stop();
      state.PauseTiming();
      driver.Start();
      state.ResumeTiming();
      clock.Start();
      driver.Step();
    }
    driver.Frame();
    clock.Stop();
  }
  // Restarts draw the route outside the timed part too, rarely (one a
  // route's length): route_% counts every drawing.
  const int64_t routeNs = drive::Driver::RouteDrawNanoseconds() - routeBefore;
  clock.Report(state);
  state.counters["route_%"] =
      clock.cpuNs > 0 ? 100.0 * static_cast<double>(routeNs) / clock.cpuNs : 0;
}

void BM_DriveDemoCity2D(benchmark::State& state) {
  Drive(state, SharedFixture<DemoCityFolder>().root.dir(), kDemoRoute, false);
}
void BM_DriveDemoCity3D(benchmark::State& state) {
  Drive(state, SharedFixture<DemoCityFolder>().root.dir(), kDemoRoute, true);
}
void AndorraDrive(benchmark::State& state, bool perspective) {
  const AndorraFolder& andorra = SharedFixture<AndorraFolder>();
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
  options.dataFolder = SharedFixture<DemoCityFolder>().root.dir();
  render::MapSession session(options);
  render::ViewSettings view;
  view.centre = render::CentreKind::kMapUnits;
  view.x = kDemoRoute.fromX;
  view.y = kDemoRoute.fromY;
  view.widthMetres = 600;
  session.SetView(view);
  FrameClock clock;
  for (auto _ : state) {
    clock.Start();
    session.Render();
    clock.Stop();
  }
  clock.Report(state);
}

BENCHMARK(BM_DriveDemoCity2D)->Unit(benchmark::kMillisecond)->Iterations(150);
BENCHMARK(BM_DriveDemoCity3D)->Unit(benchmark::kMillisecond)->Iterations(150);
BENCHMARK(BM_DriveAndorra2D)->Unit(benchmark::kMillisecond)->Iterations(150);
BENCHMARK(BM_DriveAndorra3D)->Unit(benchmark::kMillisecond)->Iterations(150);
BENCHMARK(BM_DriveMapFrameAlone)->Unit(benchmark::kMillisecond)->Iterations(150);

}  // namespace
