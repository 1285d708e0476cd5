// Frames over region maps: the rural grid cut into 2 x 2 region maps of
// about 10 km, without a margin and with one of 1 km, drawn where the four
// maps meet and along their borders. A frame shows every region map it
// covers: it is the frame of the grid whole, up to the names, which each
// piece of a road cut at a border places on its own. A drive across the
// maps shows the map under the car in every frame, with its areas and
// points, the village beside the destination, and the way driven greyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/map/layer_table.h"
#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/nav/simulation.h"
#include "core/view/map_style.h"
#include "core/view/map_view.h"
#include "core/view/view_frame.h"
#include "kit/draw_surface.h"
#include "tests/support/test_support.h"
#include "tests/tools/osm_reference.h"
#include "tools/drive/drive_session.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/mapmake/rural_grid.h"
#include "tools/search/place_search.h"
#include "tools/render/map_session.h"

namespace {

namespace fs = std::filesystem;

constexpr double kCell = 10100;

struct Cut {
  const char* name;
  double cell;
  double margin;
};

class RegionFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new test::DeviceRoot;
    for (const Cut& c : kCuts) {
      mapmake::RuralGridOptions o;
      o.regionSize = c.cell;
      o.borderMargin = c.margin;
      const mapmake::RuralGrid grid = mapmake::MakeRuralGrid(o);
      fs::create_directories(root_->Host(c.name));
      tools::SaveMapPackage(grid.package, root_->Host(std::string(c.name) + "/ROAVEL_MAP_A_2.PKG"));
      if (c.cell > 0) corner_ = CornerOf(grid.package);
      villages_ = grid.villages;
    }
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  // Where the four region maps' cells meet: the west maps' east edge and
  // the south maps' north edge.
  static tools::MapPoint CornerOf(const tools::MapPackage& package) {
    float west = 1e30f, south = 1e30f;
    for (const tools::RegionMap& m : package.maps)
      if (!m.overview) {
        west = std::min(west, m.box.maxX);
        south = std::min(south, m.box.maxY);
      }
    return {west, south};
  }

  // One frame of a package's folder, 800 x 480, centred in map units.
  static std::vector<uint16_t> Frame(const std::string& folder, tools::MapPoint at, double metres,
                                     double rotation, const std::string& png, std::set<std::string>* drawn) {
    render::SessionOptions so;
    so.dataFolder = root_->Host(folder);
    render::MapSession session(so);
    render::ViewSettings view;
    view.centre = render::CentreKind::kMapUnits;
    view.x = at.x;
    view.y = at.y;
    view.widthMetres = metres;
    view.rotationDegrees = rotation;
    session.SetView(view);
    EXPECT_TRUE(session.Render());
    const fs::path dir = fs::path(ROAVEL_TEST_OUTPUT_DIR) / "region_frames";
    fs::create_directories(dir);
    EXPECT_TRUE(session.SavePng((dir / (png + "-" + folder + ".png")).string()));
    const FrameMaps& maps = session.View()->frameMaps;
    for (int32_t i = 0; i < maps.count; ++i)
      if (const MapContext* m = MapHandle_Context(maps.maps[i])) drawn->insert(std::string(MapContext_Name(m)));
    return session.Pixels();
  }

  static constexpr Cut kCuts[] = {{"whole", 0, 0}, {"cells", kCell, 0}, {"margin", kCell, 1000}};
  static inline test::DeviceRoot* root_ = nullptr;
  static inline tools::MapPoint corner_{};
  static inline std::vector<mapmake::RuralGrid::Village> villages_;
};

// The share of what the frame of the grid whole draws (its pixels not of
// its background, the commonest colour) that another frame leaves as
// background: the features it lost.
double Lost(const std::vector<uint16_t>& whole, const std::vector<uint16_t>& other) {
  if (whole.size() != other.size() || whole.empty()) return 1;
  std::map<uint16_t, size_t> count;
  for (uint16_t p : whole) ++count[p];
  const uint16_t background =
      std::max_element(count.begin(), count.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
  size_t drawn = 0, lost = 0;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (whole[i] == background) continue;
    ++drawn;
    lost += other[i] == background;
  }
  return drawn ? static_cast<double>(lost) / static_cast<double>(drawn) : 0;
}

TEST_F(RegionFrames, AFrameShowsEveryRegionMapItCoversAsTheGridWhole) {
  const tools::MapPoint c = corner_;
  ASSERT_GT(c.x, 5000);
  // The village north-west of the corner lies about 2 km west of the
  // border: beyond a margin of 1 km.
  const struct View {
    const char* name;
    tools::MapPoint at;
    double metres;
    double rotation;
    size_t maps;  // region maps the frame covers
  } views[] = {
      {"corner-4km", c, 4000, 0, 4},
      {"village-across-the-border", {c.x + 80, c.y + 1880}, 4500, 0, 2},
      {"corner-1500m-turned", {c.x + 120, c.y - 90}, 1500, 35, 4},
      {"border-3km", {c.x - 900, c.y - 3000}, 3000, 0, 2},
      {"inside-2km", {c.x - 3000, c.y - 3000}, 2000, 0, 1},
  };
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    std::set<std::string> drawn[3];
    const std::vector<uint16_t> whole = Frame("whole", v.at, v.metres, v.rotation, v.name, &drawn[0]);
    for (int k = 1; k < 3; ++k) {
      SCOPED_TRACE(kCuts[k].name);
      const std::vector<uint16_t> cut = Frame(kCuts[k].name, v.at, v.metres, v.rotation, v.name, &drawn[k]);
      EXPECT_EQ(drawn[k].size(), v.maps) << "region maps drawn";
      // Names of roads cut at a border are placed by each piece on its own.
      EXPECT_LT(Lost(whole, cut), 0.05) << "of what the grid whole draws, left out";
    }
  }
}

// Pixels of a colour (RGB565 as drawn) in a box of the screen.
int CountIn(const std::vector<uint16_t>& pixels, int width, RECT box, bool (*match)(uint16_t)) {
  int n = 0;
  const int height = static_cast<int>(pixels.size()) / width;
  for (LONG y = std::max<LONG>(box.top, 0); y < std::min<LONG>(box.bottom, height); ++y)
    for (LONG x = std::max<LONG>(box.left, 0); x < std::min<LONG>(box.right, width); ++x)
      n += match(pixels[static_cast<size_t>(y) * width + x]);
  return n;
}

bool Dark(uint16_t p) {
  const int r = (p >> 11) << 3, g = ((p >> 5) & 63) << 2, b = (p & 31) << 3;
  return r < 0x60 && g < 0x60 && b < 0x60;
}

uint16_t g_passed = 0;  // the route line's passed colour as the screen holds it
bool Passed(uint16_t p) { return p == g_passed; }

// Where a drive across region maps starts and ends: map units, or degrees.
struct DriveEnds {
  double fromX, fromY, toX, toY;
  bool lonLat = false;
};

constexpr int kDriveWidth = 320, kDriveHeight = 200;  // pixels of a drive's frames

// What a drive showed: the region maps under the car, and the last frame
// with the car on the destination.
struct DriveSeen {
  std::set<std::string> under;
  std::vector<uint16_t> arrival;
};

// A simulated drive over a package's folder, 2.5 km wide: every
// frame, from the start to the arrival, draws the map whose cell holds the
// car with its areas and points loaded. Every 40th step's frame goes to
// `pictures` under the test output, the last as drive-arrival.png beside
// it. `atArrival` looks at the last frame while the session is open.
DriveSeen DriveAcross(const std::string& folder, const DriveEnds& ends, const std::string& pictures,
                      const std::function<void(render::MapSession&, const std::vector<uint16_t>&)>& atArrival) {
  DriveSeen seen;
  drive::Options o;
  o.session.dataFolder = folder;
  o.session.width = kDriveWidth;
  o.session.height = kDriveHeight;
  o.session.fonts = false;
  o.quiet = true;
  o.speedStep = 20;
  o.widthMetres = 2500;
  o.voiceFolder.clear();
  const fs::path dir = fs::path(ROAVEL_TEST_OUTPUT_DIR) / "region_frames" / pictures;
  fs::remove_all(dir);
  fs::create_directories(dir);
  render::MapSession session(o.session);
  render::ViewSettings view;
  view.centre = ends.lonLat ? render::CentreKind::kLonLat : render::CentreKind::kMapUnits;
  view.x = ends.fromX;
  view.y = ends.fromY;
  view.widthMetres = o.widthMetres;
  session.SetView(view);
  float fx = static_cast<float>(ends.fromX), fy = static_cast<float>(ends.fromY);
  float tx = static_cast<float>(ends.toX), ty = static_cast<float>(ends.toY);
  if (ends.lonLat) {
    MapHandle start = session.OpenMap(session.MapName());
    EXPECT_TRUE(Map_LonLatToMap(start, &fx, &fy, fx, fy) && Map_LonLatToMap(start, &tx, &ty, tx, ty));
  }
  drive::Driver driver(o, session, dir.string());
  driver.Bind();
  const render::RegionInfo* end = session.RegionAt(tx, ty);
  if (!end) {
    ADD_FAILURE() << "no region map holds the destination";
    return seen;
  }
  if (ends.lonLat)
    driver.Plan(routeplan::LonLat{ends.fromX, ends.fromY}, routeplan::LonLat{ends.toX, ends.toY});
  else
    driver.Plan(fx, fy, tx, ty);
  NavContext* nav = driver.Nav();
  MapView* v = session.View();

  auto check = [&](const char* when) {
    const MapPointF car = nav->view->carPoint;
    const render::RegionInfo* cell = session.RegionAt(car.x, car.y);
    if (!cell) {
      ADD_FAILURE() << when << ": no region map holds the car at " << car.x << "," << car.y;
      return;
    }
    seen.under.insert(cell->name);
    bool drawn = false;
    for (int32_t i = 0; i < v->frameMaps.count; ++i) {
      const MapContext* m = MapHandle_Context(v->frameMaps.maps[i]);
      if (!m || MapContext_Name(m) != cell->name) continue;
      drawn = m->layers[kLayerArea].loaded && m->layers[kLayerPoint].loaded;
    }
    EXPECT_TRUE(drawn) << when << ": the frame at " << car.x << "," << car.y << " leaves out " << cell->name;
  };
  driver.Start();
  check("start");
  for (int i = 0; i < 5000; ++i) {
    driver.Settle();
    const bool going = driver.Step();
    if (!going) break;
    driver.Settle();
    check("step");
    if (driver.Steps() % 40 == 0) driver.Frame();
  }
  EXPECT_EQ(std::atomic_ref<int32_t>(nav->settings->simulation).load(), kSimOff) << "arrived";
  driver.Arrive();
  check("arrival");
  EXPECT_TRUE(seen.under.count(end->name)) << "the car never reached " << end->name;
  seen.arrival = session.Pixels();
  EXPECT_TRUE(session.SavePng((dir / "drive-arrival.png").string()));
  atArrival(session, seen.arrival);
  return seen;
}

// From a crossing of the south-east map to a farm road south of the
// village of the north-west one: across two borders, near the corner.
TEST_F(RegionFrames, ADriveAcrossRegionMapsShowsTheMapUnderTheCarTheVillageAndTheWayDriven) {
  const tools::MapPoint c = corner_;
  // The village north-west of the corner nearest to it.
  const mapmake::RuralGrid::Village* village = nullptr;
  for (const auto& v : villages_)
    if (v.crossing.x < c.x && v.crossing.y > c.y &&
        (!village || v.crossing.y - c.y + c.x - v.crossing.x < village->crossing.y - c.y + c.x - village->crossing.x))
      village = &v;
  ASSERT_NE(village, nullptr);
  const tools::MapPoint from{c.x + 1900, c.y - 4100}, to{village->crossing.x, village->crossing.y - 400};
  ASSERT_GT(from.x, c.x);
  ASSERT_LT(from.y, c.y);
  ASSERT_LT(to.x, c.x);
  ASSERT_GT(to.y, c.y);
  const DriveSeen seen =
      DriveAcross(root_->Host("cells"), {from.x, from.y, to.x, to.y}, "drive",
                  [&](render::MapSession& session, const std::vector<uint16_t>& pixels) {
                    MapView* v = session.View();
                    // The village's marker beside the destination.
                    int32_t vx = 0, vy = 0;
                    ASSERT_TRUE(MapView_MapToScreenPt(v, &vx, &vy, village->place.x, village->place.y));
                    EXPECT_GT(CountIn(pixels, kDriveWidth, {vx - 12, vy - 12, vx + 12, vy + 12}, Dark), 4)
                        << "no village drawn at " << vx << "," << vy;
                    // The way driven, in the route line's passed colour.
                    const RouteLineStyle& line = MapView_GetStyleList(v)->routeLine;
                    g_passed = kit::Pixel565_FromRgb(line.fillPassed);
                    EXPECT_GT(CountIn(pixels, kDriveWidth, {0, 0, kDriveWidth, kDriveHeight}, Passed), 100) << "the way driven is not greyed";
                  });
  EXPECT_GE(seen.under.size(), 3u) << "the drive crossed two borders";
}

// The real extract (../shared/data) as one map, in 8 km region maps and in
// 3 km ones with a margin of 1 km: frames where region maps meet, at
// Canillo (its village north-east of a corner of the 8 km cells) and at a
// corner of the 3 km cells, draw what the map whole draws; a drive across
// the 3 km cells shows the map under the car; a street cut by the borders
// is one row of a search. Skipped when the extract is absent.
TEST(AndorraRegionFrames, FramesWhereMapsMeetADriveAcrossThemAndSearchesAreAsOverTheMapWhole) {
  if (!fs::exists(osmref::kExtract)) GTEST_SKIP() << osmref::kExtract << " is absent";
  test::DeviceRoot root;
  const struct Cut {
    const char* folder;
    double regionKm, marginKm;
  } cuts[] = {{"whole", 0, 0}, {"cells-8km", 8, 0}, {"cells-3km-margin", 3, 1}};
  for (const Cut& c : cuts) {
    fs::create_directories(root.Host(c.folder));
    mapmake::CompileOptions o;
    o.input = osmref::kExtract;
    o.output = root.Host(std::string(c.folder) + "/ROAVEL_MAP_A_2.PKG");
    o.codePage = 1252;
    o.pinyin = false;
    o.regionKm = c.regionKm;
    o.marginKm = c.marginKm;
    mapmake::CompileOsm(o);
  }
  auto frame = [&](const char* folder, double lon, double lat, const std::string& png) {
    render::SessionOptions so;
    so.dataFolder = root.Host(folder);
    render::MapSession session(so);
    render::ViewSettings view;
    view.centre = render::CentreKind::kLonLat;
    view.x = lon;
    view.y = lat;
    view.widthMetres = 4000;
    session.SetView(view);
    EXPECT_TRUE(session.Render());
    const fs::path dir = fs::path(ROAVEL_TEST_OUTPUT_DIR) / "region_frames";
    fs::create_directories(dir);
    EXPECT_TRUE(session.SavePng((dir / ("andorra-" + png + "-" + folder + ".png")).string()));
    return session.Pixels();
  };
  const struct View {
    const char* name;
    double lon, lat;
  } views[] = {{"canillo", 1.5975, 42.5669}, {"corner-8km", 1.5937, 42.5617}, {"meritxell", 1.5830, 42.5590}};
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    const std::vector<uint16_t> whole = frame("whole", v.lon, v.lat, v.name);
    for (const Cut& c : {cuts[1], cuts[2]}) {
      SCOPED_TRACE(c.folder);
      EXPECT_LT(Lost(whole, frame(c.folder, v.lon, v.lat, v.name)), 0.05) << "of what the map whole draws, left out";
    }
  }
  // A drive from Andorra la Vella into les Escaldes, across the 3 km cells.
  const DriveSeen seen = DriveAcross(root.Host("cells-3km-margin"), {1.5218, 42.5063, 1.5390, 42.5105, true},
                                     "andorra-drive", [](render::MapSession&, const std::vector<uint16_t>&) {});
  EXPECT_GE(seen.under.size(), 2u) << "the drive crossed a border";
  for (const char* text : {"Avinguda", "Carretera"}) {
    SCOPED_TRACE(text);
    std::map<std::string, std::vector<std::string>> rows;
    for (const Cut& c : cuts) {
      placesearch::PlaceSearch search(root.Host(c.folder));
      for (const placesearch::Match& m : search.ByName(text, {})) rows[c.folder].push_back(m.name + " | " + m.category);
      std::sort(rows[c.folder].begin(), rows[c.folder].end());
    }
    EXPECT_EQ(rows["cells-8km"], rows["whole"]);
    EXPECT_EQ(rows["cells-3km-margin"], rows["whole"]);
  }
}

}  // namespace
