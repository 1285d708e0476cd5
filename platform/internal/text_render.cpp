#include "platform/internal/text_render.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/internal/kept_glyphs.h"

namespace platform::text {
namespace {

struct GlyphRef {
  FT_Face face = nullptr;
  FT_UInt index = 0;
};

void SizeFace(FT_Face face, int32_t pixels) {
  const FT_Size_Metrics& m = face->size->metrics;
  if (m.x_ppem != pixels || m.y_ppem != pixels) {
    FreeType()->Set_Pixel_Sizes(face, static_cast<FT_UInt>(pixels), static_cast<FT_UInt>(pixels));
  }
}

// The first face that has the character, else the primary's missing glyph.
GlyphRef LookUpGlyph(const FaceChoice& faces, char16_t c) {
  if (FT_UInt i = FreeType()->Get_Char_Index(faces.primary, c)) return {faces.primary, i};
  for (FT_Face f : faces.fallbacks) {
    if (FT_UInt i = FreeType()->Get_Char_Index(f, c)) return {f, i};
  }
  return {faces.primary, 0};
}

// LookUpGlyph through the kept characters: the fallbacks of a primary face
// are the same for every choice of it while the faces stay as they are.
GlyphRef GlyphOf(const FaceChoice& faces, char16_t c) {
  const auto mix = static_cast<size_t>(reinterpret_cast<uintptr_t>(faces.primary) >> 4);
  CharGlyph& slot = Kept().chars[(c ^ mix * 0x9E3779B1u) & (kCharSlots - 1)];
  if (slot.primary == faces.primary && slot.c == c) return {slot.face, slot.index};
  const GlyphRef g = LookUpGlyph(faces, c);
  slot = {faces.primary, c, g.face, g.index};
  return g;
}

// Loads a glyph at the choice's size (and boldness); false when it does not load.
bool Load(const FaceChoice& faces, GlyphRef g, const FT_Matrix* matrix, FT_Vector* delta, bool render) {
  SizeFace(g.face, faces.pixels);
  FreeType()->Set_Transform(g.face, const_cast<FT_Matrix*>(matrix), delta);
  FT_Int32 flags = faces.embolden ? FT_LOAD_NO_BITMAP : FT_LOAD_DEFAULT;
  if (FreeType()->Load_Glyph(g.face, g.index, flags) != 0) return false;
  FT_GlyphSlot slot = g.face->glyph;
  if (faces.embolden) FreeType()->GlyphSlot_Embolden(slot);
  if (render && slot->format != FT_GLYPH_FORMAT_BITMAP) {
    return FreeType()->Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0;
  }
  return true;
}

int32_t LoadedAdvance(FT_Face face) {
  return static_cast<int32_t>((face->glyph->metrics.horiAdvance + 32) >> 6);
}

// Copies the rendered slot's bitmap into a kept glyph.
void Keep(FT_GlyphSlot slot, DrawnGlyph* g) {
  const FT_Bitmap& b = slot->bitmap;
  g->left = slot->bitmap_left;
  g->top = slot->bitmap_top;
  g->bitmap = b;
  g->bitmap.buffer = nullptr;
  if (!b.buffer || b.rows == 0) return;
  const size_t rowBytes = static_cast<size_t>(b.pitch < 0 ? -b.pitch : b.pitch);
  g->bits.resize(rowBytes * b.rows);
  const uint8_t* top = b.pitch >= 0 ? b.buffer : b.buffer + static_cast<ptrdiff_t>(b.rows - 1) * -b.pitch;
  for (unsigned r = 0; r < b.rows; ++r)
    std::memcpy(g->bits.data() + r * rowBytes, top + static_cast<ptrdiff_t>(r) * b.pitch, rowBytes);
  g->bitmap.pitch = static_cast<int>(rowBytes);
  g->bitmap.buffer = g->bits.data();
}

uint8_t CoverageAt(const FT_Bitmap& b, const uint8_t* row, unsigned x) {
  if (b.pixel_mode == FT_PIXEL_MODE_MONO) return (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
  return row[x];
}

uint32_t Mix(const gdi::Bitmap& bmp, uint32_t raw, COLORREF fg, uint32_t cover) {
  COLORREF bg = bmp.ToColour(raw);
  COLORREF out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t f = (fg >> shift) & 0xFF, b = (bg >> shift) & 0xFF;
    out |= ((f * cover + b * (255 - cover) + 127) / 255) << shift;
  }
  return bmp.FromColour(out);
}

// A mask-described pixel format read as ToColour and written as FromColour
// do, with each channel's shift and width found once per glyph.
struct MaskFormat {
  struct Channel {
    uint32_t mask = 0;
    int shift = 0, width = 0;
    uint32_t ToByte(uint32_t raw) const {
      if (mask == 0) return 0;
      const uint32_t v = (raw & mask) >> shift;
      return width >= 8 ? v >> (width - 8) : v << (8 - width);
    }
    uint32_t FromByte(uint32_t byte) const {
      if (mask == 0) return 0;
      const uint32_t v = width >= 8 ? byte << (width - 8) : byte >> (8 - width);
      return (v << shift) & mask;
    }
  };
  Channel red, green, blue;
  bool rgb565 = false;  // the screen's format, mixed with its shifts written out

  explicit MaskFormat(const gdi::Bitmap& bmp) {
    Channel* channels[3] = {&red, &green, &blue};
    for (int i = 0; i < 3; ++i) {
      const uint32_t m = bmp.masks[i];
      channels[i]->mask = m;
      if (m != 0) {
        channels[i]->shift = __builtin_ctz(m);
        channels[i]->width = std::popcount(m);
      }
    }
    rgb565 = red.mask == 0xF800 && green.mask == 0x07E0 && blue.mask == 0x001F;
  }
  // Mix as it reads for these pixels.
  uint32_t Mix(uint32_t raw, COLORREF fg, uint32_t cover) const {
    auto mixed = [cover](uint32_t f, uint32_t b) { return (f * cover + b * (255 - cover) + 127) / 255; };
    if (rgb565) {
      return (mixed(fg & 0xFF, ((raw >> 11) & 0x1F) << 3) >> 3) << 11 |
             (mixed((fg >> 8) & 0xFF, ((raw >> 5) & 0x3F) << 2) >> 2) << 5 |
             mixed((fg >> 16) & 0xFF, (raw & 0x1F) << 3) >> 3;
    }
    return red.FromByte(mixed(fg & 0xFF, red.ToByte(raw))) |
           green.FromByte(mixed((fg >> 8) & 0xFF, green.ToByte(raw))) |
           blue.FromByte(mixed((fg >> 16) & 0xFF, blue.ToByte(raw)));
  }
};

// The text colour's channels over RGB565 pixels: each channel of the pixel
// widened to 8 bits, mixed with the colour's by the coverage (rounded, /255)
// and cut back to its width.
struct Text565 {
  uint32_t red, green, blue;
  explicit Text565(COLORREF colour)
      : red(colour & 0xFF), green((colour >> 8) & 0xFF), blue((colour >> 16) & 0xFF) {}
  uint16_t Mix(uint32_t p, uint32_t cover) const {
    const uint32_t keep = 255 - cover;
    const uint32_t mr = (red * cover + ((p >> 11) << 3) * keep + 127) / 255;
    const uint32_t mg = (green * cover + (((p >> 5) & 0x3F) << 2) * keep + 127) / 255;
    const uint32_t mb = (blue * cover + ((p & 0x1F) << 3) * keep + 127) / 255;
    return static_cast<uint16_t>((mr >> 3) << 11 | (mg >> 2) << 5 | mb >> 3);
  }
};

#if defined(__SSE2__)
// Text565::Mix on eight pixels, in 16-bit lanes: a channel times the
// coverage plus the other times its complement, plus 127, is at most
// 255 x 255 + 127, so every sum fits a lane, and for such a sum s,
// s / 255 is (s x 0x8081) >> 23 exactly (the high half of the product,
// then 7 bits more).
struct Text565Lanes {
  __m128i red, green, blue;
  explicit Text565Lanes(const Text565& t)
      : red(_mm_set1_epi16(static_cast<int16_t>(t.red))),
        green(_mm_set1_epi16(static_cast<int16_t>(t.green))),
        blue(_mm_set1_epi16(static_cast<int16_t>(t.blue))) {}
  static __m128i Channel(__m128i text, __m128i under, __m128i cover, __m128i keep) {
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(text, cover), _mm_mullo_epi16(under, keep)),
                                      _mm_set1_epi16(127));
    return _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(static_cast<int16_t>(0x8081))), 7);
  }
  // Pixels and coverages (widened to 16 bits) of eight places.
  __m128i Mix(__m128i p, __m128i cover) const {
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), cover);
    const __m128i underRed = _mm_slli_epi16(_mm_srli_epi16(p, 11), 3);
    const __m128i underGreen = _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(p, 5), _mm_set1_epi16(0x3F)), 2);
    const __m128i underBlue = _mm_slli_epi16(_mm_and_si128(p, _mm_set1_epi16(0x1F)), 3);
    const __m128i r = _mm_slli_epi16(_mm_srli_epi16(Channel(red, underRed, cover, keep), 3), 11);
    const __m128i g = _mm_slli_epi16(_mm_srli_epi16(Channel(green, underGreen, cover, keep), 2), 5);
    const __m128i b = _mm_srli_epi16(Channel(blue, underBlue, cover, keep), 3);
    return _mm_or_si128(_mm_or_si128(r, g), b);
  }
};

__m128i Cover8(const uint8_t* cover) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cover)), _mm_setzero_si128());
}
__m128i Cover4(const uint8_t* cover) {
  int32_t four;
  std::memcpy(&four, cover, sizeof four);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), _mm_setzero_si128());
}
#endif

// One glyph row's n coverages mixed over n RGB565 pixels, each pixel as
// Text565::Mix leaves it. Eight at a time where the row allows: the last
// eight (or four) are mixed from the pixels as they were before the row
// began and stored last, so a place two blocks share is written with the
// same value twice and each is mixed once. Every read stays within the n.
void MixRow565(const Text565& text, const uint8_t* cover, uint16_t* out, int64_t n) {
  int64_t i = 0;
#if defined(__SSE2__)
  const Text565Lanes lanes(text);
  if (n >= 8) {
    auto* last = reinterpret_cast<__m128i*>(out + n - 8);
    const __m128i tail = lanes.Mix(_mm_loadu_si128(last), Cover8(cover + n - 8));
    for (; i + 8 <= n; i += 8) {
      auto* at = reinterpret_cast<__m128i*>(out + i);
      _mm_storeu_si128(at, lanes.Mix(_mm_loadu_si128(at), Cover8(cover + i)));
    }
    _mm_storeu_si128(last, tail);
    return;
  }
  if (n >= 4) {
    auto* last = reinterpret_cast<__m128i*>(out + n - 4);
    auto* head = reinterpret_cast<__m128i*>(out);
    const __m128i tail = lanes.Mix(_mm_loadl_epi64(last), Cover4(cover + n - 4));
    _mm_storel_epi64(head, lanes.Mix(_mm_loadl_epi64(head), Cover4(cover)));
    _mm_storel_epi64(last, tail);
    return;
  }
#endif
  for (; i < n; ++i) out[i] = text.Mix(out[i], cover[i]);
}

// Blends a rendered glyph bitmap with its top-left at (x, y).
void Blend(const FT_Bitmap& b, const gdi::Target& t, int64_t x, int64_t y, COLORREF colour) {
  bool readable = b.pixel_mode == FT_PIXEL_MODE_MONO ||
                  (b.pixel_mode == FT_PIXEL_MODE_GRAY && b.num_grays == 256);
  if (!readable || !b.buffer) return;
  gdi::Bitmap& bmp = *t.bmp;
  const uint32_t solid = bmp.FromColour(colour);
  const bool sixteen = bmp.bpp == 16;
  const MaskFormat format(bmp);
  const ptrdiff_t pitch = b.pitch;
  const uint8_t* top = pitch >= 0 ? b.buffer : b.buffer + static_cast<ptrdiff_t>(b.rows - 1) * -pitch;
  // The glyph's columns inside the clip, found once for its rows.
  const int64_t first = std::max<int64_t>(0, int64_t{t.clip.left} - x);
  const int64_t end = std::min<int64_t>(b.width, int64_t{t.clip.right} - x);
  if (first >= end) return;
  // The screen's own format: every pixel of the glyph's box is mixed without
  // a branch, eight at a time (MixRow565). Coverage 0 mixes back the pixel's
  // own channels and 255 the text colour's, as the cases below leave them.
  if (sixteen && b.pixel_mode == FT_PIXEL_MODE_GRAY && format.rgb565) {
    const Text565 text(colour);
    for (unsigned r = 0; r < b.rows; ++r) {
      const int64_t ty = y + r;
      if (ty < t.clip.top || ty >= t.clip.bottom) continue;
      const uint8_t* row = top + pitch * static_cast<ptrdiff_t>(r);
      auto* out = reinterpret_cast<uint16_t*>(bmp.Row(static_cast<LONG>(ty)));
      MixRow565(text, row + first, out + x + first, end - first);
    }
    return;
  }
  // Other 16-bit formats: grey coverage over 16-bit pixels, each pixel read
  // and written in place and the coverage read as it lies.
  if (sixteen && b.pixel_mode == FT_PIXEL_MODE_GRAY) {
    const auto solid16 = static_cast<uint16_t>(solid);
    for (unsigned r = 0; r < b.rows; ++r) {
      const int64_t ty = y + r;
      if (ty < t.clip.top || ty >= t.clip.bottom) continue;
      const uint8_t* row = top + pitch * static_cast<ptrdiff_t>(r);
      uint8_t* out = bmp.Row(static_cast<LONG>(ty));
      for (int64_t c = first; c < end; ++c) {
        const uint8_t cover = row[c];
        if (cover == 0) continue;
        uint8_t* at = out + 2 * (x + c);
        uint16_t pixel = solid16;
        if (cover != 255) {
          std::memcpy(&pixel, at, 2);
          pixel = static_cast<uint16_t>(format.Mix(pixel, colour, cover));
        }
        std::memcpy(at, &pixel, 2);
      }
    }
    return;
  }
  for (unsigned r = 0; r < b.rows; ++r) {
    int64_t ty = y + r;
    if (ty < t.clip.top || ty >= t.clip.bottom) continue;
    const uint8_t* row = top + pitch * static_cast<ptrdiff_t>(r);
    uint8_t* out = bmp.Row(static_cast<LONG>(ty));
    for (auto c = static_cast<unsigned>(first); c < end; ++c) {
      int64_t tx = x + c;
      uint8_t cover = CoverageAt(b, row, c);
      if (cover == 0) continue;
      LONG at = static_cast<LONG>(tx);
      if (cover == 255) {
        bmp.Write(out, at, solid);
      } else if (sixteen) {
        uint16_t raw;
        std::memcpy(&raw, out + 2 * at, 2);
        const auto mixed = static_cast<uint16_t>(format.Mix(raw, colour, cover));
        std::memcpy(out + 2 * at, &mixed, 2);
      } else {
        bmp.Write(out, at, Mix(bmp, bmp.Read(out, at), colour, cover));
      }
    }
  }
}

// The watcher of laid-out glyphs and the run it is being handed, gathered
// per face.
PlatformGlyphSinkFn g_glyphSink = nullptr;
void* g_glyphContext = nullptr;

struct GlyphRunBuilder {
  FT_Face face = nullptr;
  std::string path;
  std::vector<unsigned> glyphs;
  std::vector<double> x, y;

  void Add(const FaceChoice& faces, COLORREF colour, FT_Face f, FT_UInt glyph, double px, double py) {
    if (f != face) {
      Flush(faces, colour);
      face = f;
      path = PathOfFace(f);
    }
    glyphs.push_back(glyph);
    x.push_back(px);
    y.push_back(py);
  }
  void Flush(const FaceChoice& faces, COLORREF colour) {
    if (!glyphs.empty() && face) {
      const PlatformGlyphRun run{path.c_str(), face->face_index, faces.pixels, faces.embolden ? TRUE : FALSE,
                                 faces.angle, colour, static_cast<unsigned>(glyphs.size()),
                                 glyphs.data(), x.data(), y.data()};
      g_glyphSink(g_glyphContext, &run);
    }
    glyphs.clear();
    x.clear();
    y.clear();
  }
};

}  // namespace

void SetGlyphSink(PlatformGlyphSinkFn sink, void* context) {
  g_glyphSink = sink;
  g_glyphContext = context;
}

LineMetrics MetricsOf(const FaceChoice& faces) {
  LineMetrics m;
  if (!faces.primary) return m;
  SizeFace(faces.primary, faces.pixels);
  const FT_Size_Metrics& s = faces.primary->size->metrics;
  m.ascent = static_cast<int32_t>((s.ascender + 63) >> 6);
  m.descent = static_cast<int32_t>((-s.descender + 63) >> 6);
  return m;
}

int32_t AdvanceOf(const FaceChoice& faces, char16_t c) {
  if (!faces.primary) return 0;
  GlyphRef g = GlyphOf(faces, c);
  const GlyphKey key{g.face, g.index, faces.pixels, faces.embolden, 0, 0, 0, 0};
  if (const int32_t* kept = FindAdvance(key)) return *kept;
  const int32_t advance = Load(faces, g, nullptr, nullptr, false) ? LoadedAdvance(g.face) : 0;
  KeepAdvance(key, advance);
  return advance;
}

int64_t WidthOf(const FaceChoice& faces, const char16_t* text, size_t n) {
  int64_t width = 0;
  for (size_t i = 0; i < n; ++i) width += AdvanceOf(faces, text[i]);
  return width;
}

void DrawLine(const FaceChoice& faces, const gdi::Target& target, int64_t x, int64_t y,
              const char16_t* text, size_t n, const int* spacing, COLORREF colour) {
  if (!faces.primary) return;
  const double s = std::sin(faces.angle), c = std::cos(faces.angle);
  const bool turned = faces.angle != 0;
  FT_Matrix turn{static_cast<FT_Fixed>(std::lround(c * 65536)), static_cast<FT_Fixed>(std::lround(-s * 65536)),
                 static_cast<FT_Fixed>(std::lround(s * 65536)), static_cast<FT_Fixed>(std::lround(c * 65536))};
  const LineMetrics m = MetricsOf(faces);
  const double baseX = static_cast<double>(x) + m.ascent * s;
  const double baseY = static_cast<double>(y) + m.ascent * c;
  int64_t pen = 0;
  GlyphRunBuilder* run = nullptr;
  GlyphRunBuilder watched;
  if (g_glyphSink) run = &watched;
  for (size_t i = 0; i < n; ++i) {
    double px = baseX + static_cast<double>(pen) * c, py = baseY - static_cast<double>(pen) * s;
    double fx = std::floor(px), fy = std::floor(py);
    FT_Vector delta{std::lround((px - fx) * 64), -std::lround((py - fy) * 64)};
    GlyphRef g = GlyphOf(faces, text[i]);
    if (run) run->Add(faces, colour, g.face, g.index, px, py);
    const GlyphKey key{g.face,  g.index, faces.pixels, faces.embolden, turned ? turn.xx : 0,
                       turned ? turn.xy : 0, delta.x, delta.y};
    const DrawnGlyph* drawn = FindDrawn(key);
    DrawnGlyph fresh;
    if (!drawn) {
      if (Load(faces, g, turned ? &turn : nullptr, &delta, true)) {
        fresh.loaded = true;
        fresh.advance = LoadedAdvance(g.face);
        Keep(g.face->glyph, &fresh);
      }
      drawn = KeepDrawn(key, std::move(fresh));
      // Not kept (no memory): drawn from the slot's copy, which the failed
      // keep left as it was.
      if (!drawn) drawn = &fresh;
    }
    int32_t advance = 0;
    if (drawn->loaded) {
      Blend(drawn->bitmap, target, static_cast<int64_t>(fx) + drawn->left,
            static_cast<int64_t>(fy) - drawn->top, colour);
      advance = drawn->advance;
    }
    pen += spacing ? spacing[i] : advance;
  }
  if (run) run->Flush(faces, colour);
}

}  // namespace platform::text
