/*
 * Turns the layout structs into the bytes of a skin's text members; the caller stores what is
 * returned. Small helpers write numbers, colours, rectangles and key lines, each value followed by
 * a comma, even the last of a line, and the public functions string these together in a fixed
 * order of lines ended by CR LF. Some members stay byte strings, others are built as UTF-16 and
 * pass through one encoder. No state is kept between calls.
 */
#include "tools/lib/dialog_skin_writer.h"

namespace tools {

namespace {

constexpr char kEnd[] = "\r\n";

std::string N(int v) { return std::to_string(v) + ","; }
std::string Colour(const SkinColour& c) { return N(c.r) + N(c.g) + N(c.b); }
std::string Rect(const SkinRect& r) { return N(r.left) + N(r.top) + N(r.right) + N(r.bottom); }

// An empty value still leaves its comma, so the values after it keep their places: {"iMyTab",
// {"0"}} gives "iMyTab,0,".
std::string Keys(const std::vector<SkinKeyLine>& keys) {
  std::string out;
  for (const SkinKeyLine& k : keys) {
    out += k.key + ",";
    for (const std::string& v : k.values) out += v + ",";
    out += kEnd;
  }
  return out;
}

std::string Font(int height, int width, int weight) { return N(height) + N(width) + N(weight); }

}  // namespace

std::string SkinTextTable(const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string out = N(static_cast<int>(rows.size())) + kEnd;
  for (const auto& [name, value] : rows) out += "\"" + name + "\",\"" + value + "\"" + kEnd;
  return out;
}

// Starts with the little-endian byte order mark, then writes each unit low byte first: U+8DEF
// becomes EF 8D.
std::string SkinUtf16(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

std::string SkinTextTableWide(const std::vector<std::pair<std::u16string, std::u16string>>& rows) {
  const std::string count = N(static_cast<int>(rows.size()));
  // The count is ASCII digits and a comma, so widening it char by char is exact.
  std::u16string text(count.begin(), count.end());
  text += u"\r\n";
  for (const auto& [name, value] : rows) text += u"\"" + name + u"\",\"" + value + u"\"\r\n";
  return SkinUtf16(text);
}

std::string SkinBtnLayout(const BtnLayoutText& l) {
  std::string out = Colour(l.background) + kEnd;
  out += Font(l.fontHeight, l.fontWidth, l.fontWeight) + kEnd;
  out += Colour(l.text) + kEnd;
  for (const SkinRect& r : l.edits) out += Rect(r);
  out += kEnd;
  // The blank line holds a place between the edits and the buttons.
  out += kEnd;
  out += Rect(l.previous) + N(l.previousKey) + kEnd;
  out += Rect(l.next) + N(l.nextKey) + kEnd;
  return out + Keys(l.keys);
}

std::string SkinLstLayout(const LstLayoutText& l) {
  std::string out = Colour(l.background) + kEnd;
  out += Font(l.fontHeight, l.fontWidth, l.fontWeight) + kEnd;
  out += Colour(l.rowText) + kEnd;
  out += Colour(l.currentRowText) + kEnd;
  out += Rect(l.list);
  for (int v : l.values) out += N(v);
  out += kEnd;
  out += Rect(l.previous) + N(l.previousKey) + kEnd;
  out += Rect(l.next) + N(l.nextKey) + kEnd;
  out += N(l.rowsPerPage) + kEnd;
  // The row count above is written apart from these rectangles, so the caller keeps the two equal.
  for (const SkinRect& r : l.rows) out += Rect(r) + kEnd;
  return out + Keys(l.keys);
}

std::string SkinButtonRegion(const SkinButtonText& b) {
  // A key code of 0 leaves its field empty instead of "0", but the comma stays and holds the
  // place.
  std::string out = N(b.textSize) + N(b.blitMode) + (b.keyCode ? std::to_string(b.keyCode) : "") +
                    "," + b.value1 + "," + b.value2 + "," + b.value400 + "," + kEnd;
  out += Colour(b.text) + kEnd;
  out += Colour(b.pressedText) + kEnd;
  out += kEnd;
  out += N(b.x) + N(b.y);
  for (int v : b.sizeAndText) out += N(v);
  out += kEnd;
  return out + Keys(b.keys);
}

std::string SkinMapListTable(const std::vector<MapListTableRow>& rows, int announced) {
  // A negative `announced` means the real number of rows; any other value is written as given,
  // even if it differs.
  const std::string count = N(announced < 0 ? static_cast<int>(rows.size()) : announced);
  std::u16string text(count.begin(), count.end());
  text += u"\r\n";
  for (const MapListTableRow& r : rows)
    text += r.key + u"," + r.caption + u"," + r.lon + u"," + r.lat + u",\r\n";
  return SkinUtf16(text);
}

std::string SkinMessageWindow(const MessageWindowText& w) {
  std::string out = "All," + N(w.x) + N(w.y) + N(w.width) + N(w.height) + kEnd;
  // Buttons are numbered from 0 in vector order: Btn_0, Btn_1.
  int n = 0;
  for (const MessageWindowButton& b : w.buttons)
    out += "Btn_" + std::to_string(n++) + "," + b.image + "," + N(b.id) + N(b.key) + N(b.x) + N(b.y) +
           N(b.width) + N(b.height) + kEnd;
  if (!w.background.empty()) out += "Bmp_File," + w.background + "," + kEnd;
  return out;
}

}  // namespace tools
