/*
 * Draws pictures with transparent or blended parts onto a device context, going through an
 * off-screen copy where the target has no bitmap of its own. Both drawing paths share one scratch
 * surface, whose contents are overwritten by each use, so a callback drawing on it must not start
 * another composition that needs it.
 */
#include "panel/draw/dc_compose.h"

#include "kit/blit.h"
#include "kit/draw_surface.h"
#include "panel/base/panel.h"
#include "panel/base/panel_main.h"
#include "platform/platform.h"

namespace {

constexpr COLORREF kKeyWhite = 0x00FFFFFF;

// The scratch DIB, at least w x h; null when it cannot be made.
PanelScratch* Scratch(int32_t w, int32_t h) {
  PanelState* p = Panel();
  if (!p || !p->main) return nullptr;
  PanelScratch* s = &p->main->scratch;
  if (s->bitmap && s->width >= w && s->height >= h) return s;
  // Each side grows separately and never shrinks: a 100 x 50 surface asked for 60 x 80 becomes 100
  // x 80. The sizes are taken before the free below, which zeroes them.
  const int32_t width = w > s->width ? w : s->width;
  const int32_t height = h > s->height ? h : s->height;
  Panel_FreeScratch(s);
  void* bits = nullptr;
  s->bitmap = kit::Gfx_CreateDib565(width, height, &bits);
  s->dc = s->bitmap ? CreateCompatibleDC(nullptr) : nullptr;
  if (!s->dc) {
    // This leaves the record empty, so the next call tries again from the start.
    Panel_FreeScratch(s);
    return nullptr;
  }
  s->previous = SelectObject(s->dc, s->bitmap);
  s->width = width;
  s->height = height;
  return s;
}

}  // namespace

void Panel_FreeScratch(PanelScratch* s) {
  if (!s) return;
  if (s->dc) {
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    if (s->previous) SelectObject(s->dc, s->previous);
    DeleteDC(s->dc);
  }
  if (s->bitmap) DeleteObject(s->bitmap);
  *s = PanelScratch{};
}

void Panel_BlitImage(HDC dc, int32_t dx, int32_t dy, int32_t w, int32_t h,
                     const kit::DibHeader* image, HBITMAP bitmap, int32_t sx, int32_t sy,
                     int32_t blend) {
  if (!dc || !bitmap || w <= 0 || h <= 0) return;
  if (GetCurrentObject(dc, OBJ_BITMAP)) {
    kit::Gfx_BlitToDC(dc, dx, dy, w, h, image, bitmap, sx, sy, SRCCOPY, blend, kKeyWhite);
    return;
  }
  PanelScratch* s = Scratch(w, h);
  if (!s) return;
  // The background comes first, so that keyed-out and blended pixels show what was already there.
  BitBlt(s->dc, 0, 0, w, h, dc, dx, dy, SRCCOPY);
  kit::Gfx_BlitToDC(s->dc, 0, 0, w, h, image, bitmap, sx, sy, SRCCOPY, blend, kKeyWhite);
  BitBlt(dc, dx, dy, w, h, s->dc, 0, 0, SRCCOPY);
}

void Panel_ComposeOn(HDC dc, const RECT& rect,
                     void (*draw)(HDC target, int32_t dx, int32_t dy, void* user), void* user) {
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (!dc || w <= 0 || h <= 0) return;
  if (GetCurrentObject(dc, OBJ_BITMAP)) {
    draw(dc, 0, 0, user);
    return;
  }
  PanelScratch* s = Scratch(w, h);
  if (!s) return;
  BitBlt(s->dc, 0, 0, w, h, dc, rect.left, rect.top, SRCCOPY);
  // With rect.left at 200 the offset is -200, so something meant for x = 210 lands at 10 on the
  // scratch.
  draw(s->dc, -rect.left, -rect.top, user);
  BitBlt(dc, rect.left, rect.top, w, h, s->dc, 0, 0, SRCCOPY);
}

void Panel_Frame(HDC dc, const RECT& r, int32_t thickness, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  if (!brush) return;
  const RECT edges[4] = {{r.left - thickness, r.top - thickness, r.right + thickness, r.top},
                         {r.left - thickness, r.bottom, r.right + thickness, r.bottom + thickness},
                         {r.left - thickness, r.top, r.left, r.bottom},
                         {r.right, r.top, r.right + thickness, r.bottom}};
  for (const RECT& e : edges) FillRect(dc, &e, brush);
  DeleteObject(brush);
}
