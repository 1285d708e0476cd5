/*
 * Produces the parts of a map style: the fixed-size binary block, the ".shw" text and the icon
 * strips, and pairs the finished bytes with their file names. StyleBlockBuilder starts from a
 * zeroed block and writes values in place at table offsets, so call order matters only where two
 * calls touch the same bytes. ShwWriter appends, so there the call order is the line order.
 * StyleMembers and StyleSkinFiles then name the parts for a package or for a loose skin folder.
 */
#include "tools/lib/style_writer.h"

#include <cstring>
#include <map>
#include <stdexcept>

#include "tools/lib/bmp_writer.h"

namespace tools {

namespace {

// Byte offsets of the tables, each with 50 entries. Several tables touch: the point icons, for
// example, start at 8882 and end at 9032, where the point scales begin. A changed stride or offset
// would therefore make a setter write into a neighbouring table.
constexpr size_t kMask = 0;
constexpr size_t kClear = 28;
constexpr size_t kAreaFill = 32;
constexpr size_t kAreaOutline = 644;
constexpr size_t kAreaMode = 1432;
constexpr size_t kAreaClass = 2482;
constexpr size_t kAreaScale = 3232;
constexpr size_t kRoadColour = 3536;
constexpr size_t kRoadLine = 4136;
constexpr size_t kRoadMode = 4932;
constexpr size_t kRoadClass = 5982;
constexpr size_t kRoadScale = 6732;
constexpr size_t kRoadLabel = 6932;
constexpr size_t kPointText = 7032;
constexpr size_t kPointMode = 7232;
constexpr size_t kPointClass = 8282;
constexpr size_t kPointIcon = 8882;
constexpr size_t kPointScale = 9032;
constexpr size_t kPointSize = 9232;
constexpr size_t kClassField = 12;
constexpr size_t kIconField = 3;

std::string Colour(uint32_t c) {
  return std::to_string(c & 0xFF) + "," + std::to_string((c >> 8) & 0xFF) + "," +
         std::to_string((c >> 16) & 0xFF) + ",";
}

// An unset value adds neither key nor comma. That is possible because the values are found by key,
// not by position; a set one gives, say, "ShwArrowStyle,2,".
void Int(std::string& line, const char* key, const std::optional<int32_t>& v) {
  if (v) line += std::string(key) + "," + std::to_string(*v) + ",";
}

// Shares its name with the header's function that packs three channels; the arguments tell them
// apart. This one goes the other way and appends a packed colour as decimal fields.
void Rgb(std::string& line, const char* key, const std::optional<uint32_t>& v) {
  if (v) line += std::string(key) + "," + Colour(*v);
}

// Returns the line without its line end, which ShwWriter::Line adds.
std::string RouteLineText(const char* name, const ShwRouteLine& l) {
  std::string line = std::string(name) + ",";
  Int(line, "ShwArrowStyle", l.arrowStyle);
  Rgb(line, "ShwArrowFillColor", l.arrowFill);
  Rgb(line, "ShwArrowOutLineColor", l.arrowOutline);
  Rgb(line, "ShwFillColor", l.fill);
  Rgb(line, "ShwFillColor_Passed", l.fillPassed);
  Rgb(line, "ShwOutLineColor", l.outline);
  return line;
}

}  // namespace

// The block has its full size from the start and no setter changes its length, so entries that are
// never set read as zero.
StyleBlockBuilder::StyleBlockBuilder() : bytes_(kStyleBlockFileBytes, '\0') {}

// Shifting bytes out, lowest first, gives little-endian order on any host; -2 is stored as FE FF
// FF FF. The offset is not checked here: callers pass a fixed one or one that Entry has checked.
void StyleBlockBuilder::I32(size_t at, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>(u >> (8 * i));
}

// Copies the bit pattern, not the numeric value: 1.0 is stored as 00 00 80 3F.
void StyleBlockBuilder::F32(size_t at, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  I32(at, static_cast<int32_t>(u));
}

void StyleBlockBuilder::I16(size_t at, int16_t v) {
  uint16_t u = static_cast<uint16_t>(v);
  bytes_[at] = static_cast<char>(u);
  bytes_[at + 1] = static_cast<char>(u >> 8);
}

// Writes the whole field, zeros after the text, so a shorter label leaves nothing of a longer one
// set before. Bytes beyond the field are dropped.
void StyleBlockBuilder::Text(size_t at, size_t field, std::string_view text) {
  for (size_t i = 0; i < field; ++i) bytes_[at + i] = i < text.size() ? text[i] : '\0';
}

size_t StyleBlockBuilder::Entry(size_t table, size_t stride, int layer) const {
  if (layer < 0 || layer > 49) throw std::out_of_range("style layer");
  return table + stride * static_cast<size_t>(layer);
}

StyleBlockBuilder& StyleBlockBuilder::MaskFill(int32_t kind, uint32_t colour, int32_t tile) {
  I32(kMask, kind);
  I32(kMask + 4, static_cast<int32_t>(colour));
  I32(kMask + 8, tile);
  return *this;
}
// Writes the same word as the colour of MaskFill, so the later call wins; the mask's kind and tile
// stay as they were.
StyleBlockBuilder& StyleBlockBuilder::Background(uint32_t colour) {
  I32(kMask + 4, static_cast<int32_t>(colour));
  return *this;
}
StyleBlockBuilder& StyleBlockBuilder::ClearSwitch(int32_t value) {
  I32(kClear, value);
  return *this;
}
StyleBlockBuilder& StyleBlockBuilder::AreaFill(int layer, int32_t kind, uint32_t colour,
                                               int32_t tile) {
  size_t at = Entry(kAreaFill, 12, layer);
  I32(at, kind);
  I32(at + 4, static_cast<int32_t>(colour));
  I32(at + 8, tile);
  return *this;
}
// Only the first word of the 16-byte entry is written. For layer 49 that word ends at 1432,
// exactly where the area modes begin, so a second word there would change the mode of layer 0.
StyleBlockBuilder& StyleBlockBuilder::AreaOutline(int layer, uint32_t colour) {
  I32(Entry(kAreaOutline, 16, layer), static_cast<int32_t>(colour));
  return *this;
}
StyleBlockBuilder& StyleBlockBuilder::AreaMode(int layer, int32_t mode) {
  I32(Entry(kAreaMode, 4, layer), mode);
  return *this;
}
StyleBlockBuilder& StyleBlockBuilder::AreaClass(int layer, std::string_view label) {
  Text(Entry(kAreaClass, kClassField, layer), kClassField, label);
  return *this;
}
StyleBlockBuilder& StyleBlockBuilder::AreaScale(int layer, float limit) {
  F32(Entry(kAreaScale, 4, layer), limit);
  return *this;
}
StyleBlockBuilder& StyleBlockBuilder::RoadColour(int layer, uint32_t colour) {
  I32(Entry(kRoadColour, 12, layer), static_cast<int32_t>(colour));
  return *this;
}
// The word at offset 4 is skipped and keeps its value. The colour of layer 49 ends at 4932, where
// the road modes begin, so there is no room for a fourth word in that last entry.
StyleBlockBuilder& StyleBlockBuilder::RoadLine(int layer, int32_t widthMetres, uint32_t colour) {
  size_t at = Entry(kRoadLine, 16, layer);
  I32(at, widthMetres);
  I32(at + 8, static_cast<int32_t>(colour));
  return *this;
}
StyleBlockBuilder& StyleBlockBuilder::RoadMode(int layer, int32_t mode) {
  I32(Entry(kRoadMode, 4, layer), mode);
  return *this;
}
StyleBlockBuilder& StyleBlockBuilder::RoadClass(int layer, std::string_view label) {
  Text(Entry(kRoadClass, kClassField, layer), kClassField, label);
  return *this;
}
StyleBlockBuilder& StyleBlockBuilder::RoadScale(int layer, float limit) {
  F32(Entry(kRoadScale, 4, layer), limit);
  return *this;
}
StyleBlockBuilder& StyleBlockBuilder::RoadLabel(int layer, int16_t value) {
  I16(Entry(kRoadLabel, 2, layer), value);
  return *this;
}
StyleBlockBuilder& StyleBlockBuilder::PointTextColour(int layer, uint32_t colour) {
  I32(Entry(kPointText, 4, layer), static_cast<int32_t>(colour));
  return *this;
}
StyleBlockBuilder& StyleBlockBuilder::PointMode(int layer, int32_t mode) {
  I32(Entry(kPointMode, 4, layer), mode);
  return *this;
}
StyleBlockBuilder& StyleBlockBuilder::PointClass(int layer, std::string_view label) {
  Text(Entry(kPointClass, kClassField, layer), kClassField, label);
  return *this;
}
// Cutting the code to two characters keeps the third byte of the field zero: "ABC" is stored as A,
// B, 0.
StyleBlockBuilder& StyleBlockBuilder::PointIcon(int layer, std::string_view code) {
  Text(Entry(kPointIcon, kIconField, layer), kIconField, code.substr(0, 2));
  return *this;
}
StyleBlockBuilder& StyleBlockBuilder::PointScale(int layer, float limit) {
  F32(Entry(kPointScale, 4, layer), limit);
  return *this;
}
// This is the last table: the entry of layer 49 starts at 9330 and ends with the block at 9332.
StyleBlockBuilder& StyleBlockBuilder::PointTextSize(int layer, int16_t pixels) {
  I16(Entry(kPointSize, 2, layer), pixels);
  return *this;
}
// Ignores table borders and may overwrite what any setter wrote, so a patch meant to last goes
// after them. Replacing equal lengths keeps the block's size; a range past the end throws first.
StyleBlockBuilder& StyleBlockBuilder::Patch(size_t at, std::string_view bytes) {
  if (at + bytes.size() > bytes_.size()) throw std::out_of_range("style block patch");
  bytes_.replace(at, bytes.size(), bytes);
  return *this;
}

// The code is written even when no value is set, so an empty layer still gives a line such as
// "5,".
ShwWriter& ShwWriter::Layer(const ShwLayer& l) {
  std::string line = std::to_string(l.code) + ",";
  Int(line, "ShwArrowStyle", l.arrowStyle);
  Rgb(line, "ShwArrowFillColor", l.arrowFill);
  Rgb(line, "ShwArrowOutLineColor", l.arrowOutline);
  Rgb(line, "ShwTextBkOutLineColor", l.textBackOutline);
  Rgb(line, "ShwTextBkFillColor", l.textBackFill);
  Rgb(line, "ShwTextColor", l.textColour);
  Rgb(line, "ShwTextBrdColor", l.textBorder);
  Int(line, "ShwTextWeight", l.textWeight);
  return Line(line);
}

ShwWriter& ShwWriter::Stop() { return Line("Stop2,"); }
ShwWriter& ShwWriter::RouteLine(const ShwRouteLine& l) { return Line(RouteLineText("RouteLine", l)); }
ShwWriter& ShwWriter::TraceLine(const ShwRouteLine& l) { return Line(RouteLineText("TraceLine", l)); }

// The other writers all end here. Only CR LF is added, so the line must bring its own closing
// comma.
ShwWriter& ShwWriter::Line(std::string_view raw) {
  text_.append(raw);
  text_ += "\r\n";
  return *this;
}

// Gives each colour a palette index in the order it first appears, going cell by cell and row by
// row, and copies the cells next to each other into one picture.
std::string IconStripBmp(const std::vector<IconCell>& cells) {
  if (cells.empty()) throw std::invalid_argument("icon strip without cells");
  const int size = cells.front().size;
  // All cells are checked before anything is built, so the copy loop below can index the pixels
  // without further tests. The size is tested for being positive before it is cast to an unsigned
  // type.
  for (const IconCell& c : cells)
    if (c.size != size || size <= 0 || c.pixels.size() != static_cast<size_t>(size) * size)
      throw std::invalid_argument("icon cells differ in size");

  BmpPicture p;
  p.width = size * static_cast<int32_t>(cells.size());
  p.height = size;
  // The key colour takes index 0 even when no cell uses it, which leaves room for 255 others.
  p.palette.push_back(kIconKeyColour);
  // Maps a colour to its place in the palette; the two must grow together.
  std::map<uint32_t, uint8_t> index{{kIconKeyColour, 0}};
  p.indexes.resize(static_cast<size_t>(p.width) * size);
  for (size_t k = 0; k < cells.size(); ++k) {
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // Drops the top byte, so that colours differing only there share one entry and the key
        // colour is recognised.
        uint32_t c = cells[k].pixels[static_cast<size_t>(y) * size + x] & 0xFFFFFF;
        auto it = index.find(c);
        if (it == index.end()) {
          // Checked before adding: index 255 is the last that fits a byte, and the next would wrap
          // to 0, the key colour.
          if (p.palette.size() == 256) throw std::invalid_argument("more than 256 icon colours");
          it = index.emplace(c, static_cast<uint8_t>(p.palette.size())).first;
          p.palette.push_back(c);
        }
        // Skips y full strip rows, then k cells. With three cells of 16 the strip is 48 wide, and
        // cell 2, row 1, column 5 lands at 48 + 32 + 5 = 85.
        p.indexes[static_cast<size_t>(y) * p.width + k * size + x] = it->second;
      }
    }
  }
  return Bmp_Write8(p);
}

std::vector<std::pair<std::string, std::string>> StyleMembers(const std::string& name,
                                                              const MapStyleSet& style) {
  std::vector<std::pair<std::string, std::string>> members{{name + ".shw", style.shw}};
  // Icons and set names are matched by index, so both arrays must keep the same order.
  for (int i = 0; i < 4; ++i) members.emplace_back(name + kStyleIconSets[i] + ".bmp", style.icons[i]);
  return members;
}

std::vector<std::pair<std::string, std::string>> StyleSkinFiles(const std::string& name,
                                                                const MapStyleSet& style) {
  const std::string prefix = "RoavelOprt_" + name;
  // Unlike the package members, the loose files include the style block, as the ".tx" file.
  std::vector<std::pair<std::string, std::string>> files{{prefix + ".shw", style.shw},
                                                         {prefix + ".tx", style.styleBlock}};
  for (int i = 0; i < 4; ++i) files.emplace_back(prefix + kStyleIconSets[i] + ".b", style.icons[i]);
  return files;
}

}  // namespace tools
