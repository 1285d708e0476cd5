// A DIB section selected into its own memory DC, for the GDI tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace gditest {

// What a test wants from a section, in plain terms. Masks count only with BI_BITFIELDS, and an
// empty palette means that no colour table is declared.
struct DibShape {
  int width;
  int height;  // negative: top-down
  int bpp;
  DWORD compression = BI_RGB;
  DWORD masks[3] = {0, 0, 0};
  std::vector<RGBQUAD> palette;
};

// A BITMAPINFO with room for a full colour table or the masks.
struct InfoBuffer {
  BITMAPINFOHEADER header{};
  RGBQUAD colours[256]{};
  // The cast relies on the layout: colours follows the header directly, as the colour array does
  // in BITMAPINFO, just with more entries.
  const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

inline InfoBuffer MakeInfo(const DibShape& s) {
  InfoBuffer b;
  b.header.biSize = sizeof(BITMAPINFOHEADER);
  b.header.biWidth = s.width;
  b.header.biHeight = s.height;
  b.header.biPlanes = 1;
  b.header.biBitCount = static_cast<WORD>(s.bpp);
  b.header.biCompression = s.compression;
  if (s.compression == BI_BITFIELDS) std::memcpy(b.colours, s.masks, sizeof s.masks);
  // Masks and palette both go to the start of colours, so a shape uses one or the other. A palette
  // may hold at most 256 entries, the size of that array.
  if (!s.palette.empty()) {
    b.header.biClrUsed = static_cast<DWORD>(s.palette.size());
    std::memcpy(b.colours, s.palette.data(), s.palette.size() * sizeof(RGBQUAD));
  }
  return b;
}

// Uncompressed, no colour table yet.
inline DibShape Dib(int width, int height, int bpp) {
  DibShape s{width, height, bpp, BI_RGB, {0, 0, 0}, {}};
  return s;
}

inline DibShape Rgb565(int width, int height) {
  DibShape s{width, height, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {}};
  return s;
}

// Turns a COLORREF, red in the low byte, into the blue-first order of a colour table: 0x0000FF
// becomes an entry with rgbRed 255.
inline RGBQUAD Quad(COLORREF c) {
  return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
}

// Owns the bitmap and the DC it is selected into. Copying is deleted because two destructors would
// release the same handles.
class Surface {
 public:
  explicit Surface(const DibShape& shape) {
    InfoBuffer info = MakeInfo(shape);
    bitmap_ = CreateDIBSection(nullptr, info.info(), DIB_RGB_COLORS, &bits_, nullptr, 0);
    EXPECT_NE(bitmap_, nullptr);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
    EXPECT_NE(old_, nullptr);
    DIBSECTION ds;
    EXPECT_EQ(GetObject(bitmap_, sizeof ds, &ds), static_cast<int>(sizeof ds));
    stride_ = ds.dsBm.bmWidthBytes;
    width_ = ds.dsBm.bmWidth;
    height_ = ds.dsBm.bmHeight;
    // bmHeight is positive for either row order, so the direction has to come from the sign of the
    // requested height.
    topDown_ = shape.height < 0;
    bpp_ = shape.bpp;
  }
  ~Surface() {
    // The bitmap is taken out of the DC before either is deleted.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  uint8_t* bytes() const { return static_cast<uint8_t*>(bits_); }
  int stride() const { return stride_; }
  // The stored bytes of visible row y.
  uint8_t* Row(int y) const { return bytes() + static_cast<size_t>(topDown_ ? y : height_ - 1 - y) * stride_; }
  // The pixel's bytes land in the low end of v on a little-endian machine, the rest staying 0.
  // Coordinates are not checked, so callers stay inside the bitmap.
  uint32_t Raw(int x, int y) const {
    uint32_t v = 0;
    std::memcpy(&v, Row(y) + static_cast<size_t>(x) * (bpp_ / 8), static_cast<size_t>(bpp_ / 8));
    return v;
  }
  void SetRaw(int x, int y, uint32_t v) const {
    std::memcpy(Row(y) + static_cast<size_t>(x) * (bpp_ / 8), &v, static_cast<size_t>(bpp_ / 8));
  }
  // Writes pixels only; the padding bytes at the row ends keep their values.
  void Fill(uint32_t v) const {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) SetRaw(x, y, v);
    }
  }

 private:
  HBITMAP bitmap_ = nullptr;
  void* bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  int stride_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool topDown_ = false;
  int bpp_ = 16;
};

// The pixels of a 16-bit surface set to `on`, as a picture of '#' and '.'.
inline std::string Picture(const Surface& s, int w, int h, uint32_t on) {
  std::string out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) out += s.Raw(x, y) == on ? '#' : '.';
    out += '\n';
  }
  return out;
}

}  // namespace gditest
