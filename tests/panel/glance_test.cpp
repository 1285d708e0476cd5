// The glance indicators: the next turn with its distance and gauge, the
// route style's pictures, the junction view's switch, the roundabout exit
// sectors, the level bars, the clock texts and the
// map-centre cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <cstdlib>
#include <string>

#include "kit/bitmap_file.h"
#include "kit/draw_surface.h"
#include "panel/base/panel.h"
#include "panel/base/panel_main.h"
#include "panel/commands/command_families.h"
#include "panel/commands/dispatcher.h"
#include "panel/draw/level_bar.h"
#include "panel/indicators/center_cursor.h"
#include "panel/indicators/clock.h"
#include "panel/indicators/horizon.h"
#include "panel/indicators/indicators.h"
#include "panel/indicators/next_turn.h"
#include "platform/platform.h"
#include "tests/panel/panel_rig.h"
#include "tests/support/skin_pictures.h"
#include "tests/support/test_support.h"
#include "tools/lib/bmp_writer.h"
#include "tools/lib/skin_text.h"

namespace {

using paneltest::PanelRig;
using paneltest::Seen;

// An icon with a description placing it at (x, y) with a text band.
void AddIcon(PanelRig& rig, const std::string& name, int32_t x, int32_t y, uint32_t colour,
             const std::string& command = "") {
  rig.skin.Add(name + ".B", test::SolidPicture(40, 40, colour));
  tools::ImageDescription d;
  d.size = 16;
  d.a = 1;  // white is transparent
  d.command = command;
  d.rects = {{x, y, {0, 24, 40, 40}}};
  rig.skin.Add(name + ".R", tools::ImageDescriptionText(d));
}

// Ten cells of 4 x 4 pixels, 5 pixels apart, sections 0 and `last`.
void AddLevelBar(PanelRig& rig, const std::string& name, const std::string& last) {
  tools::LevelLayoutText l;
  l.x = 0;
  l.y = 0;
  l.width = 60;
  l.height = 10;
  l.columns = 10;
  l.rows = 1;
  l.pitchX = 5;
  l.cellWidth = 4;
  l.cellHeight = 4;
  l.sections = {"0", last};
  rig.skin.Add(name + ".T", tools::LevelLayoutFileText(l));
  rig.skin.Add(name + "_0.B", test::SolidPicture(4, 4, 0x000000FF));  // red: unlit
  rig.skin.Add(name + "_1.B", test::SolidPicture(4, 4, 0x0000FF00));  // green: lit
}

TEST(PanelTurn, TurnDistancesReadInMetresKilometresMilesAndFeet) {
  const struct {
    float km;
    bool imperial;
    const char* text;
    const char* unit;
  } cases[] = {
      {0.35f, false, "350", "m"},   {1.0f, false, "1000", "m"},  {1.05f, false, "1.0", "km"},
      {9.6f, false, "10", "km"},    {10.0f, false, "10", "km"},  {0.005f, false, "0", "m"},
      {0.1609344f, true, "530", "ft"}, {0.804672f, true, "0.50", "mi"},
      {16.09344f, true, "10", "mi"}, {-3.0f, false, "0", "m"},
  };
  for (const auto& c : cases) {
    char text[16], unit[8];
    Oprt_FormatTurnDistance(c.km, c.imperial, text, sizeof text, unit, sizeof unit);
    EXPECT_STREQ(text, c.text) << c.km;
    EXPECT_STREQ(unit, c.unit) << c.km;
  }
}

TEST(PanelTurn, RoundaboutExitsFallIntoTheirSectors) {
  const struct {
    float degrees;
    int32_t sector;
  } cases[] = {{90.0f, 3},  {0.0f, 2},    {-90.0f, 1}, {-135.0f, 8}, {180.0f, 4},
               {45.0f, 6},  {135.0f, 7},  {-45.0f, 5}, {450.0f, 3},  {-630.0f, 3}};
  for (const auto& c : cases) EXPECT_EQ(Oprt_TurnSector(c.degrees), c.sector) << c.degrees;
}

struct TurnRig {
  PanelRig rig;
  RouteResult result{};
  TurnRig() {
    AddIcon(rig, "zw0_M", 600, 60, 0x00FF0000);   // blue: straight on
    AddIcon(rig, "zw1_M", 600, 60, 0x00FF0000);
    AddIcon(rig, "zw2_M", 600, 60, 0x00FF00FF);   // magenta: keep on
    AddIcon(rig, "zw3_M", 600, 60, 0x0000FF00);   // green: turn right
    AddIcon(rig, "zw5_L", 500, 60, 0x000000FF, "Junction_View");
    AddIcon(rig, "zw0_N", 600, 110, 0x00FF0000);
    AddIcon(rig, "zw3_N", 600, 110, 0x0000FF00);
    AddIcon(rig, "zw3_M_2", 600, 60, 0x00FFFF00);  // cyan: turn right in route style 2
    AddIcon(rig, "RoavelDistBar", 300, 400, 0x000000FF);
    rig.skin.Add("HORIZON.B", test::SolidPicture(800, 30, 0x000000FF));
    rig.skin.Add("HORIZON_2.B", test::SolidPicture(800, 50, 0x0000FF00));
    rig.skin.Add("DownRoad9_3_M.B", test::SolidPicture(40, 40, 0x0000FFFF));
    rig.skin.Add("UpRoad1_M.B", test::SolidPicture(40, 40, 0x000000FF));  // red: the road goes on
    rig.skin.Add("UpRoad2_M.B", test::SolidPicture(40, 40, 0x0000FFFF));  // yellow: a motorway
    AddLevelBar(rig, "zw1_M_DF", "-1");
    rig.WriteSkin();
    rig.Load();
    RouteRecord* route = rig.core()->route;
    route->legCount = 1;
    route->currentResult = &result;
    ManeuverEntry* m = rig.core()->maneuvers;
    m[0] = ManeuverEntry{};
    m[0].valid = 1;
    m[0].routeStep = 2;
    m[0].turnClass = 3;
    m[0].spokenDistances[0] = 500.0f;
    m[0].maneuverDistance = 350.0f;
    route->nextManeuverDistance = 350.0f;
  }
};

uint16_t PixelAt(LONG x, LONG y) {
  LONG stride = 0;
  return Platform_ScreenPixels(&stride)[y * (stride / 2) + x];
}

TEST(PanelTurn, TheNextTurnShowsItsIconDistanceAndGauge) {
  TurnRig t;
  OprtShared* s = t.rig.shared();
  HDC dc = GetDC(nullptr);
  s->currentPage = -1;
  Seen().texts.clear();
  EXPECT_EQ(Oprt_DrawNextTurn(dc), 1);
  EXPECT_EQ(s->junctionViewState, 1);
  ASSERT_FALSE(Seen().texts.empty());
  EXPECT_EQ(Seen().texts[0], "350");
  EXPECT_EQ(PixelAt(620, 70), 0x07E0);  // the green right-turn icon
  // The gauge measures against the first spoken distance: 350 of 500 m
  // lights 7 of 10 cells (cell 6 green, cell 7 red).
  EXPECT_EQ(PixelAt(600 + 6 * 5 + 1, 61), 0x07E0);
  EXPECT_EQ(PixelAt(600 + 7 * 5 + 1, 61), 0xF800);
  // A turn beyond its first spoken distance shows straight on.
  t.rig.core()->maneuvers[0].maneuverDistance = 600.0f;
  EXPECT_EQ(Oprt_DrawNextTurn(dc), 1);
  EXPECT_EQ(PixelAt(620, 70), 0x001F);
  // A class the medium set lacks goes to the large set.
  t.rig.core()->maneuvers[0].maneuverDistance = 100.0f;
  t.rig.core()->maneuvers[0].turnClass = 5;
  EXPECT_EQ(Oprt_DrawNextTurn(dc), 1);
  EXPECT_EQ(s->junctionViewState, 2);
  // On any page nothing is drawn.
  s->currentPage = 5;
  EXPECT_EQ(Oprt_DrawNextTurn(dc), -1);
  EXPECT_EQ(s->junctionViewState, 0);
}

// A straight-on maneuver that keeps the road's kind (kind 1) shows the
// skin's "UpRoad1" picture: the destination, the last maneuver, going on
// along an ordinary road (class 2), and a fork's middle road (class 7,
// taken as 2) alike; entering a road of another kind shows that road's
// picture.
TEST(PanelTurn, TheDestinationAndAForksMiddleRoadShowTheSameRoadPicture) {
  struct Case {
    const char* what;
    int32_t turnClass, roadKind;
    uint16_t pixel;
  } cases[] = {
      {"the destination", 2, 1, 0xF800},                 // red: "UpRoad1"
      {"the middle road of a fork", 7, 1, 0xF800},       // red: "UpRoad1" too
      {"the middle road onto a motorway", 7, 2, 0xFFE0},  // yellow: onto the motorway
      {"straight on onto a motorway", 2, 2, 0xFFE0},
      {"a right turn", 3, 1, 0x07E0},                    // green: the turn
  };
  TurnRig t;
  t.rig.shared()->currentPage = -1;
  HDC dc = GetDC(nullptr);
  for (const Case& c : cases) {
    ManeuverEntry& m = t.rig.core()->maneuvers[0];
    m.turnClass = c.turnClass;
    m.roadKind = c.roadKind;
    EXPECT_EQ(Oprt_DrawTurnNext(dc), 1) << c.what;
    EXPECT_EQ(PixelAt(620, 70), c.pixel) << c.what;
  }
}

TEST(PanelTurn, ARoundaboutShowsTheExitOfItsSector) {
  TurnRig t;
  ManeuverEntry* m = t.rig.core()->maneuvers;
  m[0].turnClass = 3;
  m[0].roadKind = 9;
  m[0].angleIn = 10.0f;
  m[1] = m[0];
  m[1].roadKind = -9;
  m[1].angleOut = 100.0f;  // 90 degrees on: sector 3
  t.rig.shared()->currentPage = -1;
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(Oprt_DrawTurnNext(dc), 1);
  EXPECT_EQ(Panel()->indicators->nextExit, 3);
  EXPECT_EQ(PixelAt(620, 70), 0xFFE0);  // the yellow exit icon
  // Without that exit's picture the sector is dropped and the plain icon
  // shows.
  m[1].angleOut = 10.0f;  // sector 2: no picture
  EXPECT_EQ(Oprt_DrawTurnNext(dc), 1);
  EXPECT_EQ(Panel()->indicators->nextExit, -1);
  EXPECT_EQ(PixelAt(620, 70), 0xF81F);
}

TEST(PanelTurn, ATapOnTheIconRunsTheOtherSetsCommand) {
  TurnRig t;
  t.rig.HookEvents();
  t.rig.shared()->currentPage = -1;
  Oprt_DrawNextTurn(GetDC(nullptr));
  Seen().events.clear();
  EXPECT_EQ(Oprt_TurnIconTap(610, 70), 1);
  EXPECT_EQ(Oprt_TurnIconTap(10, 10), 0);
  t.rig.core()->route->currentResult = nullptr;
  EXPECT_EQ(Oprt_TurnIconTap(610, 70), 0);
}

// The route style's number suffixes the names of the turn icon sets and the
// horizon's pictures: a change loads them again under the new names (and
// back), with the bar set, saves its key and leaks no picture; the same
// style again changes nothing.
TEST(PanelTurn, ARouteStyleLoadsTheBarsAndTurnIconsAgainUnderItsNames) {
  TurnRig t;
  OprtShared* s = t.rig.shared();
  s->currentPage = -1;
  HDC dc = GetDC(nullptr);
  const OprtBar& distance = Panel()->main->bars.distance;
  ASSERT_EQ(distance.rect.left, 300);
  int32_t afterStyle2 = -1;
  const struct {
    const char* command;
    int32_t style;
    uint16_t turnColour;  // of the medium set's right turn
    int32_t skyHeight;
  } cases[] = {{"Waypath_TypeStr_2", 2, 0x07FF, 50},
               {"Waypath_TypeStr_2", 2, 0x07FF, 50},
               {"Waypath_TypeStr_0", 0, 0x07E0, 30},
               {"Waypath_TypeStr_x", 0, 0x07E0, 30},
               {"Waypath_TypeStr_2", 2, 0x07FF, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_GE(Oprt_Dispatch(c.command, nullptr), 1);
    EXPECT_EQ(s->waypathType, c.style);
    EXPECT_EQ(Oprt_DrawNextTurn(dc), 1);
    EXPECT_EQ(PixelAt(620, 70), c.turnColour);
    EXPECT_EQ(distance.rect.left, 300);
    ASSERT_NE(distance.image, nullptr) << "the bar set loaded again";
    const OprtBar& sky = Panel()->indicators->horizon.sky;
    EXPECT_EQ(sky.rect.bottom - sky.rect.top, c.skyHeight);
    int32_t checked = -1;
    EXPECT_EQ(Oprt_WaypathTypeState("Waypath_TypeStr_2", &checked), 1);
    EXPECT_EQ(checked, c.style == 2 ? 1 : 0);
    const std::string saved = test::ReadHostFile(t.rig.Host("User/Skin/RoavelOprt_Cfg.Cfg"));
    EXPECT_NE(saved.find("Waypath_TypeStr," + std::to_string(c.style) + ",,,"), std::string::npos) << saved;
    if (c.style == 2 && afterStyle2 < 0) afterStyle2 = Platform_GdiObjectCount();
    if (c.style == 2) { EXPECT_EQ(Platform_GdiObjectCount(), afterStyle2) << "the pictures replaced, none leaked"; }
  }
}

// The junction view's switch: "Show_Zoom_ZW0" turns it on from off and off
// from any form; a character and a digit choose that form; the bare name is
// no junction-view command.
TEST(PanelTurn, TheJunctionViewSwitchTogglesOrChoosesItsFormAndSavesIt) {
  PanelRig rig;
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  OprtShared* s = rig.shared();
  s->showZoomZw = 0;
  const struct {
    const char* command;
    int32_t value;
  } cases[] = {{"Show_Zoom_ZW0", 1}, {"Show_Zoom_ZW0", 0}, {"Show_Zoom_ZW_3", 3}, {"Show_Zoom_ZW0", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(Oprt_JunctionViewRun(c.command), 1);
    EXPECT_EQ(s->showZoomZw, c.value);
    const std::string saved = test::ReadHostFile(rig.Host("User/Skin/RoavelOprt_Cfg.Cfg"));
    EXPECT_NE(saved.find("Show_Zoom_ZW," + std::to_string(c.value) + ",,,"), std::string::npos) << saved;
    int32_t checked = -1;
    EXPECT_EQ(Oprt_JunctionViewState("Show_Zoom_ZW_3", &checked), 1);
    EXPECT_EQ(checked, c.value == 3 ? 1 : 0);
  }
  EXPECT_EQ(Oprt_JunctionViewRun("Show_Zoom_ZW"), 0);
  EXPECT_EQ(Oprt_JunctionViewRun("Show_Zoom_ZWx"), 0);
}

TEST(PanelLevels, LevelBarsLightHalfUpOfTheirCells) {
  PanelRig rig;
  AddLevelBar(rig, "Bar", "100");
  AddLevelBar(rig, "Zero", "0");
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  LevelBar bar{}, zero{};
  ASSERT_EQ(Oprt_LoadLevelBar(&bar, "Bar", nullptr), 1);
  const struct {
    float value;
    int32_t lit;
  } cases[] = {{45.0f, 5}, {44.0f, 4}, {0.0f, 0}, {100.0f, 10}, {200.0f, 10}, {-5.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(Oprt_LevelBarLit(&bar, c.value), c.lit) << c.value;
  // A last section value of 0 lights nothing (never a division by it).
  ASSERT_EQ(Oprt_LoadLevelBar(&zero, "Zero", nullptr), 1);
  EXPECT_EQ(Oprt_LevelBarLit(&zero, 45.0f), 0);
  // Painted over a 5-pixel target and off every edge, it stays inside.
  void* bits = nullptr;
  HBITMAP small = kit::Gfx_CreateDib565(5, 5, &bits);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, small);
  for (const POINT at : {POINT{0, 0}, POINT{-30, -30}, POINT{3, 3}, POINT{100000, -5}})
    Oprt_DrawLevelBar(&bar, 45.0f, at.x, at.y, memory);
  EXPECT_EQ(static_cast<uint16_t*>(bits)[0], 0x07E0);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(small);
  // Loading the same bar again and again keeps the platform's object count.
  const int before = Platform_GdiObjectCount();
  for (int i = 0; i < 100; ++i) Oprt_LoadLevelBar(&bar, "Bar", nullptr);
  EXPECT_EQ(Platform_GdiObjectCount(), before);
  Oprt_FreeLevelBar(&bar);
  Oprt_FreeLevelBar(&zero);
}

// The clock text of a UTC moment and a zone, as std::gmtime reads it.
std::string Expected(const SYSTEMTIME& utc, double zone, bool hour12) {
  std::tm tm{};
  tm.tm_year = utc.wYear - 1900;
  tm.tm_mon = utc.wMonth - 1;
  tm.tm_mday = utc.wDay;
  tm.tm_hour = utc.wHour;
  tm.tm_min = utc.wMinute;
  tm.tm_sec = utc.wSecond;
  const time_t at = timegm(&tm) + static_cast<time_t>(zone * 3600.0);
  std::tm local{};
  gmtime_r(&at, &local);
  int hour = local.tm_hour;
  std::string half;
  if (hour12) {
    half = hour <= 12 ? "am" : "pm";
    if (hour > 12) hour -= 12;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%02d:%02d%s %02d/%02d %d", hour, local.tm_min, half.c_str(),
                local.tm_mday, local.tm_mon + 1, local.tm_wday);
  return text;
}

TEST(PanelClock, ClockTextsMatchTheCalendarInEveryZone) {
  PanelRig rig;
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  GpsRecord* gps = rig.core()->gps;
  gps->fixConfidence = 5;
  const struct {
    SYSTEMTIME utc;
    float zone;
    int32_t hour12;
    const char* text;  // null: from the calendar only
  } cases[] = {
      {{2024, 5, 5, 3, 12, 5, 0, 0}, 0.0f, 1, "12:05am 03/05 5"},
      {{2024, 5, 5, 3, 0, 5, 0, 0}, 0.0f, 1, "00:05am 03/05 5"},
      {{2024, 5, 5, 3, 23, 59, 0, 0}, 0.0f, 1, "11:59pm 03/05 5"},
      {{2024, 5, 5, 3, 0, 5, 0, 0}, 0.0f, 0, "00:05 03/05 5"},
      {{2024, 3, 5, 1, 2, 10, 0, 0}, -3.5f, 0, nullptr},
      {{2024, 1, 1, 1, 1, 20, 0, 0}, -3.5f, 1, nullptr},
      {{2023, 12, 0, 31, 22, 45, 0, 0}, 5.5f, 0, nullptr},
      {{2024, 2, 4, 28, 23, 30, 0, 0}, 8.0f, 0, nullptr},
  };
  for (const auto& c : cases) {
    gps->utcTime = c.utc;
    rig.shared()->timeZoneHours = c.zone;
    rig.shared()->hour12 = c.hour12;
    char text[64];
    Oprt_FormatDateTimeText(1, "VCurDateTime0112", text, nullptr, nullptr);
    const std::string expected = Expected(c.utc, c.zone, c.hour12 != 0);
    if (c.text) { EXPECT_EQ(expected, c.text); }
    EXPECT_EQ(text, expected) << c.utc.wHour << ":" << c.utc.wMinute << " zone " << c.zone;
  }
}

TEST(PanelClock, WithNoZoneChosenTheClockShowsTheDevicesLocalTime) {
  PanelRig rig;
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  GpsRecord* gps = rig.core()->gps;
  gps->fixConfidence = 5;
  gps->utcTime = {2024, 2, 4, 28, 23, 30, 0, 0};
  const char* saved = std::getenv("TZ");
  const std::string before = saved ? saved : "";
  setenv("TZ", "IST-5:30", 1);
  tzset();
  rig.shared()->timeZoneHours = -10000.0f;  // none chosen
  rig.shared()->hour12 = 0;
  char text[64];
  Oprt_FormatDateTimeText(1, "VCurDateTime0112", text, nullptr, nullptr);
  if (saved) setenv("TZ", before.c_str(), 1);
  else unsetenv("TZ");
  tzset();
  EXPECT_EQ(std::string(text), "05:00 29/02 4");
}

TEST(PanelClock, NamedZonesAreCheckedSetAndSavedWithinADay) {
  PanelRig rig;
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  OprtShared* s = rig.shared();
  s->timeZoneHours = 8.0f;
  int32_t checked = 0;
  EXPECT_EQ(Oprt_ClockState("VCurDateTime0002MLA8", &checked), 1);
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(Oprt_ClockRun("VCurDateTime000200B5.5", nullptr), 1);
  EXPECT_FLOAT_EQ(s->timeZoneHours, -5.5f);
  // Zones of a day or more either way are refused.
  EXPECT_EQ(Oprt_ClockRun("VCurDateTime000200A24", nullptr), 1);
  EXPECT_FLOAT_EQ(s->timeZoneHours, -5.5f);
  float hours = 0;
  EXPECT_FALSE(Oprt_NameZoneHours("VCurDateTime000200B30", &hours));
  // Names shorter than their positions read as "none" there.
  char text[64];
  for (const char* name : {"VCurDateTime", "VCurDateTime0", "VCurDateTime00", "VCurDateTime0002MLA"})
    EXPECT_EQ(Oprt_FormatDateTimeText(1, name, text, nullptr, nullptr), 1) << name;
  EXPECT_EQ(Oprt_ClockRun("Hour12", nullptr), 1);
  EXPECT_EQ(s->hour12, 1);
  EXPECT_EQ(Oprt_ClockState("Hour24", &checked), 1);
  EXPECT_EQ(checked, 0);
}

TEST(PanelCursor, TheCursorStripRunsItsFramesInTurn) {
  PanelRig rig;
  tools::BmpPicture p;
  p.width = 120;
  p.height = 40;
  p.palette = {0x00FFFFFF, 0x000000FF, 0x0000FF00, 0x00FF0000};
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) p.indexes.push_back(static_cast<uint8_t>(1 + x / 40));
  rig.skin.Add("Roavel_Map_Center_Cursor_A.B", tools::Bmp_Write8(p));
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  EXPECT_EQ(Panel()->indicators->cursor.frameCount, 3);
  HDC dc = GetDC(nullptr);
  const uint16_t order[] = {0xF800, 0x07E0, 0x001F, 0xF800};
  for (uint16_t colour : order) {
    EXPECT_EQ(Oprt_DrawCenterCursor(dc, 100, 100), 2);
    EXPECT_EQ(PixelAt(100, 100), colour);
  }
}

// A panel whose map-centre cursor is one red square of 40 pixels, with the
// map cursor at (200, 200).
bool LoadWithRedCursorAt200(PanelRig& rig) {
  tools::BmpPicture p;
  p.width = p.height = 40;
  p.palette = {0x00FFFFFF, 0x000000FF};
  p.indexes.assign(40 * 40, 1);
  rig.skin.Add("Roavel_Map_Center_Cursor_A.B", tools::Bmp_Write8(p));
  rig.WriteSkin();
  if (!rig.Load()) return false;
  rig.core()->display->cursorScreen = POINT{200, 200};
  return true;
}

// The shell's paint asks slot 15 for the cursor on every frame: it shows
// only over a map window and never over a simulated drive, and the answer
// is -1 either way.
TEST(PanelCursor, TheShellsCursorSlotDrawsOnlyOverAMapWindowWithoutSimulation) {
  PanelRig rig;
  ASSERT_TRUE(LoadWithRedCursorAt200(rig));
  WNDCLASSW c{};
  c.lpfnWndProc = DefWindowProcW;
  c.lpszClassName = u"PanelCursorMap";
  ASSERT_NE(RegisterClassW(&c), 0);
  HWND window = CreateWindowExW(0, u"PanelCursorMap", u"", WS_POPUP, 0, 0, 800, 480, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  const struct {
    bool window;
    int32_t simulation;
    bool drawn;
  } cases[] = {{true, 0, true}, {false, 0, false}, {true, 1, false}, {true, 2, false}};
  HDC dc = GetDC(nullptr);
  for (const auto& c : cases) {
    SetPixel(dc, 200, 200, RGB(0, 255, 0));
    rig.core()->view->mapWindow = c.window ? window : nullptr;
    rig.core()->settings->simulation = c.simulation;
    EXPECT_EQ(rig.ops()->Oprt_DrawMapCursor(0, dc), -1);
    EXPECT_EQ(PixelAt(200, 200) == 0xF800, c.drawn) << "window " << c.window << ", simulation " << c.simulation;
  }
  rig.core()->view->mapWindow = nullptr;
  DestroyWindow(window);
}

// A shown page is drawn with the map-centre cursor under its buttons, by
// the panel's paint and by slot 12 alike, whatever drives the car; the map
// page shows none.
TEST(PanelCursor, AShownPageDrawsTheCursorUnderItsButtonsInThePaintAndSlotTwelve) {
  PanelRig rig;
  ASSERT_TRUE(LoadWithRedCursorAt200(rig));
  rig.core()->settings->simulation = 1;
  const struct {
    const char* what;
    int32_t page;
    bool paint;
    bool drawn;
  } cases[] = {{"slot 12 on page 5", 5, false, true},
               {"slot 12 on the map page", -1, false, false},
               {"the paint on page 5", 5, true, true},
               {"the paint on the map page", -1, true, false}};
  HDC dc = GetDC(nullptr);
  for (const auto& c : cases) {
    SetPixel(dc, 200, 200, RGB(0, 255, 0));
    rig.shared()->currentPage = c.page;
    if (c.paint)
      rig.ops()->Oprt_Paint(dc, 1.0);
    else
      EXPECT_EQ(rig.ops()->Oprt_RedrawButtons(dc), 1) << c.what;
    EXPECT_EQ(PixelAt(200, 200) == 0xF800, c.drawn) << c.what;
  }
  rig.core()->settings->simulation = 0;
}

// A clock button is a button first: one the view does not hold is not
// drawn, its text neither.
TEST(PanelClock, AClockButtonOutsideTheViewIsNotDrawn) {
  PanelRig rig;
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  rig.shared()->currentPage = 5;
  OprtButton* b = Panel_Button(5, 3);
  std::strcpy(b->command, "VCurDateTime0002");
  b->type = 1;
  b->enabled = 1;
  const struct {
    const char* what;
    RECT rect;
    int32_t result;
  } cases[] = {{"inside the view", {100, 100, 220, 140}, 3},
               {"right of the view", {820, 100, 940, 140}, -1},
               {"below the view", {100, 500, 220, 540}, -1}};
  HDC dc = GetDC(nullptr);
  for (const auto& c : cases) {
    b->rect = c.rect;
    Seen().texts.clear();
    EXPECT_EQ(rig.ops()->Oprt_DrawButton(dc, 5, 3), c.result) << c.what;
    EXPECT_EQ(Seen().texts.size(), c.result < 0 ? 0u : 1u) << c.what;
  }
}

// A memory DC over a fresh 16-bit picture of the given size and colour.
struct SmallPicture {
  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
  uint16_t* pixels = nullptr;
  SmallPicture(int32_t w, int32_t h, uint16_t colour) {
    void* bits = nullptr;
    bitmap = kit::Gfx_CreateDib565(w, h, &bits);
    pixels = static_cast<uint16_t*>(bits);
    for (int32_t i = 0; i < (w + 1) / 2 * 2 * h; ++i) pixels[i] = colour;
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
  }
  ~SmallPicture() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

TEST(PanelHorizon, TheFogFadesFromTheSkysLastRowIntoTheMap) {
  SmallPicture p(10, 100, 0x07E0);  // green map
  for (int x = 0; x < 10; ++x) p.pixels[19 * 10 + x] = 0xF800;  // the sky's last row: red
  ASSERT_EQ(Oprt_DrawFog(p.dc, 0, 10, 20, 64), 1);
  EXPECT_EQ(p.pixels[20 * 10 + 3], 0xF800);  // the first row takes the band's colour
  const uint16_t half = p.pixels[(20 + 32) * 10 + 3];  // w = 128: half way
  EXPECT_EQ(half >> 11, 16);  // 31 - 31 x 128 / 256, truncated towards the band
  EXPECT_EQ((half >> 5) & 0x3F, 31);
  EXPECT_EQ(p.pixels[(20 + 64) * 10 + 3], 0x07E0);  // past the fade: the map
}

// Every effect over a 5-pixel picture and off its edges stays inside it
// (AddressSanitizer watches the pixels).
TEST(PanelHorizon, EffectsOverATinyPictureOrOffItStayInside) {
  PanelRig rig;
  tools::BmpPicture strip;
  strip.width = 120;
  strip.height = 40;
  strip.palette = {0x00FFFFFF, 0x000000FF};
  strip.indexes.assign(120 * 40, 1);
  rig.skin.Add("Roavel_Map_Center_Cursor_A.B", tools::Bmp_Write8(strip));
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  SmallPicture p(5, 5, 0x07E0);
  const struct {
    int32_t left, right, bottom, rows;
  } fogs[] = {{0, 5, 3, 64}, {-100, 100, 5, 1000}, {0, 5, 6, 10}, {0, 5, 0, 10},
              {-1000000, 1000000, -5, -3}, {4, 2, 2, 2}, {0, 5, 1, 2000000000}};
  for (const auto& f : fogs) Oprt_DrawFog(p.dc, f.left, f.right, f.bottom, f.rows);
  for (const POINT at : {POINT{2, 2}, POINT{-30, -30}, POINT{100000, 100000}, POINT{4, -19}})
    Oprt_DrawCenterCursor(p.dc, at.x, at.y);
  EXPECT_EQ(Oprt_DrawFog(nullptr, 0, 5, 3, 64), 0);
}

TEST(PanelHorizon, NightAndLayerPicturesAreChosenByTheViewsStyle) {
  PanelRig rig;
  rig.skin.Add("HORIZON1.B", test::SolidPicture(800, 40, 0x00FF0000));
  rig.skin.Add("HORIZON1_2.B", test::SolidPicture(800, 60, 0x0000FF00));
  rig.skin.Add("HORIZON.B", test::SolidPicture(800, 30, 0x000000FF));
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  NavViewState* view = rig.core()->view;
  const struct {
    int32_t style;
    int32_t height;  // of the sky picture chosen
  } cases[] = {{2001, 60}, {1, 40}, {3001, 40}, {0, 30}, {2000, 30}};
  for (const auto& c : cases) {
    view->styleNumber = c.style;
    Oprt_LoadHorizon();
    const OprtBar& sky = Panel()->indicators->horizon.sky;
    ASSERT_NE(sky.image, nullptr) << c.style;
    EXPECT_EQ(sky.rect.bottom - sky.rect.top, c.height) << c.style;
    EXPECT_EQ(sky.blend, 2);
  }
}

}  // namespace
