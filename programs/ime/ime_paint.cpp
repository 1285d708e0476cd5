/*
 * Brings the window in line with the current layout and paints it through an off-screen bitmap. A
 * layout requested through the shared block is loaded first, because it decides the window's
 * rectangle and everything drawn after. The keyboard picture goes down first, then the candidates
 * and the pad's notice, then the focus frame, and one copy puts the result on the window.
 */
#include "programs/ime/ime_paint.h"

#include <cstdint>
#include <cstring>

#include "programs/ime/ime_block.h"
#include "programs/ime/ime_candidates.h"
#include "programs/ime/ime_keyboard.h"
#include "programs/ime/ime_pad.h"

namespace ime {
namespace {

constexpr int kFocusFrameWidth = 2;
constexpr WORD kBackBufferBits = 16;

void DrawFocusFrame(ImeContext* c, HDC dc) {
  // The value for no frame is also plain white, so a layout that asks for a white frame gets none.
  // The focus is checked because a failed load leaves no keys.
  if (c->layout.frameColour == kNoFrame || c->focus < 0 || c->focus >= static_cast<int>(c->layout.keys.size()))
    return;
  const RECT& r = c->layout.keys[static_cast<size_t>(c->focus)].rect;
  HPEN pen = CreatePen(PS_SOLID, kFocusFrameWidth, c->layout.frameColour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // The hollow brush keeps Rectangle from filling over the key's picture.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

}  // namespace

void ImePaint(ImeContext* c) {
  ImeKeyboard_CheckRequest(c);
  ImeBlock_Put32(c, BlockAt::kPenWindow, static_cast<int64_t>(reinterpret_cast<uintptr_t>(c->window)));
  const RECT want = ImeKeyboard_Rect(c);
  RECT now;
  GetWindowRect(c->window, &now);
  // A layout of another place or size (the pad beside the list after the
  // letters under it) is painted whole by this paint, not only where the
  // old layout's window was invalid.
  if (std::memcmp(&now, &want, sizeof now) != 0) {
    MoveWindow(c->window, want.left, want.top, want.right - want.left, want.bottom - want.top, FALSE);
    // Must come before BeginPaint, which takes the invalid region as the area this paint may draw
    // in.
    InvalidateRect(c->window, nullptr, FALSE);
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(c->window, &ps);
  const int w = want.right - want.left, h = want.bottom - want.top;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = kBackBufferBits;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC off = CreateCompatibleDC(dc);
  HBITMAP offBitmap = CreateDIBSection(off, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(off, offBitmap);
  if (c->keyboard.bitmap) BitBlt(off, 0, 0, w, h, c->keyboardDc, 0, 0, SRCCOPY);
  const RECT& pad = c->layout.pen.rect;
  // A layout without a pad rectangle keeps the empty default and gets neither candidates nor
  // notice.
  if (pad.right > pad.left && pad.bottom > pad.top) {
    ImeCandidates_Draw(c, off);
    ImePad_DrawWithoutDictionary(c, off);
  }
  DrawFocusFrame(c, off);
  BitBlt(dc, 0, 0, w, h, off, 0, 0, SRCCOPY);
  // The bitmap has to leave the device context before it can be deleted.
  SelectObject(off, old);
  DeleteObject(offBitmap);
  DeleteDC(off);
  EndPaint(c->window, &ps);
}

}  // namespace ime
