/*
 * Paints shapes and labels onto a float canvas and turns the result into a palette or 24-bit
 * picture. A shape method supplies a test for "inside" and a bounding box; the sampler turns these
 * into coverage per pixel, and glyphs and whole canvases go straight to the blending step, where
 * pixels are written. Later calls cover earlier ones, so the call order is the stacking order. The
 * font face must be opened before labels are drawn, and its current pixel size is state shared by
 * measuring and drawing.
 */
#include "tools/lib/skin_painter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "tools/lib/text_codes.h"

namespace tools {

namespace {

constexpr int kSamples = 4;  // per axis

float Channel(uint32_t colour, int shift) { return static_cast<float>((colour >> shift) & 0xFF) / 255.0f; }

// Pulls the point to the nearest spot of the rectangle shrunk by r and compares that distance with
// r, so straight sides and corners need one test. With a 20 x 20 box and r = 5, point (1, 1) goes
// to (5, 5): 16 + 16 = 32 exceeds 25, so it is outside. r must not exceed half the shorter side,
// or the clamp bounds cross.
bool InRoundRect(float x, float y, float x0, float y0, float x1, float y1, float r) {
  if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
  const float cx = std::clamp(x, x0 + r, x1 - r);
  const float cy = std::clamp(y, y0 + r, y1 - r);
  const float dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= r * r;
}

// Projects the point onto the segment and clamps to its ends. For (0, 0)-(10, 0) and point (13,
// 4), t = 1.3 becomes 1 and the distance is 5. `length` is the squared length; when it is zero the
// segment counts as a single point.
float SegmentDistance(float px, float py, float x0, float y0, float x1, float y1) {
  const float vx = x1 - x0, vy = y1 - y0;
  const float length = vx * vx + vy * vy;
  float t = length > 0 ? ((px - x0) * vx + (py - y0) * vy) / length : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  const float dx = px - (x0 + t * vx), dy = py - (y0 + t * vy);
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

LabelFace::~LabelFace() {
  // The face goes first: closing the library also destroys its faces, so the other order would
  // release the face twice.
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

bool LabelFace::Open(const std::string& hostPath) {
  if (!library_ && FT_Init_FreeType(&library_) != 0) return false;
  // The library is kept between calls, but the earlier face is dropped. Clearing the pointer keeps
  // a failed open from leaving a released face behind.
  if (face_) FT_Done_Face(face_);
  face_ = nullptr;
  return FT_New_Face(library_, hostPath.c_str(), 0, &face_) == 0;
}

int LabelFace::Width(std::string_view utf8, int pixelSize) const {
  if (!face_) return 0;
  // Changes the size set on the shared face even though the method is const, so a caller must set
  // its own size again if it needs another.
  FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize));
  int width = 0;
  for (char16_t c : Utf16Of(utf8)) {
    if (FT_Load_Char(face_, c, FT_LOAD_DEFAULT) != 0) continue;
    // Advances are in 1/64 pixel: 832 >> 6 gives 13. Text steps by the same whole pixels, which
    // keeps its centring in line with this sum.
    width += static_cast<int>(face_->glyph->advance.x >> 6);
  }
  return width;
}

SkinCanvas::SkinCanvas(int width, int height)
    : width_(width), height_(height), rgba_(static_cast<size_t>(width) * height * 4, 0.0f) {}

// Source-over blending on straight colour; pixels off the canvas are dropped, so callers need not
// clip. Red at coverage 0.5 over opaque blue gives (0.5, 0, 0.5) with coverage 1, while over a
// clear pixel it stays pure red with coverage 0.5.
void SkinCanvas::Blend(int x, int y, uint32_t colour, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
  float* p = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
  const float a = std::min(coverage, 1.0f);
  const float out = a + p[3] * (1 - a);
  const float src[3] = {Channel(colour, 0), Channel(colour, 8), Channel(colour, 16)};
  for (int i = 0; i < 3; ++i)
    p[i] = out > 0 ? (src[i] * a + p[i] * p[3] * (1 - a)) / out : 0;
  // Stored last, because the colour loop still needs the old coverage.
  p[3] = out;
}

void SkinCanvas::Paint(const Inside& inside, uint32_t colour, float opacity, float x0, float y0,
                       float x1, float y1, bool convex) {
  const int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
  const int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
  const int ix1 = std::min(width_, static_cast<int>(std::ceil(x1)) + 1);
  const int iy1 = std::min(height_, static_cast<int>(std::ceil(y1)) + 1);
  for (int y = iy0; y < iy1; ++y) {
    for (int x = ix0; x < ix1; ++x) {
      // Corners are taken just inside the pixel because a rectangle's far edge counts as outside:
      // with x1 = 20, pixel 19 would fail at 20.0 but passes at 19.999. Shapes with holes or
      // notches must pass convex = false, since a gap could lie between four inside corners.
      if (convex && inside(x + 0.001f, y + 0.001f) && inside(x + 0.999f, y + 0.001f) &&
          inside(x + 0.001f, y + 0.999f) && inside(x + 0.999f, y + 0.999f)) {
        Blend(x, y, colour, opacity);
        continue;
      }
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          if (inside(x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples)) ++hits;
      // Coverage moves in sixteenths: 4 hits at opacity 0.5 blend with 0.125.
      if (hits) Blend(x, y, colour, opacity * hits / (kSamples * kSamples));
    }
  }
}

SkinCanvas& SkinCanvas::RoundRect(float x0, float y0, float x1, float y1, float radius,
                                  uint32_t colour, float opacity) {
  Paint([=](float x, float y) { return InRoundRect(x, y, x0, y0, x1, y1, radius); }, colour,
        opacity, x0, y0, x1, y1, true);
  return *this;
}

SkinCanvas& SkinCanvas::RoundFrame(float x0, float y0, float x1, float y1, float radius,
                                   float thickness, uint32_t colour) {
  // Taking the thickness off the radius keeps inner and outer corner arcs on the same centre:
  // radius 8 and thickness 3 give 5. A thickness above the radius gives square inner corners.
  const float inner = std::max(0.0f, radius - thickness);
  Paint(
      [=](float x, float y) {
        return InRoundRect(x, y, x0, y0, x1, y1, radius) &&
               !InRoundRect(x, y, x0 + thickness, y0 + thickness, x1 - thickness, y1 - thickness,
                            inner);
      },
      colour, 1.0f, x0, y0, x1, y1, false);
  return *this;
}

SkinCanvas& SkinCanvas::Disc(float cx, float cy, float r, uint32_t colour) {
  Paint([=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; },
        colour, 1.0f, cx - r, cy - r, cx + r, cy + r, true);
  return *this;
}

SkinCanvas& SkinCanvas::Ring(float cx, float cy, float r, float thickness, uint32_t colour) {
  // The band grows inwards from r. The thickness should not exceed r, because the inner radius is
  // squared and its sign would be lost.
  const float inner = r - thickness;
  Paint(
      [=](float x, float y) {
        const float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d <= r * r && d >= inner * inner;
      },
      colour, 1.0f, cx - r, cy - r, cx + r, cy + r, false);
  return *this;
}

// Both ends are round and reach half the width beyond the end points, so strokes sharing an end
// point join without a gap.
SkinCanvas& SkinCanvas::Line(float x0, float y0, float x1, float y1, float width, uint32_t colour) {
  const float half = width / 2;
  Paint([=](float x, float y) { return SegmentDistance(x, y, x0, y0, x1, y1) <= half; }, colour,
        1.0f, std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half,
        std::max(y0, y1) + half, true);
  return *this;
}

SkinCanvas& SkinCanvas::Polygon(const std::vector<CanvasPoint>& points, uint32_t colour) {
  if (points.size() < 3) return *this;
  float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
  for (const CanvasPoint& p : points) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  Paint(
      [&points](float x, float y) {
        bool inside = false;
        // j starts at the last point, so the outline closes itself and the first point need not be
        // repeated.
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
          const CanvasPoint& a = points[i];
          const CanvasPoint& b = points[j];
          // Even-odd rule: each edge crossed to the right of the point flips the result. Comparing
          // both ends with the same strict test counts a shared corner once and skips level edges,
          // which would divide by zero.
          if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
        }
        return inside;
      },
      colour, 1.0f, x0, y0, x1, y1, false);
  return *this;
}

SkinCanvas& SkinCanvas::Text(const LabelFace& face, std::string_view utf8, int pixelSize,
                             float cx, float cy, uint32_t colour) {
  if (!face.face_) return *this;
  FT_Face f = face.face_;
  FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelSize));
  const float ascender = static_cast<float>(f->size->metrics.ascender >> 6);
  const float descender = static_cast<float>(f->size->metrics.descender >> 6);
  float pen = cx - static_cast<float>(face.Width(utf8, pixelSize)) / 2;
  // The descender is negative. With ascender 19, descender -5 and cy = 20 the baseline is 27, so
  // the line spans 8 to 32, centred on 20.
  const float baseline = cy + (ascender + descender) / 2;
  for (char16_t c : Utf16Of(utf8)) {
    if (FT_Load_Char(f, c, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = f->glyph;
    const int left = static_cast<int>(std::lround(pen)) + g->bitmap_left;
    // bitmap_top is measured upwards from the baseline while canvas rows grow downwards, hence the
    // subtraction.
    const int top = static_cast<int>(std::lround(baseline)) - g->bitmap_top;
    for (unsigned row = 0; row < g->bitmap.rows; ++row)
      for (unsigned col = 0; col < g->bitmap.width; ++col) {
        const uint8_t v = g->bitmap.buffer[row * g->bitmap.pitch + col];
        if (v) Blend(left + static_cast<int>(col), top + static_cast<int>(row), colour, v / 255.0f);
      }
    pen += static_cast<float>(g->advance.x >> 6);
  }
  return *this;
}

// Colours are rounded to 8 bits on the way, but coverage is passed on as a float. Clear pixels
// leave this canvas untouched, and parts beyond its edges are cut off.
SkinCanvas& SkinCanvas::Over(const SkinCanvas& top, int x, int y) {
  for (int ty = 0; ty < top.height_; ++ty)
    for (int tx = 0; tx < top.width_; ++tx) {
      const float* t = &top.rgba_[(static_cast<size_t>(ty) * top.width_ + tx) * 4];
      const auto channel = [](float v, int shift) {
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)) << shift;
      };
      Blend(x + tx, y + ty, channel(t[0], 0) | channel(t[1], 8) | channel(t[2], 16), t[3]);
    }
  return *this;
}

uint8_t SkinCanvas::AlphaAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return static_cast<uint8_t>(std::lround(rgba_[(static_cast<size_t>(y) * width_ + x) * 4 + 3] * 255));
}

// Groups painted pixels into coarse colour buckets, keeps the fullest ones as palette entries and
// maps each pixel to its nearest entry. Coverage goes unreduced by the palette into the alpha
// plane.
BmpPicture SkinCanvas::ToPalette() const {
  BmpPicture out;
  out.width = width_;
  out.height = height_;
  const size_t n = static_cast<size_t>(width_) * height_;
  std::vector<uint32_t> colours(n);
  std::map<uint32_t, size_t> counts;
  for (size_t i = 0; i < n; ++i) {
    const float* p = &rgba_[i * 4];
    uint32_t c = 0;
    for (int k = 0; k < 3; ++k) c |= static_cast<uint32_t>(std::lround(p[k] * 255)) << (8 * k);
    colours[i] = c;
    // Keeps the top four bits of each channel, so 0x123456 falls in bucket 0x103050 with its close
    // neighbours. Clear pixels are left out so that they take no palette entry.
    if (p[3] > 0) ++counts[c & 0xF0F0F0];
  }
  std::vector<std::pair<size_t, uint32_t>> ranked;
  for (const auto& [bucket, count] : counts) ranked.emplace_back(count, bucket);
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // Each kept bucket's colour is the mean of its pixels.
  std::map<uint32_t, std::array<uint64_t, 4>> sums;
  for (size_t i = 0; i < n; ++i) {
    // Must match the test of the counting pass: then every ranked bucket has at least one pixel
    // here and the mean is not divided by zero.
    if (rgba_[i * 4 + 3] <= 0) continue;
    auto& s = sums[colours[i] & 0xF0F0F0];
    for (int k = 0; k < 3; ++k) s[k] += (colours[i] >> (8 * k)) & 0xFF;
    ++s[3];
  }
  out.palette.push_back(0x00FFFFFF);  // index 0: the clear pixels
  // Index 0 is taken, so at most 255 buckets are kept.
  for (size_t i = 0; i < ranked.size() && out.palette.size() < 256; ++i) {
    const auto& s = sums[ranked[i].second];
    uint32_t c = 0;
    for (int k = 0; k < 3; ++k) c |= static_cast<uint32_t>(s[k] / s[3]) << (8 * k);
    out.palette.push_back(c);
  }
  // Smallest squared distance over the three channels. The search starts at 1 to keep painted
  // pixels off the clear index; on a tie the earlier entry, from a bucket at least as full, wins.
  auto nearest = [&out](uint32_t c) {
    int best = 1;
    int64_t bestD = INT64_MAX;
    for (size_t i = 1; i < out.palette.size(); ++i) {
      int64_t d = 0;
      for (int k = 0; k < 3; ++k) {
        const int64_t e = static_cast<int64_t>((c >> (8 * k)) & 0xFF) - ((out.palette[i] >> (8 * k)) & 0xFF);
        d += e * e;
      }
      if (d < bestD) {
        bestD = d;
        best = static_cast<int>(i);
      }
    }
    return static_cast<uint8_t>(best);
  };
  // Remembers the answer for each exact colour, since one search may scan 255 entries.
  std::map<uint32_t, uint8_t> memo;
  out.indexes.resize(n);
  out.alpha.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t a = static_cast<uint8_t>(std::lround(rgba_[i * 4 + 3] * 255));
    out.alpha[i] = a;
    // Coverage that rounds to 0 counts as clear. The size test covers a canvas with nothing
    // painted, where there is no entry 1 to choose.
    if (a == 0 || out.palette.size() < 2) {
      out.indexes[i] = 0;
      continue;
    }
    auto it = memo.find(colours[i]);
    if (it == memo.end()) it = memo.emplace(colours[i], nearest(colours[i])).first;
    out.indexes[i] = it->second;
  }
  // Pads the palette to a full 256 entries; no index points at the added ones.
  out.palette.resize(256);
  return out;
}

BmpPicture SkinCanvas::Flatten(uint32_t background) const {
  BmpPicture out;
  out.width = width_;
  out.height = height_;
  const size_t n = static_cast<size_t>(width_) * height_;
  out.colours.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const float* p = &rgba_[i * 4];
    uint32_t c = 0;
    for (int k = 0; k < 3; ++k) {
      // Mixes by coverage: black at 0.5 over white gives 0.5 per channel, which rounds to 128, or
      // 0x808080.
      const float v = p[k] * p[3] + Channel(background, 8 * k) * (1 - p[3]);
      c |= static_cast<uint32_t>(std::lround(v * 255)) << (8 * k);
    }
    out.colours[i] = c;
  }
  return out;
}

}  // namespace tools
