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

// A level-bar or value-window layout ".T": a title line, the 'A' rectangle,
// optionally the ground's "Translate" mode, the grid ("SUM_X_Y"), the first cell ("Start_P"), the step ("P_D_XY"), the
// cell size ("P_W_H"), the section values, and optionally the flash
// rectangle, "Show_MAX_Times", the text settings and the text block.
struct LevelLayoutText {
  std::string title = "level";
  int32_t x = 0, y = 0, width = 0, height = 0;
  Field translate;  // how the ground is laid: 0 darkened, 1 keyed, 2 copied
  int32_t columns = 0, rows = 0;
  int32_t startX = 0, startY = 0;
  int32_t pitchX = 0, pitchY = 0;
  int32_t cellWidth = 0, cellHeight = 0;
  std::vector<std::string> sections;  // as written ("0", "100", "-1")
  std::vector<int32_t> flashRect;     // x, y, width, height when given
  Field showMaxTimes;
  std::vector<int32_t> textRect;      // x, y, width, height when given
  SkinColour textColour{255, 255, 255};
  Field textFormat;
  std::vector<int32_t> textFont;      // height, width, weight when given
  std::vector<std::string> textLines; // inside "ShowTextStart:'" .. "'ShowTextEnd"
};
std::string LevelLayoutFileText(const LevelLayoutText& l);

// The ".R" of a bitmap-strip font: the glyph count, then each character's
// code and cumulative right edge.
struct StripGlyph {
  char16_t code;
  int32_t right;
};
std::string StripFontWidthsText(const std::vector<StripGlyph>& glyphs);

// Fields of the small windows' layout lines: a colour 0x00BBGGRR as "r,g,b,"
// and a rectangle as "x,y,w,h,".
std::string LayoutRgbFields(uint32_t colour);
std::string LayoutRectFields(int32_t x, int32_t y, int32_t width, int32_t height);

}  // namespace tools
