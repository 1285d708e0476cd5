// Helpers of the drawing tests: RGB565 surfaces with an optional depth
// buffer, pixel access in plain and negated rows, and a pixel hash.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/draw_surface.h"

namespace drawtest {

inline uint16_t Px(COLORREF c) { return kit::Pixel565_FromRgb(c); }

class Surface {
 public:
  Surface(int32_t w, int32_t h, bool withDepth = false, int16_t clearDepth = -30000) {
    s_.bitmap = kit::Gfx_CreateDib565(w, h, &bits_);
    EXPECT_NE(s_.bitmap, nullptr);
    EXPECT_EQ(GetObject(s_.bitmap, sizeof s_.section, &s_.section), static_cast<int>(sizeof s_.section));
    if (withDepth) {
      depth_.assign(static_cast<size_t>(h) * static_cast<size_t>(rowLength()), clearDepth);
      s_.depth = depth_.data();
    }
  }
  ~Surface() { DeleteObject(s_.bitmap); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  kit::DrawSurface* get() { return &s_; }
  const DIBSECTION* section() const { return &s_.section; }
  HBITMAP bitmap() const { return s_.bitmap; }
  int32_t width() const { return s_.section.dsBm.bmWidth; }
  int32_t height() const { return s_.section.dsBm.bmHeight; }
  int32_t rowLength() const { return s_.section.dsBm.bmWidthBytes / 2; }

  uint16_t& At(int32_t x, int32_t row) { return static_cast<uint16_t*>(bits_)[row * rowLength() + x]; }
  // Negated rows: y = 0 is the top row.
  uint16_t& AtNeg(int32_t x, int32_t y) { return At(x, -y); }
  int16_t Depth(int32_t x, int32_t row) const { return depth_[static_cast<size_t>(row * rowLength() + x)]; }

  void Fill(COLORREF c) { kit::Gfx_ClearSurface(&s_, -30000, c); }
  // Pixels of the visible columns that differ from `background`.
  int32_t CountNot(uint16_t background) {
    int32_t n = 0;
    for (int32_t y = 0; y < height(); ++y) {
      for (int32_t x = 0; x < width(); ++x) n += At(x, y) != background;
    }
    return n;
  }
  int32_t CountRowNot(int32_t row, uint16_t background) {
    int32_t n = 0;
    for (int32_t x = 0; x < width(); ++x) n += At(x, row) != background;
    return n;
  }
  // FNV-1a over the visible pixels, row by row.
  uint64_t Hash() {
    uint64_t h = 1469598103934665603ull;
    for (int32_t y = 0; y < height(); ++y) {
      for (int32_t x = 0; x < width(); ++x) {
        const uint16_t p = At(x, y);
        for (int b = 0; b < 2; ++b) {
          h ^= (p >> (8 * b)) & 0xFF;
          h *= 1099511628211ull;
        }
      }
    }
    return h;
  }
  // The picture as rows of characters: '.' for `background`, '#' otherwise.
  std::string Picture(uint16_t background) {
    std::string s;
    for (int32_t y = 0; y < height(); ++y) {
      for (int32_t x = 0; x < width(); ++x) s += At(x, y) == background ? '.' : '#';
      s += '\n';
    }
    return s;
  }

 private:
  kit::DrawSurface s_{};
  void* bits_ = nullptr;
  std::vector<int16_t> depth_;
};

}  // namespace drawtest
