// The TrueType font engine over damaged font files, and the glyph-bit
// reader over every bitmap FreeType could hand it.
//
// Byte 0 chooses. Bit 4 set: the rest is one glyph bitmap (pixel mode,
// width, rows, pitch and gray levels from the next bytes, then its rows)
// read as coverage. Otherwise the input is a font: bit 3 makes it the
// fallback font (the main font is then a valid TrueType font without the
// fallback's characters), else the main font (the fallback is then valid);
// bit 0 patches a template instead of taking the rest of the input as the
// file: bits 1-2 pick a TrueType font, or a BDF font of 1, 2 or 4 bits a
// pixel, and each following 3 bytes are a 16-bit position and a byte to
// store there. The engine opened on the pair measures and draws a text of
// characters from both fonts and one from neither, at sizes and angles
// that hit both the strikes of the bitmap fonts and others, into a small
// section with a rectangle half outside it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/draw_surface.h"
#include "kit/font_engine.h"
#include "kit/glyph_bits.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/font_file_writer.h"

namespace {

constexpr int kStrike = 12;  // pixels of the bitmap templates

std::string MainTrueType() {
  tools::OutlineGlyph ring = tools::BoxGlyph(u'x', 600, 50, 0, 550, 500);
  ring.contours.push_back({{150, 100}, {450, 100}, {450, 400}, {150, 400}});
  return tools::TrueTypeFontBytes(
      {tools::BoxGlyph(u'A', 600, 50, 0, 550, 700), ring, {u' ', 300, {}}, {u'.', 250, {}}});
}

std::string FallbackTrueType() {
  return tools::TrueTypeFontBytes({tools::BoxGlyph(u'\u4E2D', 1000, 100, -100, 900, 800),
                                   tools::BoxGlyph(u'g', 550, 50, -200, 500, 500)});
}

std::string Bdf(int bits) {
  return tools::BdfFontBytes(kStrike, 10, bits,
                             {tools::PatternBdfGlyph(u'A', 7, 9, bits),
                              tools::PatternBdfGlyph(u'x', 5, 6, bits),
                              tools::PatternBdfGlyph(u'\u4E2D', 11, 12, bits)});
}

const std::string& Template(uint8_t pick) {
  static const std::string templates[4] = {MainTrueType(), Bdf(1), Bdf(2), Bdf(4)};
  return templates[(pick >> 1) & 3];
}

std::string FontOf(const uint8_t* data, size_t size) {
  if ((data[0] & 1) == 0) return std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
  return fuzz::Patched(Template(data[0]), data, size);
}

void DrawWith(kit::FontEngine* engine) {
  static const WCHAR kText[] = u"Ag \u4E2Dx.\u00E9";
  const int32_t sizes[] = {kStrike, 16, 1, 70};
  const float angles[] = {0.0f, 0.7f};
  const UINT flags[] = {0, kit::kFontCentre | kit::kFontMiddle, kit::kFontRight};
  void* bits = nullptr;
  HBITMAP dib = kit::Gfx_CreateDib565(48, 24, &bits);
  DIBSECTION ds{};
  GetObject(dib, sizeof ds, &ds);
  const RECT rect{-7, -5, 40, 30};
  for (int32_t size : sizes) {
    for (float angle : angles) {
      SIZE measured{};
      kit::Font_Measure(engine, size, angle, kText, -1, &measured);
      for (UINT f : flags)
        kit::Font_DrawText(engine, size, angle, RGB(200, 30, 10), 0, &ds, kText, -1, &rect, f);
    }
  }
  DeleteObject(dib);
}

// The least bytes a row of a mode holds, 0 for a mode FreeType never gives.
uint32_t RowBytes(uint8_t mode, uint32_t width) {
  switch (mode) {
    case FT_PIXEL_MODE_MONO: return (width + 7) / 8;
    case FT_PIXEL_MODE_GRAY2: return (width + 3) / 4;
    case FT_PIXEL_MODE_GRAY4: return (width + 1) / 2;
    case FT_PIXEL_MODE_GRAY: return width;
    case FT_PIXEL_MODE_BGRA: return 4 * width;
    default: return width;  // refused by the reader
  }
}

// A bitmap as FreeType lays one out: |pitch| at least a row, rows x |pitch|
// bytes, whatever the values in them.
void ReadBitmap(const uint8_t* data, size_t size) {
  if (size < 7) return;
  FT_Bitmap b{};
  b.pixel_mode = data[1] % 9;
  b.width = data[2] % 64;
  b.rows = data[3] % 64;
  const int32_t pitch = static_cast<int32_t>(RowBytes(b.pixel_mode, b.width) + data[4] % 4);
  b.pitch = (data[5] & 1) ? -pitch : pitch;
  b.num_grays = data[6];
  std::vector<uint8_t> buffer(data + 7, data + size);
  if (buffer.size() < static_cast<size_t>(pitch) * b.rows) return;
  b.buffer = buffer.data();
  kit::GlyphBits g;
  if (!kit::GlyphBits_Read(b, &g) || g.Empty()) return;
  static volatile uint32_t sum;  // keeps the reads
  for (int32_t y = 0; y < g.rows; ++y)
    for (int32_t x = 0; x < g.width; ++x) sum = sum + g.At(g.Row(y), x);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 16) {
    ReadBitmap(data, size);
    return 0;
  }
  static const std::string main = MainTrueType(), fallback = FallbackTrueType();
  const bool asFallback = data[0] & 8;
  fuzz::WriteScratchFile("in.ft", asFallback ? main : FontOf(data, size));
  fuzz::WriteScratchFile("in.fta", asFallback ? FontOf(data, size) : fallback);
  kit::FontEngine* engine = kit::Font_Open("\\in.ft");
  if (engine) DrawWith(engine);
  kit::Font_Close(engine);
  return 0;
}
