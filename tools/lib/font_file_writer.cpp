/*
 * Builds TrueType and BDF fonts in memory from glyph descriptions. For TrueType, one pass over the
 * glyphs grows the outlines, their offsets and the widths together and collects the extremes that
 * the header tables need; the tables are finished before the directory, which records their
 * checksums, offsets and sizes. For BDF, text lines are printed glyph by glyph, with the pixels
 * packed into hex rows. Two outline glyphs of one code, an unsupported depth or a level count that
 * does not match the bitmap's size throws std::invalid_argument.
 */
#include "tools/lib/font_file_writer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace tools {

namespace {

// TrueType is big-endian throughout.
class BigEndian {
 public:
  void U8(uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
  // Keeps the low 16 bits of a wider value, so sums and products can be passed as they are.
  void U16(uint32_t v) {
    U8(static_cast<uint8_t>(v >> 8));
    U8(static_cast<uint8_t>(v));
  }
  // Negative values go out in two's complement: -200 is written as FF 38.
  void I16(int32_t v) { U16(static_cast<uint16_t>(v)); }
  void U32(uint32_t v) {
    U16(v >> 16);
    U16(v & 0xFFFF);
  }
  void Tag(const char* tag) { bytes_.append(tag, 4); }
  void Append(const std::string& b) { bytes_ += b; }
  void PadTo4() {
    while (bytes_.size() % 4) U8(0);
  }
  size_t size() const { return bytes_.size(); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

constexpr uint32_t kVersion1 = 0x00010000;
constexpr uint32_t kHeadMagic = 0x5F0F3CF5;
constexpr uint16_t kHeadFlags = 0x000B;  // baseline at 0, left bearing at 0, whole ppem
constexpr uint8_t kOnCurve = 1;
constexpr uint16_t kLowestPpem = 8;
constexpr int16_t kMixedDirections = 2;
// Says that loca holds 32-bit byte offsets, as TrueTypeFontBytes writes them; the short form would
// hold halved 16-bit ones.
constexpr int16_t kLongOffsets = 1;
constexpr uint16_t kWindowsPlatform = 3;
constexpr uint16_t kUnicodeBmp = 1;
constexpr uint16_t kTwoZones = 2;

struct Box {
  int16_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

Box BoxOf(const OutlineGlyph& g) {
  // Starts inside out so that the first point sets all four sides. A glyph without points leaves
  // it that way and gets a zero box at the end.
  Box b{INT16_MAX, INT16_MAX, INT16_MIN, INT16_MIN};
  for (const auto& c : g.contours)
    for (OutlinePoint p : c) {
      b.minX = std::min(b.minX, p.x), b.minY = std::min(b.minY, p.y);
      b.maxX = std::max(b.maxX, p.x), b.maxY = std::max(b.maxY, p.y);
    }
  return b.minX > b.maxX ? Box{} : b;
}

std::string GlyphRecord(const OutlineGlyph& g) {
  BigEndian w;
  // An empty record makes the glyph's two loca offsets equal, which is how TrueType marks a glyph
  // with no outline, such as a space.
  if (g.contours.empty()) return {};
  Box b = BoxOf(g);
  w.I16(static_cast<int16_t>(g.contours.size()));
  w.I16(b.minX), w.I16(b.minY), w.I16(b.maxX), w.I16(b.maxY);
  int end = -1;
  // Each contour is stored as the index of its last point, counted over the whole glyph: contours
  // of 4 and 3 points give 3 and 6.
  for (const auto& c : g.contours) w.U16(static_cast<uint16_t>(end += static_cast<int>(c.size())));
  w.U16(0);  // no instructions
  // With no short or repeat bits in the flags, a reader expects a full 16-bit difference for each
  // coordinate, as written below.
  for (const auto& c : g.contours)
    for (size_t i = 0; i < c.size(); ++i) w.U8(kOnCurve);
  // All x values come before the first y, each as the difference from the point before, carried
  // across contours: 10, 10, 60, 60 is stored as 10, 0, 50, 0.
  OutlinePoint last{0, 0};
  for (const auto& c : g.contours)
    for (OutlinePoint p : c) w.I16(p.x - last.x), last.x = p.x;
  for (const auto& c : g.contours)
    for (OutlinePoint p : c) w.I16(p.y - last.y), last.y = p.y;
  w.PadTo4();
  return w.bytes();
}

// cmap with one format 4 subtable, a segment per glyph.
std::string CmapTable(const std::vector<OutlineGlyph>& glyphs) {
  // The map catches repeated codes and also sorts, since format 4 needs its segments in rising
  // order. Indices start at 1 because glyph 0 is .notdef.
  std::map<uint16_t, uint16_t> indexOf;
  for (size_t i = 0; i < glyphs.size(); ++i)
    if (!indexOf.emplace(glyphs[i].code, static_cast<uint16_t>(i + 1)).second)
      throw std::invalid_argument("two glyphs of one code");
  // 0xFFFF belongs to the closing segment that format 4 demands, so a glyph of that code gets no
  // segment of its own.
  indexOf.erase(0xFFFF);
  const uint16_t segments = static_cast<uint16_t>(indexOf.size() + 1);
  // Values for a reader's binary search: 5 segments give searchRange 8, entrySelector 2 and a
  // remainder of 2.
  uint16_t searchRange = 2, entrySelector = 0;
  while (searchRange * 2 <= segments * 2) searchRange *= 2, ++entrySelector;
  BigEndian w;
  w.U16(0), w.U16(1);  // version, one subtable
  w.U16(kWindowsPlatform), w.U16(kUnicodeBmp), w.U32(12);
  // The length is 16 bytes of fixed fields, pad included, plus four 2-byte arrays: 40 for 3
  // segments.
  w.U16(4), w.U16(16 + 8u * segments), w.U16(0);
  w.U16(2u * segments), w.U16(searchRange), w.U16(entrySelector), w.U16(2u * segments - searchRange);
  for (const auto& [code, index] : indexOf) w.U16(code);
  w.U16(0xFFFF);
  w.U16(0);  // reserved pad
  for (const auto& [code, index] : indexOf) w.U16(code);
  w.U16(0xFFFF);
  // A reader adds this to the code modulo 65536: code 65 at index 1 stores 65472, and the sum
  // wraps to 1.
  for (const auto& [code, index] : indexOf) w.U16(static_cast<uint16_t>(index - code));
  // Wraps 0xFFFF to glyph 0.
  w.U16(1);
  // A zero range offset means the delta alone gives the glyph, so no glyph array follows.
  for (uint16_t i = 0; i < segments; ++i) w.U16(0);
  return w.bytes();
}

// Adds the table up as big-endian words modulo 2^32. Bytes past the end count as zero, so the sum
// also holds for the padded table in the file.
uint32_t Checksum(const std::string& table) {
  uint32_t sum = 0;
  for (size_t i = 0; i < table.size(); i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k)
      word = word << 8 | (i + k < table.size() ? static_cast<uint8_t>(table[i + k]) : 0);
    sum += word;
  }
  return sum;
}

}  // namespace

OutlineGlyph BoxGlyph(char16_t code, uint16_t advance, int16_t x0, int16_t y0, int16_t x1,
                      int16_t y1) {
  // With x0 < x1 and y0 < y1 the corners run clockwise, the TrueType direction for a filled
  // contour.
  return {code, advance, {{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}}};
}

std::string TrueTypeFontBytes(const std::vector<OutlineGlyph>& glyphs,
                              const TrueTypeMetrics& metrics) {
  // One more for .notdef; the count is 16 bits wide, so at most 65534 glyphs can be given.
  const uint16_t count = static_cast<uint16_t>(glyphs.size() + 1);
  std::string glyf;
  BigEndian loca, hmtx;
  // A glyph's record runs from its own offset to the next one, so loca has one entry more than
  // there are glyphs; the loop adds each glyph's end.
  loca.U32(0), loca.U32(0);  // .notdef is empty
  hmtx.U16(metrics.unitsPerEm / 2), hmtx.I16(0);  // .notdef
  // Starting from the metrics makes the font's box span at least descender to ascender, even with
  // no glyphs.
  Box all{0, metrics.descender, 0, metrics.ascender};
  uint16_t maxAdvance = metrics.unitsPerEm / 2, maxPoints = 0, maxContours = 0;
  for (const OutlineGlyph& g : glyphs) {
    glyf += GlyphRecord(g);
    loca.U32(static_cast<uint32_t>(glyf.size()));
    Box b = BoxOf(g);
    hmtx.U16(g.advance), hmtx.I16(b.minX);
    all.minX = std::min(all.minX, b.minX), all.minY = std::min(all.minY, b.minY);
    all.maxX = std::max(all.maxX, b.maxX), all.maxY = std::max(all.maxY, b.maxY);
    maxAdvance = std::max(maxAdvance, g.advance);
    uint16_t points = 0;
    for (const auto& c : g.contours) points = static_cast<uint16_t>(points + c.size());
    maxPoints = std::max(maxPoints, points);
    maxContours = std::max(maxContours, static_cast<uint16_t>(g.contours.size()));
  }

  BigEndian head;
  head.U32(kVersion1), head.U32(kVersion1), head.U32(0), head.U32(kHeadMagic);
  head.U16(kHeadFlags), head.U16(metrics.unitsPerEm);
  for (int i = 0; i < 4; ++i) head.U32(0);  // created and modified
  head.I16(all.minX), head.I16(all.minY), head.I16(all.maxX), head.I16(all.maxY);
  head.U16(0), head.U16(kLowestPpem), head.I16(kMixedDirections), head.I16(kLongOffsets), head.I16(0);

  BigEndian hhea;
  hhea.U32(kVersion1), hhea.I16(metrics.ascender), hhea.I16(metrics.descender), hhea.I16(0);
  hhea.U16(maxAdvance), hhea.I16(all.minX), hhea.I16(0), hhea.I16(all.maxX);
  hhea.I16(1), hhea.I16(0), hhea.I16(0);  // caret upright
  for (int i = 0; i < 4; ++i) hhea.I16(0);
  // The last field counts the full advance and bearing pairs in hmtx; each glyph has one.
  hhea.I16(0), hhea.U16(count);

  BigEndian maxp;
  maxp.U32(kVersion1), maxp.U16(count), maxp.U16(maxPoints), maxp.U16(maxContours);
  maxp.U16(0), maxp.U16(0), maxp.U16(kTwoZones);
  for (int i = 0; i < 9; ++i) maxp.U16(0);

  // Tables in tag order, each at a 4-byte boundary.
  const std::pair<const char*, std::string> tables[] = {
      {"cmap", CmapTable(glyphs)}, {"glyf", glyf},         {"head", head.bytes()},
      {"hhea", hhea.bytes()},      {"hmtx", hmtx.bytes()}, {"loca", loca.bytes()},
      {"maxp", maxp.bytes()},
  };
  const uint16_t n = static_cast<uint16_t>(std::size(tables));
  // Seven tables give 64, 2 and, for the field after them, 112 - 64 = 48.
  uint16_t searchRange = 16, entrySelector = 0;
  while (searchRange * 2 <= n * 16) searchRange *= 2, ++entrySelector;
  BigEndian file;
  file.U32(kVersion1), file.U16(n), file.U16(searchRange), file.U16(entrySelector);
  file.U16(n * 16 - searchRange);
  uint32_t offset = 12 + 16u * n;
  for (const auto& [tag, bytes] : tables) {
    // The directory keeps the true length while the offset moves on by the padded one, in step
    // with PadTo4 below: a table of 10 bytes is listed as 10 and the next starts 12 further on.
    file.Tag(tag), file.U32(Checksum(bytes)), file.U32(offset), file.U32(static_cast<uint32_t>(bytes.size()));
    offset += static_cast<uint32_t>((bytes.size() + 3) / 4 * 4);
  }
  for (const auto& [tag, bytes] : tables) {
    file.Append(bytes);
    file.PadTo4();
  }
  return file.bytes();
}

std::string BdfFontBytes(int pixelSize, int ascent, int bitsPerPixel,
                         const std::vector<BdfGlyph>& glyphs) {
  if (bitsPerPixel != 1 && bitsPerPixel != 2 && bitsPerPixel != 4 && bitsPerPixel != 8)
    throw std::invalid_argument("BDF fonts hold 1, 2, 4 or 8 bits a pixel");
  std::string out;
  char line[160];
  auto put = [&](const char* format, auto... values) {
    std::snprintf(line, sizeof line, format, values...);
    out += line;
    out += '\n';
  };
  out += "STARTFONT 2.1\n";
  put("FONT -roavel-test-medium-r-normal--%d-%d-72-72-p-%d-iso10646-1", pixelSize, pixelSize * 10,
      pixelSize * 5);
  if (bitsPerPixel == 1)
    put("SIZE %d 72 72", pixelSize);
  else
    put("SIZE %d 72 72 %d", pixelSize, bitsPerPixel);
  // The last number is the box's bottom below the baseline: ascent 13 of 16 pixels gives -3.
  put("FONTBOUNDINGBOX %d %d 0 %d", pixelSize, pixelSize, ascent - pixelSize);
  out += "STARTPROPERTIES 8\n";
  put("PIXEL_SIZE %d", pixelSize);
  put("POINT_SIZE %d", pixelSize * 10);
  out += "RESOLUTION_X 72\nRESOLUTION_Y 72\n";
  put("FONT_ASCENT %d", ascent);
  put("FONT_DESCENT %d", pixelSize - ascent);
  out += "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\n";  // Unicode codes
  out += "ENDPROPERTIES\n";
  put("CHARS %d", static_cast<int>(glyphs.size()));
  for (const BdfGlyph& g : glyphs) {
    // The packing loop indexes levels by width and height, so the count must match before it runs.
    if (g.levels.size() != static_cast<size_t>(g.width) * g.height)
      throw std::invalid_argument("a BDF glyph's levels do not fill it");
    put("STARTCHAR U+%04X", static_cast<unsigned>(g.code));
    put("ENCODING %u", static_cast<unsigned>(g.code));
    // SWIDTH is in thousandths of the em: advance 8 at 16 pixels gives 500. A pixelSize of 0 must
    // not come with glyphs.
    put("SWIDTH %d 0", g.advance * 1000 / pixelSize);
    put("DWIDTH %d 0", g.advance);
    put("BBX %d %d %d %d", g.width, g.height, g.xOffset, g.yOffset);
    out += "BITMAP\n";
    const int rowBytes = (g.width * bitsPerPixel + 7) / 8;
    for (int y = 0; y < g.height; ++y) {
      std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
      for (int x = 0; x < g.width; ++x) {
        const int bit = x * bitsPerPixel;
        // The mask keeps an oversized level from spilling into its neighbour's bits.
        const int level = g.levels[static_cast<size_t>(y) * g.width + x] & ((1 << bitsPerPixel) - 1);
        // The leftmost pixel takes the high bits: at 2 bits a pixel, x = 1 is shifted by 4. The
        // permitted depths divide 8, so no pixel straddles two bytes.
        row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | level << (8 - bitsPerPixel - bit % 8));
      }
      for (uint8_t b : row) {
        std::snprintf(line, sizeof line, "%02X", b);
        out += line;
      }
      out += '\n';
    }
    out += "ENDCHAR\n";
  }
  out += "ENDFONT\n";
  return out;
}

BdfGlyph PatternBdfGlyph(char16_t code, int width, int height, int bitsPerPixel) {
  // The advance is one more than the width, which leaves a blank column before the next glyph.
  BdfGlyph g{code, width, height, 0, 0, width + 1, {}};
  const int levels = 1 << bitsPerPixel;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) g.levels.push_back(static_cast<uint8_t>((x + y * 3) % levels));
  return g;
}

}  // namespace tools
