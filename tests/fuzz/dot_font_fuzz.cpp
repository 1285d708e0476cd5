// The dot-matrix fonts over arbitrary files: the slot a size selects, the
// layout of a proportional ("oVER") file, every glyph a code finds (its
// whole bitmap read) and the measuring of wide and ANSI text.
//
// Byte 0 chooses: bit 0 patches a valid proportional file instead of taking
// the rest of the input as the file (each following 3 bytes are a 16-bit
// position and a byte to store there); bit 1 tags the font as a fixed-cell
// one; bits 2-4 pick its slot (7 leaves slot 0 empty and puts it in slot
// 6). Byte 1 is the font's pixel size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/dot_font.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/dot_font_writer.h"
#include "tools/lib/font_file_writer.h"

namespace {

constexpr int kPixels = 12;

// Rasterised from a small TrueType font of our own.
const std::string& Template() {
  static const std::string file = [] {
    const std::string font = fuzz::WriteScratchFile(
        "glyphs.ttf", tools::TrueTypeFontBytes({tools::BoxGlyph(u'A', 600, 50, 0, 550, 700),
                                                tools::BoxGlyph(u'\u4E05', 1000, 100, -100, 900, 800)}));
    tools::DotGlyphRasterizer glyphs;
    if (!glyphs.Open(font, kPixels)) std::abort();
    return tools::BuildOverDotFont(glyphs, 1, {{0x20, 0x7F}, {0x4E00, 0x4E10}});
  }();
  return file;
}

int32_t DrawNothing(kit::DotFont*, const DIBSECTION*, const char*, int32_t, const WCHAR*,
                    const RECT*, UINT, COLORREF, intptr_t) {
  return 0;
}

// The glyph of a code, its bitmap read whole.
void ReadGlyph(WCHAR code, const kit::DotFont* font, const kit::DotFontLayout* layout) {
  int32_t advance = 0;
  const uint8_t* bitmap = nullptr;
  if (!kit::DotFont_GlyphOf(code, font, layout, &advance, &bitmap)) return;
  static volatile uint8_t sink;
  const size_t bytes = static_cast<size_t>(font->pixelSize) * ((advance + 7) / 8);
  for (size_t i = 0; i < bytes; ++i) sink = sink ^ bitmap[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::string file = (data[0] & 1) ? fuzz::Patched(Template(), data, size)
                                   : std::string(reinterpret_cast<const char*>(data) + 2, size - 2);
  // The file in a buffer of its own size, as the shell loads one.
  auto* bytes = static_cast<uint8_t*>(std::malloc(file.size() + 1));
  std::memcpy(bytes, file.data(), file.size());

  kit::DotFontSet set{};
  const int slot = ((data[0] >> 2) & 7) == 7 ? 6 : (data[0] >> 2) & 7;
  kit::DotFont& font = set.fonts[slot];
  font.tag = (data[0] & 2) ? kit::kDotFontFixedTag : kit::kDotFontOverTag + 1;
  font.pixelSize = data[1];
  font.drawHook = DrawNothing;
  font.mapData = bytes;
  font.mapSize = static_cast<uint32_t>(file.size());

  kit::DotFontLayout layout;
  if (kit::DotFont_Layout(&font, &layout)) {
    for (WCHAR c = 0x1F; c < 0x81; ++c) ReadGlyph(c, &font, &layout);
    for (WCHAR c = 0x4DFF; c < 0x4E11; ++c) ReadGlyph(c, &font, nullptr);
    const uint32_t ranges = layout.rangeCount < 64 ? layout.rangeCount : 64;
    for (uint32_t r = 0; r < ranges; ++r) {
      const uint8_t* range = layout.ranges + 4 * r;
      const WCHAR first = static_cast<WCHAR>(range[0] | range[1] << 8);
      const WCHAR end = static_cast<WCHAR>(range[2] | range[3] << 8);
      ReadGlyph(first, &font, &layout);
      ReadGlyph(static_cast<WCHAR>(end - 1), &font, &layout);
    }
    ReadGlyph(0xFFFF, &font, &layout);
  }
  static const WCHAR kWide[] = u"Ab \u4E05\u4E0F\uFFFF";
  static const char kAnsi[] = "Ab \xD6\xD0";
  for (int32_t pixels : {1, 12, 14, 16, 23, 40, 100}) {
    SIZE s{};
    kit::DotFont* chosen = nullptr;
    kit::DotFontSet_MeasureWide(&set, pixels, kWide, &s, &chosen);
    kit::DotFontSet_MeasureAnsi(&set, pixels, kAnsi, -1, &s, &chosen);
    kit::DotFontSet_MeasureAnsi(&set, pixels, kAnsi, 3, nullptr, nullptr);
  }
  std::free(bytes);
  return 0;
}
