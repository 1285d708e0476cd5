// Routes across region maps on the Andorra extract (../shared/data; skipped
// when absent): the extract compiled whole and cut into region maps of 20
// km (4 maps), 8 km (15 maps) and 7.5 km (16 maps), the same 500 seeded start and
// destination pairs of the routing checks planned in each, in the same
// run. Time a route; counters: routes found, province matrices read a
// route, the most bytes the matrix cache held, and for the cut packages
// the share of pairs whose length lies within 1% of the whole map's and
// the median length ratio.
//
// One core session a process: run on its own (--benchmark_filter=CrossMap).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/scratch_root.h"
#include "bench/shared_fixture.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/mapmake/route_pairs.h"
#include "tools/route/route_planner.h"

namespace {

const std::string kExtract = std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf";

struct Packages {
  std::map<int, std::unique_ptr<ScratchRoot>> roots;  // by region side in 100 m (0: whole)
  std::map<int, size_t> regionMaps;
  std::vector<mapmake::RoutePair> pairs;
  std::map<int, std::vector<double>> metres;  // per package, per pair (-1: none)
};

Packages& Data() {
  static Packages p;
  return p;
}

const std::string& Root(int side) {
  Packages& p = Data();
  auto& root = p.roots[side];
  if (!root) {
    char what[64];
    std::snprintf(what, sizeof what, "Andorra in regions of %.1f km (0: one)", side / 10.0);
    bench::MakingClock clock(what);
    root = std::make_unique<ScratchRoot>();
    tools::MapPackage package;
    mapmake::CompileOptions o;
    o.input = kExtract;
    o.output = root->Host(tools::kMapPackageFile);
    o.codePage = 1252;
    o.regionKm = side / 10.0;
    o.pinyin = false;
    o.package = &package;
    mapmake::CompileOsm(o);
    p.regionMaps[side] = package.maps.size() - 1;  // the overview map is not a region map
  }
  if (p.pairs.empty()) {
    bench::MakingClock clock("Andorra route pairs");
    p.pairs = mapmake::RoutePairs(kExtract);
  }
  return root->dir();
}

void BM_CrossMapAndorra(benchmark::State& state) {
  if (!std::filesystem::exists(kExtract)) {
    state.SkipWithError("the Andorra extract is missing");
    return;
  }
  const int km = static_cast<int>(state.range(0));
  const std::string dir = Root(km);
  Packages& d = Data();
  routeplan::RoutePlanner planner(dir);
  std::vector<double>& out = d.metres[km];
  out.assign(d.pairs.size(), -1);
  size_t i = 0, found = 0, routes = 0;
  for (auto _ : state) {
    const size_t k = i++ % d.pairs.size();
    const auto& p = d.pairs[k];
    const routeplan::Route r = planner.Plan({{p.from.lon, p.from.lat}, {p.to.lon, p.to.lat}}, 1);
    if (r.found) {
      out[k] = r.metres;
      ++found;
    } else if (std::getenv("ROAVEL_BENCH_WHY")) {
      std::fprintf(stderr, "%.1f km pair %zu: %s\n", km / 10.0, k, r.failure.c_str());
    }
    ++routes;
  }
  const auto c = planner.CrossMapCounts();
  state.counters["found"] = static_cast<double>(found) / routes;
  state.counters["matrix_loads"] = static_cast<double>(c.matrixLoads) / routes;
  state.counters["cache_peak_bytes"] = static_cast<double>(c.peakBytes);
  state.counters["region_maps"] = static_cast<double>(d.regionMaps[km]);
  const auto whole = d.metres.find(0);
  if (km != 0 && whole != d.metres.end()) {
    std::vector<double> ratios;
    size_t within = 0, both = 0;
    for (size_t k = 0; k < out.size() && k < whole->second.size(); ++k) {
      if (out[k] < 0 || whole->second[k] <= 0) continue;
      ++both;
      const double ratio = out[k] / whole->second[k];
      ratios.push_back(ratio);
      if (std::fabs(ratio - 1) <= 0.01) ++within;
      else if (std::getenv("ROAVEL_BENCH_WHY"))
        std::fprintf(stderr, "%.1f km pair %zu: ratio %.4f, %.6f,%.6f -> %.6f,%.6f\n", km / 10.0, k, ratio,
                     d.pairs[k].from.lon, d.pairs[k].from.lat, d.pairs[k].to.lon, d.pairs[k].to.lat);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["pairs_both"] = static_cast<double>(both);
    state.counters["within_1pct"] = both ? static_cast<double>(within) / both : 0;
    state.counters["median_ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["max_ratio"] = ratios.empty() ? 0 : ratios.back();
  }
}
// The whole map first: the cut packages are held against it.
// The argument: the region side in units of 100 m (20 km: 4 maps, 8 km: 15,
// 7.5 km: 16).
BENCHMARK(BM_CrossMapAndorra)->Arg(0)->Arg(200)->Arg(80)->Arg(75)->Iterations(500)->Unit(benchmark::kMillisecond);

}  // namespace
