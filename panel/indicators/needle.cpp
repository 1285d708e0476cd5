/*
 * Turns one frame of the needle strip by the car's course and draws it over the north-pointer bar.
 * The turned picture lives in a work DIB, made on the first draw and kept in PanelMain with the
 * angle and mode it was made for; later paints only copy it until either has changed enough.
 * Freeing drops the DIB and resets the angle, so the next draw builds both again.
 */
#include "panel/indicators/needle.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kit/bitmap_file.h"
#include "kit/draw_surface.h"
#include "panel/base/panel.h"
#include "panel/base/panel_main.h"
#include "panel/draw/dc_compose.h"
#include "platform/platform.h"

namespace {

constexpr float kTurnAgain = 0.1745f;  // 10 degrees
constexpr float kFullTurn = 6.2831853f;
constexpr int32_t kBlendKeyed = 1;

bool Section(HBITMAP bitmap, DIBSECTION* s) {
  return bitmap && GetObject(bitmap, sizeof *s, s) == sizeof *s && s->dsBm.bmBits;
}

int32_t Round(float v) { return static_cast<int32_t>(v < 0 ? v - 0.5f : v + 0.5f); }

// A work DIB one frame in size, of the needle's depth, with the needle's
// palette for 8 bits; its DibHeader for the blit.
bool MakeWork(PanelMain* m, int32_t side) {
  const kit::DibHeader* source = m->bars.needle.image;
  const int32_t bits = source->info.biBitCount == 8 ? 8 : 16;
  // This path leaves needleHeader null, which later tells the fill that there is no palette to
  // search.
  if (bits == 16) {
    void* pixels = nullptr;
    m->needleDib = kit::Gfx_CreateDib565(side, side, &pixels);
    return m->needleDib != nullptr;
  }
  auto* header = static_cast<kit::DibHeader*>(std::calloc(1, kit::kDibAlphaAt));
  if (!header) return false;
  // The copy carries the palette along, while the size fields still describe the whole strip and
  // are set to one frame below. PanelMain owns the copy until Oprt_FreeNeedle.
  std::memcpy(header, source, kit::kDibAlphaAt);
  header->info.biWidth = side;
  header->info.biHeight = side;
  header->info.biPlanes = 1;
  header->info.biSizeImage = 0;
  void* pixels = nullptr;
  m->needleDib = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(header),
                                  DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (!m->needleDib) {
    std::free(header);
    return false;
  }
  m->needleHeader = header;
  return true;
}

// The value that paints white: the palette's white entry, or white in 565.
void FillWhite(PanelMain* m, const DIBSECTION& s) {
  // Index 255 stands in when the palette has no pure white entry.
  int32_t white = 0xFF;
  if (m->needleHeader) {
    const RGBQUAD* palette = kit::Dib_Palette(m->needleHeader);
    for (int32_t i = 0; i < 256; ++i)
      if (palette[i].rgbRed == 255 && palette[i].rgbGreen == 255 && palette[i].rgbBlue == 255) {
        white = i;
        break;
      }
  }
  auto* row = static_cast<uint8_t*>(s.dsBm.bmBits);
  const size_t bytes = static_cast<size_t>(s.dsBm.bmWidthBytes) * s.dsBm.bmHeight;
  std::memset(row, s.dsBm.bmBitsPixel == 8 ? white : 0xFF, bytes);
}

}  // namespace

int32_t Bitmap_CopyRotatedKeyed(HBITMAP target, int32_t cx, int32_t cy, int32_t radius,
                                HBITMAP source, int32_t ox, int32_t oy, float s, float c,
                                int32_t key) {
  DIBSECTION t, f;
  if (!Section(target, &t) || !Section(source, &f)) return 0;
  const int32_t size = f.dsBm.bmBitsPixel / 8;
  if (t.dsBm.bmBitsPixel != f.dsBm.bmBitsPixel || size < 1 || size > 3 ||
      f.dsBm.bmBitsPixel % 8 != 0)
    return 0;
  // The turn is written for rows stored bottom-up; top-down rows turn the
  // other way round.
  if (f.dsBmih.biHeight < 0) s = -s;
  const auto* from = static_cast<const uint8_t*>(f.dsBm.bmBits);
  auto* to = static_cast<uint8_t*>(t.dsBm.bmBits);
  const int32_t tw = t.dsBm.bmWidth, th = std::abs(t.dsBm.bmHeight);
  const int32_t fw = f.dsBm.bmWidth, fh = std::abs(f.dsBm.bmHeight);
  // The loops walk the source, not the target, so rounding can leave target pixels that nothing
  // maps to. Source and target positions are both checked against their bitmaps, so a square
  // reaching over an edge is clipped.
  for (int32_t y = oy - radius; y <= oy + radius; ++y) {
    if (y < 0 || y >= fh) continue;
    for (int32_t x = ox - radius; x <= ox + radius; ++x) {
      if (x < 0 || x >= fw) continue;
      const uint8_t* pixel = from + static_cast<size_t>(y) * f.dsBm.bmWidthBytes + x * size;
      if (key >= 0 && pixel[0] == static_cast<uint8_t>(key)) continue;
      const float dx = static_cast<float>(x - ox), dy = static_cast<float>(y - oy);
      const int32_t tx = cx + Round(dx * c + dy * s);
      const int32_t ty = cy + Round(-dx * s + dy * c);
      if (tx < 0 || ty < 0 || tx >= tw || ty >= th) continue;
      uint8_t* out = to + static_cast<size_t>(ty) * t.dsBm.bmWidthBytes + tx * size;
      std::memcpy(out, pixel, static_cast<size_t>(size));
      // The same pixel once more, one pixel on, to close the gaps of the
      // turn (one byte on would mix the bytes of wider pixels).
      if (tx + 1 < tw) std::memcpy(out + size, pixel, static_cast<size_t>(size));
    }
  }
  return 1;
}

int32_t Oprt_DrawNeedle(HDC dc) {
  PanelState* p = Panel();
  if (!p || !p->main || !p->core) return 0;
  PanelMain* m = p->main;
  const OprtBar& needle = m->bars.needle;
  if (!Image_Usable(needle.image, needle.bitmap)) return 0;
  // Frames are square, so the strip's height is the frame side: 200 by 40 pixels make 5 frames.
  const int32_t side = kit::Bitmap_Height(needle.image);
  const int32_t frames = side > 0 ? kit::Bitmap_Width(needle.image) / side : 0;
  if (frames < 1) return 0;
  if (!m->needleDib && !MakeWork(m, side)) return 0;
  const bool headingUp = p->core->view->headingUp != 0;
  float angle = 0;
  if (headingUp) {
    // The needle turns against the course. A course of 1.5708 gives 4.7124, sine -1 and cosine 0,
    // which puts a pixel above the centre to its left.
    angle = kFullTurn - p->core->gps->course;
    // Frame 0 is kept for the mode that is not heading-up; heading-up runs through 1 to the last
    // frame, or stays on 0 in a strip of one.
    if (++m->needleFrame >= frames) m->needleFrame = frames > 1 ? 1 : 0;
  } else {
    m->needleFrame = 0;
  }
  DIBSECTION work;
  if (!Section(m->needleDib, &work)) return 0;
  // The comparison is with the angle last drawn, not last seen, so slow turns add up: at 4 degrees
  // a paint, the third one redraws. A change of mode redraws at any angle.
  if (std::fabs(angle - m->needleAngle) > kTurnAgain || (headingUp ? 1 : 0) != m->needleHeadingUp) {
    // Wipes the previous needle; no key is passed to the copy, so white source pixels are copied
    // too and stay transparent in the final blit.
    FillWhite(m, work);
    Bitmap_CopyRotatedKeyed(m->needleDib, side / 2, side / 2, side / 2, needle.bitmap,
                            m->needleFrame * side + side / 2, side / 2, std::sin(angle),
                            std::cos(angle), -1);
    m->needleAngle = angle;
    m->needleHeadingUp = headingUp ? 1 : 0;
  }
  const RECT& r = m->bars.north.rect;
  const int32_t x = (r.left + r.right) / 2 - side / 2;
  const int32_t y = (r.top + r.bottom) / 2 - side / 2;
  Panel_BlitImage(dc, x, y, side, side, m->needleHeader, m->needleDib, 0, 0, kBlendKeyed);
  return 1;
}

void Oprt_FreeNeedle() {
  PanelState* p = Panel();
  if (!p || !p->main) return;
  PanelMain* m = p->main;
  if (m->needleDib) DeleteObject(m->needleDib);
  std::free(m->needleHeader);
  m->needleDib = nullptr;
  m->needleHeader = nullptr;
  // No real angle is near this value, so the next draw is certain to fill the new work DIB.
  m->needleAngle = -1000.0f;
}
