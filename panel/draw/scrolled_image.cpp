/*
 * Copies the part of a skin image that is due at this paint into a rectangle. The position is
 * computed from the shared frame counter alone and nothing is stored per image, so images of equal
 * size and speed move in step. Modes whose size conditions fail end in a plain still copy.
 */
#include "panel/draw/scrolled_image.h"

#include "kit/bitmap_file.h"
#include "panel/base/panel.h"
#include "panel/draw/dc_compose.h"

namespace {

constexpr int32_t kSpeedPerScrollStep = 90;
constexpr int32_t kScrollStep = 2;

// Speed 180 advances every second count and 270 every third. Anything below 180 advances on each
// count, which also keeps a divisor of 0 out of the division.
int32_t FrameStep(int32_t speed) {
  const int32_t counter = Panel()->shared->frameCounter;
  const int32_t divisor = speed / kSpeedPerScrollStep;
  return divisor > 1 ? counter / divisor : counter;
}

void Blit(HDC dc, int32_t dx, int32_t dy, int32_t w, int32_t h, const kit::DibHeader* image,
          HBITMAP bitmap, int32_t sx, int32_t sy, int32_t blend) {
  Panel_BlitImage(dc, dx, dy, w, h, image, bitmap, sx, sy, blend);
}

}  // namespace

int32_t Oprt_DrawScrolledImage(HDC dc, const RECT* rect, int32_t mode, int32_t speed,
                               const kit::DibHeader* image, HBITMAP bitmap, int32_t blend) {
  if (!Image_Usable(image, bitmap) || !rect) return 0;
  const int32_t W = kit::Bitmap_Width(image), H = kit::Bitmap_Height(image);
  const int32_t w = rect->right - rect->left, h = rect->bottom - rect->top;
  const int32_t x = rect->left, y = rect->top;
  const int32_t step = FrameStep(speed);
  // An image 100 wide in a rectangle 20 wide has 5 frames; step 7 shows frame 2, taken from x 40.
  if (mode == 0 && w > 0 && W / w > 0) {
    const int32_t frame = step % (W / w);
    Blit(dc, x, y, w, h < H ? h : H, image, bitmap, frame * w, 0, blend);
    return 1;
  }
  const bool sideways = mode == 1 || mode == 3;
  const bool upright = mode == 2 || mode == 4;
  // With W 100, w 40 and step 45 the offset is 90: 10 pixels come from the right end and 30 from
  // the left edge. Mode 3 mirrors the offset to 10, and its modulo turns W back into 0.
  if (sideways && W - w > kScrollStep && W / 2 > 0) {
    int32_t offset = (step % (W / 2)) * kScrollStep;
    if (mode == 3) offset = (W - offset) % W;
    const int32_t first = W - offset < w ? W - offset : w;
    const int32_t height = h < H ? h : H;
    Blit(dc, x, y, first, height, image, bitmap, offset, 0, blend);
    if (first < w) Blit(dc, x + first, y, w - first, height, image, bitmap, 0, 0, blend);
    return 1;
  }
  if (upright && H - h > kScrollStep && H / 2 > 0) {
    int32_t offset = (step % (H / 2)) * kScrollStep;
    if (mode == 4) offset = (H - offset) % H;
    const int32_t first = H - offset < h ? H - offset : h;
    const int32_t width = w < W ? w : W;
    Blit(dc, x, y, width, first, image, bitmap, 0, offset, blend);
    if (first < h) Blit(dc, x, y + first, width, h - first, image, bitmap, 0, 0, blend);
    return 1;
  }
  Blit(dc, x, y, w < W ? w : W, h < H ? h : H, image, bitmap, 0, 0, blend);
  return 1;
}
