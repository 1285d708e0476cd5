// The dialog skin's text files written from their formats. Every value of a
// line is followed by a comma, the last one too; lines end with CR LF;
// colours are red, green, blue; rectangles are left, top, right, bottom,
// or x, y, width, height where the key says so. UTF-16 files ("W.T") begin
// with a byte-order mark and are little-endian.
//
//   text table ".T"   "count," then "\"name\",\"value\"" lines
//   "<name>Btn.T"     colour; font height, width, weight; text colour; the
//                     edit rectangles; (empty); previous and next button
//                     rectangles each with a key code; then key lines
//   "<name>Lst.T"     colour; font; row text colour; current row colour;
//                     list rectangle and four values; previous and next
//                     button rectangles with key codes; rows per page N; N
//                     row rectangles; then key lines
//   skin button ".R"  text size, blit mode, key code, two values, a value;
//                     text colour; pressed text colour; (empty); x, y,
//                     width, height, text offsets x, y, width, height; then
//                     key lines ("iMyTab", "iNextTab", "uNextTabKey", ...)
//   map-list "W.T"    "count," then "key,caption,lon,lat," lines
//   message window ".T"  "All" x, y, width, height; "Btn_..." image, id, key,
//                     x, y, width, height; "Bmp_File" the background
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/lib/skin_text.h"  // SkinColour

namespace tools {

struct SkinRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// One key line: the key and its values, each written with a comma.
struct SkinKeyLine {
  std::string key;
  std::vector<std::string> values;
};

struct BtnLayoutText {
  SkinColour background{255, 255, 255};
  int fontHeight = -20, fontWidth = 0, fontWeight = 400;
  SkinColour text{0, 0, 0};
  std::vector<SkinRect> edits;
  SkinRect previous;  // the Cancel button of a dialog
  int previousKey = -1;
  SkinRect next;      // its OK button
  int nextKey = -1;
  std::vector<SkinKeyLine> keys;
};

struct LstLayoutText {
  SkinColour background{255, 255, 255};
  int fontHeight = -20, fontWidth = 0, fontWeight = 400;
  SkinColour rowText{0, 0, 0};
  SkinColour currentRowText{255, 255, 255};
  SkinRect list;
  int values[4] = {-1, -1, -1, -1};
  SkinRect previous;
  int previousKey = -1;
  SkinRect next;
  int nextKey = -1;
  int rowsPerPage = 0;  // written as given (0 and below too)
  std::vector<SkinRect> rows;
  std::vector<SkinKeyLine> keys;
};

struct SkinButtonText {
  int textSize = 0, blitMode = 1;
  int keyCode = 0;  // 0: the field is written empty
  std::string value1, value2, value400;  // empty: the field is written empty
  SkinColour text{0, 0, 0};
  SkinColour pressedText{255, 255, 255};
  int x = 0, y = 0;
  std::vector<int> sizeAndText;  // width, height, then the text offsets (as many as given)
  std::vector<SkinKeyLine> keys;
};

struct MapListTableRow {
  std::u16string key;
  std::u16string caption;
  std::u16string lon, lat;  // written for every row; the reader takes them for "POI" rows
};

struct MessageWindowButton {
  std::string image;  // empty: none
  int id = 0;
  int key = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

struct MessageWindowText {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<MessageWindowButton> buttons;
  std::string background;  // "Bmp_File"; empty: the line is left out
};

// An 8-bit text table.
std::string SkinTextTable(const std::vector<std::pair<std::string, std::string>>& rows);
// A UTF-16 file: the mark and the text.
std::string SkinUtf16(const std::u16string& text);
// A UTF-16 text table ("W.T").
std::string SkinTextTableWide(const std::vector<std::pair<std::u16string, std::u16string>>& rows);
std::string SkinBtnLayout(const BtnLayoutText& layout);
std::string SkinLstLayout(const LstLayoutText& layout);
std::string SkinButtonRegion(const SkinButtonText& button);
std::string SkinMapListTable(const std::vector<MapListTableRow>& rows, int announced = -1);
std::string SkinMessageWindow(const MessageWindowText& window);

}  // namespace tools
