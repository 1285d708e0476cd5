// The map compiler's routing networks, compiled from a small extract
// written here and planned on through the planning entry: one-way roads,
// roads closed to cars, turn restrictions via a node (a turn that is
// banned sends the route round the block) and via a way (a turn record),
// road names on the steps, and the counts of the report.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/test_support.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/route/route_planner.h"

namespace {

// Nodes r * 10 + c (rows and columns 1-3) on a grid about 80 m apart.
routeplan::LonLat At(int id) { return {1.5 + (id % 10) * 0.001, 42.5 + (id / 10) * 0.0007}; }

std::string Tag(const std::string& k, const std::string& v) { return "<tag k=\"" + k + "\" v=\"" + v + "\"/>"; }

std::string Way(int id, std::initializer_list<int> nodes, const std::string& tags) {
  std::string s = "<way id=\"" + std::to_string(id) + "\" version=\"1\">";
  for (int n : nodes) s += "<nd ref=\"" + std::to_string(n) + "\"/>";
  return s + tags + "</way>\n";
}

std::string Restriction(int id, const std::string& kind, int from, const std::string& via, int to) {
  return "<relation id=\"" + std::to_string(id) + "\" version=\"1\"><member type=\"way\" ref=\"" +
         std::to_string(from) + "\" role=\"from\"/>" + via + "<member type=\"way\" ref=\"" +
         std::to_string(to) + "\" role=\"to\"/>" + Tag("type", "restriction") + Tag("restriction", kind) +
         "</relation>\n";
}

// `twin`: node 112 lies where node 12 lies, West Street passes both and
// North Avenue starts at 112 (two nodes of one place, as mapped by hand).
std::string Extract(bool restricted, bool twin = false) {
  std::ostringstream x;
  x.precision(10);
  x << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n";
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c)
      x << "<node id=\"" << r * 10 + c << "\" version=\"1\" lat=\"" << At(r * 10 + c).lat << "\" lon=\""
        << At(r * 10 + c).lon << "\"/>\n";
  if (twin) x << "<node id=\"112\" version=\"1\" lat=\"" << At(12).lat << "\" lon=\"" << At(12).lon << "\"/>\n";
  const std::string residential = Tag("highway", "residential");
  x << (twin ? Way(201, {11, 12, 112, 13}, residential + Tag("name", "West Street"))
             : Way(201, {11, 12, 13}, residential + Tag("name", "West Street")))
    << Way(202, {21, 22, 23}, residential + Tag("name", "Mid Street"))
    << (twin ? Way(203, {112, 22, 32}, residential + Tag("name", "North Avenue"))
             : Way(203, {12, 22, 32}, residential + Tag("name", "North Avenue")))
    << Way(204, {13, 23}, residential + Tag("name", "East Lane") + Tag("oneway", "yes"))
    << Way(205, {11, 21}, residential + Tag("name", "West Lane") + Tag("access", "private"));
  if (restricted) {
    x << Restriction(301, "no_left_turn", 201, "<member type=\"node\" ref=\"12\" role=\"via\"/>", 203)
      << Restriction(302, "no_straight_on", 202, "<member type=\"way\" ref=\"203\" role=\"via\"/>", 201)
      << Restriction(303, "no_entry", 201, "<member type=\"node\" ref=\"13\" role=\"via\"/>", 204);
  }
  return x.str() + "</osm>\n";
}

struct Compiled {
  mapmake::CompileReport report;
  routeplan::Route Plan(int from, int to) {
    routeplan::RoutePlanner planner(root.dir());
    return planner.Plan({At(from), At(to)}, 1);
  }
  test::DeviceRoot root;
};

void Compile(bool restricted, const std::string& version, Compiled* c, bool twin = false) {
  test::WriteHostFile(c->root.Host("x.osm"), Extract(restricted, twin));
  mapmake::CompileOptions o;
  o.input = c->root.Host("x.osm");
  o.output = c->root.Host("ROAVEL_MAP_A_2.PKG");
  o.codePage = 1252;
  o.plain = version == "2.0.0.1";
  o.pinyin = false;
  c->report = mapmake::CompileOsm(o);
}

class RouteCompile : public ::testing::TestWithParam<std::string> {};

TEST_P(RouteCompile, ABannedTurnViaANodeSendsTheRouteRoundTheBlock) {
  for (bool restricted : {false, true}) {
    Compiled c;
    Compile(restricted, GetParam(), &c);
    const routeplan::Route r = c.Plan(11, 22);
    ASSERT_TRUE(r.found) << r.failure;
    std::vector<std::string> roads;
    for (const auto& s : r.steps)
      if (s.turn != "arrive") roads.push_back(s.road);
    if (!restricted) {
      EXPECT_NEAR(r.metres, 82 + 78, 12);
      EXPECT_EQ(roads, (std::vector<std::string>{"West Street", "North Avenue"}));
    } else {
      // West Street on to 13, East Lane north (its own way), Mid Street west.
      EXPECT_NEAR(r.metres, 2 * 82 + 78 + 82, 16);
      EXPECT_EQ(roads, (std::vector<std::string>{"West Street", "East Lane", "Mid Street"}));
    }
  }
}

TEST_P(RouteCompile, OneWayRoadsAndRoadsClosedToCarsAreNotDrivenAgainstOrAtAll) {
  Compiled c;
  Compile(false, GetParam(), &c);
  // 23 to 13: East Lane runs north only, so round by North Avenue and
  // West Street; West Lane (private) never carries the route.
  const routeplan::Route r = c.Plan(23, 13);
  ASSERT_TRUE(r.found) << r.failure;
  EXPECT_NEAR(r.metres, 82 + 78 + 82, 12);
  for (const auto& s : r.steps) EXPECT_NE(s.road, "East Lane");
  const routeplan::Route w = c.Plan(21, 11);
  ASSERT_TRUE(w.found) << w.failure;
  EXPECT_GT(w.metres, 200) << "not along the private lane";
  EXPECT_EQ(c.report.build.routing.noCarRoads, 1);
  EXPECT_EQ(c.report.osm.noCarRoads, 1);
  EXPECT_EQ(c.report.build.routing.network.oneWayArcs, 1);
}

// Two nodes of one whole map point on one road are one routing node, so
// the road that starts at the second still meets it.
TEST_P(RouteCompile, NodesThatRoundToOnePointOfARoadJoinTheRoadsThroughThem) {
  Compiled c;
  Compile(false, GetParam(), &c, true);
  const routeplan::Route r = c.Plan(11, 22);
  ASSERT_TRUE(r.found) << r.failure;
  EXPECT_NEAR(r.metres, 82 + 78, 12);
}

TEST_P(RouteCompile, TheReportCountsRestrictionsWrittenAndDropped) {
  Compiled c;
  Compile(true, GetParam(), &c);
  const mapmake::RoutingStats& s = c.report.build.routing;
  EXPECT_EQ(c.report.osm.restrictions, 2);
  EXPECT_EQ(c.report.osm.dropped["restriction: no_entry"], 1);
  EXPECT_EQ(s.restrictions, 2);
  EXPECT_EQ(s.network.nodeRestrictions, 1);
  EXPECT_EQ(s.network.turnRecords, 1);
  EXPECT_EQ(s.network.junctions, 0);
  EXPECT_GE(s.network.nodes, 7);
  std::ostringstream printed, lines;
  mapmake::PrintReport(c.report, printed);
  mapmake::WriteReportLines(c.report, lines);
  EXPECT_NE(printed.str().find("2 turn restrictions taken (1 via a node as ban bits, 1 via ways as turn records)"),
            std::string::npos)
      << printed.str();
  EXPECT_NE(lines.str().find("route.turn_records 1\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothForms, RouteCompile, ::testing::Values("2.0.0.2", "2.0.0.1"));

}  // namespace
