// The text files of a panel skin, written from their formats: page files
// "RoavelOprtNN.T", image and page descriptions ".R", settings ".Cfg" and the
// width files of bitmap-strip fonts. Every field ends with a comma, the last
// of a line too; lines end with CR LF. Text is written as given (GBK bytes
// for Chinese skins: see GbkOf in text_codes.h). A field left empty (an
// std::nullopt or an empty text) stays empty, so the reader keeps its
// default.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

using Field = std::optional<int32_t>;

struct SkinColour {
  int32_t r = 0, g = 0, b = 0;
};

// One button line of a page file: command, type, target page code, target
// button, hot key, sound name.
struct PageFileButton {
  std::string command;
  Field type;
  Field targetPage;
  Field targetButton;
  Field hotKey;
  std::string sound;
};

struct PageFile {
  std::string title = "page";  // line 1, not read
  Field autoPeriod;
  Field autoPage;
  Field autoButton;
  std::vector<PageFileButton> buttons;
  // The count line's count; the number of buttons when unset.
  Field count;
};
std::string PageFileText(const PageFile& page);

// An image description: line 1 size, a, b, command, page, c; two colours;
// then the rectangles (x, y and up to four offsets).
struct DescribedRect {
  int32_t x = 0, y = 0;
  std::vector<Field> offsets;  // a, b, c, d as far as given
};
struct ImageDescription {
  Field size, a, b;
  std::string command;
  Field page, c;
  SkinColour colour1{255, 255, 255};
  SkinColour colour2{0, 0, 0};
  std::vector<DescribedRect> rects;
};
std::string ImageDescriptionText(const ImageDescription& d);

// A page description: values 1 to 8 (caption size, blend, value 3, focus
// keys back, on, press, left, right), the caption colours, the buttons' x,
// y and blend, and an optional "Show_GisMsg" line.
struct PageButtonPlace {
  int32_t x = 0, y = 0;
  Field blend;
};
struct PageDescription {
  std::vector<Field> values;
  SkinColour caption{255, 255, 255};
  SkinColour focusCaption{255, 0, 0};
  std::vector<PageButtonPlace> buttons;
  Field showGisMsg;
};
std::string PageDescriptionText(const PageDescription& d);

// A settings file: the header line "// Roavel " and one line per key with
// its values.
struct CfgLine {
  std::string key;
  std::vector<std::string> values;
};
std::string CfgText(const std::vector<CfgLine>& lines);

// The ".R" of a bitmap-strip font: the glyph count, then each character's
// code and cumulative right edge.
struct StripGlyph {
  char16_t code;
  int32_t right;
};
std::string StripFontWidthsText(const std::vector<StripGlyph>& glyphs);

}  // namespace tools
