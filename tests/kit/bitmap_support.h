// Helpers of the bitmap tests: loaded bitmaps that free themselves, their
// pixels, and small pictures.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/bitmap_file.h"
#include "kit/pkg.h"
#include "platform/platform.h"
#include "tools/lib/bmp_writer.h"

namespace test {

// The caller's slots of a load, freed at the end.
struct LoadedBitmap {
  kit::PkgArchive* archive = nullptr;
  kit::DibHeader* header = nullptr;
  HBITMAP bitmap = nullptr;
  int32_t width = -1;
  int32_t height = -1;

  ~LoadedBitmap() {
    kit::Bitmap_Free(&header, &bitmap);
    kit::Pkg_Close(archive);
  }
  int32_t Load(const std::string& path) {
    return kit::Bitmap_LoadFile(&archive, path.c_str(), nullptr, &header, &bitmap, &width, &height);
  }
  int32_t FromBytes(const std::string& bytes) {
    std::vector<uint8_t> heap(bytes.begin(), bytes.end());  // exact size: over-reads show
    return kit::Bitmap_FromBmp(heap.data(), static_cast<int32_t>(heap.size()), nullptr, &header,
                               &bitmap, &width, &height);
  }
  bool Empty() const { return header == nullptr && bitmap == nullptr; }
};

inline DIBSECTION SectionOf(HBITMAP bitmap) {
  DIBSECTION ds{};
  GetObject(bitmap, sizeof ds, &ds);
  return ds;
}

// All stored rows of a DIB section.
inline std::string PixelBytes(HBITMAP bitmap) {
  DIBSECTION ds = SectionOf(bitmap);
  return std::string(static_cast<const char*>(ds.dsBm.bmBits),
                     static_cast<size_t>(ds.dsBm.bmWidthBytes) * ds.dsBm.bmHeight);
}

// The 16-bit pixel at (x, y) of stored row y.
inline uint16_t Pixel16(HBITMAP bitmap, int32_t x, int32_t y) {
  DIBSECTION ds = SectionOf(bitmap);
  uint16_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(ds.dsBm.bmBits) + y * ds.dsBm.bmWidthBytes + 2 * x, 2);
  return v;
}

// The 8-bit index at (x, y) of stored row y.
inline uint8_t Index8(HBITMAP bitmap, int32_t x, int32_t y) {
  DIBSECTION ds = SectionOf(bitmap);
  return static_cast<const uint8_t*>(ds.dsBm.bmBits)[y * ds.dsBm.bmWidthBytes + x];
}

inline COLORREF PaletteColour(const kit::DibHeader* h, uint8_t index) {
  const RGBQUAD& q = kit::Dib_Palette(h)[index];
  return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// A width x height picture of palette indexes (x + 3y) % colours, with a
// palette of distinct colours and, when asked, alpha values (7x + y) % 256.
inline tools::BmpPicture Indexed(int32_t width, int32_t height, int colours, bool alpha) {
  tools::BmpPicture p;
  p.width = width;
  p.height = height;
  for (int i = 0; i < colours; ++i)
    p.palette.push_back(RGB(i * 37 % 256, i * 91 % 256, 255 - i));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      p.indexes.push_back(static_cast<uint8_t>((x + 3 * y) % colours));
      if (alpha) p.alpha.push_back(static_cast<uint8_t>((7 * x + y) % 256));
    }
  }
  return p;
}

// A picture of colours that differ in every channel from pixel to pixel.
inline tools::BmpPicture Coloured(int32_t width, int32_t height) {
  tools::BmpPicture p;
  p.width = width;
  p.height = height;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      p.colours.push_back(RGB(x * 29 + y * 3, y * 41 + x, (x ^ y) * 17));
  return p;
}

}  // namespace test
