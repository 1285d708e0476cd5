/*
 * Sets up the drawing record and owns the life of its GDI objects, the two memory device contexts
 * and the 16-bit back buffer. Creating a back buffer first releases the old set, so it can be
 * repeated after a size change, but the old buffer is gone even when the new one fails. Map events
 * pass through a callback in the same record and are dropped while none is set.
 */
#include "core/map/draw_state.h"

#include <cstring>

#include "platform/platform.h"

namespace {

// A 40-byte header and the three colour masks of the back buffer.
struct BackBufferInfo {
  // With BI_BITFIELDS, GDI reads the colour masks directly behind the 40-byte header, so the two
  // members must stay adjacent and in this order.
  BITMAPINFOHEADER header;
  DWORD masks[3];
};

BackBufferInfo BackBufferHeader(int32_t width, int32_t height) {
  BackBufferInfo info{};
  LONG w = width + kBackBufferMargin;
  LONG h = height + kBackBufferMargin;
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = w;
  info.header.biHeight = -h;  // top-down
  info.header.biPlanes = 1;
  info.header.biBitCount = 16;
  info.header.biCompression = BI_BITFIELDS;
  // Four pixels take 8 bytes: 320 by 240 becomes 328 by 248, and 82 * 248 * 8 = 162,688 bytes.
  info.header.biSizeImage = static_cast<DWORD>((w + 3) / 4 * h * 8);  // within 2^31 by the limit
  info.masks[0] = 0xF800;
  info.masks[1] = 0x07E0;
  info.masks[2] = 0x001F;
  return info;
}

}  // namespace

// Overwrites the handles without deleting them, so it suits only a record that owns none yet.
void DrawState_Defaults(DrawState* draw) {
  draw->mapEventFn = nullptr;
  draw->drawLayerFn = nullptr;
  draw->codePage = kDefaultCodePage;
  std::memset(draw->baseMapName, 0, sizeof draw->baseMapName);
  std::memcpy(draw->baseMapName, kDefaultBaseMap, sizeof kDefaultBaseMap);
  draw->waitCursor = LoadCursor(nullptr, IDC_WAIT);
  draw->memoryDc[0] = nullptr;
  draw->memoryDc[1] = nullptr;
  draw->backBuffer = nullptr;
  draw->six = 6.0f;
}

void DrawState_ReleaseBackBuffer(DrawState* draw) {
  // The contexts go first, because GDI will not delete a bitmap still selected into one.
  for (HDC& dc : draw->memoryDc) {
    if (dc) DeleteDC(dc);
    dc = nullptr;
  }
  if (draw->backBuffer) DeleteObject(draw->backBuffer);
  draw->backBuffer = nullptr;
}

int32_t MapEngine_CreateBackBuffer(MapEngine* engine) {
  DrawState* draw = engine->draw;
  DrawState_ReleaseBackBuffer(draw);
  for (HDC& dc : draw->memoryDc) {
    dc = CreateCompatibleDC(nullptr);
    if (!dc) return 0;
    SetBkMode(dc, TRANSPARENT);
  }
  // A refused size leaves the new contexts in place without a back buffer; the next release
  // deletes them.
  if (draw->backWidth < 0 || draw->backHeight < 0 || draw->backWidth > kBackBufferMax ||
      draw->backHeight > kBackBufferMax)
    return 0;
  BackBufferInfo info = BackBufferHeader(draw->backWidth, draw->backHeight);
  void* bits = nullptr;
  draw->backBuffer = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
  return draw->backBuffer ? 1 : 0;
}

void MapEvent_Notify(MapEngine* engine, int32_t code, int32_t phase, intptr_t value) {
  DrawState* draw = engine->draw;
  if (draw && draw->mapEventFn) draw->mapEventFn(&draw->mapEventPair, code, phase, value);
}
