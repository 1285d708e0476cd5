/*
 * Animates the cursor at the map's centre and opens the cursor page on its hot key. Loading works
 * out the square frames from the strip's height, each draw shows one frame and moves the index on,
 * and freeing zeroes the whole record. A frame count of 0 therefore means there is nothing to
 * draw.
 */
#include "panel/indicators/center_cursor.h"

#include <cstring>

#include "kit/bitmap_file.h"
#include "panel/base/image_loader.h"
#include "panel/base/panel.h"
#include "panel/base/panel_cursor.h"
#include "panel/base/skin_file.h"
#include "panel/draw/dc_compose.h"
#include "panel/indicators/indicators.h"
#include "panel/pages/page_change.h"
#include "panel/pages/page_table.h"

namespace {

constexpr char kCursorImage[] = "Roavel_Map_Center_Cursor_A";
constexpr int32_t kBlendKeyed = 1;

CenterCursor* Cursor() {
  PanelState* p = Panel();
  return p && p->indicators ? &p->indicators->cursor : nullptr;
}

}  // namespace

void Oprt_LoadCenterCursor() {
  CenterCursor* c = Cursor();
  if (!c) return;
  // Also resets the frame index and the hot key, so a new skin starts at its first frame.
  Oprt_FreeCenterCursor();
  NamedImageOut out;
  out.b = &c->hotKey;
  Oprt_LoadNamedImage(kCursorImage, &c->image, &c->bitmap, out);
  if (!Image_Usable(c->image, c->bitmap)) return;
  // Frames are as wide as the strip is high: a 320 by 64 strip holds 5 frames of 64.
  c->frameHeight = kit::Bitmap_Height(c->image);
  c->frameWidth = c->frameHeight;
  // A picture without height has no frames (never a division by 0).
  c->frameCount = c->frameHeight > 0 ? kit::Bitmap_Width(c->image) / c->frameHeight : 0;
}

void Oprt_FreeCenterCursor() {
  CenterCursor* c = Cursor();
  if (!c) return;
  Skin_FreeImage(&c->image, &c->bitmap);
  std::memset(static_cast<void*>(c), 0, sizeof *c);
}

int32_t Oprt_DrawCenterCursor(HDC dc, int32_t x, int32_t y) {
  CenterCursor* c = Cursor();
  if (!c || c->frameCount < 1 || !Image_Usable(c->image, c->bitmap)) return 1;
  // The index is moved on after drawing and may equal the count until the next draw, which wraps
  // it here, before it is used as a source offset.
  if (c->frame >= c->frameCount) c->frame = 0;
  if (c->frame < 0) c->frame = c->frameCount - 1;
  const int32_t side = c->frameHeight;
  // The point is the middle of the frame: side 64 at 100, 100 starts at 68, 68.
  Panel_BlitImage(dc, x - side / 2, y - side / 2, side, side, c->image, c->bitmap,
                  c->frame * side, 0, kBlendKeyed);
  ++c->frame;
  return 2;
}

int32_t Oprt_DrawCursorAtPoint(HDC dc) {
  PanelState* p = Panel();
  if (!p || !p->core) return 1;
  const POINT at = p->core->display->cursorScreen;
  return Oprt_DrawCenterCursor(dc, at.x, at.y);
}

int32_t Oprt_DrawMapCursor(intptr_t, HDC dc) {
  PanelState* p = Panel();
  // The shell asks on every paint: the cursor marks a point to act on, so a
  // simulated drive (and a panel without a map window) shows none.
  if (!p || !p->core || !Panel_MapWindow() || Panel_Simulation() != 0) return -1;
  Oprt_DrawCursorAtPoint(dc);
  return -1;
}

int32_t Oprt_CursorKey(int32_t key) {
  PanelState* p = Panel();
  CenterCursor* c = Cursor();
  // Key 0 is refused because a cleared record has hot key 0 and would otherwise match it.
  if (!p || !c || key == 0 || key != c->hotKey) return 0;
  const int32_t current = p->shared->currentPage;
  // The key works only from a shown page other than the cursor page itself, and not during a
  // simulation.
  if (current <= 0 || current == kOprtCursorPage || Panel_Simulation() != 0) return 0;
  // A cursor page without buttons is not opened, and the key then counts as unused.
  if (Oprt_FirstButton(kOprtCursorPage) < 0) return 0;
  // Records the page being left, as the cursor page's way back.
  if (p->cursor) p->cursor->returnPage = current;
  Oprt_GoToPage(kOprtCursorPage, p->shared->focusedButton);
  return 1;
}
