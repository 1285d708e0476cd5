/*
 * Reads bitmap font files out of the package reader into heap buffers and draws text with them,
 * bit by bit, into a 16-bit surface. Loading tags each entry by the header of its main file and
 * stores DotFont_DrawText in it; at draw time that tag picks the fixed-cell or the proportional
 * path, and both end in DrawBits. The set in use is a pointer in the shared draw state, swapped
 * atomically while frames are held. Files are read before the hold and freed after it, so drawing
 * waits only for the swap.
 */
#include "shell/display/dot_fonts.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "kit/draw_surface.h"
#include "kit/pkg.h"
#include "kit/surface_rows.h"
#include "shell/context/frame_hold.h"
#include "shell/context/nav_core.h"

namespace {

using kit::DotFont;
using kit::DotFontSet;

constexpr int32_t kBitsPerByte = 8;

// "%sMAP%d.DT" or "%sENG%d.DT" of a folder; false when it does not fit.
bool FontPath(char* path, const char* folder, const char* kind, int32_t pixelSize) {
  const int n = std::snprintf(path, kit::kPkgPathMax, "%s%s%d.DT", folder, kind, pixelSize);
  return n > 0 && n < kit::kPkgPathMax;
}

// The whole file a path names, in a buffer of its own size; null when it
// does not open, is empty, larger than the limit or reads short.
uint8_t* ReadWhole(kit::PkgArchive** archive, const char* path, uint32_t* size) {
  *archive = kit::Pkg_Open(*archive, path, "rb");
  // The archive can be open while no member is selected, which shows as a negative index. The
  // handle stays with the caller, who closes it on failure too.
  if (!*archive || (*archive)->current < 0) return nullptr;
  const uint32_t bytes = (*archive)->entries[(*archive)->current].size;
  // Checked before allocating; the limit of 16777216 also keeps the size within int32_t for the
  // read below.
  if (bytes == 0 || bytes > kDotFontFileLimit) return nullptr;
  auto* data = static_cast<uint8_t*>(std::malloc(bytes));
  if (!data) return nullptr;
  kit::Pkg_Seek(*archive, nullptr, -1, 0, 0);
  if (kit::Pkg_Read(*archive, nullptr, -1, data, static_cast<int32_t>(bytes)) !=
      static_cast<int32_t>(bytes)) {
    std::free(data);
    return nullptr;
  }
  *size = bytes;
  return data;
}

// Writes to the entry only once the main file is accepted, so a failure leaves it untouched.
// Pointers already in the entry are overwritten, not freed: pass one that owns no files. The
// buffers then belong to the entry.
int32_t LoadInto(DotFont* entry, kit::PkgArchive** archive, const char* folder,
                 int32_t pixelSize) {
  char path[kit::kPkgPathMax];
  if (!FontPath(path, folder, "MAP", pixelSize)) return 0;
  uint32_t mapSize = 0;
  uint8_t* map = ReadWhole(archive, path, &mapSize);
  if (!map) return 0;
  int32_t version = 0;
  const int32_t over = kit::DotFont_OverVersion(map, mapSize, &version);
  if (over < 0) {  // "oVER" with a broken header: refused as a whole
    std::free(map);
    return 0;
  }
  entry->pixelSize = pixelSize;
  entry->drawHook = DotFont_DrawText;
  entry->mapData = map;
  entry->mapSize = mapSize;
  // The version is folded into the tag, which TagIn later matches as a range. A proportional font
  // needs no second file.
  if (over > 0) {
    entry->tag = kit::kDotFontOverTag + version;
    return 1;
  }
  // A missing ENG file is no failure: the main file alone still makes the entry count as loaded.
  entry->tag = kit::kDotFontFixedTag;
  if (FontPath(path, folder, "ENG", pixelSize)) {
    uint32_t engSize = 0;
    if (uint8_t* eng = ReadWhole(archive, path, &engSize)) {
      entry->engData = eng;
      entry->engSize = engSize;
    }
  }
  return 1;
}

// Where drawing goes: the section's rows and the colour's pixel.
struct Target {
  kit::SurfaceRows rows;
  uint16_t pixel;
};

// Sets the pixels of a glyph's set bits: `rows` rows of `rowBytes` bytes,
// the most significant bit leftmost, at (x, y); nothing outside the surface.
void DrawBits(const Target& t, const uint8_t* glyph, int32_t rows, int32_t rowBytes, int64_t x,
              int64_t y) {
  for (int32_t r = 0; r < rows; ++r) {
    // Positions are 64-bit, so adding a row or column to a far-off origin cannot wrap around and
    // land back inside the surface.
    const int64_t py = y + r;
    if (py < 0 || py >= t.rows.height) continue;
    uint16_t* row = t.rows.Row(py);
    const uint8_t* bits = glyph + static_cast<size_t>(r) * rowBytes;
    for (int32_t col = 0; col < rowBytes * kBitsPerByte; ++col) {
      // Column 10, for example, is byte 1 shifted right by 5. Padding bits at the end of a row are
      // tested like the others, so a set one would be drawn.
      if (!((bits[col / kBitsPerByte] >> (7 - col % kBitsPerByte)) & 1)) continue;
      const int64_t px = x + col;
      if (px >= 0 && px < t.rows.width) row[px] = t.pixel;
    }
  }
}

// Centre wins over right when both flags are set. In a rectangle from 10 to 110, a width of 40
// starts at 40; a width of 140 would start at -10 and is held at 10. Right alignment has no such
// stop and may begin left of the rectangle.
int64_t AlignX(const RECT* rect, UINT flags, int64_t width) {
  if (flags & kDotFontCentre) {
    const int64_t left = rect->left + (int64_t{rect->right} - rect->left - width) / 2;
    return left > rect->left ? left : rect->left;
  }
  if (flags & kDotFontRight) return int64_t{rect->right} - width;
  return rect->left;
}

// Text taller than the rectangle sticks out above and below: top 20, bottom 30 and size 16 give
// 17.
int64_t AlignY(const RECT* rect, UINT flags, int32_t pixelSize) {
  if (flags & kDotFontMiddle) return rect->top + (int64_t{rect->bottom} - rect->top - pixelSize) / 2;
  return rect->top;
}

// Cells of a fixed-cell font: a byte of 128 or above and the byte after it
// are one double-byte character s wide; any other byte is half a cell.
int32_t DrawFixed(const DotFont* font, const Target& t, const char* text, int32_t count,
                  const RECT* rect, UINT flags) {
  const int32_t s = font->pixelSize, half = s / 2;
  int32_t length = 0;
  while ((count < 0 || length < count) && text[length]) ++length;
  // Half a cell per byte measures both kinds of character, since a double-byte one has two bytes
  // and is two halves wide for the even sizes loaded here.
  int64_t x = AlignX(rect, flags, int64_t{length} * half);
  const int64_t y = AlignY(rect, flags, s);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  for (int32_t i = 0; i < length; ++i) {
    const uint8_t byte = bytes[i];
    if (byte >= 0x80) {
      // A lead byte needs its trail within the text.
      if (i + 1 >= length || x + s - 2 > rect->right) break;
      // A character without a cell leaves a gap: x still advances, so the following text keeps its
      // place.
      if (const uint8_t* cell = kit::DotFont_FixedCell(font, byte, bytes[i + 1]))
        DrawBits(t, cell, s, (s + 7) / kBitsPerByte, x, y);
      x += s;
      ++i;
      continue;
    }
    // With half 8 and a right edge of 100, a cell at 93 is drawn and one at 94 ends the text.
    if (x + half - 1 > rect->right) break;
    // One byte per row suffices, as half of the largest loaded size is 8 pixels. These cells sit
    // one pixel lower than the double-byte ones.
    if (const uint8_t* cell = kit::DotFont_EngCell(font, byte)) DrawBits(t, cell, s, 1, x, y + 1);
    x += half;
  }
  return length;
}

// Glyphs of a proportional font, each as wide as its advance.
int32_t DrawOver(const DotFont* font, const Target& t, const WCHAR* wide, const RECT* rect,
                 UINT flags) {
  kit::DotFontLayout layout;
  if (!wide || !kit::DotFont_Layout(font, &layout)) return 0;
  int64_t width = 0;
  int32_t n = 0;
  // A first pass only measures, because alignment needs the full width before anything is drawn.
  // Characters without a glyph add nothing here and are skipped below, so both passes agree.
  for (; wide[n]; ++n) {
    int32_t advance = 0;
    if (kit::DotFont_GlyphOf(wide[n], font, &layout, &advance, nullptr)) width += advance;
  }
  int64_t x = AlignX(rect, flags, width);
  const int64_t y = AlignY(rect, flags, font->pixelSize);
  for (int32_t i = 0; i < n; ++i) {
    int32_t advance = 0;
    const uint8_t* bitmap = nullptr;
    if (!kit::DotFont_GlyphOf(wide[i], font, &layout, &advance, &bitmap)) continue;
    // The row length follows from the advance: 9 pixels take 2 bytes. Nothing stops at the
    // rectangle's right edge; only the surface clips.
    DrawBits(t, bitmap, font->pixelSize, (advance + 7) / kBitsPerByte, x, y);
    x += advance;
  }
  return n;
}

bool TagIn(const DotFont* font, int32_t first) {
  return font->tag >= first && font->tag < first + kit::kDotFontTagSpan;
}

}  // namespace

int32_t DotFont_Load(DotFont* entry, const char* folder, int32_t pixelSize) {
  if (!entry || !folder) return 0;
  kit::PkgArchive* archive = nullptr;
  const int32_t loaded = LoadInto(entry, &archive, folder, pixelSize);
  kit::Pkg_Close(archive);
  return loaded;
}

// The old set goes first, so every failure return leaves the pointer null. One loaded size is
// enough to make a set.
int32_t DotFont_LoadAll(const char* folder, DotFontSet** set) {
  if (!set) return 0;
  DotFont_Free(set);
  if (!folder) return 0;
  // Zeroed memory gives sizes that do not load null file pointers, which DotFont_Free can pass to
  // free.
  auto* made = static_cast<DotFontSet*>(std::calloc(1, sizeof(DotFontSet)));
  if (!made) return 0;
  kit::PkgArchive* archive = nullptr;
  int32_t loaded = 0;
  for (size_t i = 0; i < std::size(kDotFontSizes); ++i)
    loaded += LoadInto(&made->fonts[i], &archive, folder, kDotFontSizes[i]);
  kit::Pkg_Close(archive);
  if (!loaded) {
    DotFont_Free(&made);
    return 0;
  }
  *set = made;
  return 1;
}

void DotFont_Free(DotFontSet** set) {
  if (!set || !*set) return;
  for (DotFont& f : (*set)->fonts) {
    std::free(f.mapData);
    std::free(f.engData);
  }
  std::free(*set);
  *set = nullptr;
}

int32_t DotFont_DrawText(DotFont* font, const DIBSECTION* target, const char* text, int32_t count,
                         const WCHAR* wide, const RECT* rect, UINT flags, COLORREF colour,
                         intptr_t) {
  Target t{};
  if (!font || !rect || font->pixelSize <= 0 || !kit::Gfx_SectionRows(target, &t.rows)) return 0;
  kit::PixelFromColourFn fromColour = nullptr;
  // The section's own bit masks choose the conversion, and the colour is converted once for the
  // whole text.
  kit::Gfx_PixelOps(target->dsBitfields, &fromColour, nullptr, nullptr, 0);
  t.pixel = fromColour(colour);
  if (TagIn(font, kit::kDotFontFixedTag))
    return text && font->mapData ? DrawFixed(font, t, text, count, rect, flags) : 0;
  if (TagIn(font, kit::kDotFontOverTag)) return DrawOver(font, t, wide, rect, flags);
  return 0;
}

int32_t NavCore_InstallDotFonts(NavCoreContext* c, const char* folder) {
  if (!c || !c->base) return 0;
  DotFontSet* fresh = nullptr;
  DotFont_LoadAll(folder, &fresh);
  DrawState* draw = c->base->shared->draw;
  if (!NavCore_HoldFrames(c)) {  // a frame that never ends: the old set stays under it
    DotFont_Free(&fresh);
    // The answer then tells whether the old set, which stays in use, exists.
    return std::atomic_ref<DotFontSet*>(draw->dotFonts).load() != nullptr;
  }
  // A folder that yields no fonts swaps in null: the old set still goes, and the answer is 0.
  DotFontSet* old = std::atomic_ref<DotFontSet*>(draw->dotFonts).exchange(fresh);
  NavCore_ReleaseFrames(c);
  DotFont_Free(&old);
  return fresh != nullptr;
}

void NavCore_RetireDotFonts(NavCoreContext* c) {
  if (!c || !c->base) return;
  DrawState* draw = c->base->shared->draw;
  // Without a set there is no need to hold frames. If the hold fails, the set stays in place and
  // is not freed.
  if (!std::atomic_ref<DotFontSet*>(draw->dotFonts).load() || !NavCore_HoldFrames(c)) return;
  DotFontSet* old = std::atomic_ref<DotFontSet*>(draw->dotFonts).exchange(nullptr);
  NavCore_ReleaseFrames(c);
  DotFont_Free(&old);
}
