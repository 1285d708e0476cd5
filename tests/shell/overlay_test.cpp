// The shell's overlays on the real core and the demo city: the selection
// callout placed beside its point (mirrored to the right near the left
// edge, above the point in the lower half, never more than six lines),
// drawn from a surface of the shell's with its pointer reaching the point;
// at most eight warning points labelled per frame; the DIB-aware blit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "kit/point_list.h"
#include "shell/overlay.h"
#include "tests/kit/font_support.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"

namespace {

using namespace shelltest;
namespace fs = std::filesystem;

constexpr uint16_t kPaper = 0x0000;  // black, so the white-keyed balloon shows
constexpr COLORREF kFill = 0x0000FFFF;  // yellow
constexpr uint16_t kFillPixel = 0xFFE0;

class Overlay : public testing::Test {
 protected:
  void SetUp() override {
    Platform_UseQuietClock(1);
    d_.WriteConfig({});
    d_.LinkMap(DemoCityPackage());
    // The language folder's TrueType font, so that the lines are drawn.
    fs::create_directories(d_.Install("cn"));
    if (fs::exists(fonttest::kSans)) {
      fs::copy_file(fonttest::kSans, d_.Install("cn/map.ft"));
      fs::copy_file(fonttest::kHei, d_.Install("cn/map.fta"));
    }
    s_ = std::make_unique<StaticShell>();
  }
  void TearDown() override {
    s_.reset();
    Platform_UseRealClock();
  }
  DisplayBlock* display() const { return s_->shared()->display; }
  // A selection of `lines` lines, 16 pixels high, shown for a few paints.
  void Select(int32_t lines) {
    SelectionView sel = Selection_Of(display());
    for (int32_t i = 0; i < kCalloutLines; ++i)
      std::snprintf(sel.lines[i], kCalloutLineBytes, "Line %d of the place", i + 1);
    *sel.lineCount = lines;
    *sel.lineHeight = 16;
    *sel.fill = kFill;
    *sel.text = 0x00000000;
    *sel.blend = 1;  // every pixel but the white ones
    *sel.paintsLeft = 3;
    Selection_SetHidden(display(), 0);
  }
  Device d_{{kCore}};
  std::unique_ptr<StaticShell> s_;
};

void SavePicture(const fonttest::Section& section, const std::string& name) {
#ifdef ROAVEL_TEST_OUTPUT_DIR
  fs::create_directories(ROAVEL_TEST_OUTPUT_DIR "/overlay");
  Platform_SavePng(section.bitmap(), (std::string(ROAVEL_TEST_OUTPUT_DIR "/overlay/") + name).c_str());
#else
  (void)section;
  (void)name;
#endif
}

TEST_F(Overlay, TheCalloutSitsBesideItsPointMirroredNearTheLeftEdgeAndAboveInTheLowerHalf) {
  ASSERT_GE(s_->readyMs, 0);
  const RECT view = s_->shared()->view->fitRect;
  ASSERT_EQ(view.right, 800);
  ASSERT_EQ(view.bottom, 480);
  struct Case {
    const char* name;
    POINT anchor;
    bool right;  // the balloon right of the point
    bool above;  // the balloon above the point
  };
  const Case cases[] = {
      {"callout-upper-middle.png", {500, 100}, false, false},
      {"callout-left-edge.png", {20, 100}, true, false},
      {"callout-lower-half.png", {500, 400}, false, true},
      {"callout-lower-left.png", {30, 420}, true, true},
  };
  Select(3);
  for (const Case& c : cases) {
    fonttest::Section section(800, 480);
    section.Fill(kPaper);
    RECT box{};
    ASSERT_EQ(Overlay_SelectionCallout(s_->c, section.dc(), c.anchor, &box), 1) << c.name;
    SavePicture(section, c.name);
    EXPECT_EQ(box.bottom - box.top, 3 * 16 + 8) << c.name;
    if (c.right)
      EXPECT_GT(box.left, c.anchor.x) << c.name;
    else
      EXPECT_LT(box.right, c.anchor.x) << c.name;
    if (c.above)
      EXPECT_LT(box.bottom, c.anchor.y) << c.name;
    else
      EXPECT_GT(box.top, c.anchor.y) << c.name;
    EXPECT_GE(box.left, 0) << c.name;
    EXPECT_LE(box.right, 800) << c.name;
    // The balloon's fill inside the box and at its pointer near the point;
    // the white of the shell's surface is keyed out around it.
    EXPECT_EQ(section.At((box.left + box.right) / 2, box.bottom - 3), kFillPixel) << c.name;
    int nearPoint = 0;
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx)
        nearPoint += section.At(c.anchor.x + dx, c.anchor.y + dy) == kFillPixel;
    EXPECT_GT(nearPoint, 0) << c.name << ": the pointer reaches the point";
    EXPECT_EQ(section.At(c.right ? 799 : 0, c.above ? 0 : 479), kPaper) << c.name;
    EXPECT_EQ(section.CountNot(0xFFFF), static_cast<int>(section.Pixels().size()))
        << "no white pixel came over";
    if (fs::exists(fonttest::kSans)) {
      int ink = 0;
      for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) ink += section.At(x, y) == 0x0000;
      EXPECT_GT(ink, 60) << c.name << ": the lines are written";
    }
  }
}

TEST_F(Overlay, TheCalloutShowsAtMostSixLinesAndNotWhenHiddenOrOffTheView) {
  ASSERT_GE(s_->readyMs, 0);
  fonttest::Section section(800, 480);
  RECT box{};
  Select(200);  // a record that claims more lines than it holds
  ASSERT_EQ(Overlay_SelectionCallout(s_->c, section.dc(), POINT{400, 60}, &box), 1);
  EXPECT_EQ(box.bottom - box.top, 6 * 16 + 8);
  Select(2);
  Selection_SetHidden(display(), -1);
  EXPECT_EQ(Overlay_SelectionCallout(s_->c, section.dc(), POINT{400, 60}, &box), 0);
  Selection_SetHidden(display(), 0);
  EXPECT_EQ(Overlay_SelectionCallout(s_->c, section.dc(), POINT{900, 60}, &box), 0);
  EXPECT_EQ(Overlay_SelectionCallout(s_->c, section.dc(), POINT{400, -5}, &box), 0);
  Select(0);
  EXPECT_EQ(Overlay_SelectionCallout(s_->c, section.dc(), POINT{400, 60}, &box), 0);
  // The last counted paint ends the callout.
  Select(2);
  *Selection_Of(display()).paintsLeft = 0;
  EXPECT_EQ(Overlay_SelectionCallout(s_->c, section.dc(), POINT{400, 60}, &box), 1);
  EXPECT_EQ(*Selection_Of(display()).lineCount, 0);
}

TEST_F(Overlay, AtMostEightWarningPointsNearTheCentreAreLabelled) {
  ASSERT_GE(s_->readyMs, 0);
  const NavViewState* view = s_->shared()->view;
  kit::PointList* list = s_->shared()->pointList;
  ASSERT_NE(list, nullptr);
  kit::PointList_Reset(list);
  const double scale = 10.0;  // a window of 0.018 degrees, 2,000 map units
  auto add = [&](float x, float y, bool mapUnits, const char* text) {
    std::memset(&list->pending, 0, sizeof list->pending);
    list->pending.x = x;
    list->pending.y = y;
    std::snprintf(reinterpret_cast<char*>(list->pending.data + kPointTextAt), 30, "%s", text);
    list->pending.data[kPointMapUnitsAt] = mapUnits ? 1 : 0;
    kit::PointList_Append(list, x, y, 0);
  };
  // Two far away, then nine near ones of both kinds.
  add(view->centreLon + 1.0f, view->centreLat, false, "far");
  add(view->centreX + 5000.0f, view->centreY, true, "far too");
  for (int i = 0; i < 9; ++i) {
    if (i % 2)
      add(view->centreX + 100.0f * i, view->centreY, true, "near");
    else
      add(view->centreLon + 0.001f * i, view->centreLat, false, "near");
  }
  fonttest::Section section(800, 480);
  EXPECT_EQ(Overlay_WarnPoints(s_->c, section.dc(), scale), kWarnLabelsPerFrame);
  // With five near ones all five.
  kit::PointList_Delete(list, 2);
  kit::PointList_Delete(list, 2);
  kit::PointList_Delete(list, 2);
  kit::PointList_Delete(list, 2);
  EXPECT_EQ(Overlay_WarnPoints(s_->c, section.dc(), scale), 5);
  kit::PointList_Reset(list);
  EXPECT_EQ(Overlay_WarnPoints(s_->c, section.dc(), scale), 0);
}

TEST(BlitDibAware, KeysOutTheTransparentColourBetweenSectionsAndCopiesOtherwise) {
  fonttest::Section target(20, 10), source(20, 10);
  target.Fill(0x1234);
  source.Fill(0xFFFF);
  source.At(3, 4) = 0xF800;
  EXPECT_EQ(Blit_DibAware(target.dc(), 0, 0, 20, 10, source.dc(), 0, 0, SRCCOPY, 1, 0x00FFFFFF), 1);
  EXPECT_EQ(target.At(3, 4), 0xF800);
  EXPECT_EQ(target.CountNot(0x1234), 1);
  // A DC without a bitmap: BitBlt, answered 0.
  HDC bare = CreateCompatibleDC(nullptr);
  EXPECT_EQ(Blit_DibAware(target.dc(), 0, 0, 20, 10, bare, 0, 0, SRCCOPY, 1, 0x00FFFFFF), 0);
  DeleteDC(bare);
}

}  // namespace
