// A rural area written here as OSM text: a loose net of winding country
// roads (split into several ways at nodes that are no junction, where a
// bridge, a speed or the class changes), winding side roads that leave them
// and end, come back to the same road as a loop, or cross a map line twice,
// a ring road, and a one-way lane meeting two-way roads. Compiled as one map
// and cut into region maps of a few km (small tiles, with and without a
// margin), and routed between many of its nodes: no route's line turns back
// on itself but at a real dead end, and no "u-turn" step stands at a node
// that is no junction, no dead end and no road end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/route/route_planner.h"

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kPerDegree = 111195;  // metres per degree of latitude
constexpr double kLon0 = 1.5, kLat0 = 42.5;

struct Xy {
  double x = 0, y = 0;  // metres east and north of the area's corner
};

routeplan::LonLat LonLatOf(Xy p) {
  return {kLon0 + p.x / (kPerDegree * std::cos(kLat0 * kPi / 180)), kLat0 + p.y / kPerDegree};
}
Xy XyOf(routeplan::LonLat g) {
  return {(g.lon - kLon0) * kPerDegree * std::cos(kLat0 * kPi / 180), (g.lat - kLat0) * kPerDegree};
}

// The area as OSM text with what the checks need of it: each node's place
// and how many road passes meet there (1: a dead end or a road's end).
class RuralArea {
 public:
  std::map<int64_t, Xy> nodes;
  std::map<int64_t, int> passes;  // node -> road passes (a way's end 1, through 2)
  std::ostringstream ways;
  int64_t nextNode = 1, nextWay = 1;

  int64_t Node(Xy p) {
    nodes[nextNode] = p;
    return nextNode++;
  }
  void Way(const std::vector<int64_t>& ids, const std::string& tags) {
    ways << "<way id=\"" << nextWay++ << "\" version=\"1\">";
    for (int64_t n : ids) ways << "<nd ref=\"" << n << "\"/>";
    ways << tags << "</way>\n";
    for (size_t i = 0; i < ids.size(); ++i)
      passes[ids[i]] += (i == 0 || i + 1 == ids.size()) && ids.front() != ids.back() ? 1 : 2;
  }
  std::string Text() const {
    std::ostringstream x;
    x.precision(10);
    x << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n";
    for (const auto& [id, p] : nodes) {
      const routeplan::LonLat g = LonLatOf(p);
      x << "<node id=\"" << id << "\" version=\"1\" lat=\"" << g.lat << "\" lon=\"" << g.lon << "\"/>\n";
    }
    return x.str() + ways.str() + "</osm>\n";
  }
};

std::string Tag(const std::string& k, const std::string& v) { return "<tag k=\"" + k + "\" v=\"" + v + "\"/>"; }

// Side of the area and spacing of the country roads, metres.
constexpr double kSide = 7200, kSpacing = 1200, kShape = 12;

RuralArea MakeRuralArea(uint32_t seed) {
  RuralArea a;
  std::mt19937 draw(seed);
  auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (draw() % 100001) / 100000.0; };
  const int lines = static_cast<int>(kSide / kSpacing) + 1;
  // The country roads' crossings, shared by both roads.
  std::map<std::pair<int, int>, int64_t> crossing;
  for (int i = 0; i < lines; ++i)
    for (int j = 0; j < lines; ++j) crossing[{i, j}] = a.Node({i * kSpacing, j * kSpacing});
  // Every country road's nodes, for side roads to leave from.
  std::vector<std::pair<int64_t, int>> along;  // node, the road's direction (0 north, 1 east)
  const char* classes[] = {"secondary", "tertiary", "unclassified"};
  for (int dir = 0; dir < 2; ++dir)
    for (int i = 0; i < lines; ++i) {
      const double amplitude = uniform(20, 90);
      std::vector<int64_t> way;
      int piece = 0;
      const std::string name = std::string(dir ? "East Road " : "North Road ") + std::to_string(i);
      auto flush = [&](bool last) {
        if (way.size() < 2) return;
        // Pieces of one road: a bridge, a speed or a class of its own.
        std::string tags = Tag("highway", classes[(piece + i) % 3 == 2 && !last ? 2 : (i % 2)]) + Tag("name", name);
        if (piece % 4 == 1) tags += Tag("bridge", "yes") + Tag("layer", "1");
        if (piece % 3 == 2) tags += Tag("maxspeed", "70");
        a.Way(way, tags);
        ++piece;
        way = {way.back()};
      };
      const int steps = static_cast<int>(kSide / kShape);
      double nextSplit = uniform(150, 700);
      for (int s = 0; s <= steps; ++s) {
        const double t = s * kShape;
        int64_t id;
        const double near = std::fmod(t, kSpacing);
        if (near < kShape / 2 || kSpacing - near < kShape / 2) {
          const int k = static_cast<int>(std::lround(t / kSpacing));
          if (k >= lines) continue;
          id = dir ? crossing[{k, i}] : crossing[{i, k}];
        } else {
          const double off = amplitude * std::sin(kPi * t / kSpacing);
          id = dir ? a.Node({t, i * kSpacing + off}) : a.Node({i * kSpacing + off, t});
          along.push_back({id, dir});
        }
        if (!way.empty() && way.back() == id) continue;
        way.push_back(id);
        if (t >= nextSplit) {
          flush(false);
          nextSplit = t + uniform(150, 700);
        }
      }
      flush(true);
    }
  // Side roads: winding lanes from a country road's node that end, come
  // back to a node of the same road a little farther on, or are one-way.
  for (int k = 0; k < 260; ++k) {
    const auto [from, dir] = along[draw() % along.size()];
    const Xy start = a.nodes[from];
    const int kind = static_cast<int>(draw() % 4);
    // Off to either side, never back along the road it leaves.
    double heading = (dir ? kPi / 2 : 0) + (draw() % 2 ? kPi : 0) + uniform(-1.0, 1.0);
    const double length = uniform(60, 700);
    const double bend = uniform(-0.03, 0.03);
    std::vector<int64_t> way{from};
    Xy p = start;
    for (double t = kShape; t < length; t += kShape) {
      heading += bend + uniform(-0.08, 0.08);
      p = {p.x + kShape * std::cos(heading), p.y + kShape * std::sin(heading)};
      if (p.x < 0 || p.y < 0 || p.x > kSide || p.y > kSide) break;
      way.push_back(a.Node(p));
    }
    if (way.size() < 2) continue;
    std::string tags = Tag("highway", kind == 3 ? "service" : "residential") + Tag("name", "Lane " + std::to_string(k));
    if (kind == 1) {
      // A loop back to another node of the country roads near its end.
      int64_t best = 0;
      double bestD = 1e9;
      for (const auto& [n, side] : along) {
        const double d = std::hypot(a.nodes[n].x - p.x, a.nodes[n].y - p.y);
        if (n != from && d < bestD) {
          bestD = d;
          best = n;
        }
      }
      // Joined only where the lane runs on towards it (no hairpin at the join).
      const Xy last = a.nodes[way.back()];
      const Xy to = a.nodes[best];
      if (best && bestD < 400 && (to.x - last.x) * std::cos(heading) + (to.y - last.y) * std::sin(heading) > 0)
        way.push_back(best);
    }
    if (kind == 2) tags += Tag("oneway", "yes");
    a.Way(way, tags);
  }
  // A ring road round a field, joined to a country road by a short lane.
  {
    const Xy c{2.5 * kSpacing + 300, 3.5 * kSpacing};
    std::vector<int64_t> ring;
    for (int s = 0; s < 40; ++s)
      ring.push_back(a.Node({c.x + 150 * std::cos(2 * kPi * s / 40), c.y + 150 * std::sin(2 * kPi * s / 40)}));
    ring.push_back(ring.front());
    a.Way(ring, Tag("highway", "residential") + Tag("name", "Ring Lane"));
    a.Way({ring[20], crossing[{2, 3}]}, Tag("highway", "residential") + Tag("name", "Ring Spur"));
  }
  return a;
}

struct Cut {
  double regionKm, marginKm, tileKm;
};

constexpr int kPairs = 150;
constexpr double kSamePoint = 0.05;  // metres: points this near are one
constexpr double kBack = -0.99;      // cosine between two stretches that go back along each other
constexpr double kAtNode = 3;        // metres from a node that a turn there is told at

class RuralTurns : public ::testing::TestWithParam<Cut> {};

TEST_P(RuralTurns, NoRouteTurnsBackOrTellsAUTurnButAtAJunctionOrARoadEnd) {
  RuralArea area = MakeRuralArea(66);
  test::DeviceRoot root;
  test::WriteHostFile(root.Host("rural.osm"), area.Text());
  auto compile = [&](const std::string& folder, double regionKm, double marginKm, double tileKm) {
    std::filesystem::create_directories(root.Host(folder));
    mapmake::CompileOptions o;
    o.input = root.Host("rural.osm");
    o.output = root.Host(folder + "/ROAVEL_MAP_A_2.PKG");
    o.codePage = 1252;
    o.regionKm = regionKm;
    o.marginKm = marginKm;
    o.tileKm = tileKm;
    o.pinyin = false;
    mapmake::CompileOsm(o);
  };
  compile("one", 0, 0, 8);
  compile("cut", GetParam().regionKm, GetParam().marginKm, GetParam().tileKm);
  // Junctions (three passes or more) and road ends (one pass), in metres.
  std::vector<Xy> junctions, ends;
  for (const auto& [id, n] : area.passes) {
    if (n >= 3) junctions.push_back(area.nodes[id]);
    if (n == 1) ends.push_back(area.nodes[id]);
  }
  auto near = [](const std::vector<Xy>& set, Xy p, double d) {
    for (const Xy& q : set)
      if (std::hypot(q.x - p.x, q.y - p.y) <= d) return true;
    return false;
  };
  // Pairs of the area's nodes (junctions, shape points, road ends), every
  // other one with its ends moved off the road by up to 30 m.
  std::vector<int64_t> ids;
  for (const auto& [id, p] : area.nodes) ids.push_back(id);
  std::mt19937 draw(4);
  std::vector<std::pair<Xy, Xy>> pairs;
  for (int i = 0; i < kPairs; ++i) {
    Xy a = area.nodes[ids[draw() % ids.size()]], b = area.nodes[ids[draw() % ids.size()]];
    if (i % 2) {
      a.x += static_cast<double>(draw() % 61) - 30;
      b.y += static_cast<double>(draw() % 61) - 30;
    }
    pairs.push_back({a, b});
  }
  struct Count {
    int found = 0, turnBacks = 0, uTurnSteps = 0, refused = 0, apart = 0;
  };
  std::map<std::string, Count> counts;
  std::vector<routeplan::Route> whole;
  for (const std::string folder : {"one", "cut"}) {
    routeplan::RoutePlanner planner(root.Host(folder), 1252);
    Count& c = counts[folder];
    for (size_t i = 0; i < pairs.size(); ++i)
      for (int32_t type = 1; type <= 2; ++type) {
        const routeplan::Route r = planner.Plan({LonLatOf(pairs[i].first), LonLatOf(pairs[i].second)}, type);
        if (folder == "one") whole.push_back(r);
        const routeplan::Route& one = whole[2 * i + static_cast<size_t>(type - 1)];
        char what[160];
        std::snprintf(what, sizeof what, "%s type %d %.1f,%.1f -> %.1f,%.1f", folder.c_str(), type,
                      pairs[i].first.x, pairs[i].first.y, pairs[i].second.x, pairs[i].second.y);
        if (!r.found) {
          c.refused += one.found;
          continue;
        }
        ++c.found;
        if (type == 1 && one.found && std::fabs(r.metres / one.metres - 1) > 0.05) ++c.apart;
        // Where the line, in metres, turns back on itself: only at a
        // junction (a road that leaves at a sharp angle) or a road's end.
        std::vector<Xy> line;
        for (const routeplan::LonLat& g : r.points) line.push_back(XyOf(g));
        for (size_t k = 1; k + 1 < line.size(); ++k) {
          const double ax = line[k].x - line[k - 1].x, ay = line[k].y - line[k - 1].y;
          const double bx = line[k + 1].x - line[k].x, by = line[k + 1].y - line[k].y;
          const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
          if (la < kSamePoint || lb < kSamePoint || (ax * bx + ay * by) / (la * lb) > kBack) continue;
          if (near(ends, line[k], kAtNode) || near(junctions, line[k], kAtNode)) continue;
          ++c.turnBacks;
          ADD_FAILURE() << what << ": turns back at " << line[k].x << "," << line[k].y << " (" << r.metres
                        << " m, one map " << one.metres << " m)";
        }
        for (size_t k = 1; k < r.steps.size(); ++k) {
          const routeplan::Step& s = r.steps[k];
          if (s.turn != "u-turn") continue;
          const Xy at = XyOf(s.at);
          if (near(junctions, at, kAtNode) || near(ends, at, kAtNode)) continue;
          ++c.uTurnSteps;
          ADD_FAILURE() << what << ": a u-turn step at " << at.x << "," << at.y << " onto " << s.road << " ("
                        << r.metres << " m, one map " << one.metres << " m)";
        }
      }
  }
  for (const auto& [folder, c] : counts)
    std::printf("%s (region maps of %.1f km, margin %.1f km, tiles of %.1f km): %d routes found, %d turn-backs "
                "off junctions and road ends, %d u-turn steps there, %d refused that one map plans, %d shortest "
                "more than 5%% apart from one map's\n",
                folder.c_str(), GetParam().regionKm, GetParam().marginKm, GetParam().tileKm, c.found, c.turnBacks,
                c.uTurnSteps, c.refused, c.apart);
}

INSTANTIATE_TEST_SUITE_P(Cuts, RuralTurns,
                         ::testing::Values(Cut{3, 0, 1}, Cut{2.5, 0, 1}, Cut{1.5, 0.5, 0.5}),
                         [](const auto& info) {
                           const Cut& c = info.param;
                           return "RegionMetres" + std::to_string(static_cast<int>(c.regionKm * 1000)) + "Margin" +
                                  std::to_string(static_cast<int>(c.marginKm * 1000)) + "Tile" +
                                  std::to_string(static_cast<int>(c.tileKm * 1000));
                         });

}  // namespace
