/*
 * Builds a view's bitmaps as one all-or-nothing chain: each surface is made only if the one before
 * succeeded, and the depth plane is sized from the finished back buffer. Any failure goes through
 * the same release routine that runs before a rebuild. That routine nulls what it frees, so it can
 * be repeated.
 */
#include "core/view/view_surfaces.h"

#include <cstdlib>

#include "core/view/map_view.h"
#include "platform/platform.h"

namespace {

// A memory DC with a new RGB565 DIB section selected into it.
bool MakeSurface(int32_t width, int32_t height, HDC* dc, HBITMAP* bitmap, DIBSECTION* section) {
  void* bits = nullptr;
  *bitmap = kit::Gfx_CreateDib565(width, height, &bits);
  *dc = CreateCompatibleDC(nullptr);
  // A half-made pair stays in the out parameters for the caller to release.
  if (!*bitmap || !*dc) return false;
  SelectObject(*dc, *bitmap);
  return !section || GetObjectW(*bitmap, sizeof *section, section) == sizeof *section;
}

// The DC goes first, because a bitmap still selected into a DC cannot be deleted.
void DropSurface(HDC* dc, HBITMAP* bitmap) {
  if (*dc) DeleteDC(*dc);
  if (*bitmap) DeleteObject(*bitmap);
  *dc = nullptr;
  *bitmap = nullptr;
}

}  // namespace

int32_t MapView_CreateSurfaces(MapView* view, int32_t width, int32_t height, int32_t marginX,
                               int32_t marginY) {
  // Handles must be null or valid here, even on the first call.
  MapView_FreeSurfaces(view);
  const int32_t bufferWidth = width + marginX, bufferHeight = height + marginY;
  view->requested.bufferWidth = bufferWidth;
  view->requested.bufferHeight = bufferHeight;
  view->requested.viewWidth = width;
  view->requested.viewHeight = height;
  bool ok = MakeSurface(bufferWidth, bufferHeight, &view->backDC, &view->back.bitmap,
                        &view->back.section) &&
            MakeSurface(width, height, &view->screenDC, &view->screen.bitmap,
                        &view->screen.section) &&
            MakeSurface(bufferWidth, bufferHeight, &view->presentDC, &view->presentBitmap,
                        nullptr);
  if (ok) {
    const BITMAP& bm = view->back.section.dsBm;
    // Counts stored pixels per row, padding included: width 101 takes 204 bytes, so 102 values.
    const size_t values = static_cast<size_t>(bm.bmHeight) * (bm.bmWidthBytes / 2);
    view->back.depth = static_cast<int16_t*>(std::calloc(values, sizeof(int16_t)));
    ok = view->back.depth != nullptr;
  }
  if (!ok) {
    MapView_FreeSurfaces(view);
    return 0;
  }
  DepthEpoch_Forget(&view->depthEpoch);
  view->render.surfaceWord = -1;
  return 1;
}

void MapView_FreeSurfaces(MapView* view) {
  DropSurface(&view->backDC, &view->back.bitmap);
  DropSurface(&view->screenDC, &view->screen.bitmap);
  DropSurface(&view->presentDC, &view->presentBitmap);
  std::free(view->back.depth);
  view->back.depth = nullptr;
  view->back.section = {};
  view->screen.section = {};
}
