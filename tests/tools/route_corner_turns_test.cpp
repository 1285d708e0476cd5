// Small random road nets round the corner where four region maps meet
// (lines x = 3000 and y = 3000): a grid of roads with shape points, some
// one-way, some split into two ways at a node that is no junction, nodes
// and shape points that fall on a map line, short dead-end spurs and turn
// bans at junctions, so that many routes must go round to turn. Built as
// one map and cut into region maps of 3 km (as they come, with small tiles,
// and with small tiles and a margin), routes between points of its roads
// never turn back, nor tell a u-turn, but at a junction or a road's end:
// a point where a road crosses a map line, or meets the next way of the
// same road, is no place to turn round. And a pair one map plans from and
// to its very points (no end put on another road) is planned in the cut
// too, about as long: through junctions on a line and round the corner,
// where three or four maps' roads meet at one point. One it plans with an
// end put on another road (a start in a pocket of streets) is planned in
// the cut as well.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <random>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/plane_road.h"
#include "tests/tools/route_checks.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/default_style.h"
#include "tools/mapmake/map_projection.h"
#include "tools/mapmake/package_builder.h"
#include "tools/route/route_planner.h"

namespace {

using mapmake::PlanePoint;

constexpr double kLine = 3000;    // the two map lines, map units (metres)
constexpr int kGrid = 7;          // grid nodes a side
constexpr double kSpacing = 250;  // between grid nodes
constexpr int kSeeds = 6;
constexpr int kPairs = 24;
constexpr double kAtNode = 3;  // map units from a junction or a road's end that a turn there is told at
// A route whose ends lie this near the points asked kept them on their roads.
constexpr double kOnItsRoadMetres = 20;
// How much longer a cut route may be than one map's: the network keeps
// arcs in tens of metres, and a road cut at a line is two arcs.
constexpr double kLongerShare = 0.03, kLongerMetres = 10;

struct Way {
  int64_t id;
  std::vector<PlanePoint> points;
  std::vector<int64_t> keys;  // node of each point, 0 for a shape point
  bool oneWay;
};

struct Net {
  std::map<int64_t, PlanePoint> nodes;
  std::map<int64_t, int> passes;  // per node: a way's end counts 1, a way through it 2
  std::vector<Way> ways;
  std::vector<mapmake::SourceRestriction> bans;

  // Junctions (three passes or more) and road ends (one pass).
  std::vector<PlanePoint> TurningPoints() const {
    std::vector<PlanePoint> out;
    for (const auto& [key, count] : passes)
      if (count != 2) out.push_back(nodes.at(key));
    return out;
  }
};

Net MakeNet(uint32_t seed) {
  Net n;
  std::mt19937 draw(seed);
  auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (draw() % 100001) / 100000.0; };
  // A point near a line falls on it now and then, as whole map units do.
  auto snap = [&](PlanePoint p, double within) {
    if (std::fabs(p.x - kLine) < within && draw() % 2 == 0) p.x = kLine;
    if (std::fabs(p.y - kLine) < within && draw() % 2 == 0) p.y = kLine;
    return p;
  };
  const double x0 = kLine - 3 * kSpacing - uniform(0, kSpacing - 1);
  const double y0 = kLine - 3 * kSpacing - uniform(0, kSpacing - 1);
  int64_t nextNode = 1, nextWay = 1;
  std::map<std::pair<int, int>, int64_t> grid;
  for (int i = 0; i < kGrid; ++i)
    for (int j = 0; j < kGrid; ++j) {
      n.nodes[nextNode] = snap({std::round(x0 + i * kSpacing + uniform(-40, 40)),
                                std::round(y0 + j * kSpacing + uniform(-40, 40))}, 60);
      grid[{i, j}] = nextNode++;
    }
  std::map<int64_t, std::vector<int64_t>> waysAt;  // node -> ways that end there
  auto addWay = [&](std::vector<int64_t> keys, std::vector<PlanePoint> points, bool oneWay) {
    Way w{nextWay++, std::move(points), std::move(keys), oneWay};
    for (size_t k = 0; k < w.keys.size(); ++k)
      if (w.keys[k]) n.passes[w.keys[k]] += k == 0 || k + 1 == w.keys.size() ? 1 : 2;
    waysAt[w.keys.front()].push_back(w.id);
    waysAt[w.keys.back()].push_back(w.id);
    n.ways.push_back(std::move(w));
  };
  auto road = [&](int64_t a, int64_t b) {
    const PlanePoint pa = n.nodes[a], pb = n.nodes[b];
    std::vector<PlanePoint> points{pa};
    std::vector<int64_t> keys{a};
    const int shapes = 1 + static_cast<int>(draw() % 3);
    for (int s = 1; s <= shapes; ++s) {
      const double t = static_cast<double>(s) / (shapes + 1);
      points.push_back(snap({std::round(pa.x + t * (pb.x - pa.x) + uniform(-15, 15)),
                             std::round(pa.y + t * (pb.y - pa.y) + uniform(-15, 15))}, 20));
      keys.push_back(0);
    }
    points.push_back(pb);
    keys.push_back(b);
    const bool oneWay = draw() % 4 == 0;
    if (draw() % 4 != 0) {
      addWay(keys, points, oneWay);
      return;
    }
    // Two ways of one road, meeting at a shape point made a node.
    const auto k = static_cast<long>(1 + draw() % (points.size() - 2));
    keys[static_cast<size_t>(k)] = nextNode;
    n.nodes[nextNode++] = points[static_cast<size_t>(k)];
    addWay({keys.begin(), keys.begin() + k + 1}, {points.begin(), points.begin() + k + 1}, oneWay);
    addWay({keys.begin() + k, keys.end()}, {points.begin() + k, points.end()}, oneWay);
  };
  for (int i = 0; i < kGrid; ++i)
    for (int j = 0; j < kGrid; ++j) {
      if (i + 1 < kGrid && draw() % 6 != 0) road(grid[{i, j}], grid[{i + 1, j}]);
      if (j + 1 < kGrid && draw() % 6 != 0) road(grid[{i, j}], grid[{i, j + 1}]);
    }
  for (int k = 0; k < 10; ++k) {
    const int64_t from = grid[{static_cast<int>(draw() % kGrid), static_cast<int>(draw() % kGrid)}];
    const PlanePoint p = n.nodes[from];
    const double heading = uniform(0, 6.283), length = uniform(40, 200);
    const PlanePoint mid{std::round(p.x + length / 2 * std::cos(heading) + 3),
                         std::round(p.y + length / 2 * std::sin(heading))};
    n.nodes[nextNode] = {std::round(p.x + length * std::cos(heading)), std::round(p.y + length * std::sin(heading))};
    addWay({from, 0, nextNode}, {p, mid, n.nodes[nextNode]}, false);
    ++nextNode;
  }
  for (const auto& [node, ways] : waysAt) {
    if (ways.size() < 3 || draw() % 3 != 0) continue;
    mapmake::SourceRestriction ban;
    ban.from = ways[draw() % ways.size()];
    ban.to = ways[draw() % ways.size()];
    ban.viaNode = node;
    if (ban.from != ban.to) n.bans.push_back(ban);
  }
  return n;
}

struct Cut {
  const char* name;
  double tileSide;  // 0: the builder's own
  double margin;
};

const mapmake::MapProjection kProjection = mapmake::MapProjection::Anchored({116.0, 40.0}, {0, 0}, 1.0);

tools::MapPackage Build(const Net& n, const Cut* cut) {
  mapmake::NameEncoder names{mapmake::kGbkCodePage, false};
  mapmake::BuildOptions options;
  options.styleName = mapmake::kDefaultStyleName;
  options.regionSize = cut ? kLine : 0;
  if (cut) {
    options.gridOrigin = PlanePoint{0, 0};
    if (cut->tileSide > 0) options.tileSize = cut->tileSide;
    options.borderMargin = cut->margin;
  }
  mapmake::PackageBuilder builder(kProjection, options);
  for (const Way& w : n.ways)
    builder.Add(test::PlaneRoad(names, "Way " + std::to_string(w.id), w.points, w.keys, w.id,
                                w.oneWay ? tools::kRoadOneWay : 0));
  for (const mapmake::SourceRestriction& ban : n.bans) builder.AddRestriction(ban);
  tools::MapPackage package = builder.Build(nullptr);
  mapmake::AddDefaultStyle(&package, mapmake::kDefaultStyleName, mapmake::kGbkCodePage);
  return package;
}

bool Near(const std::vector<PlanePoint>& set, double x, double y) {
  for (const PlanePoint& p : set)
    if (std::hypot(p.x - x, p.y - y) <= kAtNode) return true;
  return false;
}

class RouteCornerTurns : public ::testing::TestWithParam<Cut> {};

TEST_P(RouteCornerTurns, RoutesTurnRoundOnlyAtJunctionsAndRoadEndsAndTheCutPlansWhatOneMapPlans) {
  int found = 0, planned = 0, compared = 0;
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    const Net net = MakeNet(seed);
    const std::vector<PlanePoint> turning = net.TurningPoints();
    // Pairs of points on the roads, off the map lines.
    std::mt19937 draw(seed * 7 + 1);
    auto onRoad = [&] {
      for (;;) {
        const Way& w = net.ways[draw() % net.ways.size()];
        const size_t s = draw() % (w.points.size() - 1);
        const double t = 0.2 + 0.6 * (draw() % 1000) / 1000.0;
        const PlanePoint p{std::round(w.points[s].x + t * (w.points[s + 1].x - w.points[s].x)),
                           std::round(w.points[s].y + t * (w.points[s + 1].y - w.points[s].y))};
        if (std::fabs(p.x - kLine) > 8 && std::fabs(p.y - kLine) > 8) return p;
      }
    };
    std::vector<std::pair<PlanePoint, PlanePoint>> pairs;
    for (int i = 0; i < kPairs; ++i) pairs.push_back({onRoad(), onRoad()});
    // One map's length of each pair and type it planned with both ends on
    // their own roads; and those it planned with an end put on another road.
    std::map<std::pair<size_t, int32_t>, double> oneMap;
    std::set<std::pair<size_t, int32_t>> oneMapMoved;
    for (const Cut* cut : {static_cast<const Cut*>(nullptr), &GetParam()}) {
      const tools::MapPackage package = Build(net, cut);
      test::DeviceRoot root;
      tools::SaveMapPackage(package, root.Host("ROAVEL_MAP_A_2.PKG"));
      routeplan::RoutePlanner planner(root.dir());
      for (size_t pair = 0; pair < pairs.size(); ++pair)
        for (int32_t type = 1; type <= 2; ++type) {
          const auto& [a, b] = pairs[pair];
          const auto ax = static_cast<float>(a.x), ay = static_cast<float>(a.y);
          const auto bx = static_cast<float>(b.x), by = static_cast<float>(b.y);
          const routeshape::PlannedLeg leg = routeshape::PlanBetween(planner, package, ax, ay, bx, by, type);
          const routeplan::Route& r = leg.route;
          ++planned;
          char what[160];
          std::snprintf(what, sizeof what, "seed %u, %s, type %d, %.0f,%.0f -> %.0f,%.0f", seed,
                        cut ? cut->name : "one map", type, a.x, a.y, b.x, b.y);
          if (cut && oneMapMoved.count({pair, type}))
            EXPECT_TRUE(r.found) << what << ": one map plans it with an end moved, the cut says " << r.failure;
          const auto one = oneMap.find({pair, type});
          if (cut && one != oneMap.end()) {
            ++compared;
            EXPECT_TRUE(r.found) << what << ": one map plans " << one->second << " m, the cut says " << r.failure;
            if (r.found)
              EXPECT_LE(r.metres, one->second * (1 + kLongerShare) + kLongerMetres) << what << ": one map plans "
                                                                                     << one->second << " m";
          }
          if (!r.found) continue;
          ++found;
          bool onItsRoads = true;
          for (double off : r.offMetres) onItsRoads = onItsRoads && off <= kOnItsRoadMetres;
          if (!cut && onItsRoads) oneMap[{pair, type}] = r.metres;
          if (!cut && !onItsRoads) oneMapMoved.insert({pair, type});
          const routeshape::Shape shape =
              routeshape::ShapeOf(leg.points.data(), static_cast<int32_t>(leg.points.size()), 1);
          for (const MapPointF& t : shape.turnBacks)
            EXPECT_TRUE(Near(turning, t.x, t.y)) << what << ": turns back at " << routeshape::Where(t) << " ("
                                                 << r.metres << " m)";
          for (size_t k = 1; k < r.steps.size(); ++k) {
            if (r.steps[k].turn != "u-turn") continue;
            const PlanePoint at = kProjection.Forward({r.steps[k].at.lon, r.steps[k].at.lat});
            EXPECT_TRUE(Near(turning, at.x, at.y)) << what << ": a u-turn step at " << at.x << "," << at.y
                                                   << " onto " << r.steps[k].road;
          }
        }
    }
  }
  // The nets are made to be routed through: most pairs find a route, and
  // most from and to their very points.
  EXPECT_GT(found, planned * 3 / 4);
  EXPECT_GT(compared, planned / 4);
}

INSTANTIATE_TEST_SUITE_P(Cuts, RouteCornerTurns,
                         ::testing::Values(Cut{"RegionMaps", 0, 0}, Cut{"SmallTiles", 500, 0},
                                           Cut{"SmallTilesAndMargin", 500, 500}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
