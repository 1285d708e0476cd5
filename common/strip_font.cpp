/*
 * Loads a strip font from its width table and picture, then measures and draws text by copying
 * columns out of the strip. Loading checks every parsed edge against the picture's width before it
 * stores the compact glyph array. Measuring and drawing share one lookup that takes a glyph's left
 * edge from the entry before it, so the array must keep the file's order.
 */
#include "common/strip_font.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/bitmap_file.h"
#include "kit/blit.h"
#include "kit/pkg.h"
#include "kit/text_table.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kMaxCode = 0xFFFF;

// Held in 32 bits so that BmpFont_Load can refuse a value out of range; put straight into
// BmpGlyph, code 65601 would be cut to 65 and pass for another character.
struct GlyphLine {
  int32_t code;
  int32_t right;
};

// The glyph lines of the ".R" text, at most the count its first line gives.
std::vector<GlyphLine> ParseWidths(char* text) {
  std::vector<GlyphLine> lines;
  char* next = kit::Tok_NextLine(text);
  char* cursor = text;
  const char* countField = kit::Tok_NextField(&cursor);
  const int32_t count = countField ? kit::Tok_Int(countField) : 0;
  for (char* line = next; line && static_cast<int32_t>(lines.size()) < count;) {
    char* following = kit::Tok_NextLine(line);
    cursor = line;
    const char* code = kit::Tok_NextField(&cursor);
    const char* right = code ? kit::Tok_NextField(&cursor) : nullptr;
    if (!right) break;
    lines.push_back({kit::Tok_Int(code), kit::Tok_Int(right)});
    line = following;
  }
  return lines;
}

// The text of "<name>.R", at most kBmpFontTextBytes; false when missing.
bool ReadWidthFile(kit::PkgArchive** cache, const std::string& path, char* text) {
  *cache = kit::Pkg_Open(*cache, path.c_str(), "rb");
  if (!*cache || (*cache)->current < 0) return false;
  return kit::Pkg_Read(*cache, nullptr, -1, text, kBmpFontTextBytes) >= 0;
}

// A linear search, so of two entries with the same code the first wins. With right edges 10 and 18
// the second glyph gets left 10 and is 8 wide. When nothing is found, left keeps its old value.
const BmpGlyph* Find(const BmpFont* font, WCHAR c, int32_t* left) {
  for (int32_t i = 0; i < font->glyphCount; ++i)
    if (font->glyphs[i].code == c) {
      *left = i ? font->glyphs[i - 1].right : 0;
      return &font->glyphs[i];
    }
  return nullptr;
}

// GetObjectW fills a whole DIBSECTION only for a DIB section; for a device-dependent bitmap it
// returns the smaller size of a BITMAP.
bool TargetHasPixels(HDC dc) {
  HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  DIBSECTION section{};
  return bitmap && GetObjectW(bitmap, sizeof section, &section) == sizeof section &&
         section.dsBm.bmBits;
}

void DrawGlyph(BmpFont* font, HDC dc, bool software, int32_t x, int32_t top, int32_t left,
               int32_t width) {
  if (software) {
    kit::Gfx_BlitToDC(dc, x, top, width, font->height, font->stripHeader, font->strip, left, 0,
                      SRCCOPY, 1, kBmpFontKey);
    return;
  }
  TransparentBlt(dc, x, top, width, font->height, font->memoryDc, left, 0, width, font->height,
                 kBmpFontKey);
}

}  // namespace

void BmpFont_Release(BmpFont* font) {
  if (!font) return;
  kit::Bitmap_Free(&font->stripHeader, &font->strip);
  std::free(font->glyphs);
  if (font->memoryDc) DeleteDC(font->memoryDc);
  std::memset(font, 0, sizeof *font);
}

int32_t BmpFont_Load(BmpFont* font, kit::PkgArchive** cache, const char* name) {
  if (!font || !cache || !name) return 0;
  // Frees what the record points at, so a record never loaded before must come in zero-filled, as
  // BmpFont_Create makes it.
  BmpFont_Release(font);
  font->self = font;
  // The two extra zero bytes keep the text terminated even when the read fills its whole limit.
  std::vector<char> text(kBmpFontTextBytes + 2, '\0');
  if (!ReadWidthFile(cache, std::string(name) + ".R", text.data())) return 0;
  const std::vector<GlyphLine> lines = ParseWidths(text.data());
  font->memoryDc = CreateCompatibleDC(nullptr);
  int32_t width = 0, height = 0;
  if (!font->memoryDc ||
      !kit::Bitmap_LoadFile(cache, (std::string(name) + ".B").c_str(), font->memoryDc,
                            &font->stripHeader, &font->strip, &width, &height)) {
    BmpFont_Release(font);
    return 0;
  }
  font->width = width;
  font->height = height;
  int32_t previous = 0;
  // Edges may repeat but not fall: 10, 18, 18 passes with a third glyph 0 wide, while 10, 8 is
  // refused, since right minus left would be negative when drawn.
  for (const GlyphLine& g : lines)
    if (g.code < 0 || static_cast<uint32_t>(g.code) > kMaxCode || g.right < previous ||
        g.right > width) {
      BmpFont_Release(font);
      return 0;
    } else {
      previous = g.right;
    }
  if (!lines.empty()) {
    font->glyphs = static_cast<BmpGlyph*>(std::calloc(lines.size(), sizeof(BmpGlyph)));
    if (!font->glyphs) {
      BmpFont_Release(font);
      return 0;
    }
    for (size_t i = 0; i < lines.size(); ++i)
      font->glyphs[i] = {static_cast<uint16_t>(lines[i].code), static_cast<uint16_t>(lines[i].right)};
  }
  font->glyphCount = static_cast<int32_t>(lines.size());
  font->self = font;
  return 1;
}

BmpFont* BmpFont_Create(kit::PkgArchive** cache, const char* name) {
  auto* font = static_cast<BmpFont*>(std::calloc(1, sizeof(BmpFont)));
  if (!font) return nullptr;
  if (!BmpFont_Load(font, cache, name)) {
    BmpFont_Free(&font);
    return nullptr;
  }
  return font;
}

int32_t BmpFont_Free(BmpFont** font) {
  if (!font || !*font) return 1;
  BmpFont_Release(*font);
  std::free(*font);
  *font = nullptr;
  return 1;
}

int32_t BmpFont_Measure(const BmpFont* font, const WCHAR* text, int32_t length) {
  if (!font || !text) return 0;
  int64_t sum = 0;
  int32_t left = 0;
  for (int32_t i = 0; text[i] && (length <= 0 || i < length); ++i)
    if (const BmpGlyph* g = Find(font, text[i], &left)) sum += g->right - left;
  return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

int32_t BmpFont_Draw(BmpFont* font, HDC dc, const WCHAR* text, int32_t length, const RECT* rect,
                     uint32_t flags) {
  if (!font || !dc || !text || !rect) return -1;
  int32_t count = 0;
  while (text[count] && (length <= 0 || count < length)) ++count;
  if (count == 0) return 0;
  const int64_t rectWidth = int64_t{rect->right} - rect->left;
  const int64_t rectHeight = int64_t{rect->bottom} - rect->top;
  // A font 16 high in a rectangle 40 high at top 100 starts at 112; a font taller than the
  // rectangle starts above it by half the excess.
  const int32_t top = static_cast<int32_t>(rect->top + (rectHeight - font->height) / 2);
  const bool software = TargetHasPixels(dc);
  // Selected once for the whole text, and only for the TransparentBlt path. The old bitmap goes
  // back at the end, since DeleteObject fails on a bitmap still selected into a DC.
  HGDIOBJ previous = software ? nullptr : SelectObject(font->memoryDc, font->strip);
  int64_t drawn = 0;
  int32_t left = 0;
  // Walks from the last character so the text still reads in order: widths 10, 8, 6 against a
  // right edge of 100 start at 76, 86 and 94. This flag overrides centring.
  if (flags & kBmpFontRightToLeft) {
    int64_t x = rect->right;
    for (int32_t i = count - 1; i >= 0; --i) {
      const BmpGlyph* g = Find(font, text[i], &left);
      if (!g) continue;
      const int32_t width = g->right - left;
      x -= width;
      if (x > INT32_MIN) DrawGlyph(font, dc, software, static_cast<int32_t>(x), top, left, width);
      drawn += width;
    }
  } else {
    int64_t x = rect->left;
    if (flags & kBmpFontCentre) {
      const int64_t sum = BmpFont_Measure(font, text, count);
      if (sum < rectWidth) x = rect->left + (rectWidth - sum) / 2;
    }
    for (int32_t i = 0; i < count; ++i) {
      const BmpGlyph* g = Find(font, text[i], &left);
      if (!g) continue;
      const int32_t width = g->right - left;
      // In a rectangle 20 wide, widths 12, 10, 8 draw the first at 0, skip the second because 22
      // passes 20, and draw the third at 12.
      if (x + width > rect->right) continue;
      DrawGlyph(font, dc, software, static_cast<int32_t>(x), top, left, width);
      x += width;
      drawn += width;
    }
  }
  if (previous) SelectObject(font->memoryDc, previous);
  return static_cast<int32_t>(drawn > INT32_MAX ? INT32_MAX : drawn);
}
