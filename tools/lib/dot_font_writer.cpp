/*
 * Renders glyphs with FreeType in one bit, packs them into cells and strings the cells into font
 * files held in memory. A proportional file gathers its entries and bitmaps first and writes the
 * header once both are known, while the double-byte fixed file places each cell by a number worked
 * out from its character. Open must succeed before Advance or Cell is called, since both hand the
 * face straight to FreeType and share its one glyph slot. BreakOverDotFont takes a finished
 * proportional file and damages one part of it.
 */
#include "tools/lib/dot_font_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <algorithm>
#include <cstdio>

#include "tools/lib/byte_writer.h"

namespace tools {

namespace {

constexpr int kMaxAdvance = 255;
// Magic 4, version 4 and three 32-bit words; the ranges follow at once.
constexpr size_t kHeaderBytes = 20;
constexpr int kEngSmallSize = 12;
constexpr int kEngFirst = 32, kEngLast = 126, kEngCodes = 128;

// Rounds up to whole bytes: 8 pixels take 1 byte, 9 take 2 and 0 take none, so a glyph of advance
// 0 adds no bitmap bytes.
int RowBytes(int width) { return (width + 7) / 8; }

// x = 10 sets 0x20 in the row's second byte. Nothing is range-checked here; Cell drops the pixels
// outside the cell first.
void SetBit(std::vector<uint8_t>* cell, int rowBytes, int x, int y) {
  (*cell)[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

}  // namespace

DotGlyphRasterizer::~DotGlyphRasterizer() {
  // The face goes first, because closing the library also destroys the faces still open in it.
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

bool DotGlyphRasterizer::Open(const std::string& hostPath, int pixelSize) {
  // An object opens once: with library_ set the call returns false, even when the earlier one
  // failed on the font file.
  if (library_ || FT_Init_FreeType(&library_) != 0) return false;
  if (FT_New_Face(library_, hostPath.c_str(), 0, &face_) != 0) {
    face_ = nullptr;
    return false;
  }
  if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
  pixelSize_ = pixelSize;
  // FreeType's scaled metrics are in 64ths of a pixel, so 1216 becomes 19.
  baseline_ = static_cast<int>(face_->size->metrics.ascender >> 6);
  return true;
}

int DotGlyphRasterizer::Advance(char16_t c) const {
  FT_UInt index = FT_Get_Char_Index(face_, c);
  // Index 0 is the face's missing-glyph picture, which must not end up in a file as if it were the
  // character. The cap below lets the advance fit its 8 bits in a proportional entry.
  if (index == 0 || FT_Load_Glyph(face_, index, FT_LOAD_TARGET_MONO) != 0) return 0;
  return std::min<int>(static_cast<int>(face_->glyph->advance.x >> 6), kMaxAdvance);
}

std::vector<uint8_t> DotGlyphRasterizer::Cell(char16_t c, int width) const {
  int rowBytes = RowBytes(width);
  std::vector<uint8_t> cell(static_cast<size_t>(rowBytes) * pixelSize_, 0);
  FT_UInt index = FT_Get_Char_Index(face_, c);
  // A missing glyph still yields a cell of full size, so the cells after it keep their places.
  if (index == 0 || FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
    return cell;
  }
  const FT_GlyphSlot slot = face_->glyph;
  const FT_Bitmap& b = slot->bitmap;
  if (b.pixel_mode != FT_PIXEL_MODE_MONO) return cell;
  for (unsigned r = 0; r < b.rows; ++r) {
    // bitmap_top counts up from the baseline while y counts down the cell: baseline 13 and top 10
    // put row 0 at y = 3.
    int y = baseline_ - slot->bitmap_top + static_cast<int>(r);
    if (y < 0 || y >= pixelSize_) continue;
    const uint8_t* row = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
    for (unsigned col = 0; col < b.width; ++col) {
      int x = slot->bitmap_left + static_cast<int>(col);
      if (x < 0 || x >= width || !((row[col / 8] >> (7 - col % 8)) & 1)) continue;
      SetBit(&cell, rowBytes, x, y);
    }
  }
  return cell;
}

std::string BuildOverDotFont(const DotGlyphRasterizer& glyphs, int version,
                             const std::vector<DotRange>& ranges) {
  ByteWriter w;
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04d", version % 10000);
  w.Bytes("oVER");
  w.Bytes(std::string_view(digits, 4));
  std::vector<uint32_t> entries;
  std::string bitmaps;
  for (const DotRange& r : ranges) {
    for (uint32_t c = r.first; c < r.end; ++c) {
      int advance = glyphs.Advance(static_cast<char16_t>(c));
      // The offset is taken before the cell is appended, so it names the glyph's first byte.
      // Offset 0x30 with advance 9 gives 0x09000030; the bitmaps must stay below 16 MiB for the
      // two to share a word.
      entries.push_back(static_cast<uint32_t>(bitmaps.size()) | static_cast<uint32_t>(advance) << 24);
      std::vector<uint8_t> cell = glyphs.Cell(static_cast<char16_t>(c), advance);
      bitmaps.append(cell.begin(), cell.end());
    }
  }
  w.U32(static_cast<uint32_t>(ranges.size()));
  w.U32(static_cast<uint32_t>(entries.size()));
  w.U32(0);
  for (const DotRange& r : ranges) {
    w.U16(r.first);
    w.U16(r.end);
  }
  for (uint32_t e : entries) w.U32(e);
  w.Bytes(bitmaps);
  return w.bytes();
}

std::string BreakOverDotFont(std::string file, OverDotFault fault) {
  ByteWriter w;
  w.Bytes(file);
  // Reads come from the untouched argument, changes go to the copy in w. The argument must hold a
  // full header, as both counts are read before the fault is looked at.
  auto u32At = [&](size_t at) {
    const auto* p = reinterpret_cast<const uint8_t*>(file.data() + at);
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  };
  uint32_t ranges = u32At(8), glyphs = u32At(12);
  size_t table = kHeaderBytes + 4 * size_t{ranges};
  switch (fault) {
    case OverDotFault::kBadMagic:
      w.bytes()[3] = 'X';
      break;
    case OverDotFault::kShortHeader:
      w.bytes().resize(12);
      break;
    case OverDotFault::kRangesPastFile:
      w.PatchU32(8, 0xFFFFFFFFu);
      break;
    case OverDotFault::kGlyphsPastFile:
      w.PatchU32(12, 0x3FFFFFFFu);
      break;
    case OverDotFault::kFewerGlyphs:
      w.PatchU32(12, 1);
      break;
    case OverDotFault::kOffsetPastFile:
      for (uint32_t g = 0; g < glyphs; ++g) {
        size_t at = table + 4 * size_t{g};
        // Only the offset changes; the advance byte is kept, so 0x09000030 becomes 0x09FFFFFF.
        w.PatchU32(at, (u32At(at) & 0xFF000000u) | 0xFFFFFFu);
      }
      break;
    case OverDotFault::kCutBitmaps:
      w.bytes().resize(w.size() - 1);
      break;
    case OverDotFault::kInvertedRange: {
      std::string& b = w.bytes();
      // Swapping the codes byte by byte keeps each one's own byte order; the file needs at least
      // one range.
      std::swap(b[kHeaderBytes], b[kHeaderBytes + 2]);
      std::swap(b[kHeaderBytes + 1], b[kHeaderBytes + 3]);
      break;
    }
  }
  return w.bytes();
}

int64_t FixedMapGlyphNumber(uint8_t lead, uint8_t trail) {
  if (lead < 129 || trail < 64 || trail == 127 || trail == 255) return -1;
  // Trail bytes 64..254 without 127 are 190 values, and the last term closes the gap at 127: under
  // lead 129, trail 126 gives 62 and 128 gives 63.
  return int64_t{lead - 129} * 190 + (trail - 64) - (trail > 127 ? 1 : 0);
}

std::string GbkBytesOf(char16_t c) {
  iconv_t cd = iconv_open("GBK", "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  // Low byte first whatever the host's order, to match the "UTF-16LE" asked for above.
  char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  char out[8];
  char* inp = in;
  char* outp = out;
  size_t inLeft = 2, outLeft = sizeof out;
  size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return {};
  return std::string(out, sizeof out - outLeft);
}

std::string BuildFixedMapDotFont(const DotGlyphRasterizer& glyphs, std::u16string_view chars) {
  const int size = glyphs.pixelSize();
  const size_t cellBytes = static_cast<size_t>(RowBytes(size)) * size;
  std::string file;
  for (char16_t c : chars) {
    std::string gbk = GbkBytesOf(c);
    // Drops characters that GBK lacks and those it writes in one byte, such as ASCII.
    if (gbk.size() != 2) continue;
    int64_t number = FixedMapGlyphNumber(static_cast<uint8_t>(gbk[0]), static_cast<uint8_t>(gbk[1]));
    if (number < 0) continue;
    size_t at = static_cast<size_t>(number) * cellBytes;
    // Characters may come in any order: the file only grows, zero cells fill the gaps, and a
    // repeated character rewrites its own cell.
    if (file.size() < at + cellBytes) file.resize(at + cellBytes, '\0');
    std::vector<uint8_t> cell = glyphs.Cell(c, size);
    std::copy(cell.begin(), cell.end(), file.begin() + static_cast<ptrdiff_t>(at));
  }
  return file;
}

std::string BuildFixedEngDotFont(const DotGlyphRasterizer& glyphs) {
  const int size = glyphs.pixelSize();
  // At most 8 columns keeps a row within one byte, which the blank cells below rely on.
  const int width = std::min(size / 2, 8);
  const bool small = size == kEngSmallSize;
  std::string file;
  // At 12 pixels this writes 95 cells from code 32 on; other sizes write 128, with blanks for the
  // unprintable codes so that the code itself is the index.
  for (int code = small ? kEngFirst : 0; code < (small ? kEngLast + 1 : kEngCodes); ++code) {
    bool printable = code >= kEngFirst && code <= kEngLast;
    std::vector<uint8_t> cell = printable ? glyphs.Cell(static_cast<char16_t>(code), width)
                                          : std::vector<uint8_t>(static_cast<size_t>(size), 0);
    file.append(cell.begin(), cell.end());
  }
  return file;
}

}  // namespace tools
