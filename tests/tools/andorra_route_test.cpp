// Routes over the real extract (../shared/data/osm/andorra.osm.pbf),
// compiled by the map compiler and planned through the planning entry,
// held against independent references: Routino (planetsplitter and its
// router, motorcar profile) on 500 start and destination pairs drawn with a
// fixed seed, GeographicLib's geodesic lengths of the returned polylines,
// and the flat, edge-based Dijkstra over the network as written. Skipped
// when the extract or a reference is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#ifdef ROAVEL_HAVE_GEOGRAPHICLIB
#include <GeographicLib/Geodesic.hpp>
#endif

#include "tests/support/test_support.h"
#include "tests/tools/osm_reference.h"
#include "tests/tools/route_checks.h"
#include "tools/lib/route_flat.h"
#include "tools/lib/routino_peer.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/mapmake/route_pairs.h"
#include "tools/route/route_planner.h"

namespace {

using osmref::kExtract;

// Three standard deviations of an arc's rounding to whole tens of metres.
constexpr double kArcRounding = 3 * 10 / 3.4641016;

struct PairResult {
  mapmake::RoutePair pair;
  routeplan::Route ours;
  tools::PeerRoute peer;
};

#ifdef ROAVEL_HAVE_GEOGRAPHICLIB
// Metres along points on the WGS-84 ellipsoid.
template <class Point>
double GeodesicMetres(const std::vector<Point>& points) {
  const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
  double metres = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    double s12 = 0;
    wgs84.Inverse(points[i - 1].lat, points[i - 1].lon, points[i].lat, points[i].lon, s12);
    metres += s12;
  }
  return metres;
}
#endif

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

class AndorraRoutes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(kExtract)) return;
    root_ = new test::DeviceRoot;
    package_ = new tools::MapPackage;
    mapmake::CompileOptions o;
    o.input = kExtract;
    o.output = root_->Host("ROAVEL_MAP_A_2.PKG");
    o.codePage = 1252;
    o.regionKm = 0;  // one region map: every pair routes within it
    o.pinyin = false;
    o.package = package_;
    report_ = new mapmake::CompileReport(mapmake::CompileOsm(o));
    planner_ = new routeplan::RoutePlanner(root_->dir());
  }
  static void TearDownTestSuite() {
    delete planner_;
    delete report_;
    delete package_;
    delete results_;
    delete root_;
    planner_ = nullptr;
    results_ = nullptr;
  }
  void SetUp() override {
    if (!planner_) GTEST_SKIP() << kExtract << " is missing";
  }

  // Our shortest routes for the 500 pairs, with Routino's when it is
  // installed; made once.
  static const std::vector<PairResult>& Results(bool withPeer) {
    if (!results_) {
      results_ = new std::vector<PairResult>;
      std::unique_ptr<tools::RoutinoPeer> peer;
      if (withPeer) peer = std::make_unique<tools::RoutinoPeer>(kExtract, root_->Host("routino"));
      for (const mapmake::RoutePair& p : mapmake::RoutePairs(kExtract)) {
        PairResult r{p, planner_->Plan({{p.from.lon, p.from.lat}, {p.to.lon, p.to.lat}}, 1), {}};
        if (peer) r.peer = peer->Route({p.from, p.to}, true);
        results_->push_back(std::move(r));
      }
    }
    return *results_;
  }

  static inline test::DeviceRoot* root_ = nullptr;
  static inline tools::MapPackage* package_ = nullptr;
  static inline mapmake::CompileReport* report_ = nullptr;
  static inline routeplan::RoutePlanner* planner_ = nullptr;
  static inline std::vector<PairResult>* results_ = nullptr;
};

TEST_F(AndorraRoutes, TheCompiledNetworkHoldsTheRoadsAndSaysWhatItDropped) {
  const auto& n = report_->build.routing.network;
  EXPECT_GT(n.roads, 1000);
  EXPECT_GT(n.nodes, 1000);
  EXPECT_GT(n.arcs, n.nodes);
  EXPECT_GT(n.junctions, 0);
  EXPECT_GT(n.borders, 0);
  EXPECT_GT(n.oneWayArcs, 0);
  ASSERT_EQ(package_->maps.size(), 2u);
  ASSERT_TRUE(package_->maps[0].routing);
  EXPECT_FALSE(package_->maps[1].routing) << "the overview map routes nothing";
  std::ostringstream printed;
  mapmake::PrintReport(*report_, printed);
  EXPECT_NE(printed.str().find("routing: " + std::to_string(n.roads) + " roads routed, " +
                               std::to_string(n.nodes) + " nodes"),
            std::string::npos)
      << printed.str();
}

// Routino's length of a route: with GeographicLib, the geodesic length of
// its points, since the figure it prints sums segment lengths it keeps in
// whole metres and falls short of its own points by about 1.3% on these
// densely drawn mountain roads (printed below); else that figure.
double PeerMetres(const tools::PeerRoute& r) {
#ifdef ROAVEL_HAVE_GEOGRAPHICLIB
  return GeodesicMetres(r.points);
#else
  return r.metres;
#endif
}

// The ratio of our shortest route to Routino's: both find a route for the
// same pairs, the median lies within 1% of 1 and 95% of the pairs within
// 0.97-1.05. The pairs outside are printed with both lengths, and every
// pair is written to test_output/andorra_routino.csv.
TEST_F(AndorraRoutes, ShortestRoutesAgreeWithRoutino) {
  if (!tools::RoutinoPeer::Available()) GTEST_SKIP() << "routino is missing";
  const auto& results = Results(true);
  ASSERT_EQ(results.size(), 500u);
  std::vector<double> ratios, printedRatios;
  int onlyOurs = 0, onlyPeer = 0, neither = 0;
  std::ofstream csv(std::string(ROAVEL_TEST_OUTPUT_DIR) + "/andorra_routino.csv");
  csv << "from_lon,from_lat,to_lon,to_lat,from_node,to_node,ours_m,routino_m,routino_points_m,ratio\n";
  csv.precision(9);
  for (const PairResult& r : results) {
    onlyOurs += r.ours.found && !r.peer.found;
    onlyPeer += !r.ours.found && r.peer.found;
    neither += !r.ours.found && !r.peer.found;
    const bool both = r.ours.found && r.peer.found;
    const double peer = both ? PeerMetres(r.peer) : 0;
    const double ratio = both ? r.ours.metres / peer : 0;
    csv << r.pair.from.lon << "," << r.pair.from.lat << "," << r.pair.to.lon << "," << r.pair.to.lat << ","
        << r.pair.fromNode << "," << r.pair.toNode << "," << (r.ours.found ? r.ours.metres : -1) << ","
        << (r.peer.found ? r.peer.metres : -1) << "," << peer << "," << ratio << "\n";
    if (!both) {
      std::printf("found by %s: %.6f,%.6f (node %lld) -> %.6f,%.6f (node %lld): %s\n",
                  r.ours.found ? "us only" : r.peer.found ? "routino only" : "neither", r.pair.from.lon,
                  r.pair.from.lat, static_cast<long long>(r.pair.fromNode), r.pair.to.lon, r.pair.to.lat,
                  static_cast<long long>(r.pair.toNode),
                  r.ours.found ? r.peer.failure.c_str() : r.ours.failure.c_str());
      continue;
    }
    ratios.push_back(ratio);
    printedRatios.push_back(r.ours.metres / r.peer.metres);
    if (ratio < 0.97 || ratio > 1.05)
      std::printf("outlier %.4f: %.6f,%.6f (node %lld) -> %.6f,%.6f (node %lld): ours %.0f m, routino %.0f m "
                  "(%.0f m printed)\n",
                  ratio, r.pair.from.lon, r.pair.from.lat, static_cast<long long>(r.pair.fromNode),
                  r.pair.to.lon, r.pair.to.lat, static_cast<long long>(r.pair.toNode), r.ours.metres, peer,
                  r.peer.metres);
  }
  ASSERT_FALSE(ratios.empty());
  const size_t inBand = static_cast<size_t>(
      std::count_if(ratios.begin(), ratios.end(), [](double x) { return x >= 0.97 && x <= 1.05; }));
  std::printf("pairs 500: both %zu, only ours %d, only routino %d, neither %d; ratio median %.5f, "
              "within 0.97-1.05 %zu (%.1f%%), min %.4f, max %.4f; against routino's printed length: "
              "median %.5f\n",
              ratios.size(), onlyOurs, onlyPeer, neither, Median(ratios), inBand,
              100.0 * inBand / ratios.size(), *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()), Median(printedRatios));
#ifdef ROAVEL_HAVE_GEOGRAPHICLIB
  std::vector<double> peerOwn;
  for (const PairResult& r : results)
    if (r.peer.found) peerOwn.push_back(r.peer.metres / GeodesicMetres(r.peer.points));
  std::printf("routino's printed length / the geodesic length of its points: median %.5f\n", Median(peerOwn));
#endif
  EXPECT_EQ(onlyOurs + onlyPeer, 0);
  EXPECT_NEAR(Median(ratios), 1.0, 0.01);
  EXPECT_GE(static_cast<double>(inBand), 0.95 * static_cast<double>(ratios.size()));
}

#ifdef ROAVEL_HAVE_GEOGRAPHICLIB
// A route's length (the sum of its arcs) agrees with the geodesic length
// of its points on the WGS-84 ellipsoid within 0.5%, or, on short routes,
// within what the arcs' stored lengths allow: whole tens of map units (10 m
// here), each off by up to 5 m, so three standard deviations of their sum
// (8.7 m times the root of the arc count).
TEST_F(AndorraRoutes, RouteLengthsAgreeWithGeodesicLengthsOfTheirPoints) {
  const auto& results = Results(tools::RoutinoPeer::Available());
  int compared = 0, outside = 0;
  std::vector<double> errors;
  for (const PairResult& r : results) {
    if (!r.ours.found) continue;
    const double geodesic = GeodesicMetres(r.ours.points);
    ++compared;
    const double error = r.ours.metres / geodesic - 1;
    errors.push_back(std::fabs(error));
    const double allowed = std::max(0.005 * geodesic, kArcRounding * std::sqrt(r.ours.networkSteps));
    if (std::fabs(r.ours.metres - geodesic) > allowed) {
      ++outside;
      std::printf("length %.0f m, geodesic %.1f m (%+.3f%%): %.6f,%.6f -> %.6f,%.6f\n", r.ours.metres,
                  geodesic, 100 * error, r.pair.from.lon, r.pair.from.lat, r.pair.to.lon, r.pair.to.lat);
    }
  }
  std::printf("geodesic: %d routes, median |error| %.4f%%, largest %.4f%%, %d beyond the bound\n", compared,
              100 * Median(errors), 100 * *std::max_element(errors.begin(), errors.end()), outside);
  EXPECT_GT(compared, 400);
  EXPECT_EQ(outside, 0);
}
#endif

// Shortest routes between ordinary nodes of the network as written cost
// what the flat Dijkstra finds over it. A node no way leads to from the
// start (a one-way road out of a road closed to cars) is not reached from
// there: the destination goes on another road, or none is found. A start
// no way leaves goes on another road, from which the node may be reached.
TEST_F(AndorraRoutes, ShortestRoutesEqualTheFlatSearchOverTheWrittenNetwork) {
  const tools::RouteNetRec& net = *package_->maps[0].routing;
  std::vector<tools::FlatNode> candidates;
  for (size_t r = 1; r < net.regions.size(); ++r)
    for (size_t k = 0; k < net.regions[r].nodes.size(); ++k)
      if (k >= net.regions[r].nodeJunction.size() || net.regions[r].nodeJunction[k] < 0)
        candidates.push_back({static_cast<int>(r), static_cast<int>(k)});
  ASSERT_GT(candidates.size(), 500u);
  tools::FlatCosts costs;
  costs.type = 1;
  tools::FlatRouter flat(net, costs);
  std::mt19937 draw(23);
  int compared = 0, found = 0;
  for (int i = 0; i < 100; ++i) {
    const tools::FlatNode a = candidates[draw() % candidates.size()];
    const tools::FlatNode b = candidates[draw() % candidates.size()];
    const auto& na = flat.Node(a.region, a.slot);
    const auto& nb = flat.Node(b.region, b.slot);
    if (std::hypot(na.at.x - nb.at.x, na.at.y - nb.at.y) < 50) continue;
    const auto want = flat.Between(a, b, true);
    const routeplan::Route got =
        planner_->PlanInUnits(package_->maps[0].name, na.at.x, na.at.y, nb.at.x, nb.at.y, 1);
    ++compared;
    if (!want) {
      const RouteResult& leg = planner_->LastLeg();
      if (got.found && leg.pointCount > 0 && !(got.moved.size() == 2 && got.moved[0])) {
        const MapPointF end = leg.points[leg.pointCount - 1];
        EXPECT_GT(std::hypot(end.x - nb.at.x, end.y - nb.at.y), 1.0f)
            << "a route reaches a node no way leads to, from (" << na.at.x << "," << na.at.y << ") to ("
            << nb.at.x << "," << nb.at.y << ")";
      }
      continue;
    }
    EXPECT_TRUE(got.found) << got.failure << " from (" << na.at.x << "," << na.at.y << ") to (" << nb.at.x
                           << "," << nb.at.y << ")";
    if (!got.found) continue;
    ++found;
    // One metre a map unit: the flat cost is in map units.
    EXPECT_NEAR(got.metres, want->cost, 1e-5 * want->cost)
        << "from (" << na.at.x << "," << na.at.y << ") to (" << nb.at.x << "," << nb.at.y << ")";
  }
  EXPECT_GT(compared, 80);
  EXPECT_GT(found, compared / 2);
}

// The extract cut into region maps of 20 km (four or more maps): each of the
// 500 pairs routes as long as in the one map within 1%, across the maps'
// borders and within one map alike (the maps between detailed). Kept last:
// it sets the one-map planner aside while the cut package's plans.
TEST_F(AndorraRoutes, CutIntoRegionMapsEveryPairIsWithinOnePercentOfTheOneMapRoute) {
  const std::vector<PairResult>& whole = Results(false);
  std::filesystem::create_directories(root_->Host("cut"));
  tools::MapPackage cut;
  mapmake::CompileOptions o;
  o.input = kExtract;
  o.output = root_->Host("cut/ROAVEL_MAP_A_2.PKG");
  o.codePage = 1252;
  o.regionKm = 20;
  o.pinyin = false;
  o.package = &cut;
  mapmake::CompileOsm(o);
  ASSERT_GE(cut.maps.size(), 5u) << "four region maps and the overview";
  delete planner_;  // one core session at a time
  planner_ = nullptr;
  std::vector<double> ratios;
  int within = 0, onlyOne = 0;
  {
    routeplan::RoutePlanner planner(root_->Host("cut"));
    for (const PairResult& w : whole) {
      const routeplan::Route r =
          planner.Plan({{w.pair.from.lon, w.pair.from.lat}, {w.pair.to.lon, w.pair.to.lat}}, 1);
      if (r.found != w.ours.found) {
        ++onlyOne;
        ADD_FAILURE() << "found " << r.found << " cut, " << w.ours.found << " whole: " << r.failure << " "
                      << w.pair.from.lon << "," << w.pair.from.lat << " -> " << w.pair.to.lon << ","
                      << w.pair.to.lat;
        continue;
      }
      if (!r.found || w.ours.metres <= 0) continue;
      const double ratio = r.metres / w.ours.metres;
      ratios.push_back(ratio);
      within += std::fabs(ratio - 1) <= 0.01;
      EXPECT_NEAR(ratio, 1.0, 0.01) << w.pair.from.lon << "," << w.pair.from.lat << " -> "
                                    << w.pair.to.lon << "," << w.pair.to.lat;
    }
  }
  planner_ = new routeplan::RoutePlanner(root_->dir());
  ASSERT_FALSE(ratios.empty());
  std::printf("cut into %zu region maps: %zu pairs both, %d within 1%%, max ratio %.5f, only one %d\n",
              cut.maps.size() - 1, ratios.size(), within, *std::max_element(ratios.begin(), ratios.end()),
              onlyOne);
  EXPECT_GT(ratios.size(), 490u);
}

}  // namespace

namespace {

// Metres between two positions on a local plane (enough at these distances).
double PlaneMetres(double lon1, double lat1, double lon2, double lat2) {
  constexpr double kPerDegree = 111195;
  return std::hypot((lon2 - lon1) * kPerDegree * std::cos(lat1 * 3.14159265358979 / 180), (lat2 - lat1) * kPerDegree);
}

// A start on a private road (drawn, closed to cars, so no arc of the
// network) between villages in the south-west: the route leaves from the
// residential street 13.5 m away and goes on to the north (Routino: 24.3 km).
TEST_F(AndorraRoutes, AStartOnAPrivateRoadLeavesFromTheNearestStreetOpenToCars) {
  const routeplan::LonLat from{1.499319, 42.450158}, to{1.520989, 42.570257};
  for (int32_t type = 1; type <= 2; ++type) {
    SCOPED_TRACE("type " + std::to_string(type));
    const routeplan::Route r = planner_->Plan({from, to}, type);
    ASSERT_TRUE(r.found) << r.failure;
    EXPECT_LT(PlaneMetres(r.points.front().lon, r.points.front().lat, from.lon, from.lat), 20);
    EXPECT_NEAR(r.metres, 24300, 0.05 * 24300);
  }
}

struct Cut {
  double regionKm;
  double marginKm;
  int32_t codePage;
};

class AndorraRouteTypes : public ::testing::TestWithParam<Cut> {};

// The extract as one map and cut into region maps of 20, 8 and 3 km (the
// last with a margin of 1 km), written in code pages 1252 and 936: all six
// route types plan for 100 seeded pairs; every route begins at its start
// and ends at its destination (the pairs are junctions of roads, so a
// route's ends lie on them); no route turns back on itself (a U-turn only
// at a dead end of the network) or drives a stretch twice; and "avoid major
// roads" takes none (its ends are put on roads it may use). The maps carry
// border costs for all six types.
TEST_P(AndorraRouteTypes, EveryTypePlansEveryPairFromItsStart) {
  if (!std::filesystem::exists(kExtract)) GTEST_SKIP() << kExtract << " is missing";
  test::DeviceRoot root;
  tools::MapPackage package;
  mapmake::CompileOptions o;
  o.input = kExtract;
  o.output = root.Host("ROAVEL_MAP_A_2.PKG");
  o.codePage = GetParam().codePage;
  o.regionKm = GetParam().regionKm;
  o.marginKm = GetParam().marginKm;
  o.pinyin = false;
  o.package = &package;
  mapmake::CompileOsm(o);
  const std::vector<MapPointF> deadEnds = routeshape::DeadEnds(package);
  routeplan::RoutePlanner planner(root.dir(), o.codePage);
  mapmake::RoutePairOptions pairs;
  pairs.seed = 30;
  pairs.count = 100;
  constexpr float kBeside = 1.0f;  // map units: metres
  int found = 0, planned = 0, away = 0, turning = 0, major = 0;
  for (const mapmake::RoutePair& p : mapmake::RoutePairs(kExtract, pairs))
    for (int32_t type = 1; type <= 6; ++type) {
      ++planned;
      const routeplan::Route r = planner.Plan({{p.from.lon, p.from.lat}, {p.to.lon, p.to.lat}}, type);
      const std::string pair = "type " + std::to_string(type) + " " + std::to_string(p.from.lon) + "," +
                               std::to_string(p.from.lat) + " -> " + std::to_string(p.to.lon) + "," +
                               std::to_string(p.to.lat);
      if (!r.found) {
        ADD_FAILURE() << pair << ": " << r.failure;
        continue;
      }
      ++found;
      const double start = PlaneMetres(r.points.front().lon, r.points.front().lat, p.from.lon, p.from.lat);
      const double end = PlaneMetres(r.points.back().lon, r.points.back().lat, p.to.lon, p.to.lat);
      if (start > 5 || end > 5) {
        ++away;
        ADD_FAILURE() << pair << ": begins " << start << " m from its start, ends " << end
                      << " m from its destination";
      }
      const RouteResult& leg = planner.LastLeg();
      const routeshape::Shape shape = routeshape::ShapeOf(leg.points, leg.pointCount, kBeside);
      const auto back = routeshape::TurnBacksAway(shape, deadEnds, kBeside);
      if (!back.empty() || shape.repeated > 0) {
        ++turning;
        ADD_FAILURE() << pair << ": turns back at " << (back.empty() ? "-" : routeshape::Where(back.front()))
                      << " (" << back.size() << " in all), " << shape.repeated << " stretches driven twice";
      }
      if (type == 3 && routeshape::OnMajorRoads(r)) {
        ++major;
        ADD_FAILURE() << pair << ": avoiding major roads takes one";
      }
    }
  std::printf("region maps of %.0f km (margin %.0f km), code page %d: %d of %d routes found, %d away from "
              "their ends, %d turning back, %d avoiding major roads on one\n",
              GetParam().regionKm, GetParam().marginKm, GetParam().codePage, found, planned, away, turning, major);
  EXPECT_EQ(found, planned);
  EXPECT_EQ(away, 0);
}

INSTANTIATE_TEST_SUITE_P(Cuts, AndorraRouteTypes,
                         ::testing::Values(Cut{0, 0, 1252}, Cut{20, 0, 1252}, Cut{8, 0, 1252}, Cut{3, 1, 1252},
                                           Cut{0, 0, 936}, Cut{8, 0, 936}, Cut{3, 1, 936}),
                         [](const auto& info) {
                           return "RegionKm" + std::to_string(static_cast<int>(info.param.regionKm)) + "CodePage" +
                                  std::to_string(info.param.codePage);
                         });

}  // namespace

namespace {

// Points beside the roads, as addresses and places lie: the extract's
// junction pairs (a seed of their own), each end moved up to 250 m in a
// direction drawn with the same seed. Planned shortest and fastest as one
// map and cut into region maps of 20, 8 and 3 km (the last with a margin
// of 1 km): every route begins and ends within 50 m of its point or says
// how far it lies; every pair the one map plans is planned in each cut
// package, within a few per cent of its length; every pair Routino routes
// (its motorcar profile, when it is installed) is routed; and no route's
// line turns back on itself but at a dead end of the network. The figures
// are printed.
class AndorraRouteEnds : public ::testing::Test {
 protected:
  struct Moved {
    routeplan::LonLat from, to;
  };
  static std::vector<Moved> Pairs() {
    mapmake::RoutePairOptions o;
    o.seed = 66;
    o.count = 60;
    std::mt19937 draw(66);
    auto moved = [&](const tools::PeerPoint& p) {
      constexpr double kPerDegree = 111195, kPi = 3.14159265358979;
      const double metres = static_cast<double>(draw() % 2501) / 10.0;
      const double angle = static_cast<double>(draw() % 3600) * kPi / 1800.0;
      return routeplan::LonLat{p.lon + metres * std::cos(angle) / (kPerDegree * std::cos(p.lat * kPi / 180)),
                               p.lat + metres * std::sin(angle) / kPerDegree};
    };
    std::vector<Moved> pairs;
    for (const mapmake::RoutePair& p : mapmake::RoutePairs(kExtract, o)) pairs.push_back({moved(p.from), moved(p.to)});
    return pairs;
  }
};

TEST_F(AndorraRouteEnds, RoutesSayWhereTheyEndAgreeAcrossPackagesAndNeverTurnBackOffTheNetworksDeadEnds) {
  if (!std::filesystem::exists(kExtract)) GTEST_SKIP() << kExtract << " is missing";
  const std::vector<Moved> pairs = Pairs();
  struct Cut {
    double regionKm, marginKm;
  };
  const Cut cuts[] = {{0, 0}, {20, 0}, {8, 0}, {3, 1}};
  std::unique_ptr<tools::RoutinoPeer> peer;
  test::DeviceRoot root;
  if (tools::RoutinoPeer::Available()) peer = std::make_unique<tools::RoutinoPeer>(kExtract, root.Host("routino"));
  std::vector<routeplan::Route> whole;  // the one map's, by pair and type
  constexpr float kSpike = 0.5f;        // map units: metres
  for (const Cut& cut : cuts) {
    const std::string folder = root.Host("km" + std::to_string(static_cast<int>(cut.regionKm)));
    std::filesystem::create_directories(folder);
    tools::MapPackage package;
    mapmake::CompileOptions o;
    o.input = kExtract;
    o.output = folder + "/ROAVEL_MAP_A_2.PKG";
    o.codePage = 1252;
    o.regionKm = cut.regionKm;
    o.marginKm = cut.marginKm;
    o.pinyin = false;
    o.package = &package;
    mapmake::CompileOsm(o);
    const std::vector<MapPointF> deadEnds = routeshape::DeadEnds(package);
    routeplan::RoutePlanner planner(folder, 1252);
    int found = 0, away = 0, untold = 0, refused = 0, apart = 0, turning = 0, peerOnly = 0;
    for (size_t i = 0; i < pairs.size(); ++i)
      for (int32_t type = 1; type <= 2; ++type) {
        const Moved& p = pairs[i];
        const std::string pair = "type " + std::to_string(type) + " " + std::to_string(p.from.lon) + "," +
                                 std::to_string(p.from.lat) + " -> " + std::to_string(p.to.lon) + "," +
                                 std::to_string(p.to.lat);
        const routeplan::Route r = planner.Plan({p.from, p.to}, type);
        if (cut.regionKm == 0) {
          whole.push_back(r);
          if (peer && !r.found && peer->Route({{p.from.lon, p.from.lat}, {p.to.lon, p.to.lat}}, type == 1).found) {
            ++peerOnly;
            ADD_FAILURE() << pair << ": Routino routes it, we do not: " << r.failure;
          }
        }
        const routeplan::Route& one = whole[2 * i + static_cast<size_t>(type - 1)];
        if (!r.found) {
          if (one.found) {
            ++refused;
            ADD_FAILURE() << pair << " in region maps of " << cut.regionKm << " km: refused, one map plans it ("
                          << one.metres << " m): " << r.failure;
          }
          continue;
        }
        ++found;
        // Every route says how far from its points it begins and ends;
        // the command tells each one beyond 50 m.
        if (r.offMetres.size() != 2) {
          ++untold;
          ADD_FAILURE() << pair << ": the route does not say where it begins and ends";
        }
        for (double off : r.offMetres) away += off > routeplan::kStopToldMetres;
        if (one.found && std::fabs(r.metres / one.metres - 1) > 0.05) {
          ++apart;
          ADD_FAILURE() << pair << " in region maps of " << cut.regionKm << " km: " << r.metres << " m, one map "
                        << one.metres << " m";
        }
        const RouteResult& leg = planner.LastLeg();
        const routeshape::Shape shape = routeshape::ShapeOf(leg.points, leg.pointCount, kSpike);
        const auto back = routeshape::TurnBacksAway(shape, deadEnds, kSpike);
        if (!back.empty()) {
          ++turning;
          ADD_FAILURE() << pair << " in region maps of " << cut.regionKm << " km: turns back at "
                        << routeshape::Where(back.front()) << " (" << back.size() << " in all)";
        }
      }
    std::printf("region maps of %.0f km (margin %.0f km): %d of %zu routes found, %d ends beyond 50 m of their "
                "points (all told), %d untold, %d refused that one map plans, %d more than 5%% apart from one "
                "map's, %d turning back off the dead ends, %d Routino routes that we do not\n",
                cut.regionKm, cut.marginKm, found, 2 * pairs.size(), away, untold, refused, apart, turning, peerOnly);
  }
}

}  // namespace
