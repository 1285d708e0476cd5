// The shell's dot-matrix font files over arbitrary bytes: a language
// folder's "MAP" and "ENG" files loaded as the shell loads them and drawn
// with every kind of text into a small 16-bit surface.
//
// Byte 0 chooses the pixel size (12, 14 or 16 by its value modulo 3) and,
// with bit 7, patches a valid proportional file (each following 3 bytes a
// 16-bit position and a byte) instead of taking the input as the files;
// otherwise the rest is split at its first "||" into the MAP file and the
// ENG file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/draw_surface.h"
#include "platform/platform.h"
#include "shell/display/dot_fonts.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/dot_font_writer.h"
#include "tools/lib/font_file_writer.h"

namespace {

const std::string& Template(int pixels) {
  static std::string files[3];
  std::string& file = files[(pixels - 12) / 2];
  if (file.empty()) {
    const std::string font = fuzz::WriteScratchFile(
        "glyphs.ttf", tools::TrueTypeFontBytes({tools::BoxGlyph(u'A', 600, 50, 0, 550, 700),
                                                tools::BoxGlyph(u'\u4E2D', 1000, 100, -100, 900, 800)}));
    tools::DotGlyphRasterizer glyphs;
    if (!glyphs.Open(font, pixels)) std::abort();
    file = tools::BuildOverDotFont(glyphs, 2, {{0x20, 0x7F}, {0x4E00, 0x4E30}});
  }
  return file;
}

struct Surface {
  HBITMAP bitmap = nullptr;
  DIBSECTION ds{};
  Surface() {
    void* bits = nullptr;
    bitmap = kit::Gfx_CreateDib565(64, 24, &bits);
    GetObjectW(bitmap, sizeof ds, &ds);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const int32_t kSizes[] = {12, 14, 16};
  const int32_t pixels = kSizes[data[0] % 3];
  std::string map, eng;
  if (data[0] & 0x80) {
    map = fuzz::Patched(Template(pixels), data, size);
  } else {
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t split = rest.find("||");
    map = rest.substr(0, split);
    if (split != std::string::npos) eng = rest.substr(split + 2);
  }
  const std::string name = std::to_string(pixels) + ".DT";
  fuzz::WriteScratchFile("MAP" + name, map);
  fuzz::WriteScratchFile("ENG" + name, eng);

  static Surface surface;
  kit::DotFont entry{};
  if (DotFont_Load(&entry, "\\", pixels)) {
    static const char kAnsi[] = "Ab \x81\x40\xD6\xD0\xFE\xFE\xFF\x7F\x1F\x7F\xA1";
    static const WCHAR kWide[] = u"Ab \u4E2D\u4E2F\uFFFF\u0000";
    for (const RECT rect : {RECT{0, 0, 63, 23}, RECT{-20, -10, 40, 30}, RECT{50, 20, 10, 5}}) {
      for (UINT flags : {0u, 1u, 2u, 4u, 5u}) {
        DotFont_DrawText(&entry, &surface.ds, kAnsi, -1, kWide, &rect, flags, 0x00FF00, 0);
        DotFont_DrawText(&entry, &surface.ds, kAnsi, sizeof kAnsi - 2, kWide, &rect, flags, 0, 0);
      }
    }
  }
  std::free(entry.mapData);
  std::free(entry.engData);
  return 0;
}
