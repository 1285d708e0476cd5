// Route planning through the planning entry (tools/route/route_planner.h)
// against peers in the same run: on synthetic grid cities of about 10,000,
// 100,000 and 1,000,000 routing nodes (tools/lib/grid_city.h, one region
// map cut into square regions) against the flat, edge-based Dijkstra with
// a binary heap over the same network (tools/lib/route_flat.h), and on 200
// start and destination pairs of the Andorra extract (../shared/data,
// compiled by the map compiler; skipped when absent) against Routino's
// router (Debian routino, motorcar profile; skipped when not installed),
// one process a route with its database in the page cache: its whole run
// is the time, and its own timings (--logtime) of opening the database and
// of finding the route are counters; each Andorra benchmark plans the 200
// pairs once. Counters: entries settled and regions read a route, route
// metres.
//
// And as commands, one process a route, start included (what a user who
// types the command waits for): roavel_route (built beside this program)
// and routino-router over the same 200 Andorra pairs, fastest, each
// printing its route; their time is each child's processor time (wall
// time a counter). The two also pair by pair, shortest and fastest, with
// their ratio and each one's page faults a route as counters.
// roavel_route --help alone likewise.
//
// The maps, pairs and Routino's database are made once a run and kept to
// its end; each benchmark starts the core on them for itself (one core
// session a process at a time) and ends it when it returns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/child_process.h"
#include "bench/scratch_root.h"
#include "bench/shared_fixture.h"
#include "tools/lib/grid_city.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/route_flat.h"
#include "tools/lib/routino_peer.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/mapmake/route_pairs.h"
#include "tools/route/route_planner.h"

namespace {

const std::string kExtract = std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf";
constexpr int kPairs = 200;

// A grid city of side x side intersections in square regions of at least
// 20 blocks and a tenth of the side (so that the map's border nodes stay
// within what a region-level search holds, 49,152), every street of the
// largest crossing only every second region border, and kPairs random
// intersection pairs.
struct Grid {
  ScratchRoot root;
  std::unique_ptr<tools::GridCity> city;
  std::vector<std::pair<tools::MapPoint, tools::MapPoint>> ends;
  std::vector<std::pair<tools::FlatNode, tools::FlatNode>> nodes;

  explicit Grid(int side) {
    tools::GridCityOptions o;
    o.columns = o.rows = side;
    o.tileBlocks = std::max(20, side / 10);
    o.crossingEvery = side >= 1000 ? 2 : 1;
    o.modeKeys = {1, 2};
    city = std::make_unique<tools::GridCity>(tools::MakeGridCity(o));
    tools::SaveMapPackage(city->package, root.Host(tools::kMapPackageFile));
    const tools::RouteNetRec& net = *city->package.maps[0].routing;
    // The first node at each place (by its coordinates' bits: a hash
    // table, where a tree of 1.5 million places took seconds to fill).
    auto place = [](float x, float y) {
      uint32_t bx, by;
      std::memcpy(&bx, &x, sizeof bx);
      std::memcpy(&by, &y, sizeof by);
      return static_cast<uint64_t>(bx) << 32 | by;
    };
    std::unordered_map<uint64_t, tools::FlatNode> at;
    for (size_t r = 1; r < net.regions.size(); ++r)
      for (size_t k = 0; k < net.regions[r].nodes.size(); ++k)
        at.insert({place(net.regions[r].nodes[k].at.x, net.regions[r].nodes[k].at.y),
                   {static_cast<int>(r), static_cast<int>(k)}});
    std::mt19937 draw(5);
    while (ends.size() < kPairs) {
      const tools::MapPoint a = city->At(draw() % side, draw() % side);
      const tools::MapPoint b = city->At(draw() % side, draw() % side);
      auto ia = at.find(place(a.x, a.y)), ib = at.find(place(b.x, b.y));
      if (ia == at.end() || ib == at.end() || ia == ib) continue;
      ends.push_back({a, b});
      nodes.push_back({ia->second, ib->second});
    }
  }
};

// Each grid the benchmarks ask for, made once a run (the largest, of about
// 1.5 million nodes with its border matrices, takes minutes to make) and
// kept to its end.
struct Grids {
  std::map<int, std::unique_ptr<Grid>> bySide;
  const Grid& Of(int side) {
    std::unique_ptr<Grid>& g = bySide[side];
    if (!g) {
      bench::MakingClock clock("grid city of side " + std::to_string(side));
      g = std::make_unique<Grid>(side);
    }
    return *g;
  }
};

// The grid of the benchmark's first argument, or null with the benchmark
// failed when it cannot be made.
const Grid* GridFor(benchmark::State& state) {
  try {
    return &SharedFixture<Grids>().Of(static_cast<int>(state.range(0)));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}

void BM_RouteGridEngine(benchmark::State& state) {
  const Grid* grid = GridFor(state);
  if (!grid) return;
  const Grid& c = *grid;
  const auto planner = Own<routeplan::RoutePlanner>(state, c.root.dir());
  if (!planner) return;
  const auto before = planner->SearchCounts();
  size_t i = 0, routes = 0;
  double metres = 0;
  for (auto _ : state) {
    const auto& e = c.ends[i++ % c.ends.size()];
    const routeplan::Route r = planner->PlanInUnits(tools::kGridMapName, e.first.x, e.first.y, e.second.x,
                                                      e.second.y, static_cast<int32_t>(state.range(1)));
    if (!r.found) state.SkipWithError(r.failure.c_str());
    metres += r.metres;
    ++routes;
  }
  const auto after = planner->SearchCounts();
  state.counters["settled"] = static_cast<double>(after.settledEntries - before.settledEntries) / routes;
  state.counters["region_loads"] = static_cast<double>(after.regionLoads - before.regionLoads) / routes;
  state.counters["metres"] = metres / routes;
  state.counters["nodes"] = static_cast<double>(c.city->stats.nodes);
}

void BM_RouteGridFlat(benchmark::State& state) {
  const Grid* grid = GridFor(state);
  if (!grid) return;
  const Grid& c = *grid;
  tools::FlatCosts costs;
  costs.type = static_cast<int>(state.range(1));
  tools::FlatRouter flat(*c.city->package.maps[0].routing, costs);
  size_t i = 0, routes = 0;
  double settled = 0;
  for (auto _ : state) {
    const auto& n = c.nodes[i++ % c.nodes.size()];
    const auto r = flat.Between(n.first, n.second, true);
    if (!r) state.SkipWithError("no route");
    settled += r ? static_cast<double>(r->settled) : 0;
    ++routes;
  }
  state.counters["settled"] = settled / routes;
  state.counters["nodes"] = static_cast<double>(c.city->stats.nodes);
}

// Grids of 100, 316 and 1,000 intersections a side (with the nodes where
// pieces of streets are cut, a little more than side squared).
#define ROUTE_GRIDS ->ArgsProduct({{100, 316, 1000}, {1, 2}})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_RouteGridEngine) ROUTE_GRIDS;
BENCHMARK(BM_RouteGridFlat) ROUTE_GRIDS;

// The Andorra extract compiled into one region map, its route pairs and,
// when a benchmark asks for it, Routino's database of the same extract,
// made once a run.
struct AndorraRoutes {
  ScratchRoot root;
  std::vector<mapmake::RoutePair> pairs;
  std::unique_ptr<tools::RoutinoPeer> peer;
  AndorraRoutes() {
    mapmake::CompileOptions o;
    o.input = kExtract;
    o.output = root.Host(tools::kMapPackageFile);
    o.codePage = 1252;
    o.regionKm = 0;
    o.pinyin = false;
    mapmake::CompileOsm(o);
    pairs = mapmake::RoutePairs(kExtract);
  }
};

AndorraRoutes* Andorra(benchmark::State& state, bool peer) {
  if (!std::filesystem::exists(kExtract)) {
    state.SkipWithError("the Andorra extract is missing");
    return nullptr;
  }
  if (peer && !tools::RoutinoPeer::Available()) {
    state.SkipWithError("routino is not installed");
    return nullptr;
  }
  AndorraRoutes* c = SharedFixtureFor<AndorraRoutes>(state);
  if (!c) return nullptr;
  if (c->pairs.empty()) {
    state.SkipWithError("no route pairs in the extract");
    return nullptr;
  }
  try {
    if (peer && !c->peer) {
      bench::MakingClock clock("Routino's Andorra database");
      auto made = std::make_unique<tools::RoutinoPeer>(kExtract, c->root.Host("routino"));
      // Its database into the page cache.
      made->Time({c->pairs[0].from, c->pairs[0].to}, true);
      c->peer = std::move(made);
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
  return c;
}

void BM_RouteAndorraEngine(benchmark::State& state) {
  AndorraRoutes* c = Andorra(state, false);
  if (!c) return;
  const auto planner = Own<routeplan::RoutePlanner>(state, c->root.dir());
  if (!planner) return;
  // The work the command does for a route it prints: no degrees for the
  // route's points and steps (those are for --gpx and --geojson, and their
  // conversion, the engine's inverse projection refined by Newton steps,
  // costs twice the route).
  planner->KeepPositions(false);
  const auto before = planner->SearchCounts();
  size_t i = 0, routes = 0;
  double metres = 0;
  for (auto _ : state) {
    const auto& p = c->pairs[i++ % c->pairs.size()];
    const routeplan::Route r = planner->Plan({{p.from.lon, p.from.lat}, {p.to.lon, p.to.lat}},
                                                static_cast<int32_t>(state.range(0)));
    metres += r.metres;
    ++routes;
  }
  const auto after = planner->SearchCounts();
  state.counters["settled"] = static_cast<double>(after.settledEntries - before.settledEntries) / routes;
  state.counters["region_loads"] = static_cast<double>(after.regionLoads - before.regionLoads) / routes;
  state.counters["metres"] = metres / routes;
}
// Once over the pairs the command rows plan, so that the engine in the
// process, the commands and Routino's router are held against each other
// on the same 200 routes.
BENCHMARK(BM_RouteAndorraEngine)->Arg(1)->Arg(2)->Iterations(kPairs)->Unit(benchmark::kMillisecond);

void BM_RouteAndorraRoutino(benchmark::State& state) {
  AndorraRoutes* c = Andorra(state, true);
  if (!c) return;
  size_t i = 0, routes = 0;
  double load = 0, route = 0, wall = 0;
  for (auto _ : state) {
    const auto& p = c->pairs[i++ % c->pairs.size()];
    const tools::PeerTiming t = c->peer->Time({p.from, p.to}, state.range(0) == 1);
    state.SetIterationTime(t.cpuSeconds);
    load += t.loadSeconds;
    route += t.routeSeconds;
    wall += t.wallSeconds;
    ++routes;
  }
  state.counters["routino_load_ms"] = 1000 * load / routes;
  state.counters["routino_route_ms"] = 1000 * route / routes;
  state.counters["wall_ms"] = 1000 * wall / routes;
}
// Its time is the router's processor time, a process a route, over the
// same 200 pairs (500 processes took 12 s of the bench under load).
BENCHMARK(BM_RouteAndorraRoutino)->Arg(1)->Arg(2)->Iterations(kPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

std::string Degrees(double lon, double lat) {
  char text[64];
  std::snprintf(text, sizeof text, "%.7f,%.7f", lon, lat);
  return text;
}

// The command lines of one pair, fastest unless `shortest`, each printing
// its route.
std::vector<std::string> OurRouteLine(const AndorraRoutes& c, const mapmake::RoutePair& p, bool shortest = false) {
  std::vector<std::string> argv = {bench::Beside("roavel_route"), c.root.dir(), "--from",
                                   Degrees(p.from.lon, p.from.lat), "--to", Degrees(p.to.lon, p.to.lat)};
  if (shortest) argv.push_back("--shortest");
  return argv;
}

std::vector<std::string> RoutinoRouteLine(const AndorraRoutes& c, const mapmake::RoutePair& p, bool shortest = false) {
  std::vector<std::string> argv = c.peer->Arguments({p.from, p.to}, shortest);
  argv.insert(argv.end(), {"--output-text-all", "--output-stdout", "--quiet"});
  return argv;
}

void BM_RouteCommandAndorra(benchmark::State& state) {
  AndorraRoutes* c = Andorra(state, false);
  if (!c) return;
  bench::TimeChildren(
      state,
      [&](size_t i) { return OurRouteLine(*c, c->pairs[i % c->pairs.size()]); },
      c->root.dir());
}
BENCHMARK(BM_RouteCommandAndorra)->Iterations(kPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RoutinoCommandAndorra(benchmark::State& state) {
  AndorraRoutes* c = Andorra(state, true);
  if (!c) return;
  bench::TimeChildren(
      state,
      [&](size_t i) { return RoutinoRouteLine(*c, c->pairs[i % c->pairs.size()]); },
      c->root.dir());
}
BENCHMARK(BM_RoutinoCommandAndorra)->Iterations(kPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

// The two commands pair by pair, taking turns at which goes first, so that
// a change of the machine's load falls on both alike, shortest (/1) and
// fastest (/2): the time is
// roavel_route's processor time, routino-router's is a counter beside it
// and `ratio` is ours over its, summed over the pairs. The page faults a
// route takes stand beside them: a page first written costs more processor
// time on some machines than anything else the command does.
void BM_RouteCommandBesideRoutinoAndorra(benchmark::State& state) {
  AndorraRoutes* c = Andorra(state, true);
  if (!c) return;
  double ours = 0, peer = 0, ourFaults = 0, peerFaults = 0;
  size_t i = 0;
  for (auto _ : state) {
    const mapmake::RoutePair& p = c->pairs[i % c->pairs.size()];
    const bool shortest = state.range(0) == 1;
    const std::vector<std::string> ourLine = OurRouteLine(*c, p, shortest);
    const std::vector<std::string> peerLine = RoutinoRouteLine(*c, p, shortest);
    bench::ChildRun a, b;
    if (i++ % 2 == 0) {
      a = bench::RunChild(ourLine, c->root.dir());
      b = bench::RunChild(peerLine, c->root.dir());
    } else {
      b = bench::RunChild(peerLine, c->root.dir());
      a = bench::RunChild(ourLine, c->root.dir());
    }
    if (!a.ok || !b.ok) {
      state.SkipWithError(!a.ok ? "roavel_route failed" : "routino-router failed");
      return;
    }
    state.SetIterationTime(a.cpuSeconds);
    ours += a.cpuSeconds;
    peer += b.cpuSeconds;
    ourFaults += static_cast<double>(a.pageFaults);
    peerFaults += static_cast<double>(b.pageFaults);
  }
  state.counters["routino_ms"] = 1000 * peer / static_cast<double>(i);
  state.counters["ratio"] = peer > 0 ? ours / peer : 0;
  state.counters["faults"] = ourFaults / static_cast<double>(i);
  state.counters["routino_faults"] = peerFaults / static_cast<double>(i);
}
BENCHMARK(BM_RouteCommandBesideRoutinoAndorra)->Arg(1)->Arg(2)->Iterations(kPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RouteCommandHelp(benchmark::State& state) {
  const std::string folder = std::filesystem::temp_directory_path().string();
  bench::TimeChild(state, {bench::Beside("roavel_route"), "--help"}, folder);
}
// 30 starts, as the downloader's and curl's (a start takes about a
// millisecond of processor time).
BENCHMARK(BM_RouteCommandHelp)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
