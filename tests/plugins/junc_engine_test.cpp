// The junction view's junctions worked out by the real core on maps made
// by hand: the engine functions handed out by the core's control request,
// a planned route followed by the navigator, and the junction of the first
// maneuver compared with what the navigator's own guidance says of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "core/api/control_requests.h"
#include "core/api/engine_slots.h"
#include "core/base_api.h"
#include "core/map/map_table.h"
#include "core/nav/route_guidance.h"
#include "core/route/route_plan.h"
#include "core/draw/layer_draw.h"
#include "core/view/render_passes.h"
#include "core/view/style_load.h"
#include "kit/draw_surface.h"
#include "plugins/junc/junc.h"
#include "plugins/junc/junc_records.h"
#include "plugins/junc/junction_compute.h"
#include "platform/platform.h"
#include "tests/plugins/junc_rig.h"
#include "tests/core/nav/nav_map_support.h"
#include "tests/core/route/route_test_support.h"
#include "tools/mapmake/demo_city.h"

namespace {

// Main St north into a crossing with East Rd and West Rd, and on north as
// North Rd; a fork further on: Left Rd and Right Rd 20 degrees either side.
routetest::HandPackage Junctions() {
  routetest::HandMap h;
  h.tiles = {{0, 0, 4000, 4000}};
  h.roads = {{"Main St", {{1500, 500}, {1500, 1500}}, {1, 2}},
             {"East Rd", {{1500, 1500}, {2500, 1500}}, {2, 3}},
             {"West Rd", {{1500, 1500}, {500, 1500}}, {2, 4}},
             {"North Rd", {{1500, 1500}, {1500, 2500}}, {2, 5}},
             {"Left Rd", {{1500, 2500}, {1158, 3440}}, {5, 6}},
             {"Right Rd", {{1500, 2500}, {1842, 3440}}, {5, 7}}};
  return routetest::MakeHandPackage(h);
}

// A leg planned in the navigator's map from `from` to `to` (into `leg`,
// which holds its steps and points), made the route's current leg, and its
// maneuvers filled; null when nothing is planned.
RouteRecord* FollowLeg(navmap::NavOnMap& f, MapPointF from, MapPointF to, routetest::Leg* leg) {
  if (!Route_PlanInMap(0, nullptr, f.handle(), 0, f.handle(), from.x, from.y, to.x, to.y, 1, nullptr, nullptr,
                       &leg->result))
    return nullptr;
  RouteRecord* r = f.route();
  r->legs[0] = leg->result;
  r->legCount = 1;
  r->currentLeg = 0;
  r->currentResult = &r->legs[0];
  Guidance_FillManeuvers(f.nav(), 0);
  return r;
}

TEST(JunctionOnAMap, TheCoresJunctionsGiveTheArmsAndClassOfEachManeuver) {
  const routetest::HandPackage hand = Junctions();
  navmap::NavOnMap f(hand.package);
  ASSERT_NE(f.nav(), nullptr);
  MapEngine_ActivateMap(f.engine(), f.handle());
  JuncEngine engine;
  ASSERT_TRUE(JuncEngine_Bind(&engine, &BaseApi_Control));
  struct Case {
    const char* name;
    MapPointF to;
    const char* in;
    const char* out;
    int32_t turnClass;
  };
  const Case cases[] = {
      {"east at the crossing is a right turn", {2400, 1500}, "Main St", "East Rd", 1},
      {"west at the crossing is a left turn", {600, 1500}, "Main St", "West Rd", 3},
      {"the right branch of the fork is kept to the right", {1808, 3346}, "North Rd", "Right Rd", 5},
      {"the left branch is kept to the left", {1192, 3346}, "North Rd", "Left Rd", 6},
  };
  for (const Case& c : cases) {
    routetest::Leg leg;
    RouteRecord* r = FollowLeg(f, {1500, 600}, c.to, &leg);
    ASSERT_NE(r, nullptr) << c.name;
    // The fork's maneuver comes after the crossing's (straight on, not said).
    const ManeuverEntry* m = f.nav()->maneuvers;
    int32_t said = 0;
    while (said < 3 && std::strcmp(m[said].roadName, c.out) != 0) ++said;
    ASSERT_LT(said, 3) << c.name << ": no maneuver onto " << c.out;
    JunctionRecord record;
    ASSERT_TRUE(Junction_Compute(engine, JuncRoute{r->currentResult, f.view(), f.handle()}, m[said].routeStep,
                                 kJunctionProbe, &record))
        << c.name;
    EXPECT_EQ(record.turnClass, c.turnClass) << c.name;
    EXPECT_EQ(record.turnClass, m[said].turnClass) << c.name << ": as the navigator says it";
    ASSERT_GE(record.inArm, 0) << c.name;
    ASSERT_GE(record.outArm, 0) << c.name;
    EXPECT_STREQ(record.entry.roads[record.inArm].name, c.in) << c.name;
    EXPECT_STREQ(record.entry.roads[record.outArm].name, c.out) << c.name;
    r->currentResult = nullptr;
    r->legCount = 0;
  }
}

// The plug-in itself on the navigator: the new maneuver's event works the
// junction out through the core's control request, and the junction-view
// button draws its picture, the road taken in the route colour, for each
// maneuver (the pictures are kept in the test output).
TEST(JunctionOnAMap, ThePictureOfEachManeuverShowsTheRoadTakenInTheRouteColour) {
  const routetest::HandPackage hand = Junctions();
  navmap::NavOnMap f(hand.package);
  ASSERT_NE(f.nav(), nullptr);
  MapEngine_ActivateMap(f.engine(), f.handle());
  junctest::JuncRig rig(&BaseApi_Control);
  rig.base().engine = f.engine();
  rig.view().mainView = f.view();
  rig.catalog().currentMap = f.handle();
  struct Case {
    const char* name;
    MapPointF to;
    const char* out;
    RECT east, west;  // where the route colour is and is not, inside the picture
  };
  constexpr int kSide = 160;
  const Case cases[] = {
      {"right", {2400, 1500}, "East Rd", {90, 60, 160, 100}, {0, 60, 70, 100}},
      {"left", {600, 1500}, "West Rd", {0, 60, 70, 100}, {90, 60, 160, 100}},
  };
  std::filesystem::create_directories(ROAVEL_TEST_OUTPUT_DIR);
  for (const Case& c : cases) {
    routetest::Leg leg;
    RouteRecord* r = FollowLeg(f, {1500, 600}, c.to, &leg);
    ASSERT_NE(r, nullptr) << c.name;
    std::memcpy(rig.maneuvers(), f.nav()->maneuvers, sizeof(ManeuverEntry) * 4);
    ASSERT_STREQ(rig.maneuvers()[0].roadName, c.out) << c.name;
    rig.route().currentResult = r->currentResult;
    rig.route().nextManeuverDistance = 100;
    Junc_OnNaviEventAfter(kJuncStepChanged, 0, rig.maneuvers()[0].routeStep);
    ASSERT_EQ(Junc_State()->state.load(), kJuncComputed) << c.name;
    void* bits = nullptr;
    HBITMAP target = kit::Gfx_CreateDib565(kSide, kSide, &bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    OprtButton b{};
    std::strcpy(b.command, "BusJunc_ZW1Z");
    b.rect = RECT{0, 0, kSide, kSide};
    b.enabled = 1;
    b.type = 1;
    Junc_OnDrawButtonHdc(dc, 1, &b, b.command);
    Platform_SavePng(target, (std::string(ROAVEL_TEST_OUTPUT_DIR) + "/junction_" + c.name + ".png").c_str());
    auto* pixels = static_cast<uint16_t*>(bits);
    auto red = [&](RECT a) {
      int n = 0;
      for (int y = a.top; y < a.bottom; ++y)
        for (int x = a.left; x < a.right; ++x) n += pixels[y * kSide + x] == kit::Pixel565_FromRgb(0x0000FF);
      return n;
    };
    EXPECT_GT(red(c.east), 20) << c.name << ": the road taken";
    EXPECT_EQ(red(c.west), 0) << c.name << ": the road not taken";
    EXPECT_GT(red(RECT{70, 90, 90, 160}), 20) << c.name << ": the road the car comes by, down";
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
    // The next paint hides the view and the next drawing drops the picture.
    Junc_OnPaintBefore();
    Junc_OnDrawButtonHdc(nullptr, -1, &b, b.command);
    EXPECT_EQ(Junc_State()->picture, nullptr) << c.name;
    rig.route().currentResult = nullptr;
    r->currentResult = nullptr;
    r->legCount = 0;
  }
}

// The map under the arms, on the demo city through the real engine's view
// functions: a clone of the main view at the picture's size draws the roads
// around the first maneuver's junction into the picture, turned so that the
// road the car comes by runs straight down from the junction's node and the
// road it takes leaves at the arm's angle; the picture is a map, not the
// plain ground it was given (kept in the test output).
// The engine's road and style passes, as the engine's own start installs
// them, for one test; none again after it.
struct RoadPasses {
  RoadPasses() {
    RenderPasses passes{};
    passes.loadStyles = MapView_LoadStyles;
    passes.roadLayer = Render_RoadLayer;
    RenderPasses_Install(&passes);
  }
  ~RoadPasses() { RenderPasses_Install(nullptr); }
};

TEST(JunctionOnTheDemoCity, TheMapAroundTheJunctionLiesUnderTheArms) {
  RoadPasses passes;
  mapmake::DemoCityReport report;
  navmap::NavOnMap f(mapmake::DemoCityPackage({}, &report), mapmake::kDemoEastMap);
  ASSERT_NE(f.nav(), nullptr);
  MapEngine_ActivateMap(f.engine(), f.handle());
  // The main view with the package's styles, as the navigator attaches it.
  ASSERT_EQ(MapView_Attach(f.view(), f.handle(), nullptr, 0, nullptr), 1);
  junctest::JuncRig rig(&BaseApi_Control);
  rig.base().engine = f.engine();
  rig.view().mainView = f.view();
  rig.catalog().currentMap = f.handle();
  rig.api().Api_ViewStyleBlock = &Api_ViewStyleBlock;
  routetest::Leg leg;
  RouteRecord* r = FollowLeg(f, {12700, 5900}, {13300, 6300}, &leg);
  ASSERT_NE(r, nullptr);
  std::memcpy(rig.maneuvers(), f.nav()->maneuvers, sizeof(ManeuverEntry) * 4);
  rig.route().currentResult = r->currentResult;
  Junc_OnNaviEventAfter(kJuncStepChanged, 0, rig.maneuvers()[0].routeStep);
  ASSERT_EQ(Junc_State()->state.load(), kJuncComputed);
  JunctionRecord record;
  Junc_CopyRecords(Junc_State(), &record, nullptr);
  ASSERT_GE(record.inArm, 0);
  ASSERT_GE(record.outArm, 0);

  constexpr int kWidth = 280, kHeight = 240;
  constexpr COLORREF kGround = 0x402010;
  void* bits = nullptr;
  HBITMAP picture = kit::Gfx_CreateDib565(kWidth, kHeight, &bits);
  ASSERT_NE(picture, nullptr);
  kit::Gfx_FillRectBitmap(picture, &kGround, nullptr, 0, 0, kWidth, kHeight);
  const POINT centre{kWidth / 2, kHeight / 2};
  // The next junction: a point of the route 40 map units past the node
  // lies in the frame; one far off does not.
  JunctionRecord next = record, farNext = record;
  next.step = farNext.step = record.step + 1;
  const MapPointF node{record.entry.x, record.entry.y};
  const RouteResult& leg0 = *r->currentResult;
  auto apart = [&](MapPointF p) { return std::hypot(p.x - node.x, p.y - node.y); };
  int32_t nearest = 0;
  for (int32_t i = 0; i < leg0.pointCount; ++i)
    if (apart(leg0.points[i]) < apart(leg0.points[nearest])) nearest = i;
  const MapPointF ahead = leg0.points[std::min(nearest + 1, leg0.pointCount - 1)];
  ASSERT_GT(apart(ahead), 1);
  next.entry.x = node.x + (ahead.x - node.x) * 40 / apart(ahead);
  next.entry.y = node.y + (ahead.y - node.y) * 40 / apart(ahead);
  farNext.entry.x = node.x + 5000;
  JunctionFrame frame;
  ASSERT_TRUE(Junction_DrawMapFrame(Junc_State(), picture, record, &next, centre, &frame));
  // (The frame's fixed-point turn puts it within a few pixels.)
  EXPECT_NEAR(frame.node.x, centre.x, 4) << "the node where the frame was anchored";
  EXPECT_NEAR(frame.node.y, centre.y, 4);
  EXPECT_TRUE(frame.nextInside) << "the next junction 40 units on";
  EXPECT_GT(std::hypot(frame.next.x - centre.x, frame.next.y - centre.y), 10);
  std::filesystem::create_directories(ROAVEL_TEST_OUTPUT_DIR);
  Platform_SavePng(picture, ROAVEL_TEST_OUTPUT_DIR "/junction_map_frame.png");
  // The map's own ground (its commonest colour) replaces the plain one,
  // and its roads lie over it.
  const auto* pixels = static_cast<const uint16_t*>(bits);
  std::map<uint16_t, int> counts;
  for (int i = 0; i < kWidth * kHeight; ++i) ++counts[pixels[i]];
  uint16_t mapGround = 0;
  for (const auto& [colour, n] : counts)
    if (n > counts[mapGround]) mapGround = colour;
  EXPECT_NE(mapGround, kit::Pixel565_FromRgb(kGround)) << "the plain ground left as it was";
  auto drawn = [&](int x, int y) { return pixels[y * kWidth + x] != mapGround; };
  int covered = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) covered += drawn(x, y);
  EXPECT_GT(covered, kWidth * kHeight / 50) << "the roads around the junction";
  EXPECT_LT(covered, kWidth * kHeight / 2) << "the ground between them";
  // Along an arm, from just off the node to the picture's edge: the share
  // of the points on a road (within a pixel of the ray).
  auto along = [&](double degrees) {
    const double a = degrees * 3.14159265 / 180.0;
    int on = 0, all = 0;
    for (int d = 12; d < kHeight / 2 - 4; ++d) {
      const int x = centre.x + static_cast<int>(std::lround(d * std::cos(a)));
      const int y = centre.y - static_cast<int>(std::lround(d * std::sin(a)));
      bool hit = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) hit = hit || drawn(x + dx, y + dy);
      on += hit;
      ++all;
    }
    return static_cast<double>(on) / all;
  };
  // The arms' own angles: a road's bearing less the arrival's, a quarter
  // turn on (the road the car comes by points down).
  auto armAngle = [&](int32_t arm) { return record.entry.roads[arm].bearing + 180.0 - record.incoming - 90.0; };
  EXPECT_GT(along(armAngle(record.inArm)), 0.9) << "the road the car comes by, down";
  EXPECT_GT(along(armAngle(record.outArm)), 0.9) << "the road taken";
  EXPECT_LT(along(armAngle(record.inArm) + 45.0), 0.5) << "between the arms";
  // Restyled: the roads grey with yellow borders, the route over them red
  // with white borders.
  // (The borders are blended into the ground: yellowish, not pure.)
  int grey = 0, yellow = 0, red = 0;
  for (int i = 0; i < kWidth * kHeight; ++i) {
    const int r5 = pixels[i] >> 11, g6 = (pixels[i] >> 5) & 63, b5 = pixels[i] & 31;
    grey += pixels[i] == kit::Pixel565_FromRgb(0x808080);
    yellow += r5 > 25 && g6 > 50 && b5 < 18;
    red += pixels[i] == kit::Pixel565_FromRgb(0x0000FF);
  }
  EXPECT_GT(grey, 500) << "the roads' grey fill";
  EXPECT_GT(yellow, 200) << "their yellow borders";
  EXPECT_GT(red, 500) << "the route";
  JunctionFrame away;
  ASSERT_TRUE(Junction_DrawMapFrame(Junc_State(), picture, record, &farNext, centre, &away));
  EXPECT_FALSE(away.nextInside) << "a next junction beyond the picture";
  DeleteObject(picture);

  // The junction picture of a junction the arms do not tell alone (here: a
  // roundabout's exit follows at once): the map's ground and roads under
  // the arms, the road taken in the route colour over them.
  rig.maneuvers()[1].roadKind = 9;
  ASSERT_TRUE(Junction_WantsMapFrame(record, rig.maneuvers()));
  OprtButton b{};
  std::strcpy(b.command, "BusJunc_ZW1Z");
  b.rect = RECT{0, 0, kWidth, kHeight};
  ASSERT_TRUE(Junction_DrawPicture(Junc_State(), &b, record));
  const DIBSECTION& shown = Junc_State()->pictureSection;
  Platform_SavePng(Junc_State()->picture, ROAVEL_TEST_OUTPUT_DIR "/junction_over_map.png");
  const auto* over = static_cast<const uint16_t*>(shown.dsBm.bmBits);
  int ground = 0, route = 0;
  for (int i = 0; i < kWidth * kHeight; ++i) {
    ground += over[i] == mapGround;
    route += over[i] == kit::Pixel565_FromRgb(0x0000FF);
  }
  EXPECT_GT(ground, kWidth * kHeight / 4) << "the map's ground under the arms";
  EXPECT_GT(route, 200) << "the road in and the road taken";
  rig.route().currentResult = nullptr;
  r->currentResult = nullptr;
  r->legCount = 0;
}

}  // namespace
