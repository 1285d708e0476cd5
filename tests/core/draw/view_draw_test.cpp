// The view drawing interface: blit modes under the engine's draw mode, the
// current view forgotten when it is freed, polylines drawn in runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/draw/view_draw.h"
#include "core/view/map_view.h"
#include "core/view/view_frame.h"
#include "kit/bitmap_file.h"
#include "tests/core/view/view_test_support.h"
#include "tools/lib/bmp_writer.h"

namespace {

// Draw mode 1 leaves modes 1 and 2 alone and turns 128 and 40 into 1. Draw mode 3 turns 1 and 2
// into 128, but 40 still becomes 1. In the cases for draw modes 0 and 2 the given mode comes back
// unchanged.
TEST(ViewDraw, BlitModesFollowTheDrawModeOntoTheCurrentView) {
  struct Case {
    int32_t drawMode, mode, result;
  };
  for (const Case& c : {Case{1, 2, 2}, Case{1, 1, 1}, Case{1, 128, 1}, Case{1, 40, 1},
                        Case{3, 1, 128}, Case{3, 2, 128}, Case{3, 40, 1}, Case{2, 40, 40},
                        Case{2, 1, 1}, Case{0, 2, 2}})
    EXPECT_EQ(MapView_BlitMode(c.drawMode, c.mode), c.result)
        << "draw mode " << c.drawMode << " mode " << c.mode;
}

struct Registered {
  // The engine exists before the constructor body runs, because member initialisers come first;
  // the body relies on that.
  MapEngine* engine = MapEngine_New();
  MapView* view = nullptr;
  Registered() {
    engine->draw->backWidth = 200;
    engine->draw->backHeight = 100;
    view = MapView_Register(engine, &engine->maps[0], nullptr, 0, "");
  }
  ~Registered() { MapEngine_Free(engine); }
};

TEST(ViewDraw, TheCurrentViewIsForgottenWhenItIsFreed) {
  Registered r;
  ASSERT_NE(r.view, nullptr);
  EXPECT_EQ(MapView_Current(), r.view);
  HDC screen = r.view->screenDC;
  (void)screen;
  // After this r.view is just a stale address; the destructor of r still frees the engine.
  EXPECT_EQ(MapView_Destroy(r.view), 1);
  EXPECT_EQ(MapView_Current(), nullptr);
  // A blit onto a DC of no view goes to the DC as given (nothing to reach).
  EXPECT_EQ(MapView_BlitBitmap(nullptr, 0, 0, 1, 1, nullptr, nullptr, 0, 0, SRCCOPY, 2, 0), 1);
}

TEST(ViewDraw, WithDrawModeThreeAKeyedBlitOntoTheViewIsHalfMixed) {
  Registered r;
  ASSERT_NE(r.view, nullptr);
  // 248 is 31 * 8, a five-bit channel's top value, so a 16-bit surface keeps it exactly and
  // GetPixel can be compared for equality.
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 248));
  RECT all{0, 0, 200, 100};
  FillRect(r.view->screenDC, &all, blue);
  DeleteObject(blue);
  tools::BmpPicture p;
  p.width = p.height = 4;
  // The low byte is red here: 0x0000F8 reads back as RGB(248, 0, 0) after the plain copy below.
  p.palette = {0x0000F8};
  p.indexes.assign(16, 0);
  const std::string bmp = tools::Bmp_Write8(p);
  kit::DibHeader* header = nullptr;
  HBITMAP bitmap = nullptr;
  ASSERT_TRUE(kit::Bitmap_FromBmp(reinterpret_cast<const uint8_t*>(bmp.data()),
                                  static_cast<int32_t>(bmp.size()), nullptr, &header, &bitmap,
                                  nullptr, nullptr));
  // Mode 1 becomes 128 under this draw mode, as the table in the first test has it. Half of 248 is
  // 124, hence the bounds of 100 for red and blue.
  r.engine->draw->drawMode = 3;
  MapView_BlitBitmap(r.view->screenDC, 10, 10, 4, 4, header, bitmap, 0, 0, SRCCOPY, 1, 0xFFFFFF);
  const COLORREF mixed = GetPixel(r.view->screenDC, 11, 11);
  EXPECT_GT(GetRValue(mixed), 100);
  EXPECT_GT(GetBValue(mixed), 100) << "half red, half the blue beneath";
  r.engine->draw->drawMode = 2;
  // The first square covers x 10 to 13, so at x 20 this one lands on untouched blue.
  MapView_BlitBitmap(r.view->screenDC, 20, 10, 4, 4, header, bitmap, 0, 0, SRCCOPY, 1, 0xFFFFFF);
  EXPECT_EQ(GetPixel(r.view->screenDC, 21, 11), RGB(248, 0, 0)) << "a plain keyed copy";
  kit::Bitmap_Free(&header, &bitmap);
}

TEST(ViewDraw, PolylinesLongerThanFourThousandPointsAreDrawnInRuns) {
  viewtest::World w(400, 300);
  ASSERT_TRUE(w.Frame(5000, 5000, 1.0, 0.0, 200, 150));
  MapView_RaiseDrawLevel(w.view(), 1);
  // 10 fits in one run; 4001 and 8001 lie one point past one and two runs of 4000.
  for (int32_t count : {10, 4001, 8001}) {
    std::vector<MapPointF> points;
    for (int32_t i = 0; i < count; ++i)
      points.push_back({4900.0f + 200.0f * i / count, 5000.0f + (i % 2)});
    COLORREF colour = RGB(248, 0, 0);  // as RGB565 keeps it
    kit::DrawStyle style{};
    style.alpha = 2;
    style.fillColour = &colour;
    style.width = 4;
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    RECT all{0, 0, 480, 380};
    // Painted white again for each count, or red left by the shorter line would be counted for the
    // longer one.
    FillRect(w.view()->backDC, &all, white);
    DeleteObject(white);
    EXPECT_EQ(MapView_DrawPolyline(&style, w.view(), count, points.data(), "", 0, 4.0f, colour, 0,
                                   nullptr),
              1)
        << count;
    // The whole line is there, the joins of the runs too.
    int32_t x0, y0, x1, y1;
    MapView_DrawTransform(w.view(), &x0, &y0, 4905, 5000);
    MapView_DrawTransform(w.view(), &x1, &y1, 5095, 5000);
    int red = 0;
    for (int32_t x = x0; x <= x1; ++x) red += GetPixel(w.view()->backDC, x, y0) == colour;
    // With 10 points the last x is 4900 + 200 * 9 / 10 = 5080, short of 5095, so about 175 of the
    // 190 units scanned are red (92%). A bound much above nine tenths would fail there.
    EXPECT_GE(red, (x1 - x0 + 1) * 9 / 10) << count;
  }
}

}  // namespace
