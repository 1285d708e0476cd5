// Roads known only by their reference (a national road "CG-2", tagged ref
// and no name), written here in a small extract and compiled: they go by
// the reference, in the map's names, in the steps of a route along them and
// in the names drawn along them; a road with a name keeps its name.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/view/map_view.h"
#include "core/view/view_labels.h"
#include "tests/support/test_support.h"
#include "tests/tools/map_walk.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/render/map_session.h"
#include "tools/route/route_planner.h"

namespace {

namespace fs = std::filesystem;

// A national road with only a reference, north to south, joined at its
// middle by a street with a name and a reference, and beyond it by one
// with a name alone; nodes about 200 m apart.
std::string Extract() {
  std::ostringstream x;
  x.precision(10);
  x << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n";
  for (int i = 0; i < 12; ++i)
    x << "<node id=\"" << i + 1 << "\" version=\"1\" lat=\"" << 42.50 + i * 0.0018 << "\" lon=\"1.5300\"/>\n";
  for (int i = 0; i < 4; ++i)
    x << "<node id=\"" << i + 21 << "\" version=\"1\" lat=\"42.5090\" lon=\"" << 1.5325 + i * 0.0025 << "\"/>\n";
  auto way = [&](int id, std::vector<int> nodes, const std::string& tags) {
    x << "<way id=\"" << id << "\" version=\"1\">";
    for (int n : nodes) x << "<nd ref=\"" << n << "\"/>";
    x << tags << "</way>\n";
  };
  way(101, {1, 2, 3, 4, 5, 6}, "<tag k=\"highway\" v=\"primary\"/><tag k=\"ref\" v=\"CG-2;E-9\"/>");
  way(102, {6, 7, 8, 9, 10, 11, 12}, "<tag k=\"highway\" v=\"primary\"/><tag k=\"ref\" v=\"CG-2\"/>");
  way(103, {6, 21, 22}, "<tag k=\"highway\" v=\"secondary\"/><tag k=\"ref\" v=\"CS-200\"/>"
                        "<tag k=\"name\" v=\"Carretera d'Anyos\"/>");
  way(104, {22, 23, 24}, "<tag k=\"highway\" v=\"residential\"/><tag k=\"name\" v=\"Carrer Major\"/>");
  x << "</osm>\n";
  return x.str();
}

TEST(RoadRefs, ARoadKnownOnlyByItsRefGoesByItOnTheMapAndInRoutes) {
  test::DeviceRoot root;
  test::WriteHostFile(root.Host("x.osm"), Extract());
  fs::create_directories(root.Host("maps"));
  mapmake::CompileOptions o;
  o.input = root.Host("x.osm");
  o.output = root.Host("maps/ROAVEL_MAP_A_2.PKG");
  o.codePage = 1252;
  o.pinyin = false;
  const mapmake::CompileReport report = mapmake::CompileOsm(o);
  EXPECT_EQ(report.osm.roadsByRef, 2);
  std::ostringstream printed;
  mapmake::PrintReport(report, printed);
  EXPECT_NE(printed.str().find("2 without a name, named by their ref"), std::string::npos) << printed.str();

  // The names the map holds: the first reference of "CG-2;E-9", the name
  // of a road that has both.
  const mapwalk::WalkedPackage walked = mapwalk::WalkPackage(o.output);
  std::vector<std::string> primary, secondary;
  for (const auto* f : mapwalk::FeaturesOf(walked, tools::LayerCode(tools::FeatureKind::kRoad, tools::road_layer::kPrimary)))
    primary.push_back(f->name);
  for (const auto* f : mapwalk::FeaturesOf(walked, tools::LayerCode(tools::FeatureKind::kRoad, tools::road_layer::kSecondary)))
    secondary.push_back(f->name);
  EXPECT_EQ(primary, (std::vector<std::string>{"CG-2", "CG-2"}));
  EXPECT_EQ(secondary, (std::vector<std::string>{"Carretera d'Anyos"}));

  // A route from the street along the national road says its reference.
  {
    routeplan::RoutePlanner planner(root.Host("maps"));
    const routeplan::Route r = planner.Plan({{1.5375, 42.5090}, {1.5300, 42.5190}}, 2);
    ASSERT_TRUE(r.found) << r.failure;
    std::vector<std::string> roads;
    for (const routeplan::Step& s : r.steps)
      if (s.turn != "arrive") roads.push_back(s.road);
    EXPECT_EQ(roads, (std::vector<std::string>{"Carrer Major", "Carretera d'Anyos", "CG-2"}));
  }

  // A frame along the national road draws its reference beside it.
  render::SessionOptions so;
  so.dataFolder = root.Host("maps");
  render::MapSession session(so);
  render::ViewSettings view;
  view.centre = render::CentreKind::kLonLat;
  view.x = 1.5300;
  view.y = 42.5100;
  view.widthMetres = 1200;
  session.SetView(view);
  ASSERT_TRUE(session.Render());
  const fs::path dir = fs::path(ROAVEL_TEST_OUTPUT_DIR) / "render";
  fs::create_directories(dir);
  EXPECT_TRUE(session.SavePng((dir / "road-refs.png").string()));
  const ViewLabels* labels = session.View()->labels;
  int named = 0;
  for (int32_t i = 0; i < labels->nameCount; ++i) named += std::strcmp(labels->names[i].text, "CG-2") == 0;
  EXPECT_GT(named, 0) << "no label CG-2 along the road";
}

}  // namespace
