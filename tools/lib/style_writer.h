// Writers of a map style: the 9,332-byte style block, the ".shw" layer list
// and icon strips.
//
// Style block (little-endian; layer index i runs 0-49, one entry per layer):
//   0      mask fill entry (12 bytes, as an area fill entry); its second
//          word at 4 is the background colour
//   28     i32 clear switch (positive: clear every frame)
//   32+12i area fill: i32 kind (3 = tile of icon set "M1"), colour, tile
//   644+16i area outline: colour first
//   1432+4i area mode: mode % 10 = 0 hidden, 1 plain, 2 fill entry used;
//          the tens digit picks the drawing in perspective
//   2482+12i area class label, NUL-terminated within the 12 bytes
//   3232+4i f32 area scale limit (drawn while map units per pixel are below)
//   3536+12i road colour (outline) first
//   4136+16i road line: i32 width in metres, a word, colour (fill)
//   4932+4i road mode (below 1 hidden)
//   5982+12i road class label
//   6732+4i f32 road scale limit
//   6932+2i i16 road label value
//   7032+4i point text colour
//   7232+4i point mode (positive: drawn; the label kind)
//   8282+12i point class label
//   8882+3i point icon code: two characters and a zero
//   9032+4i f32 point scale limit
//   9232+2i i16 point icon and text size in pixels
//
// ".shw": lines ending CR LF, every field followed by a comma; a layer line
// is its code and key/value pairs, colours as decimal red, green, blue.
//
// Icon strips: 8-bit BMP files of square cells side by side (cell size =
// height), the key colour 0x808000 (RGB 0, 128, 128) where a cell is empty.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools {

inline constexpr size_t kStyleBlockFileBytes = 9332;
inline constexpr uint32_t kIconKeyColour = 0x808000;

// 0x00BBGGRR.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

// Builds a style block; every setter writes its table entry, and throws
// std::out_of_range for a layer outside 0-49.
class StyleBlockBuilder {
 public:
  StyleBlockBuilder();
  StyleBlockBuilder& MaskFill(int32_t kind, uint32_t colour, int32_t tile);
  StyleBlockBuilder& Background(uint32_t colour);
  StyleBlockBuilder& ClearSwitch(int32_t value);
  StyleBlockBuilder& AreaFill(int layer, int32_t kind, uint32_t colour, int32_t tile);
  StyleBlockBuilder& AreaOutline(int layer, uint32_t colour);
  StyleBlockBuilder& AreaMode(int layer, int32_t mode);
  StyleBlockBuilder& AreaClass(int layer, std::string_view label);
  StyleBlockBuilder& AreaScale(int layer, float limit);
  StyleBlockBuilder& RoadColour(int layer, uint32_t colour);
  StyleBlockBuilder& RoadLine(int layer, int32_t widthMetres, uint32_t colour);
  StyleBlockBuilder& RoadMode(int layer, int32_t mode);
  StyleBlockBuilder& RoadClass(int layer, std::string_view label);
  StyleBlockBuilder& RoadScale(int layer, float limit);
  StyleBlockBuilder& RoadLabel(int layer, int16_t value);
  StyleBlockBuilder& PointTextColour(int layer, uint32_t colour);
  StyleBlockBuilder& PointMode(int layer, int32_t mode);
  StyleBlockBuilder& PointClass(int layer, std::string_view label);
  StyleBlockBuilder& PointIcon(int layer, std::string_view code);
  StyleBlockBuilder& PointScale(int layer, float limit);
  StyleBlockBuilder& PointTextSize(int layer, int16_t pixels);
  // Raw bytes at an offset (for damaged blocks).
  StyleBlockBuilder& Patch(size_t at, std::string_view bytes);

  const std::string& bytes() const { return bytes_; }

 private:
  void I32(size_t at, int32_t v);
  void F32(size_t at, float v);
  void I16(size_t at, int16_t v);
  void Text(size_t at, size_t field, std::string_view text);
  size_t Entry(size_t table, size_t stride, int layer) const;

  std::string bytes_;
};

// The values of one ".shw" layer line; unset ones are not written.
struct ShwLayer {
  int code = 0;
  std::optional<int32_t> arrowStyle;
  std::optional<uint32_t> arrowFill;
  std::optional<uint32_t> arrowOutline;
  std::optional<uint32_t> textBackOutline;
  std::optional<uint32_t> textBackFill;
  std::optional<uint32_t> textColour;
  std::optional<uint32_t> textBorder;
  std::optional<int32_t> textWeight;
};

// A "RouteLine" or "TraceLine" line.
struct ShwRouteLine {
  std::optional<int32_t> arrowStyle;
  std::optional<uint32_t> arrowFill;
  std::optional<uint32_t> arrowOutline;
  std::optional<uint32_t> fill;
  std::optional<uint32_t> fillPassed;
  std::optional<uint32_t> outline;
};

class ShwWriter {
 public:
  ShwWriter& Layer(const ShwLayer& layer);
  ShwWriter& Stop();  // "Stop2": ends a drawing group
  ShwWriter& RouteLine(const ShwRouteLine& line);
  ShwWriter& TraceLine(const ShwRouteLine& line);
  ShwWriter& Line(std::string_view raw);  // a line as given, CR LF added

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// One icon cell: `size` x `size` colours 0x00BBGGRR, rows top-down;
// kIconKeyColour where it is empty.
struct IconCell {
  int size = 0;
  std::vector<uint32_t> pixels;
};

// The strip of cells side by side (all of one size) as an 8-bit BMP with a
// palette of the colours used, the key colour first. Throws
// std::invalid_argument for no cells, cells of different sizes or more than
// 256 colours.
std::string IconStripBmp(const std::vector<IconCell>& cells);

// A whole style: what a view loads for one style name.
struct MapStyleSet {
  std::string styleBlock;            // 9,332 bytes
  std::string shw;                   // the layer list
  std::array<std::string, 4> icons;  // BMP files: "M1", "M2", "M3", "M3I"
};

inline constexpr const char* kStyleIconSets[4] = {"M1", "M2", "M3", "M3I"};

// Package members of a style named `name` besides its block (which goes into
// MapPackage::styles): "<name>.shw" and "<name>M1.bmp" ... "<name>M3I.bmp".
std::vector<std::pair<std::string, std::string>> StyleMembers(const std::string& name,
                                                              const MapStyleSet& style);
// The same as loose files of a skin folder: "RoavelOprt_<name>.shw",
// "RoavelOprt_<name>.tx" and "RoavelOprt_<name>M1.b" ...
std::vector<std::pair<std::string, std::string>> StyleSkinFiles(const std::string& name,
                                                                const MapStyleSet& style);

}  // namespace tools
