/*
 * Finds which button lies under a point and presses it when its code is 1. A tap asks up to three
 * pages in turn and stops at the first that answers, so a button of an earlier page hides one at
 * the same place on a later page.
 */
#include "panel/module/hit_test.h"

#include "panel/base/image_loader.h"
#include "panel/base/panel.h"
#include "panel/module/auto_press.h"
#include "panel/module/press.h"
#include "panel/pages/page_table.h"

namespace {

constexpr int32_t kShapedFrom = 100;
constexpr int32_t kShapedTo = 199;
constexpr int32_t kHitPresses = 1;

}  // namespace

bool Rect_Contains(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x,
                   int32_t y) {
  return x >= left && x < right && y >= top && y < bottom;
}

int32_t Oprt_HitTest(int32_t x, int32_t y, int32_t page) {
  OprtPage* record = Panel_Page(page);
  if (!record) return -1;
  Oprt_LoadPageImages(page);
  // Oprt_DrawPage paints from index 0 upwards, so the search runs backwards and gives the point to
  // the button painted last.
  for (int32_t j = kOprtButtons - 1; j >= 0; --j) {
    OprtButton* b = &record->buttons[j];
    if (!Button_Live(b)) continue;
    int32_t code = 0;
    POINT point{x, y};
    const intptr_t hooked =
        Panel_Event(OPRTEV_HIT_TEST, reinterpret_cast<intptr_t>(b), reinterpret_cast<intptr_t>(&point));
    if (hooked > 0) {
      code = static_cast<int32_t>(hooked);
    } else {
      if (!Rect_Contains(b->rect.left, b->rect.top, b->rect.right, b->rect.bottom, x, y)) continue;
      if (b->type >= kShapedFrom && b->type <= kShapedTo &&
          Bitmap_AlphaAt(b->normalImage, b->normalBitmap, x - b->rect.left, y - b->rect.top) == 0)
        continue;
      // The last two digits are the code: types 1 and 101 both press. Other hits return their
      // index without a press.
      code = b->type % 100;
    }
    if (code == kHitPresses) Oprt_Press(page, j, 0);
    return j;
  }
  return -1;
}

int32_t Oprt_TapButtons(int32_t x, int32_t y) {
  Oprt_ResetAutoPress();
  if (Oprt_MapPageShown() && Oprt_HitTest(x, y, kOprtMapPage) >= 0) return 1;
  if (Oprt_HitTest(x, y, Panel()->shared->currentPage) >= 0) return 1;
  return Oprt_HitTest(x, y, kOprtCommonPage) >= 0 ? 1 : 0;
}
