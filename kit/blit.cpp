/*
 * Draws 8-bit palette images and 16-bit images into 16-bit DIB sections by writing their memory.
 * Gfx_BlitToDC turns GDI handles into DIBSECTIONs and finds the palette or alpha plane,
 * Gfx_BlitSurface picks the path by source depth, and the rows are written in Gfx_BlitPal8 or
 * Gfx_Blit16Ex. Both clip first, ask Gfx_PixelOps for functions that fit the target's masks, then
 * take each row through blit_rows or a pixel loop, two paths meant to give equal pixels.
 * Gfx_StretchCopy stands apart, with its own clipping. Blits share only the g_rowKernels flag and,
 * within a thread, the pair table's scratch.
 */
#include "kit/blit.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "kit/bitmap_file.h"
#include "kit/blit_rows.h"
#include "kit/draw_surface.h"
#include "kit/surface_rows.h"

namespace kit {

namespace {

constexpr COLORREF kNoKey = 0xFFFFFFFFu;
constexpr int32_t kModeCopy = 2;
constexpr int32_t kModeKeyed = 1;

// A blit's rectangle, clipped in 64 bits.
struct BlitRect {
  int64_t dx, dy, w, h, sx, sy;
};

// Negative source origins shift the target and shrink the size; then
// negative target origins shrink the size and advance the source; then the
// size is cut to what both bitmaps hold.
BlitRect Clip(int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy, int64_t sourceWidth,
              int64_t sourceHeight, int64_t targetWidth, int64_t targetHeight) {
  // With dx = -5, w = 10, sx = -2 the source step gives dx = -3, w = 8, sx = 0, and the target
  // step then gives dx = 0, w = 5, sx = 3. The source goes first because its shift can bring a
  // negative dx nearer to 0 or past it.
  BlitRect r{dx, dy, w, h, sx, sy};
  if (r.sx < 0) {
    r.dx -= r.sx;
    r.w += r.sx;
    r.sx = 0;
  }
  if (r.sy < 0) {
    r.dy -= r.sy;
    r.h += r.sy;
    r.sy = 0;
  }
  if (r.dx < 0) {
    r.w += r.dx;
    r.sx -= r.dx;
    r.dx = 0;
  }
  if (r.dy < 0) {
    r.h += r.dy;
    r.sy -= r.dy;
    r.dy = 0;
  }
  // The size can come out zero or negative when nothing overlaps, so callers test w and h before
  // touching a pixel.
  r.w = std::min(r.w, sourceWidth - r.sx);
  r.h = std::min(r.h, sourceHeight - r.sy);
  r.w = std::min(r.w, targetWidth - r.dx);
  r.h = std::min(r.h, targetHeight - r.dy);
  return r;
}

// An 8-bit DIB section's bytes: rows of `rowBytes`, stored bottom-up.
struct Rows8 {
  const uint8_t* bits;
  int64_t width, height, rowBytes;
  int32_t planes;
};

// Fills `rows` only on success. Rows shorter than the width are refused, since the blit reads up
// to `width` bytes from each.
bool Section8(const DIBSECTION* s, Rows8* rows) {
  if (!s) return false;
  const BITMAP& bm = s->dsBm;
  if (bm.bmBitsPixel != 8 || !bm.bmBits || bm.bmWidth <= 0 || bm.bmHeight <= 0 || bm.bmWidthBytes < bm.bmWidth) {
    return false;
  }
  *rows = {static_cast<const uint8_t*>(bm.bmBits), bm.bmWidth, bm.bmHeight, bm.bmWidthBytes, bm.bmPlanes};
  return true;
}

// The mode's blend with the last result kept: a run of equal source and
// target pixels is mixed once.
class CachedBlend {
 public:
  CachedBlend(PixelBlendFn blend, int32_t alpha) : blend_(blend), alpha_(alpha) {}
  // `sourceKey` must determine `source` for the object's whole life, because only the key is
  // compared: the palette blit passes the index, the 16-bit blit the pixel itself.
  uint16_t operator()(uint32_t sourceKey, uint16_t target, uint16_t source) {
    if (!valid_ || sourceKey != lastSource_ || target != lastTarget_) {
      valid_ = true;
      lastSource_ = sourceKey;
      lastTarget_ = target;
      lastResult_ = blend_(target, source, alpha_);
    }
    return lastResult_;
  }

 private:
  PixelBlendFn blend_;
  int32_t alpha_;
  // Without this flag a first pair of key 0 and target 0 would match the zeroed fields and return
  // 0 unmixed.
  bool valid_ = false;
  uint32_t lastSource_ = 0;
  uint16_t lastTarget_ = 0, lastResult_ = 0;
};

// The alpha-plane rule: a is the weight of the source.
bool ApplyPlane(uint8_t a, uint16_t source, PixelBlendFn weighted, uint16_t* target) {
  // `weighted` keeps its weight of the first argument, so source and target trade places here
  // compared with the uniform blend. 0 and 255 are handled apart because the weighted mix works in
  // coarser steps than whole alphas.
  if (a == 0) return false;
  *target = a == 255 ? source : weighted(source, *target, a);
  return true;
}

// In RGB565 the default 64 becomes 64 >> 2 = 16 of 64 parts, so a quarter of the target stays.
int32_t BlendAlpha(int32_t mode) { return mode == 0 ? 64 : mode; }

// Rows through the SSE2 row kernels (blit_rows.h), or pixel by pixel.
std::atomic<bool> g_rowKernels{true};

// The scratch of a palette's pair table (blit_rows.h) for a blit of
// `pixels` pixels, or null when looking indexes up one by one costs less
// than making the table (256 KiB, about as long as 30,000 single lookups).
// One a thread, kept for its later blits (a picture blitted again with
// the same palette finds its table made).
blit_rows::PairScratch* PairScratchFor(int64_t pixels) {
  constexpr int64_t kWorthPairs = 65536;
  if (pixels < kWorthPairs) return nullptr;
  struct Owned {
    std::unique_ptr<uint32_t[]> words;
    blit_rows::PairScratch scratch;
  };
  // The table made from this scratch points into it, so it holds only until the same thread makes
  // another table with other pixels.
  thread_local Owned owned;
  // A failed allocation leaves `words` null: this blit looks up single indexes, and the next large
  // one tries again.
  if (!owned.words) {
    owned.words.reset(new (std::nothrow) uint32_t[blit_rows::kPalettePairs]);
    owned.scratch.pairs = owned.words.get();
  }
  return owned.words ? &owned.scratch : nullptr;
}

// The mixing kernels split pixels at these fixed bit positions. Copying and keying move whole
// pixels and need no such test.
bool Is565(const DWORD* masks) {
  return masks && masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F;
}

// Whether the pixels of two 16-bit surfaces share memory: their rows are
// then walked pixel by pixel, in the order the rules read and write them.
bool Overlapping(const SurfaceRows& a, const SurfaceRows& b) {
  // Compares the whole surfaces as half-open ranges, not the blitted rectangles, so a blit within
  // one bitmap counts as overlapping even when its two rectangles are apart.
  const uint16_t* aEnd = a.bits + a.Index(a.height);
  const uint16_t* bEnd = b.bits + b.Index(b.height);
  return a.bits < bEnd && b.bits < aEnd;
}

// Asking with alpha 0 gets the weighted mix rather than the half mix, which would ignore the
// differing weight ApplyPlane passes for each pixel.
PixelBlendFn WeightedBlend(const DWORD* masks) {
  PixelBlendFn blend;
  Gfx_PixelOps(masks, nullptr, nullptr, &blend, 0);
  return blend;
}

bool SectionOf(HGDIOBJ bitmap, DIBSECTION* ds) {
  *ds = DIBSECTION{};
  // GetObject returns the full DIBSECTION size only for a DIB section; for a plain bitmap it fills
  // just the BITMAP part and returns less.
  return GetObject(bitmap, sizeof *ds, ds) == static_cast<int>(sizeof *ds) && ds->dsBm.bmBitsPixel != 0;
}

}  // namespace

int32_t Gfx_BlitPal8(const DIBSECTION* target, int32_t dx, int32_t dy, int32_t w, int32_t h,
                     const DIBSECTION* source, int32_t sx, int32_t sy, DWORD, int32_t mode,
                     COLORREF key, int32_t paletteCount, const RGBQUAD* palette) {
  SurfaceRows t;
  Rows8 s;
  if (!Gfx_SectionRows(target, &t) || !Section8(source, &s)) return 0;
  const BlitRect r = Clip(dx, dy, w, h, sx, sy, s.width, s.height, t.width, t.height);
  if (r.w <= 0 || r.h <= 0) return 1;
  const int32_t alpha = BlendAlpha(mode);
  PixelFromColourFn fromColour;
  PixelBlendFn blend;
  Gfx_PixelOps(t.masks, &fromColour, nullptr, &blend, alpha);
  const PixelBlendFn weighted = WeightedBlend(t.masks);
  uint16_t entries[256];
  uint8_t keyed[256];  // 1 where the entry's colour is the key
  // Entries past the palette's count start as black, and as keyed when the key is black, so a
  // stray index still reads a defined pixel.
  std::fill_n(entries, 256, fromColour(0));
  std::fill_n(keyed, 256, key != kNoKey && (key & 0xFFFFFF) == 0);
  const int32_t n = palette ? std::clamp(paletteCount, 0, 256) : 0;
  for (int32_t i = 0; i < n; ++i) {
    const COLORREF colour = RGB(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue);
    entries[i] = fromColour(colour);
    keyed[i] = key != kNoKey && colour == (key & 0xFFFFFF);
  }
  const uint8_t* plane = palette && s.planes > 9999 ? reinterpret_cast<const uint8_t*>(palette) + 1024 : nullptr;
  // The palette kernels take no alpha plane, so a plane forces the pixel loop.
  const bool kernels = g_rowKernels.load(std::memory_order_relaxed) && !plane &&
                       (mode == kModeCopy || mode == kModeKeyed || Is565(t.masks));
  blit_rows::PaletteTable table;
  if (kernels) {
    // Copy mode ignores the key, so its table is made with no index left out.
    static constexpr uint8_t kKeepAll[256] = {};
    // Rows the wide lookups take need no pair table.
    const bool wide = (mode == kModeCopy || mode == kModeKeyed) && r.w >= blit_rows::kWideRow && blit_rows::WideLookups();
    blit_rows::MakePaletteTable(entries, mode == kModeCopy ? kKeepAll : keyed,
                                wide ? nullptr : PairScratchFor(r.w * r.h), &table);
  }
  CachedBlend mix(blend, alpha);
  for (int64_t row = r.sy; row < r.sy + r.h; ++row) {
    // Row 0 is the picture's top but is stored last: with 10 rows it starts at 9 * rowBytes. The
    // alpha plane uses the same offset.
    const int64_t stored = (s.height - 1 - row) * s.rowBytes;
    const uint8_t* src = s.bits + stored;
    const uint8_t* alphaRow = plane ? plane + stored : nullptr;
    // Shifted so that one column number serves both rows: with dx = 5 and sx = 2, dst[2] is the
    // target's column 5.
    uint16_t* dst = t.Row(r.dy + row - r.sy) + (r.dx - r.sx);
    if (kernels) {
      if (mode == kModeCopy || mode == kModeKeyed) {
        blit_rows::Palette(dst + r.sx, src + r.sx, r.w, table);
      } else {
        blit_rows::PaletteBlend565(dst + r.sx, src + r.sx, r.w, table, alpha);
      }
      continue;
    }
    for (int64_t col = r.sx; col < r.sx + r.w; ++col) {
      const uint8_t index = src[col];
      uint16_t& px = dst[col];
      // The order of the tests sets the precedence: a plane overrides mode and key, and copying
      // comes before the key test.
      if (alphaRow) {
        ApplyPlane(alphaRow[col], entries[index], weighted, &px);
      } else if (mode == kModeCopy) {
        px = entries[index];
      } else if (keyed[index]) {
        continue;
      } else if (mode == kModeKeyed) {
        px = entries[index];
      } else {
        px = mix(index, px, entries[index]);
      }
    }
  }
  return 1;
}

int32_t Gfx_Blit16Ex(const DIBSECTION* target, int32_t dx, int32_t dy, int32_t w, int32_t h,
                     const DIBSECTION* source, int32_t sx, int32_t sy, DWORD, int32_t mode,
                     COLORREF key, const uint8_t* plane, int32_t planeOrder) {
  SurfaceRows t, s;
  if (!Gfx_SectionRows(target, &t) || !Gfx_SectionRows(source, &s)) return 0;
  // Clips to the row lengths, padding included, so that a blit of the full rows can be recognised
  // below as a whole-surface copy.
  BlitRect r = Clip(dx, dy, w, h, sx, sy, s.rowLength, s.height, t.rowLength, t.height);
  // An unknown order drops the plane, and mode and key then apply as usual.
  if (planeOrder != kPlaneTopDown && planeOrder != kPlaneBottomUp) plane = nullptr;
  const int64_t planeRowBytes = (int64_t{s.width} + 3) / 4 * 4;
  // Section rows may be longer than the plane's: a width of 5 gives plane rows of 8 bytes, and
  // columns past them have no alpha.
  if (plane) r.w = std::min(r.w, planeRowBytes - r.sx);
  if (r.w <= 0 || r.h <= 0) return 1;
  // Equal row lengths and heights let the surface move as one block. memmove also allows source
  // and target to be the same memory.
  if (mode == kModeCopy && !plane && t.rowLength == s.rowLength && t.height == s.height && r.dx == 0 &&
      r.dy == 0 && r.sx == 0 && r.sy == 0 && r.w == t.rowLength && r.h == t.height) {
    std::memmove(t.bits, s.bits, t.Index(t.height) * sizeof(uint16_t));
    return 1;
  }
  const int32_t alpha = BlendAlpha(mode);
  PixelFromColourFn fromColour;
  PixelBlendFn blend;
  Gfx_PixelOps(t.masks, &fromColour, nullptr, &blend, alpha);
  const PixelBlendFn weighted = WeightedBlend(t.masks);
  const bool keyed = key != kNoKey;
  // The key is compared in the target's pixel format, so different colours that convert to the
  // same 16 bits all count as the key. The palette blit compares full 24-bit colours instead.
  const uint16_t keyPixel = fromColour(key);
  CachedBlend mix(blend, alpha);
  // Columns of the target's row padding are left alone.
  const int64_t width = std::min(r.w, int64_t{t.width} - r.dx);
  // The kernels load several pixels before storing any, and the copy uses memcpy, so both need
  // surfaces that don't overlap.
  const bool kernels = g_rowKernels.load(std::memory_order_relaxed) && !Overlapping(t, s) &&
                       (plane ? Is565(t.masks) : mode == kModeCopy || mode == kModeKeyed || Is565(t.masks));
  for (int64_t row = r.sy; row < r.sy + r.h; ++row) {
    const uint16_t* src = s.Row(row);
    const uint8_t* alphaRow = nullptr;
    // For a bottom-up plane of 10 rows, source row 2 reads plane row 7.
    if (plane) alphaRow = plane + (planeOrder == kPlaneTopDown ? row : s.height - 1 - row) * planeRowBytes;
    uint16_t* dst = t.Row(r.dy + row - r.sy) + (r.dx - r.sx);
    if (kernels) {
      // A dx inside the target's padding makes the width zero or negative, which the memcpy's
      // size_t cast would turn into a huge count.
      if (width <= 0) continue;
      if (alphaRow) {
        blit_rows::Plane565(dst + r.sx, src + r.sx, alphaRow + r.sx, width);
      } else if (mode == kModeCopy) {
        std::memcpy(dst + r.sx, src + r.sx, static_cast<size_t>(width) * sizeof(uint16_t));
      } else if (mode == kModeKeyed) {
        blit_rows::Keyed(dst + r.sx, src + r.sx, width, keyed, keyPixel);
      } else {
        blit_rows::Blend565(dst + r.sx, src + r.sx, width, alpha, keyed, keyPixel);
      }
      continue;
    }
    // Runs left to right and top to bottom, so on overlapping surfaces later reads see the pixels
    // already written.
    for (int64_t col = r.sx; col < r.sx + width; ++col) {
      const uint16_t pixel = src[col];
      uint16_t& px = dst[col];
      if (alphaRow) {
        ApplyPlane(alphaRow[col], pixel, weighted, &px);
      } else if (mode == kModeCopy) {
        px = pixel;
      } else if (keyed && pixel == keyPixel) {
        continue;
      } else if (mode == kModeKeyed) {
        px = pixel;
      } else {
        px = mix(pixel, px, pixel);
      }
    }
  }
  return 1;
}

// Each blit reads the flag once before its rows, so a change affects later blits and not one
// already running.
bool Gfx_SetBlitRowKernels(bool on) { return g_rowKernels.exchange(on); }

int32_t Gfx_Blit16Masked(const DIBSECTION* target, int32_t dx, int32_t dy, int32_t w, int32_t h,
                         const DIBSECTION* source, int32_t sx, int32_t sy, DWORD rop, int32_t mode,
                         COLORREF key, const uint8_t* plane) {
  return Gfx_Blit16Ex(target, dx, dy, w, h, source, sx, sy, rop, mode, key, plane, kPlaneTopDown);
}

int32_t Gfx_Blit16(const DIBSECTION* target, int32_t dx, int32_t dy, int32_t w, int32_t h,
                   const DIBSECTION* source, int32_t sx, int32_t sy, DWORD rop, int32_t mode,
                   COLORREF key) {
  return Gfx_Blit16Masked(target, dx, dy, w, h, source, sx, sy, rop, mode, key, nullptr);
}

int32_t Gfx_BlitSurface(const DIBSECTION* target, int32_t dx, int32_t dy, int32_t w, int32_t h,
                        const DIBSECTION* source, int32_t sx, int32_t sy, DWORD rop, int32_t mode,
                        COLORREF key, int32_t paletteCount, const RGBQUAD* palette) {
  if (!target || !source || target->dsBm.bmBitsPixel != 16) return 0;
  switch (source->dsBm.bmBitsPixel) {
    case 8:
      return Gfx_BlitPal8(target, dx, dy, w, h, source, sx, sy, rop, mode, key, paletteCount, palette);
    case 16:
      return Gfx_Blit16(target, dx, dy, w, h, source, sx, sy, rop, mode, key);
    default:
      return 0;
  }
}

int32_t Gfx_BlitToDC(HDC dc, int32_t dx, int32_t dy, int32_t w, int32_t h, const DibHeader* header,
                     HBITMAP source, int32_t sx, int32_t sy, DWORD rop, int32_t mode, COLORREF key) {
  if (!dc || !source) return 0;
  HGDIOBJ current = GetCurrentObject(dc, OBJ_BITMAP);
  if (!current) {
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return 0;
    HGDIOBJ old = SelectObject(memory, source);
    if (old) {
      BitBlt(dc, dx, dy, w, h, memory, sx, sy, rop);
      // The source must leave the memory DC before that is deleted, or it would stay selected and
      // unusable in another DC.
      SelectObject(memory, old);
    }
    DeleteDC(memory);
    return 0;
  }
  DIBSECTION t, s;
  if (!SectionOf(current, &t) || !SectionOf(source, &s)) return 0;
  const RGBQUAD* palette = nullptr;
  int32_t paletteCount = 0;
  RGBQUAD system[256] = {};
  if (header) {
    // Carries the header's plane count along, because Gfx_BlitPal8 recognises an alpha plane by
    // it.
    s.dsBm.bmPlanes = header->info.biPlanes;
    if (s.dsBm.bmBitsPixel == 8 && header->info.biBitCount == 8) {
      palette = Dib_Palette(header);
      paletteCount = 256;
    } else if (s.dsBm.bmBitsPixel == 16 && header->info.biPlanes >= kDibAlphaMarker) {
      const uint8_t* plane = reinterpret_cast<const uint8_t*>(header) + sizeof(DibHeader);
      return Gfx_Blit16Masked(&t, dx, dy, w, h, &s, sx, sy, rop, mode, key, plane);
    }
  } else if (s.dsBm.bmBitsPixel == 8) {
    // GetDIBColorTable reads the bitmap selected into the DC, so the source takes the target's
    // place for a moment. If that fails the palette stays null and every index draws black.
    if (HGDIOBJ old = SelectObject(dc, source)) {
      paletteCount = static_cast<int32_t>(GetDIBColorTable(dc, 0, 256, system));
      SelectObject(dc, old);
      palette = system;
    }
  }
  return Gfx_BlitSurface(&t, dx, dy, w, h, &s, sx, sy, rop, mode, key, paletteCount, palette);
}

int32_t Gfx_StretchCopy(HBITMAP target, int32_t dx, int32_t dy, int32_t dw, int32_t dh, HBITMAP source,
                        int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  if (!target || !source) return 0;
  DIBSECTION td, sd;
  SurfaceRows t, s;
  if (!SectionOf(target, &td) || !SectionOf(source, &sd)) return 0;
  if (!Gfx_SectionRows(&td, &t) || !Gfx_SectionRows(&sd, &s)) return 0;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return 1;
  // Source pixels per target pixel in 1/256 steps: 100 onto 200 gives 128.
  const int64_t stepX = int64_t{sw} * 256 / dw, stepY = int64_t{sh} * 256 / dh;
  // Only target rows and columns inside the bitmap are visited; `i` still counts from the
  // unclipped edge, so clipping doesn't shift the picture.
  const int64_t firstRow = std::max<int64_t>(0, -int64_t{dy});
  const int64_t endRow = std::min<int64_t>(dh, int64_t{t.height} - dy);
  const int64_t firstCol = std::max<int64_t>(0, -int64_t{dx});
  const int64_t endCol = std::min<int64_t>(dw, int64_t{t.width} - dx);
  for (int64_t i = firstRow; i < endRow; ++i) {
    // With sy = 0, sh = 100 and dh = 200, i = 0 gives 50 - 50 = 0 and i = 199 gives 50 + 49 = 99.
    // The shift rounds down: i = 99 takes row 49, where division towards zero would give row 50 a
    // third time.
    const int64_t row = sy + sh / 2 + (((i - dh / 2) * stepY) >> 8);
    if (row < 0 || row >= s.height) continue;
    const uint16_t* src = s.Row(row);
    uint16_t* dst = t.Row(dy + i);
    for (int64_t j = firstCol; j < endCol; ++j) {
      const int64_t col = sx + sw / 2 + (((j - dw / 2) * stepX) >> 8);
      // Columns that fall outside the source leave the target pixel as it was, like the rows
      // skipped above.
      if (col >= 0 && col < s.width) dst[dx + j] = src[col];
    }
  }
  return 1;
}

}  // namespace kit
