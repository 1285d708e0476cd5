// The region map chosen for a point, wherever a point picks one: the rural
// grid cut into 2 x 2 region maps by the compiler's package builder, with a
// wood centred in the south-west map that reaches far into the south-east
// one. The catalogue boxes are the maps' own cells; the frame drawn at a
// point, the route planned between points and the drive all take the map
// whose cell holds the point. The same holds for a package whose boxes are
// the union of their features' boxes (as packages were written before):
// the maps' boundaries tell the overlapping boxes apart.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/rural_grid.h"
#include "tools/render/map_session.h"
#include "tools/route/route_planner.h"

namespace {

namespace fs = std::filesystem;
using tools::MapBox;
using tools::MapPoint;

constexpr double kCell = 10100;  // 2 x 2 region maps over the grid

bool Holds(const MapBox& b, MapPoint p) { return p.x >= b.minX && p.x <= b.maxX && p.y >= b.minY && p.y <= b.maxY; }

// The region map whose cell (its boundary's box) holds a point.
std::string CellOf(const tools::MapPackage& package, MapPoint p) {
  for (const tools::RegionMap& m : package.maps) {
    if (m.overview || m.boundary.empty()) continue;
    MapBox b{1e30f, 1e30f, -1e30f, -1e30f};
    for (const MapPoint& q : m.boundary.front()) {
      b.minX = std::min(b.minX, q.x);
      b.minY = std::min(b.minY, q.y);
      b.maxX = std::max(b.maxX, q.x);
      b.maxY = std::max(b.maxY, q.y);
    }
    if (Holds(b, p)) return m.name;
  }
  return {};
}

// Boxes as packages had them before: the union of the map's tiles.
tools::MapPackage WithFeatureBoxes(tools::MapPackage package) {
  for (tools::RegionMap& m : package.maps) {
    if (m.overview) continue;
    for (int t = 1; t <= m.tileCount(); ++t) {
      const MapBox& b = m.tile(t);
      m.box = {std::min(m.box.minX, b.minX), std::min(m.box.minY, b.minY), std::max(m.box.maxX, b.maxX),
               std::max(m.box.maxY, b.maxY)};
    }
  }
  return package;
}

// The share of a frame's pixels that are its most common colour.
double Plainness(const std::vector<uint16_t>& pixels) {
  std::map<uint16_t, size_t> count;
  for (uint16_t p : pixels) ++count[p];
  size_t most = 0;
  for (const auto& [c, n] : count) most = std::max(most, n);
  return pixels.empty() ? 1 : static_cast<double>(most) / static_cast<double>(pixels.size());
}

int RunCommand(const std::string& command, std::string* out) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out->append(buf, n);
  return WEXITSTATUS(pclose(pipe));
}

class RegionChoice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mapmake::RuralGridOptions o;
    o.regionSize = kCell;
    grid_ = new mapmake::RuralGrid(mapmake::MakeRuralGrid(o));
  }
  static void TearDownTestSuite() {
    delete grid_;
    grid_ = nullptr;
  }
  static inline mapmake::RuralGrid* grid_ = nullptr;
};

TEST_F(RegionChoice, EachRegionMapsBoxIsItsOwnCell) {
  std::vector<const tools::RegionMap*> regions;
  for (const tools::RegionMap& m : grid_->package.maps)
    if (!m.overview) regions.push_back(&m);
  ASSERT_EQ(regions.size(), 4u);
  for (size_t i = 0; i < regions.size(); ++i) {
    const MapBox& a = regions[i]->box;
    EXPECT_LE(a.maxX - a.minX, kCell + 1) << regions[i]->name;
    EXPECT_LE(a.maxY - a.minY, kCell + 1) << regions[i]->name;
    for (size_t j = i + 1; j < regions.size(); ++j) {
      const MapBox& b = regions[j]->box;
      const float wide = std::min(a.maxX, b.maxX) - std::max(a.minX, b.minX);
      const float high = std::min(a.maxY, b.maxY) - std::max(a.minY, b.minY);
      EXPECT_FALSE(wide > 0 && high > 0) << regions[i]->name << " and " << regions[j]->name << " overlap";
    }
  }
  // The wood lies in the south-west map and reaches into the south-east one.
  const MapPoint east{grid_->longWood.maxX - 100, (grid_->longWood.minY + grid_->longWood.maxY) / 2};
  EXPECT_NE(CellOf(grid_->package, east), CellOf(grid_->package, {grid_->longWood.minX + 100, east.y}));
}

// Points of each cell, some where the wood of the south-west map reaches
// into the south-east one: the frame at each draws the map whose cell holds
// it, and is a map, not a blank screen; a route between two of them begins
// and ends at them; a drive between two points of the south-east cell runs.
TEST_F(RegionChoice, RenderRouteAndDriveTakeTheMapWhoseCellHoldsThePoint) {
  const mapmake::MapProjection projection = mapmake::RuralGridProjection();
  const float wy = (grid_->longWood.minY + grid_->longWood.maxY) / 2;
  ASSERT_GT(grid_->longWood.maxX, 15100);
  // Each within 200 m of a farm road, so that every frame shows roads.
  const std::vector<MapPoint> points = {{15100, wy}, {13150, wy}, {12950, 1500}, {5000, 4200},
                                        {16850, 13000}, {3000, 15000}, {11100, 11500}};
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "boxes of their features" : "boxes of their cells");
    const tools::MapPackage package = older ? WithFeatureBoxes(grid_->package) : grid_->package;
    test::DeviceRoot root;
    tools::SaveMapPackage(package, root.Host("ROAVEL_MAP_A_2.PKG"));
    {
      render::SessionOptions so;
      so.dataFolder = root.dir();
      render::MapSession session(so);
      for (const MapPoint& p : points) {
        const mapmake::GeoPoint g = projection.Inverse(p.x, p.y);
        render::ViewSettings view;
        view.centre = render::CentreKind::kLonLat;
        view.x = g.lon;
        view.y = g.lat;
        view.widthMetres = 1500;
        session.SetView(view);
        EXPECT_EQ(session.MapName(), CellOf(package, p)) << "frame at (" << p.x << "," << p.y << ")";
        ASSERT_TRUE(session.Render());
        EXPECT_LT(Plainness(session.Pixels()), 0.995) << "frame at (" << p.x << "," << p.y << ") is blank";
      }
    }
    {
      routeplan::RoutePlanner planner(root.dir());
      for (size_t i = 0; i + 1 < points.size(); ++i) {
        const mapmake::GeoPoint a = projection.Inverse(points[i].x, points[i].y);
        const mapmake::GeoPoint b = projection.Inverse(points[i + 1].x, points[i + 1].y);
        EXPECT_EQ(planner.MapAt({a.lon, a.lat}), CellOf(package, points[i]));
        const routeplan::Route r = planner.Plan({{a.lon, a.lat}, {b.lon, b.lat}}, 2);
        ASSERT_TRUE(r.found) << "(" << points[i].x << "," << points[i].y << ") to (" << points[i + 1].x << ","
                             << points[i + 1].y << "): " << r.failure;
        // The ends lie on roads or within the distance to the nearest one
        // (the points are at most 500 m from a farm road).
        const auto metres = [](routeplan::LonLat u, mapmake::GeoPoint v) {
          return std::hypot((u.lon - v.lon) * 85300, (u.lat - v.lat) * 111000);
        };
        EXPECT_LT(metres(r.points.front(), a), 600) << "from (" << points[i].x << "," << points[i].y << ")";
        EXPECT_LT(metres(r.points.back(), b), 600) << "to (" << points[i + 1].x << "," << points[i + 1].y << ")";
      }
    }
    // Drives within the south-east cell and from it into the south-west one.
    const std::string drive = (fs::read_symlink("/proc/self/exe").parent_path() / "roavel_drive").string();
    for (const MapPoint to : {MapPoint{15000, 5000}, MapPoint{9000, 3000}}) {
      const mapmake::GeoPoint a = projection.Inverse(13000, 3000), b = projection.Inverse(to.x, to.y);
      char ends[160];
      std::snprintf(ends, sizeof ends, " --from %.7f,%.7f --to %.7f,%.7f", a.lon, a.lat, b.lon, b.lat);
      std::string out;
      EXPECT_EQ(RunCommand(drive + " --silent --max-frames 3 " + root.dir() + " " + root.Host("drive") + ends, &out), 0)
          << out;
    }
  }
}

}  // namespace

namespace {

// A route end near a border, in a cell whose own roads are far from it: it
// goes on the nearest road, across the border, as on the map not cut. The
// point lies 100 m east of the line between the western and eastern maps,
// where a farm road of the western map bends 200 m west of it; the eastern
// map's nearest road lies about 500 m off.
TEST_F(RegionChoice, ARouteEndGoesOnTheNearestRoadAcrossABorder) {
  const mapmake::MapProjection projection = mapmake::RuralGridProjection();
  const mapmake::GeoPoint from = projection.Inverse(5000, 5000), to = projection.Inverse(11120, 5500);
  ASSERT_NE(CellOf(grid_->package, {5000, 5000}), CellOf(grid_->package, {11120, 5500}));
  test::DeviceRoot cut, whole;
  tools::SaveMapPackage(grid_->package, cut.Host("ROAVEL_MAP_A_2.PKG"));
  tools::SaveMapPackage(mapmake::MakeRuralGrid().package, whole.Host("ROAVEL_MAP_A_2.PKG"));
  routeplan::Route over[2];
  for (int i = 0; i < 2; ++i) {
    routeplan::RoutePlanner planner(i ? whole.dir() : cut.dir());
    over[i] = planner.Plan({{from.lon, from.lat}, {to.lon, to.lat}}, 1);
    ASSERT_TRUE(over[i].found) << over[i].failure;
  }
  const routeplan::LonLat end = over[0].points.back();
  EXPECT_LT(std::hypot((end.lon - to.lon) * 85300, (end.lat - to.lat) * 111000), 250)
      << "the end lies on the farm road beside the point";
  EXPECT_NEAR(over[0].metres, over[1].metres, 0.01 * over[1].metres) << "as long as on the map not cut";
}

}  // namespace
