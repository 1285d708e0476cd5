/*
 * Keeps a 16-bit off-screen bitmap in its own memory DC for a window to paint into. A paint begins
 * with WindowSurface_Start, which sizes and clears the surface, and ends with WindowSurface_Show,
 * which copies it to the window. The bitmap and DC are remade when the size changes, so a DC
 * handle must not be kept between paints.
 */
#include "common/window_surface.h"

#include <cstdint>

#include "kit/blit.h"
#include "kit/draw_surface.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kBlitEveryPixel = 2;  // kit blit mode: no key colour
constexpr COLORREF kNoKey = static_cast<COLORREF>(-1);

}  // namespace

bool WindowSurface_Ensure(WindowSurface* s, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  // At an unchanged size the old pixels stay; WindowSurface_Start clears them itself.
  if (s->bitmap && s->width == width && s->height == height) return true;
  WindowSurface_Free(s);
  void* bits = nullptr;
  s->bitmap = kit::Gfx_CreateDib565(width, height, &bits);
  s->dc = s->bitmap ? CreateCompatibleDC(nullptr) : nullptr;
  if (!s->dc) {
    WindowSurface_Free(s);
    return false;
  }
  s->old = SelectObject(s->dc, s->bitmap);
  SetBkMode(s->dc, TRANSPARENT);
  s->width = width;
  s->height = height;
  return true;
}

void WindowSurface_Free(WindowSurface* s) {
  // The bitmap is deselected first, because DeleteObject fails on one still selected into a DC.
  if (s->dc) {
    SelectObject(s->dc, s->old);
    DeleteDC(s->dc);
  }
  if (s->bitmap) DeleteObject(s->bitmap);
  *s = WindowSurface{};
}

void WindowSurface_Show(const WindowSurface& s, HWND window) {
  if (!s.bitmap) return;
  HDC dc = GetDC(window);
  BitBlt(dc, 0, 0, s.width, s.height, s.dc, 0, 0, SRCCOPY);
  ReleaseDC(window, dc);
}

bool WindowSurface_Start(WindowSurface* s, const RECT& window, const kit::DibHeader* header,
                         HBITMAP background) {
  const int64_t width = int64_t{window.right} - window.left, height = int64_t{window.bottom} - window.top;
  // The difference of two 32-bit edges can exceed 32 bits, so it is taken in 64 and refused before
  // the casts below.
  if (width > INT32_MAX || height > INT32_MAX) return false;
  if (!WindowSurface_Ensure(s, static_cast<int32_t>(width), static_cast<int32_t>(height))) return false;
  PatBlt(s->dc, 0, 0, s->width, s->height, BLACKNESS);
  if (background)
    kit::Gfx_BlitToDC(s->dc, 0, 0, s->width, s->height, header, background, 0, 0, SRCCOPY, kBlitEveryPixel,
                      kNoKey);
  return true;
}

void Window_Validate(HWND window) {
  PAINTSTRUCT ps;
  // BeginPaint clears the update region; without it Windows would keep sending WM_PAINT.
  BeginPaint(window, &ps);
  EndPaint(window, &ps);
}

void Window_RegisterSkinClass(WNDPROC procedure, HINSTANCE instance, const WCHAR* className) {
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.lpszClassName = className;
  RegisterClassW(&wc);
}
