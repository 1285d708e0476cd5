/*
 * Decides which picture stands for a button at this moment and marks the focused one with a frame
 * when it has no usable focus picture. Both functions read the shared page and focus words and
 * change no panel state, so they can be called again for each paint.
 */
#include "panel/draw/button_image.h"

#include "panel/base/panel.h"
#include "panel/draw/dc_compose.h"

namespace {

constexpr int32_t kFocusFrameWidth = 2;

}  // namespace

int32_t Oprt_SelectButtonImage(int32_t page, int32_t button, const OprtButton* b,
                               const kit::DibHeader** image, HBITMAP* bitmap, RECT* rect) {
  PanelState* p = Panel();
  if (!b || !b->command[0] || b->enabled < 0) return -1;
  if (!Button_Live(b) && !Image_Usable(b->disabledImage, b->disabledBitmap)) return -1;
  if (p->core) {
    const RECT& v = p->core->view->fitRect;
    const RECT& r = b->rect;
    // Right and bottom lie just outside a rectangle, hence the minus one: a button from 100 to 140
    // has its last column at 139.
    const POINT corners[4] = {{r.left, r.top}, {r.right - 1, r.top}, {r.left, r.bottom - 1},
                              {r.right - 1, r.bottom - 1}};
    bool inside = false;
    for (const POINT& c : corners)
      inside = inside || (c.x >= v.left && c.x < v.right && c.y >= v.top && c.y < v.bottom);
    if (!inside) return -1;
  }
  OprtShared* s = p->shared;
  const OprtPageArea* area = &p->pages->area;
  // The page is used as an index without a range check, so the caller must pass a valid one.
  const OprtPage* record = &area->pages[page];
  *rect = b->rect;
  if (b->type <= 0 && Image_Usable(b->disabledImage, b->disabledBitmap)) {
    *image = b->disabledImage;
    *bitmap = b->disabledBitmap;
  } else if (page == s->currentPage && button == s->focusedButton &&
             Image_Usable(b->focusImage, b->focusBitmap)) {
    *image = b->focusImage;
    *bitmap = b->focusBitmap;
  } else if (b->checked == 1 && Image_Usable(b->pressedImage, b->pressedBitmap)) {
    *image = b->pressedImage;
    *bitmap = b->pressedBitmap;
  } else if (Image_Usable(b->normalImage, b->normalBitmap)) {
    *image = b->normalImage;
    *bitmap = b->normalBitmap;
  } else if (Image_Usable(record->image, record->bitmap)) {
    *image = record->image;
    *bitmap = record->bitmap;
  } else {
    *image = area->commonImage;
    *bitmap = area->commonBitmap;
  }
  // The common image is handed out untested, so 1 does not promise a usable bitmap;
  // Panel_BlitImage draws nothing for a null one.
  return 1;
}

int32_t Oprt_DrawFocusFrame(HDC dc, int32_t page, int32_t button) {
  PanelState* p = Panel();
  OprtShared* s = p->shared;
  const OprtPage* record = Panel_Page(page);
  const OprtButton* b = Panel_Button(page, button);
  if (!record || !b || page != s->currentPage || button != s->focusedButton) return -1;
  if (s->blendFloor != 0 || !record->keyBack || !record->keyOn || !record->keyPress) return -1;
  if (Image_Usable(b->focusImage, b->focusBitmap)) return -1;
  // The frame lies outside the button: one spanning 10 to 50 is framed from 8 to 52.
  Panel_Frame(dc, b->rect, kFocusFrameWidth, p->pages->area.focusFrameColour);
  return 1;
}
