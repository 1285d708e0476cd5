// The per-fix cost of following the car on a dense part of the Andorra map
// (Andorra la Vella): a route planned through the town, fixes every second
// at 50 km/h along it with 5 to 15 m of noise, and per fix
//  - the map matching of a fix without a route (eight candidates within
//    80 m scored, the node ahead and the road ahead found);
//  - route following (the fix put on the route, the current step);
// against the peer: the map module's plain nearest-road search over the
// same road classes and the same square (no scoring, no routing nodes).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/map_fixtures.h"
#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/map/map_nearby.h"
#include "core/map/map_table.h"
#include "core/nav/follow.h"
#include "core/route/road_match.h"
#include "core/route/route_net.h"
#include "core/route/route_plan.h"
#include "core/view/map_view.h"
#include "tools/render/map_session.h"

namespace {

constexpr float kMatchMetres = 80.0f;
constexpr float kSpeed = 50.0f;
constexpr float kPi = 3.14159265f;

struct Fix {
  kit::PointF p;
  float course;
};

struct Drive {
  std::unique_ptr<render::MapSession> session;
  MapHandle map = nullptr;
  std::vector<MapPointF> points;
  std::vector<RouteStep> steps;
  RouteResult leg{};
  std::vector<Fix> fixes;
  std::string error;

  Drive() {
    const AndorraFolder& andorra = SharedFixture<AndorraFolder>();
    if (!andorra.present) {
      error = "the Andorra extract is missing";
      return;
    }
    render::SessionOptions o;
    o.dataFolder = andorra.root.dir();
    o.fonts = false;
    session = std::make_unique<render::MapSession>(o);
    render::ViewSettings v;
    v.centre = render::CentreKind::kLonLat;
    v.x = 1.5218;
    v.y = 42.5070;
    session->SetView(v);
    map = session->View()->mapCell;
    points.resize(kLegPoints);
    steps.resize(kLegSteps);
    leg.points = points.data();
    leg.steps = steps.data();
    RoutePlanRequest q{};
    q.startMap = q.endMap = map;
    q.startLon = 1.5100f, q.startLat = 42.5000f;  // south-west of the town to its north-east
    q.endLon = 1.5350f, q.endLat = 42.5120f;
    q.routeType = 2;
    q.leg = &leg;
    if (!Route_PlanBetweenMaps(session->Engine(), 0, nullptr, nullptr, &q)) {
      error = std::string("no route through the town: ") + RoutePlan_Failure(session->Engine());
      return;
    }
    uint32_t seed = 7;
    auto uniform = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    const float step = Geo_MetresToUnits(MapHandle_Context(map), kSpeed / 3.6f);
    const float noise = Geo_MetresToUnits(MapHandle_Context(map), 1.0f);
    for (int32_t i = 0; i + 1 < leg.pointCount; ++i) {
      const MapPointF a = leg.points[i], b = leg.points[i + 1];
      const float length = std::hypot(b.x - a.x, b.y - a.y);
      float course = std::atan2(b.x - a.x, b.y - a.y);
      if (course < 0) course += 2 * kPi;
      for (float d = 0; d < length; d += step) {
        const float r = (5 + 10 * uniform()) * noise, angle = 2 * kPi * uniform();
        fixes.push_back({{a.x + (b.x - a.x) * d / length + r * std::cos(angle),
                          a.y + (b.y - a.y) * d / length + r * std::sin(angle)},
                         course});
      }
    }
  }
};

// The drive of one benchmark (its core session ends with it), or null with
// the benchmark failed.
std::unique_ptr<Drive> Ready(benchmark::State& state) {
  auto d = Own<Drive>(state);
  if (d && !d->error.empty()) {
    state.SkipWithError(d->error.c_str());
    return nullptr;
  }
  return d;
}

void Report(benchmark::State& state, size_t count) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["fixes"] = static_cast<double>(count);
  state.counters["us_per_fix"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate |
                                                        benchmark::Counter::kInvert);
}

void BM_MatchPerFixAndorraTown(benchmark::State& state) {
  const auto d = Ready(state);
  if (!d) return;
  size_t k = 0, matched = 0;
  for (auto _ : state) {
    const Fix& f = d->fixes[k++ % d->fixes.size()];
    RoadMatch* m = Match_FindInMap(d->session->Engine(), d->map, f.p.x, f.p.y, kMatchMetres, kSpeed,
                                   f.course, nullptr);
    matched += m != nullptr;
    benchmark::DoNotOptimize(m);
  }
  Report(state, d->fixes.size());
  state.counters["matched_share"] = static_cast<double>(matched) / static_cast<double>(state.iterations());
}

void BM_FollowPerFixAndorraTown(benchmark::State& state) {
  const auto d = Ready(state);
  if (!d) return;
  NavContext* nav = d->session->Engine()->nav;
  RouteRecord* r = nav->route;
  MapCatalog* c = d->session->Engine()->catalog;
  c->currentMap = d->map;
  r->legs[0] = d->leg;
  r->legCount = 1;
  r->currentLeg = 0;
  r->currentResult = &r->legs[0];
  nav->view->mainView = d->session->View();
  nav->gps->speed = static_cast<int16_t>(kSpeed);
  size_t k = 0, on = 0;
  for (auto _ : state) {
    const Fix& f = d->fixes[k++ % d->fixes.size()];
    if (k % d->fixes.size() == 1) Follow_Reset(nav);
    nav->gps->course = f.course;
    MapPointF p = f.p;
    Follow_OnPosition(nav, &p);
    on += Follow_Of(nav)->onRoute;
  }
  r->currentResult = nullptr;
  r->legCount = 0;
  Report(state, d->fixes.size());
  state.counters["on_route_share"] = static_cast<double>(on) / static_cast<double>(state.iterations());
}

// The peer: the plain nearest-road search of the map module.
void BM_NearestRoadPeerAndorraTown(benchmark::State& state) {
  const auto d = Ready(state);
  if (!d) return;
  MapContext* map = MapHandle_Context(d->map);
  const RouteNetHeader& head = RouteNet_Of(map)->header;
  const float half = Geo_MetresToUnits(map, kMatchMetres);
  LinkCandidate found[kMatchCandidates];
  size_t k = 0;
  for (auto _ : state) {
    const Fix& f = d->fixes[k++ % d->fixes.size()];
    benchmark::DoNotOptimize(Geom_NearestLinksInBox(map, head.classCount, head.classCodes, f.p.x,
                                                    f.p.y, half, kMatchCandidates, found));
  }
  Report(state, d->fixes.size());
}

}  // namespace

// Each row of this file runs 0.1 s of processor time where the library would
// run 0.5 s: a fix takes 25 to 60 us, so thousands of fixes, a figure the
// machine's load moves more than the count does.
BENCHMARK(BM_MatchPerFixAndorraTown)->Unit(benchmark::kMicrosecond)->MinTime(0.1);
BENCHMARK(BM_FollowPerFixAndorraTown)->Unit(benchmark::kMicrosecond)->MinTime(0.1);
BENCHMARK(BM_NearestRoadPeerAndorraTown)->Unit(benchmark::kMicrosecond)->MinTime(0.1);
