// The junction view's engine-free pieces: turn classes at their bounds,
// distance texts in both unit systems, and the schematic arms drawn into a
// picture (the route colour on the outgoing arm, the incoming arm down).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/draw_surface.h"
#include "plugins/junc/junction_shape.h"
#include "platform/platform.h"

namespace {

TEST(JunctionClass, TurnAnglesFallIntoTheirClassesAtTheBounds) {
  struct Case {
    const char* name;
    double t;
    bool renamed;
    int32_t turn;
  };
  const Case cases[] = {
      {"125 degrees goes straight on", 125.0, false, kTurnStraight},
      {"just under 125 turns right", 124.99, false, kTurnRight},
      {"235 degrees turns left", 235.0, false, kTurnLeft},
      {"just under 235 goes straight on", 234.99, false, kTurnStraight},
      {"30 degrees with the same name turns back", 30.0, false, kTurnBack},
      {"30 degrees into another road turns right", 30.0, true, kTurnRight},
      {"340 degrees with the same name turns back", 340.0, false, kTurnBack},
      {"340 degrees into another road turns left", 340.0, true, kTurnLeft},
      {"a negative angle is brought round", -125.0, false, kTurnLeft},
  };
  for (const Case& k : cases) EXPECT_EQ(Junction_Class(k.t, k.renamed), k.turn) << k.name;
  EXPECT_DOUBLE_EQ(Junction_TurnAngle(90.0, 90.0), 180.0);
  EXPECT_DOUBLE_EQ(Junction_TurnAngle(350.0, 10.0), 200.0);
}

TEST(JunctionDistance, DistancesReadAsTheDriverSeesThem) {
  struct Case {
    const char* name;
    int32_t units;
    double km;
    const char* number;
    const char* unit;
  };
  const Case cases[] = {
      {"15.6 km rounds", 0, 15.6, "16", "km"},
      {"2.37 km keeps one decimal, cut", 0, 2.37, "2.3", "km"},
      {"0.456 km in tens of metres, cut", 0, 0.456, "450", "m"},
      {"5 m is 0", 0, 0.005, "0", "m"},
      {"0.1 km in feet rounded to tens", 1, 0.1, "330", "ft"},
      {"1 km in miles with two decimals", 1, 1.0, "0.62", "mi"},
      {"20 km in whole miles", 1, 20.0, "12", "mi"},
      {"a distance that is no number is 0", 0, -1.0, "0", "m"},
  };
  for (const Case& k : cases) {
    std::string number, unit;
    Dist_Format(k.units, k.km, &number, &unit);
    EXPECT_EQ(number, k.number) << k.name;
    EXPECT_EQ(unit, k.unit) << k.name;
  }
}

TEST(JunctionArms, TheOutgoingArmShowsTheRouteColourAndTheIncomingArmPointsDown) {
  void* bits = nullptr;
  HBITMAP bitmap = kit::Gfx_CreateDib565(200, 200, &bits);
  ASSERT_TRUE(bitmap);
  DIBSECTION section{};
  ASSERT_EQ(GetObjectW(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
  const uint16_t white = kit::Pixel565_FromRgb(0xFFFFFF);
  auto* pixels = static_cast<uint16_t*>(bits);
  std::fill(pixels, pixels + 200 * 200, white);
  // A T junction: coming from the south (road angle 270, incoming 90),
  // turning east (road angle 0); a third arm west.
  const std::vector<JunctionArm> arms = {{270.0}, {0.0}, {180.0}};
  JunctionColours colours;
  const POINT c = Junction_DrawArms(section, arms, 0, 1, 90.0, false, colours);
  EXPECT_EQ(c.x, 100);
  EXPECT_EQ(c.y, 100);
  auto at = [&](int x, int y) { return kit::Pixel565_ToRgb(pixels[y * 200 + x]); };
  const COLORREF route = kit::Pixel565_ToRgb(kit::Pixel565_FromRgb(colours.route));
  const COLORREF border = kit::Pixel565_ToRgb(kit::Pixel565_FromRgb(colours.roadBorder));
  // The outgoing arm (east) carries the route colour in its first third,
  // the incoming arm (down) too; the west arm only the road colours.
  EXPECT_EQ(at(120, 100), route);
  EXPECT_EQ(at(100, 120), route);
  EXPECT_NE(at(60, 100), route);
  EXPECT_NE(at(60, 100), kit::Pixel565_ToRgb(white));
  // Beyond the first third the east arm is road, its edge the border colour.
  EXPECT_NE(at(170, 100), route);
  const COLORREF fill = kit::Pixel565_ToRgb(kit::Pixel565_FromRgb(colours.roadFill));
  int y = 99;
  while (y > 80 && (at(170, y) == fill || at(170, y) == kit::Pixel565_ToRgb(kit::Pixel565_FromRgb(colours.dashes))))
    --y;
  EXPECT_EQ(at(170, y), border) << "the edge above the road at row " << y;
  EXPECT_EQ(at(170, y - 1), kit::Pixel565_ToRgb(white));
  // Nothing above the centre: no arm goes north.
  EXPECT_EQ(at(100, 40), kit::Pixel565_ToRgb(white));
  std::filesystem::create_directories(ROAVEL_TEST_OUTPUT_DIR);
  Platform_SavePng(bitmap, (std::string(ROAVEL_TEST_OUTPUT_DIR) + "/junction_arms.png").c_str());
  DeleteObject(bitmap);
}

TEST(JunctionArms, AnArmTooNearTheOutgoingOneIsTurnedAwayToTheGap) {
  EXPECT_DOUBLE_EQ(Junction_MinimumGap(200), 10.0);
  EXPECT_DOUBLE_EQ(Junction_MinimumGap(101), 12.0);
  EXPECT_DOUBLE_EQ(Junction_MinimumGap(76), 15.0);
  EXPECT_DOUBLE_EQ(Junction_MinimumGap(75), 20.0);
  void* bits = nullptr;
  HBITMAP bitmap = kit::Gfx_CreateDib565(120, 120, &bits);
  DIBSECTION section{};
  GetObjectW(bitmap, sizeof section, &section);
  // An arm 2 degrees from the outgoing one, and a picture of no pixels:
  // both drawn without harm.
  Junction_DrawArms(section, {{270.0}, {0.0}, {2.0}}, 0, 1, 90.0, true, JunctionColours{});
  DIBSECTION empty{};
  Junction_DrawArms(empty, {{270.0}, {0.0}}, 5, 9, 90.0, false, JunctionColours{});
  DeleteObject(bitmap);
}

}  // namespace
