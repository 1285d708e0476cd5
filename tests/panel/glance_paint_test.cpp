// The demo skin's glance indicators painted by the panel over a
// map-coloured screen during a drive: the next turn with its distance and
// gauge and the turn after it, the distance and time to go, the speed, the
// GPS state, the clock; in 3D the sky with its fog. The pictures are kept
// under test_output for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/draw_surface.h"
#include "panel/base/panel.h"
#include "platform/platform.h"
#include "tests/panel/panel_rig.h"
#include "tools/lib/glance_skin.h"

namespace {

using paneltest::PanelRig;
using paneltest::Seen;

constexpr uint16_t kMapGreen = 0x4E89;

void FillScreen(uint16_t colour) {
  LONG stride = 0, w = 0, h = 0;
  uint16_t* pixels = Platform_ScreenPixels(&stride);
  Platform_ScreenSize(&w, &h);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) pixels[y * (stride / 2) + x] = colour;
}

uint16_t ScreenAt(LONG x, LONG y) {
  LONG stride = 0;
  return Platform_ScreenPixels(&stride)[y * (stride / 2) + x];
}

void Save(const char* name) {
#ifdef ROAVEL_TEST_OUTPUT_DIR
  std::filesystem::create_directories(ROAVEL_TEST_OUTPUT_DIR);
  Platform_SavePng(GetDC(nullptr), (std::string(ROAVEL_TEST_OUTPUT_DIR) + "/" + name).c_str());
#endif
}

struct Drive {
  PanelRig rig;
  RouteResult result{};
  int32_t threeD = 0;
  Drive() {
    Platform_SetScreenSize(800, 480);
    rig.UseDemoSkin();
    rig.Load();
    SharedBlocks* core = rig.core();
    RouteRecord* route = core->route;
    route->legCount = 1;
    route->currentResult = &result;
    route->remainingLength = 4260.0f;
    route->remainingTime = 0.12f;
    route->nextManeuverDistance = 350.0f;
    ManeuverEntry* m = core->maneuvers;
    m[0].valid = 1;
    m[0].routeStep = 3;
    m[0].turnClass = 1;  // right
    m[0].spokenDistances[0] = 500.0f;
    m[0].maneuverDistance = 350.0f;
    m[1].valid = 1;
    m[1].routeStep = 4;
    m[1].turnClass = 3;  // then left
    m[1].maneuverDistance = 620.0f;
    GpsRecord* gps = core->gps;
    gps->status = 'A';
    gps->speed = 48;
    gps->satellitesUsed = 7;
    gps->fixConfidence = 6;
    gps->utcTime = SYSTEMTIME{2026, 12, 2, 15, 9, 41, 6, 0};
    rig.shared()->timeZoneHours = 8.0f;
    core->view->perspective = &threeD;
  }
  // Painted as the core hands the overlay paint its frame: a memory DC over
  // a 16-bit picture, shown on the screen afterwards.
  void Paint() {
    void* bits = nullptr;
    HBITMAP frame = kit::Gfx_CreateDib565(800, 480, &bits);
    auto* pixels = static_cast<uint16_t*>(bits);
    for (int i = 0; i < 800 * 480; ++i) pixels[i] = kMapGreen;
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, frame);
    rig.ops()->Oprt_Paint(memory, 2.0);
    FillScreen(kMapGreen);
    HDC screen = GetDC(nullptr);
    BitBlt(screen, 0, 0, 800, 480, memory, 0, 0, SRCCOPY);
    ReleaseDC(nullptr, screen);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(frame);
  }
};

bool SeenText(const std::string& text) {
  for (const std::string& t : Seen().texts)
    if (t == text) return true;
  return false;
}

TEST(PanelGlance, ADriveShowsTheNextTurnItsDistanceTheTimeToGoAndTheClock) {
  Drive d;
  Seen().texts.clear();
  d.Paint();
  Save("glance_drive.png");
  const tools::TurnPlace place = tools::GlanceTurnPlace(800, 480);
  // The right-turn icon and its gauge under it.
  EXPECT_NE(ScreenAt(place.x + place.side / 2, place.y + place.side / 3), kMapGreen);
  EXPECT_NE(ScreenAt(place.x + 4, place.y + place.side + 6), kMapGreen);
  // Its distance less one second at 48 km/h: 336.7 m shows as 330.
  EXPECT_TRUE(SeenText("330"));
  EXPECT_TRUE(SeenText("m"));
  EXPECT_TRUE(SeenText("620"));    // the turn after it
  EXPECT_TRUE(SeenText("17:41"));  // 09:41 UTC at 8 hours east
  // The distance and time to go, the speed and the satellites are drawn
  // with the bars' strip fonts (not recorded as texts): they are in the
  // picture.
  EXPECT_EQ(ScreenAt(400, 200), kMapGreen);  // the map in 2D
}

TEST(PanelGlance, In3DTheSkyCoversTheTopAndFadesIntoTheMap) {
  Drive d;
  d.threeD = 1;
  d.Paint();
  Save("glance_drive_3d.png");
  const int32_t sky = 480 / 4;
  EXPECT_NE(ScreenAt(400, 5), kMapGreen);
  EXPECT_NE(ScreenAt(400, sky + 2), kMapGreen);   // the fog's first rows
  EXPECT_EQ(ScreenAt(400, sky + 70), kMapGreen);  // below the fog
}

}  // namespace
