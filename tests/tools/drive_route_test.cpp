// The drive's route against the route command's: roavel_drive, roavel_route
// and roavel_guide plan the same route between the same two points (the
// same length, line and steps), on the rural grid as one map and cut into
// 2 x 2 region maps, for crossings drawn with a fixed seed and the first
// three route types; and a drive along such a route tells every maneuver
// of it (said, or said as the "then" of the one before). A drive to a point
// no route reaches says where it arrived instead.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/map/map_geo.h"
#include "core/nav_records.h"
#include "core/view/map_view.h"
#include "core/view/view_frame.h"
#include "tests/support/test_support.h"
#include "tools/drive/drive_session.h"
#include "tools/guide/guide_drive.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/rural_grid.h"
#include "tools/render/map_session.h"
#include "tools/route/route_planner.h"

namespace {

struct Case {
  const char* name;
  double regionSize;  // 0: one map
};

// A route as it was planned: its length, its line in map units and its
// steps' first points.
struct Planned {
  float length = 0;
  std::vector<MapPointF> points;
  std::vector<int32_t> stepStarts;
};

Planned PlannedOf(const RouteResult& leg) {
  Planned p;
  p.length = leg.length;
  p.points.assign(leg.points, leg.points + leg.pointCount);
  for (int32_t k = 0; k < leg.stepCount; ++k) p.stepStarts.push_back(leg.steps[k].firstPoint);
  return p;
}

struct Pair {
  routeplan::LonLat from, to;
  int32_t type;
};

class DriveRoutes : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    mapmake::RuralGridOptions o;
    o.regionSize = GetParam().regionSize;
    grid_ = mapmake::MakeRuralGrid(o);
    tools::SaveMapPackage(grid_.package, root_.Host("ROAVEL_MAP_A_2.PKG"));
  }

  drive::Options DriveOptions() const {
    drive::Options o;
    o.session.dataFolder = root_.dir();
    o.session.fonts = false;
    o.session.width = 160;
    o.session.height = 100;
    o.savePictures = false;
    o.quiet = true;
    o.speedStep = 8;
    return o;
  }

  // A map session with its view at a point in map units, and a drive bound
  // to it (the drive reads its options, the route type too, when it plans).
  struct View {
    View(const drive::Options& o, MapPointF at) : session(o.session) {
      render::ViewSettings view;
      view.centre = render::CentreKind::kMapUnits;
      view.x = at.x;
      view.y = at.y;
      view.widthMetres = 600;
      session.SetView(view);
    }
    render::MapSession session;
  };
  struct Session : View {
    Session(const drive::Options& o, const std::string& frames, MapPointF at)
        : View(o, at), driver(o, session, frames) {
      driver.Bind();
    }
    routeplan::LonLat Degrees(MapPointF p) {
      float lon = 0, lat = 0;
      EXPECT_TRUE(Map_MapToLonLat(session.View()->mapCell, p.x, p.y, &lon, &lat));
      return {lon, lat};
    }
    drive::Driver driver;
  };

  mapmake::RuralGrid grid_;
  test::DeviceRoot root_;
};

TEST_P(DriveRoutes, TheDrivePlansTheRouteTheRouteCommandPlans) {
  std::mt19937 draw(8);
  const auto& c = grid_.crossings;
  std::vector<std::pair<MapPointF, MapPointF>> ends;
  while (ends.size() < 6) {
    const tools::MapPoint a = c[draw() % c.size()], b = c[draw() % c.size()];
    if (std::hypot(a.x - b.x, a.y - b.y) >= 3000) ends.push_back({{a.x, a.y}, {b.x, b.y}});
  }
  // Ends in mid-block a little east and north of a farm road on the cut's
  // borders: the nearest road may lie in the neighbouring region map.
  const float border = static_cast<float>(mapmake::kRuralOrigin + 10000);
  ends.push_back({{border + 150, border - 1000}, {border - 5000, border - 3000}});
  ends.push_back({{border - 3000, border + 3000}, {border - 1000, border + 150}});
  // The drive's routes first: one core session at a time.
  std::vector<Pair> pairs;
  std::vector<Planned> driven;
  {
    drive::Options o = DriveOptions();
    Session s(o, root_.Host("frames"), ends.front().first);
    for (const auto& [a, b] : ends)
      for (int32_t type = 1; type <= 3; ++type) {
        o.routeType = type;
        const Pair p{s.Degrees(a), s.Degrees(b), type};
        s.driver.Plan(p.from, p.to);
        pairs.push_back(p);
        driven.push_back(PlannedOf(s.driver.Nav()->route->legs[0]));
      }
  }
  routeplan::RoutePlanner planner(root_.dir());
  for (size_t i = 0; i < pairs.size(); ++i) {
    const Pair& p = pairs[i];
    SCOPED_TRACE("type " + std::to_string(p.type) + " " + std::to_string(p.from.lon) + "," +
                 std::to_string(p.from.lat) + " -> " + std::to_string(p.to.lon) + "," + std::to_string(p.to.lat));
    const routeplan::Route r = planner.Plan({p.from, p.to}, p.type);
    ASSERT_TRUE(r.found) << r.failure;
    const Planned routed = PlannedOf(planner.LastLeg());
    EXPECT_FLOAT_EQ(driven[i].length, routed.length) << "the drive's route against the route command's";
    ASSERT_EQ(driven[i].points.size(), routed.points.size());
    for (size_t k = 0; k < routed.points.size(); ++k) {
      EXPECT_FLOAT_EQ(driven[i].points[k].x, routed.points[k].x) << k;
      EXPECT_FLOAT_EQ(driven[i].points[k].y, routed.points[k].y) << k;
    }
    EXPECT_EQ(driven[i].stepStarts, routed.stepStarts);
  }
}

TEST_P(DriveRoutes, ADriveTellsEveryManeuverOfItsRoute) {
  // Across the grid with turns, and across the cut's borders.
  const tools::MapPoint& a = grid_.crossings.front();
  const tools::MapPoint& b = grid_.crossings[grid_.crossings.size() / 2 + 2];
  drive::Options o = DriveOptions();
  o.routeType = 1;
  Session s(o, root_.Host("frames"), {a.x, a.y});
  s.driver.Plan(s.Degrees({a.x, a.y}), s.Degrees({b.x, b.y}));
  const RouteResult& leg = s.driver.Nav()->route->legs[0];
  std::set<int32_t> turns;
  for (const guidedrive::RouteManeuver& m : guidedrive::RouteManeuvers(leg, s.session.View()->mapCell))
    turns.insert(m.step);
  ASSERT_GE(turns.size(), 2u) << "a route with turns";
  s.driver.Start();
  for (int i = 0; i < 20000 && s.driver.Step(); ++i) {
  }
  std::set<int32_t> told;
  for (const drive::Said& said : s.driver.Prompts()) {
    if (said.step >= 0) told.insert(said.step);
    if (said.thenStep >= 0) told.insert(said.thenStep);
  }
  for (int32_t step : turns) EXPECT_TRUE(told.count(step)) << "the maneuver at step " << step << " is never told";
}

INSTANTIATE_TEST_SUITE_P(RuralGrid, DriveRoutes, ::testing::Values(Case{"OneMap", 0}, Case{"CutInFour", 10000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A drive to a point in the pocket of streets no car road joins to the
// grid: the route ends on the farm road nearest to the point that a route
// reaches, and the drive's line says, once arrived, that the car is at the
// route's end so many metres from the destination, not at the
// destination. Between the island and the grid there is no route: the
// drive says so instead of driving.
TEST(DriveToAPocket, TheArrivalSaysHowFarTheRouteEndsFromTheDestination) {
  mapmake::RuralGridOptions ro;
  ro.dividedParts = true;
  const mapmake::RuralGrid grid = mapmake::MakeRuralGrid(ro);
  test::DeviceRoot root;
  tools::SaveMapPackage(grid.package, root.Host("ROAVEL_MAP_A_2.PKG"));
  drive::Options o;
  o.session.dataFolder = root.dir();
  o.session.fonts = false;
  o.session.width = 160;
  o.session.height = 100;
  o.savePictures = false;
  o.quiet = true;
  o.speedStep = 8;
  o.routeType = 1;
  const MapPointF from{3000, 13000}, to{grid.pocketStreet.x, grid.pocketStreet.y};
  render::MapSession session(o.session);
  render::ViewSettings view;
  view.centre = render::CentreKind::kMapUnits;
  view.x = from.x;
  view.y = from.y;
  view.widthMetres = 600;
  session.SetView(view);
  drive::Driver driver(o, session, root.Host("frames"));
  driver.Bind();
  auto degrees = [&](MapPointF p) {
    float lon = 0, lat = 0;
    EXPECT_TRUE(Map_MapToLonLat(session.View()->mapCell, p.x, p.y, &lon, &lat));
    return routeplan::LonLat{lon, lat};
  };
  driver.Plan(degrees(from), degrees(to));
  const RouteResult& leg = driver.Nav()->route->legs[0];
  const MapPointF end = leg.points[leg.pointCount - 1];
  const float away = Geo_MapUnitsToMetres(session.View()->mapCell, std::hypot(end.x - to.x, end.y - to.y));
  ASSERT_GT(away, 500) << "the route ends in the pocket";
  driver.Start();
  for (int i = 0; i < 20000 && driver.Step(); ++i) {
  }
  ASSERT_EQ(driver.Events(NAVEV_SIM_ARRIVED), 1);
  const std::string line = driver.Line();
  EXPECT_EQ(line.rfind("Arrived at the route's end, ", 0), 0u) << line;
  EXPECT_NE(line.find(" from the destination"), std::string::npos) << line;
  EXPECT_EQ(line.find("Arrived at the destination"), std::string::npos) << line;
  try {
    driver.Plan(degrees({grid.island.x, grid.island.y}), degrees(from));
    ADD_FAILURE() << "a route from the island";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no route reaches the destination"), std::string::npos) << e.what();
  }
}

}  // namespace
