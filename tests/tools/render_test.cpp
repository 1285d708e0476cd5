// Whole frames of map packages drawn through the core as the shell drives
// it: the demo city and the Andorra extract to PNG with every kind of
// feature on them, golden hashes of a small town's frames, and the command.
#include "tools/render/map_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/view/depth_epoch.h"
#include "core/view/map_view.h"
#include "core/view/view_labels.h"
#include "tests/support/test_support.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/default_style.h"
#include "tools/mapmake/demo_city.h"
#include "tools/mapmake/map_names.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/mapmake/package_builder.h"
#include "tools/render/pass_probe.h"

namespace {

namespace fs = std::filesystem;
using mapmake::PlanePoint;
using render::PassKind;
using tools::FeatureKind;
using tools::LayerCode;
namespace al = tools::area_layer;
namespace rl = tools::road_layer;
namespace pl = tools::point_layer;

std::string Picture(const std::string& name) {
  fs::path dir = fs::path(ROAVEL_TEST_OUTPUT_DIR) / "render";
  fs::create_directories(dir);
  return (dir / name).string();
}

// A data folder under a fresh device root, holding the package.
class DataFolder {
 public:
  explicit DataFolder(const tools::MapPackage& package) {
    tools::SaveMapPackage(package, root_.Host(tools::kMapPackageFile));
  }
  DataFolder() = default;
  const std::string& dir() const { return root_.dir(); }
  std::string Host(const std::string& name) const { return root_.Host(name); }

 private:
  test::DeviceRoot root_;
};

render::SessionOptions Options(const std::string& dir, int32_t width = 800, int32_t height = 480) {
  render::SessionOptions o;
  o.dataFolder = dir;
  o.width = width;
  o.height = height;
  return o;
}

render::ViewSettings At(double x, double y, double widthMetres, bool perspective = false,
                    double rotation = 0) {
  render::ViewSettings v;
  v.centre = render::CentreKind::kMapUnits;
  v.x = x;
  v.y = y;
  v.widthMetres = widthMetres;
  v.perspective = perspective;
  v.rotationDegrees = rotation;
  return v;
}

// Back-buffer pixels the frame's passes changed, by kind and by layer.
struct Drawn {
  render::PassTotals t;
  int64_t Kind(PassKind k) const { return t.ChangedPixels(k); }
  int64_t Layer(PassKind k, int layer) const { return t.layers[k][layer].changedPixels; }
  int64_t Buildings() const {
    return Layer(render::kPassAreas, al::kBuildingLow) + Layer(render::kPassAreas, al::kBuildingMid) +
           Layer(render::kPassAreas, al::kBuildingTall);
  }
};

// One frame through the render thread, watched pass by pass, saved as PNG.
Drawn RenderWatched(render::MapSession& session, const render::ViewSettings& view,
                    const std::string& picture) {
  session.SetView(view);
  render::PassProbe probe(true);
  EXPECT_TRUE(session.Render());
  EXPECT_TRUE(session.SavePng(Picture(picture)));
  EXPECT_GT(fs::file_size(Picture(picture)), 1000u);
  return {probe.Totals()};
}

// What a person expects on a navigation map: streets, their names, areas,
// buildings, and points of interest with icons and names.
void ExpectANavigationMap(const Drawn& d, const char* what) {
  SCOPED_TRACE(what);
  const int64_t frame = 800 * 480;
  EXPECT_GT(d.Kind(render::kPassAreas), frame / 4) << "land, water, parks and buildings";
  EXPECT_GT(d.Buildings(), 2000) << "buildings";
  EXPECT_GT(d.Kind(render::kPassRoads), frame / 20) << "streets";
  EXPECT_GT(d.Kind(render::kPassOverlays), 500) << "street names";
  EXPECT_GT(d.Kind(render::kPassPoints), 300) << "icons and names of points";
}

class DemoCityFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mapmake::DemoCityReport report;
    folder_ = new DataFolder(mapmake::DemoCityPackage({}, &report));
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static inline DataFolder* folder_ = nullptr;
};

TEST_F(DemoCityFrames, CityZoomAndThreeDShowStreetsNamesAreasIconsAndBuildings) {
  render::MapSession session(Options(folder_->dir()));
  EXPECT_EQ(session.CodePage(), 936);
  ASSERT_EQ(session.Regions().size(), 3u);
  EXPECT_TRUE(session.Regions()[2].overview);

  ExpectANavigationMap(RenderWatched(session, At(13000, 6100, 2000), "demo_city_2d.png"), "2D");
  EXPECT_EQ(session.MapName(), "00000003");
  EXPECT_NEAR(session.Scale(), 2000.0 / 800, 1e-6) << "one metre a map unit";

  // Looking east along the avenue from the city's centre.
  render::ViewSettings ahead = At(12000, 6000, 2500, true, 90);
  ahead.map = "00000003";
  const Drawn d = RenderWatched(session, ahead, "demo_city_3d.png");
  EXPECT_GT(d.Buildings(), 2000) << "extruded buildings";
  EXPECT_GT(d.Kind(render::kPassRoads), 10000);
  EXPECT_GT(d.Kind(render::kPassOverlays), 300) << "names on marks";
}

TEST_F(DemoCityFrames, ACentreGivenInDegreesLandsOnTheCity) {
  render::MapSession session(Options(folder_->dir(), 320, 240));
  render::ViewSettings v;
  v.centre = render::CentreKind::kLonLat;
  v.x = mapmake::kDemoCentreLon;
  v.y = mapmake::kDemoCentreLat;
  session.SetView(v);
  EXPECT_NEAR(session.CentreX(), mapmake::kDemoCentreX, 1.0);
  EXPECT_NEAR(session.CentreY(), mapmake::kDemoCentreY, 1.0);
  EXPECT_TRUE(session.Render());
}

TEST_F(DemoCityFrames, RoadsOnlyFramesDrawNoAreasOrPoints) {
  render::MapSession session(Options(folder_->dir(), 400, 300));
  session.SetView(At(13000, 6100, 2000));
  render::PassProbe probe(true);
  ASSERT_TRUE(session.Render({false, true, false}));
  const Drawn d{probe.Totals()};
  EXPECT_EQ(d.Kind(render::kPassPoints), 0);
  EXPECT_GT(d.Kind(render::kPassRoads), 5000);
  // Only the coverage layer, which masks the overview map's surroundings.
  for (int layer = 0; layer < al::kCoverage; ++layer)
    EXPECT_EQ(d.t.layers[render::kPassAreas][layer].calls, 0) << layer;
}

TEST_F(DemoCityFrames, ViewsThatCannotBeMadeAreRefusedWithAReason) {
  render::MapSession session(Options(folder_->dir(), 200, 100));
  render::ViewSettings v = At(13000, 6100, 2000);
  v.map = "00000009";
  EXPECT_THROW(session.SetView(v), std::runtime_error);
  EXPECT_THROW(session.SetView(At(-90000, 6100, 2000)), std::runtime_error) << "outside every map";
  EXPECT_THROW(session.SetView(At(13000, 6100, 0)), std::runtime_error);
  EXPECT_THROW(session.SetView(At(13000, 6100, std::nan(""))), std::runtime_error);
  EXPECT_FALSE(session.Render()) << "no view yet";
  session.SetView(At(13000, 6100, 2000, false, std::nan("")));
  EXPECT_FALSE(session.Render()) << "a rotation that is not a number draws no frame";
  session.SetView(At(13000, 6100, 2000));
  EXPECT_TRUE(session.Render());
}

TEST(RenderSession, AFolderWithoutAPackageOrWithABrokenOneIsRefused) {
  DataFolder empty;
  EXPECT_THROW(render::MapSession{Options(empty.dir())}, std::runtime_error);
  test::WriteHostFile(empty.Host(tools::kMapPackageFile), "not a package at all");
  EXPECT_THROW(render::MapSession{Options(empty.dir())}, std::runtime_error);
  EXPECT_THROW(render::MapSession{Options(empty.Host("absent"))}, std::runtime_error);
  mapmake::DemoCityReport report;
  DataFolder city(mapmake::DemoCityPackage({}, &report));
  EXPECT_THROW(render::MapSession{Options(city.dir(), 0, 480)}, std::runtime_error);
  render::SessionOptions noFont = Options(city.dir());
  noFont.fontFolder = empty.dir();
  EXPECT_THROW(render::MapSession{noFont}, std::runtime_error) << "no map.ft there";
  render::MapSession ok(Options(city.dir(), 64, 64));
  EXPECT_THROW(render::MapSession{Options(city.dir())}, std::runtime_error) << "one at a time";
}

// One region map around the plane point (2000, 2000), one metre a map unit,
// in tiles of 1,000 units, with the default style; names in GBK.
class PlaneTown {
 public:
  PlaneTown(double lon, double lat)
      : plane_(mapmake::MapProjection::Anchored({lon, lat}, {2000, 2000}, 1.0)),
        builder_(plane_, Options()) {}
  void Add(FeatureKind kind, int layer, const std::string& name, std::vector<PlanePoint> points,
           std::array<uint8_t, 3> category) {
    mapmake::SourceFeature f;
    f.layerCode = LayerCode(kind, layer);
    f.name = gbk_.Encode(name, 30);
    f.points = std::move(points);
    f.category = category;
    builder_.Add(std::move(f));
  }
  tools::MapPackage Build() {
    mapmake::BuildStats stats;
    tools::MapPackage package = builder_.Build(&stats);
    mapmake::AddDefaultStyle(&package, mapmake::kDefaultStyleName, mapmake::kGbkCodePage);
    return package;
  }

 private:
  static mapmake::BuildOptions Options() {
    mapmake::BuildOptions build;
    build.regionSize = 0;
    build.tileSize = 1000;
    build.styleName = mapmake::kDefaultStyleName;
    return build;
  }
  mapmake::MapProjection plane_;  // the builder keeps a reference
  mapmake::PackageBuilder builder_;
  mapmake::NameEncoder gbk_{mapmake::kGbkCodePage, false};
};

// A small town for the golden frames: a river, a park, a block of
// buildings of three heights, named streets (one of them one-way), a
// motorway, and points of interest.
tools::MapPackage SmallTown() {
  PlaneTown town(116.40, 39.90);
  auto add = [&](FeatureKind kind, int layer, const std::string& name,
                 std::vector<PlanePoint> points, std::array<uint8_t, 3> category) {
    town.Add(kind, layer, name, std::move(points), category);
  };
  auto box = [](double x, double y, double w, double h) {
    return std::vector<PlanePoint>{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
  };
  add(FeatureKind::kArea, al::kBuiltUp, "", box(1200, 1400, 1600, 1200), tools::AreaAttributes(al::kBuiltUp, 0, 0));
  add(FeatureKind::kArea, al::kWater, "玉带河",
      {{1200, 1620}, {2800, 1700}, {2800, 1760}, {1200, 1680}, {1200, 1620}},
      tools::AreaAttributes(al::kWater, 0, 0));
  add(FeatureKind::kArea, al::kGreen, "人民公园", box(2350, 2150, 300, 220), tools::AreaAttributes(al::kGreen, 0, 0));
  const int heights[3] = {9, 24, 60};
  for (int i = 0; i < 9; ++i) {
    const double h = heights[i % 3];
    add(FeatureKind::kArea, tools::BuildingLayer(h), "", box(1850 + 90 * (i % 3), 2050 + 90 * (i / 3), 60, 50),
        tools::AreaAttributes(tools::BuildingLayer(h), 0, h));
  }
  add(FeatureKind::kRoad, rl::kPrimary, "长安街", {{1200, 2000}, {2000, 2010}, {2800, 2030}},
      tools::RoadAttributes(rl::kPrimary, 0, 60));
  add(FeatureKind::kRoad, rl::kResidential, "光明路", {{2100, 1400}, {2110, 2000}, {2120, 2600}},
      tools::RoadAttributes(rl::kResidential, tools::kRoadOneWay, 30));
  add(FeatureKind::kRoad, rl::kSecondary, "建设路", {{1700, 1400}, {1750, 1700}, {1800, 2600}},
      tools::RoadAttributes(rl::kSecondary, tools::kRoadBridge, 50));
  add(FeatureKind::kRoad, rl::kMotorway, "京津高速", {{1200, 1500}, {2000, 1450}, {2800, 1520}},
      tools::RoadAttributes(rl::kMotorway, tools::kRoadOneWay, 120));
  add(FeatureKind::kPoint, pl::kFuel, "中石化加油站", {{2180, 1950}}, tools::PointAttributes(pl::kFuel, 1));
  add(FeatureKind::kPoint, pl::kHospital, "人民医院", {{1950, 2300}}, tools::PointAttributes(pl::kHospital, 1));
  add(FeatureKind::kPoint, pl::kFood, "老北京面馆", {{1600, 2150}}, tools::PointAttributes(pl::kFood, 1));
  add(FeatureKind::kPoint, pl::kTown, "玉河镇", {{2000, 2100}}, tools::PointAttributes(pl::kTown, 0));
  return town.Build();
}

// The golden frames: the same pixels on every run and in every build of
// the tree (unoptimised and sanitized, and -O2). Fonts are Debian's DejaVu
// Sans and WenQuanYi Micro Hei as scripts/setup.sh installs them.
struct GoldenFrame {
  const char* name;
  render::ViewSettings view;
  uint64_t hash;
};

TEST(GoldenFrames, ASmallTownDrawsTheSamePixelsOnEveryRunAndInEveryBuild) {
  const GoldenFrame frames[] = {
      {"golden_2d.png", At(2000, 2000, 900, false, 20), 0x3b907ea98d4b6bfdull},
      {"golden_3d.png", At(2000, 1800, 900, true, 0), 0xc6816d926dbd4a2cull},
  };
  DataFolder town(SmallTown());
  for (const GoldenFrame& g : frames) {
    SCOPED_TRACE(g.name);
    uint64_t first = 0;
    for (int run = 0; run < 3; ++run) {
      render::MapSession session(Options(town.dir(), 320, 240));
      session.SetView(g.view);
      ASSERT_TRUE(session.Render());
      const uint64_t hash = session.FrameHash();
      if (run == 0) {
        first = hash;
        session.SavePng(Picture(g.name));
      }
      EXPECT_EQ(hash, first) << "run " << run;
    }
    std::printf("%s: 0x%016llxull\n", g.name, static_cast<unsigned long long>(first));
    EXPECT_EQ(first, g.hash) << "the committed hash";
  }
}

// A flat frame draws its road casings and fills against the depth plane
// (a casing pixel is hidden where an earlier segment's fill lies), so what a
// frame before left in the plane must not hide anything in the next flat
// frame: road fills at depth 1, arrows at 2, roofs at 25, the highest depth
// the frame before could leave in its depth epoch, or a perspective frame's
// values after that frame (which ends the epoch, so the plane is cleared).
TEST(GoldenFrames, AFlatFrameDoesNotDependOnTheDepthTheFrameBeforeLeft) {
  DataFolder town(SmallTown());
  const render::ViewSettings flat = At(2000, 2000, 900, false, 20);
  struct Leftover {
    int32_t depth;  // -1: the highest of the frame before's epoch
    bool perspectiveBefore;
  };
  const Leftover leftovers[] = {{1, false}, {2, false}, {25, false}, {-1, false}, {32767, true}};
  uint64_t clean = 0;
  {
    render::MapSession session(Options(town.dir(), 320, 240));
    session.SetView(flat);
    ASSERT_TRUE(session.Render());
    ASSERT_TRUE(session.Render());
    clean = session.FrameHash();
  }
  for (const Leftover& l : leftovers) {
    SCOPED_TRACE(testing::Message() << l.depth << (l.perspectiveBefore ? " after perspective" : ""));
    render::MapSession session(Options(town.dir(), 320, 240));
    session.SetView(flat);
    ASSERT_TRUE(session.Render());
    MapView* view = session.View();
    const BITMAP& bm = view->back.section.dsBm;
    ASSERT_NE(view->back.depth, nullptr);
    const int16_t value = l.depth >= 0 ? static_cast<int16_t>(l.depth)
                                       : static_cast<int16_t>(DepthEpoch_Depth(&view->depthEpoch, kDepthEpochAbove) + 1);
    if (l.perspectiveBefore) DepthEpoch_BeginFrame(&view->depthEpoch, true, true);
    std::fill_n(view->back.depth, static_cast<size_t>(bm.bmHeight) * (bm.bmWidthBytes / 2), value);
    ASSERT_TRUE(session.Render());
    EXPECT_EQ(session.FrameHash(), clean);
  }
}

// A Latin-script town centre: the town's marker where named streets cross
// close to it, each street name wider than the gaps between them.
tools::MapPackage LatinTownCentre() {
  PlaneTown town(1.52, 42.50);
  // One street just above the marker, one well below, one across.
  town.Add(FeatureKind::kRoad, rl::kResidential, "Avinguda Prat de la Creu",
           {{1300, 2012}, {2000, 2010}, {2700, 2012}}, tools::RoadAttributes(rl::kResidential, 0, 30));
  town.Add(FeatureKind::kRoad, rl::kResidential, "Carrer de la Vall", {{1300, 1900}, {2700, 1900}},
           tools::RoadAttributes(rl::kResidential, 0, 30));
  town.Add(FeatureKind::kRoad, rl::kResidential, "Avinguda Meritxell", {{1700, 1500}, {1750, 2500}},
           tools::RoadAttributes(rl::kResidential, 0, 30));
  town.Add(FeatureKind::kPoint, pl::kTown, "Andorra la Vella", {{2000, 2000}},
           tools::PointAttributes(pl::kTown, 0));
  return town.Build();
}

TEST(PlaceNames, ATownsNameShowsWhereItsMarkerDoesAmongStreetNames) {
  // Street names used to take the label table first, so the town kept its
  // marker without its name or lost both.
  DataFolder folder(LatinTownCentre());
  render::MapSession session(Options(folder.dir()));
  for (double width : {1500.0, 2000.0}) {
    SCOPED_TRACE(width);
    session.SetView(At(2000, 2000, width));
    render::PassProbe probe(true);
    ASSERT_TRUE(session.Render());
    const Drawn d{probe.Totals()};
    const int64_t town = d.Layer(render::kPassPoints, pl::kTown);
    EXPECT_GT(town, 15 * 15) << "the marker and the ink of its name";
    EXPECT_GT(d.Kind(render::kPassOverlays), 100) << "street names beside it";
    EXPECT_TRUE(session.SavePng(Picture("latin_town_" + std::to_string(int(width)) + ".png")));
  }
}

TEST(AndorraFrames, TheCompiledExtractDrawsAsANavigationMap) {
  const fs::path extract = fs::path(ROAVEL_SHARED_DATA) / "osm" / "andorra.osm.pbf";
  if (!fs::exists(extract)) GTEST_SKIP() << extract << " is absent";
  DataFolder folder;
  mapmake::CompileOptions options;
  options.input = extract.string();
  options.output = folder.Host(tools::kMapPackageFile);
  options.codePage = 1252;
  options.pinyin = false;
  mapmake::CompileOsm(options);

  render::MapSession session(Options(folder.dir()));
  EXPECT_EQ(session.CodePage(), 1252) << "the package carries MapCodePage.T";
  // Andorra la Vella, at city zoom and in 3D.
  render::ViewSettings centre;
  centre.centre = render::CentreKind::kLonLat;
  centre.x = 1.5218;
  centre.y = 42.5070;
  centre.widthMetres = 1500;
  ExpectANavigationMap(RenderWatched(session, centre, "andorra_2d.png"), "2D");
  centre.perspective = true;
  const Drawn d = RenderWatched(session, centre, "andorra_3d.png");
  EXPECT_GT(d.Buildings(), 500) << "extruded buildings";
  EXPECT_GT(d.Kind(render::kPassRoads), 10000);
  EXPECT_GT(d.Kind(render::kPassOverlays), 300);
}

// roavel_render, run as a command.
std::string Command() {
  return (fs::read_symlink("/proc/self/exe").parent_path() / "roavel_render").string();
}

std::pair<int, std::string> Shell(const std::string& line) {
  std::string out;
  FILE* p = popen((line + " 2>&1").c_str(), "r");
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST_F(DemoCityFrames, TheCommandSavesThePictureAndSaysWhereItIs) {
  auto [help, text] = Shell(Command() + " --help");
  EXPECT_EQ(help, 0);
  for (const char* words : {"usage: roavel_render", "<data folder> <picture.png>", "--lonlat",
                            "--width", "--rotation", "--3d", "Example:"})
    EXPECT_NE(text.find(words), std::string::npos) << words;

  const std::string png = folder_->Host("city.png");
  auto [status, out] = Shell(Command() + " --3d --size 320x200 --width 900 --at 13000,6100 " +
                             folder_->dir() + " " + png);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find(fs::absolute(png).string()), std::string::npos) << out;
  EXPECT_NE(out.find("map 00000003"), std::string::npos) << out;
  EXPECT_GT(fs::file_size(png), 1000u);

  EXPECT_EQ(Shell(Command()).first, 2);
  EXPECT_EQ(Shell(Command() + " --size 3 a b").first, 2);
  EXPECT_EQ(Shell(Command() + " --lonlat 1 a b").first, 2);
  EXPECT_EQ(Shell(Command() + " --bogus a b").first, 2);
  auto [absent, why] = Shell(Command() + " " + folder_->Host("nowhere") + " " + png);
  EXPECT_EQ(absent, 1);
  EXPECT_NE(why.find("nowhere"), std::string::npos) << why;
  auto [nan, rotation] = Shell(Command() + " --rotation nan " + folder_->dir() + " " + png);
  EXPECT_EQ(nan, 2);
  EXPECT_NE(rotation.find("--rotation"), std::string::npos) << rotation;
}

TEST(RenderCommand, ZeroedCatalogueOrProjectionRecordsEndItWithAMessageAndNoPicture) {
  mapmake::DemoCityReport report;
  const tools::MapPackage city = mapmake::DemoCityPackage({}, &report);
  const size_t maps = city.maps.size();
  const struct {
    const char* member;
    std::string bytes;
  } cases[] = {
      {"GisBase", std::string(maps * tools::kGisBaseRecordBytes, '\0')},
      {"GisJC", std::string(maps * 56, '\0')},
  };
  for (const auto& c : cases) {
    DataFolder folder;
    test::WriteHostFile(folder.Host(tools::kMapPackageFile),
                        tools::MapPackageBytes(city, {{c.member, c.bytes}}));
    const std::string png = folder.Host("frame.png");
    auto [status, out] = Shell(Command() + " " + folder.dir() + " " + png);
    EXPECT_EQ(status, 1) << c.member << ": " << out;
    EXPECT_NE(out.find(c.member), std::string::npos) << out;
    EXPECT_EQ(out.find("units/pixel"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(png)) << c.member;
  }
}

}  // namespace

// A road name is kept where it was labelled last frame: on a map that did not
// move, every name of the second frame stands on the pixel the first frame
// gave it (the way to map units and back must not shift it).
TEST(GoldenFrames, ARoadNameStaysOnItsPixelWhenTheSameViewIsDrawnAgain) {
  DataFolder town(SmallTown());
  render::MapSession session(Options(town.dir(), 320, 240));
  session.SetView(At(2000, 2000, 900, false, 20));
  ASSERT_TRUE(session.Render());
  const ViewLabels* labels = session.View()->labels;
  ASSERT_NE(labels, nullptr);
  const std::vector<LabelEntry> first(labels->names, labels->names + labels->nameCount);
  ASSERT_TRUE(session.Render());
  ASSERT_GT(labels->nameCount, 0);
  for (int32_t i = 0; i < labels->nameCount; ++i) {
    const LabelEntry& e = labels->names[i];
    SCOPED_TRACE(e.text);
    const auto same = std::find_if(first.begin(), first.end(), [&](const LabelEntry& f) {
      return std::memcmp(f.text, e.text, sizeof e.text) == 0 && f.x == e.x && f.y == e.y;
    });
    EXPECT_NE(same, first.end()) << "at " << e.x << "," << e.y;
  }
}

// Nothing moves between frames of one view, so nothing on the screen may
// change: the same view drawn a second and a third time in one session
// gives the first frame's pixels exactly, road names included.
TEST(GoldenFrames, TheSameViewDrawnAgainInOneSessionGivesTheSamePixels) {
  DataFolder town(SmallTown());
  const render::ViewSettings views[] = {At(2000, 2000, 900, false, 20), At(2000, 1800, 900, true, 0)};
  for (const render::ViewSettings& v : views) {
    SCOPED_TRACE(v.perspective ? "3D" : "2D");
    render::MapSession session(Options(town.dir(), 320, 240));
    session.SetView(v);
    ASSERT_TRUE(session.Render());
    const std::vector<uint16_t> first = session.Pixels();
    for (int frame = 2; frame <= 3; ++frame) {
      ASSERT_TRUE(session.Render());
      const std::vector<uint16_t> again = session.Pixels();
      ASSERT_EQ(again.size(), first.size());
      int32_t differ = 0, x = -1, y = -1;
      for (size_t i = 0; i < first.size(); ++i) {
        if (again[i] == first[i]) continue;
        if (differ++ == 0) x = static_cast<int32_t>(i % 320), y = static_cast<int32_t>(i / 320);
      }
      EXPECT_EQ(differ, 0) << "frame " << frame << ": first at " << x << "," << y;
    }
  }
}
