// The demo skin of the skin maker painted by the panel over a map-coloured
// screen at 800 x 480: the map page keeps most of the map in view, the menu
// covers it; taps and hot keys on the painted buttons; the drag arrow the
// panel hands to the engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "kit/bitmap_file.h"
#include "kit/list_ctl.h"
#include "panel/base/panel.h"
#include "panel/pages/page_change.h"
#include "platform/platform.h"
#include "tests/panel/panel_rig.h"

namespace {

using paneltest::PanelRig;
using paneltest::Seen;

constexpr uint16_t kMapGreen = 0x4E89;  // an RGB565 map colour no skin colour uses

// The stride is in bytes and a pixel takes two, so rows lie stride / 2 pixels apart, which need
// not equal the width.
void FillScreen(uint16_t colour) {
  LONG stride = 0;
  uint16_t* pixels = Platform_ScreenPixels(&stride);
  LONG w = 0, h = 0;
  Platform_ScreenSize(&w, &h);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) pixels[y * (stride / 2) + x] = colour;
}

// The coordinates are not checked, so callers must stay within the screen size.
uint16_t ScreenAt(LONG x, LONG y) {
  LONG stride = 0;
  return Platform_ScreenPixels(&stride)[y * (stride / 2) + x];
}

// Returns the part of the screen, 0 to 1, that still has exactly the map colour; a pixel that is
// only blended with something else counts as covered.
double MapShare() {
  LONG w = 0, h = 0, stride = 0;
  Platform_ScreenSize(&w, &h);
  const uint16_t* pixels = Platform_ScreenPixels(&stride);
  int64_t map = 0;
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) map += pixels[y * (stride / 2) + x] == kMapGreen ? 1 : 0;
  return static_cast<double>(map) / (static_cast<double>(w) * h);
}

// The pictures are for looking at and no check reads them. Without ROAVEL_TEST_OUTPUT_DIR nothing
// is written.
void Save(const char* name) {
#ifdef ROAVEL_TEST_OUTPUT_DIR
  std::filesystem::create_directories(ROAVEL_TEST_OUTPUT_DIR);
  Platform_SavePng(GetDC(nullptr), (std::string(ROAVEL_TEST_OUTPUT_DIR) + "/" + name).c_str());
#endif
}

// The screen is refilled before each paint, or pixels left from the page painted before would
// count as covered by this one.
void Paint(PanelRig& rig) {
  FillScreen(kMapGreen);
  HDC dc = GetDC(nullptr);
  rig.ops()->Oprt_Paint(dc, 2.0);
  ReleaseDC(nullptr, dc);
}

// At 800 * 480 = 384,000 pixels, a share of 0.75 means 288,000 still green. Text covers nothing
// here, because the rig's text slot records it without drawing.
TEST(PanelPaint, TheMapPageCoversAtMostAQuarterOfTheMap) {
  Platform_SetScreenSize(800, 480);
  PanelRig rig;
  rig.UseDemoSkin();
  ASSERT_TRUE(rig.Load());
  Paint(rig);
  Save("panel_map_page.png");
  EXPECT_EQ(rig.shared()->currentPage, -1);
  EXPECT_GE(MapShare(), 0.75);
  EXPECT_NE(ScreenAt(760, 160), kMapGreen);  // zoom in
  EXPECT_NE(ScreenAt(60, 440), kMapGreen);   // the menu button
  EXPECT_EQ(ScreenAt(400, 240), kMapGreen);  // the map's middle
  // Both names come from the rig's name-pair slot and come back through its text slot, so finding
  // one shows that the panel fetched and drew it.
  bool roads = false;
  for (const std::string& t : Seen().texts) roads = roads || t == "Current Road" || t == "Next Road";
  EXPECT_TRUE(roads);
}

// A bitmap's height can be negative when its rows run top down, so the frame size is taken without
// the sign: a strip 32 high must be 256 wide.
TEST(PanelPaint, TheSkinsDragArrowIsHandedToTheEngineAndTakenBackWhenThePanelGoes) {
  PanelRig rig;
  rig.UseDemoSkin();
  ASSERT_TRUE(rig.Load());
  // This refers into the rig's own engine record, which outlives the panel, so the fields can be
  // read again after Unload.
  const DragArrowImage& arrow = rig.engine()->dragArrow;
  ASSERT_NE(arrow.header, nullptr);
  ASSERT_NE(arrow.bitmap, nullptr);
  // Eight square frames, one a direction.
  EXPECT_EQ(kit::Bitmap_Width(arrow.header), 8 * std::abs(kit::Bitmap_Height(arrow.header)));
  rig.Unload();
  EXPECT_EQ(arrow.header, nullptr);
  EXPECT_EQ(arrow.bitmap, nullptr);
}

TEST(PanelPaint, ASkinWithoutADragArrowLeavesTheEngineWithout) {
  PanelRig rig;
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  EXPECT_EQ(rig.engine()->dragArrow.header, nullptr);
}

TEST(PanelPaint, TheMenuCoversTheMapAndShowsItsFocus) {
  Platform_SetScreenSize(800, 480);
  PanelRig rig;
  rig.UseDemoSkin();
  ASSERT_TRUE(rig.Load());
  // The second argument is the button that gets the focus.
  rig.ops()->Oprt_GoToPage(1, 1);
  Paint(rig);
  Save("panel_menu_page.png");
  EXPECT_EQ(rig.shared()->currentPage, 1);
  EXPECT_EQ(rig.shared()->focusedButton, 1);
  EXPECT_LT(MapShare(), 0.05);
}

TEST(PanelPaint, TapsAndHotKeysReachThePaintedButtons) {
  Platform_SetScreenSize(800, 480);
  PanelRig rig;
  rig.UseDemoSkin();
  ASSERT_TRUE(rig.Load());
  Paint(rig);
  // Commands sent before the tap are dropped, so the last one recorded must be the tap's.
  Seen().viewCalls.clear();
  EXPECT_EQ(rig.ops()->Oprt_OnTap(0, 760, 160), 1);  // zoom in
  ASSERT_FALSE(Seen().viewCalls.empty());
  EXPECT_EQ(Seen().viewCalls.back().command, 104);
  EXPECT_EQ(rig.ops()->Oprt_OnTap(0, 400, 240), 0);  // the map itself
  // 0x70 is the virtual key code of F1; further down, 0x1B is Escape and 40 the down arrow.
  kit::MsgRecord f1{nullptr, WM_KEYDOWN, 0x70, 0};
  rig.ops()->Oprt_OnKey(&f1);
  EXPECT_EQ(rig.shared()->currentPage, 1);
  Paint(rig);
  kit::MsgRecord escape{nullptr, WM_KEYDOWN, 0x1B, 0};
  rig.ops()->Oprt_OnKey(&escape);
  // Both 0 and -1 pass, since page 0 turns into the map page at the next page check.
  EXPECT_LT(rig.shared()->currentPage, 1);
  EXPECT_EQ(rig.ops()->Oprt_OnTap(0, 60, 440), 1);  // the menu button
  EXPECT_EQ(rig.shared()->currentPage, 1);
  kit::MsgRecord down{nullptr, WM_KEYDOWN, 40, 0};
  rig.ops()->Oprt_OnKey(&down);
  EXPECT_NE(rig.shared()->focusedButton, 1);
}

}  // namespace

namespace {

// The right and bottom edges are left out, so the north box of 56 by 56 gives 3,136 pixels.
std::vector<uint16_t> Region(const RECT& r) {
  std::vector<uint16_t> pixels;
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) pixels.push_back(ScreenAt(x, y));
  return pixels;
}

TEST(PanelPaint, TheNorthNeedleTurnsWithTheCarInHeadingUp) {
  Platform_SetScreenSize(800, 480);
  PanelRig rig;
  rig.UseDemoSkin();
  ASSERT_TRUE(rig.Load());
  const RECT north{736, 8, 792, 64};
  Paint(rig);
  const std::vector<uint16_t> up = Region(north);
  rig.core()->view->headingUp = 1;
  rig.core()->gps->course = 1.5707963f;  // driving east: north lies to the left
  Paint(rig);
  Save("panel_heading_up.png");
  const std::vector<uint16_t> turned = Region(north);
  EXPECT_NE(up, turned);
  // The course stays east, so getting the first picture back shows that the needle follows it only
  // in heading up.
  rig.core()->view->headingUp = 0;
  Paint(rig);
  EXPECT_EQ(Region(north), up);
}

}  // namespace
