/*
 * Turns the skin structs into the text of their files. Each public function builds one string from
 * its arguments, appending fields in the order the format wants, and keeps nothing between calls.
 * Most values stand by position, so an unset one still leaves its comma; the level layout is made
 * of keyed lines instead, and there an unset option drops its whole line.
 */
#include "tools/lib/skin_text.h"

#include <initializer_list>

namespace tools {

namespace {

constexpr char kLineEnd[] = "\r\n";

// An unset field writes the comma alone, so later fields keep their position: 5, unset, 7 becomes
// "5,,7,".
void Put(std::string& out, const Field& f) {
  if (f) out += std::to_string(*f);
  out += ',';
}

// The text is not escaped, so a comma inside it would start a new field.
void Put(std::string& out, const std::string& text) {
  out += text;
  out += ',';
}

// Closes the line itself, so callers must not add another line end after it.
void PutColour(std::string& out, const SkinColour& c) {
  out += std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ",";
  out += kLineEnd;
}

}  // namespace

std::string PageFileText(const PageFile& page) {
  std::string out = page.title + "," + kLineEnd;
  // The test asks whether a count is set, not whether it is non-zero: a count of 0 is written as
  // 0. A set count does not limit the loop below, which writes each button.
  Put(out, page.count ? page.count : Field(static_cast<int32_t>(page.buttons.size())));
  Put(out, page.autoPeriod);
  Put(out, page.autoPage);
  Put(out, page.autoButton);
  out += kLineEnd;
  for (const PageFileButton& b : page.buttons) {
    Put(out, b.command);
    Put(out, b.type);
    Put(out, b.targetPage);
    Put(out, b.targetButton);
    Put(out, b.hotKey);
    Put(out, b.sound);
    out += kLineEnd;
  }
  return out;
}

std::string ImageDescriptionText(const ImageDescription& d) {
  std::string out;
  Put(out, d.size);
  Put(out, d.a);
  Put(out, d.b);
  Put(out, d.command);
  Put(out, d.page);
  Put(out, d.c);
  out += kLineEnd;
  PutColour(out, d.colour1);
  PutColour(out, d.colour2);
  out += std::to_string(d.rects.size()) + "," + kLineEnd;
  for (const DescribedRect& r : d.rects) {
    out += std::to_string(r.x) + "," + std::to_string(r.y) + ",";
    for (const Field& o : r.offsets) Put(out, o);
    out += kLineEnd;
  }
  return out;
}

std::string PageDescriptionText(const PageDescription& d) {
  std::string out;
  for (const Field& v : d.values) Put(out, v);
  out += kLineEnd;
  PutColour(out, d.caption);
  PutColour(out, d.focusCaption);
  out += std::to_string(d.buttons.size()) + "," + kLineEnd;
  for (const PageButtonPlace& b : d.buttons) {
    // The third field is a fixed 0; PageButtonPlace has no member for it.
    out += std::to_string(b.x) + "," + std::to_string(b.y) + ",0,";
    Put(out, b.blend);
    out += kLineEnd;
  }
  if (d.showGisMsg) out += "Show_GisMsg," + std::to_string(*d.showGisMsg) + "," + kLineEnd;
  return out;
}

std::string CfgText(const std::vector<CfgLine>& lines) {
  std::string out = std::string("// Roavel ") + kLineEnd;
  for (const CfgLine& l : lines) {
    out += l.key + ",";
    for (const std::string& v : l.values) out += v + ",";
    out += kLineEnd;
  }
  return out;
}

// Codes are written as decimal numbers, so the letter A with right edge 9 gives "65,9,".
std::string StripFontWidthsText(const std::vector<StripGlyph>& glyphs) {
  std::string out = std::to_string(glyphs.size()) + "," + kLineEnd;
  for (const StripGlyph& g : glyphs)
    out += std::to_string(static_cast<int32_t>(g.code)) + "," + std::to_string(g.right) + "," +
           kLineEnd;
  return out;
}

// Red is the low byte: 0x00C88040 gives "64,128,200,". The top byte is ignored.
std::string LayoutRgbFields(uint32_t c) {
  return std::to_string(c & 0xFF) + "," + std::to_string((c >> 8) & 0xFF) + "," +
         std::to_string((c >> 16) & 0xFF) + ",";
}

std::string LayoutRectFields(int32_t x, int32_t y, int32_t width, int32_t height) {
  return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
         std::to_string(height) + ",";
}

std::string LevelLayoutFileText(const LevelLayoutText& l) {
  std::string out = l.title + "," + kLineEnd;
  auto line = [&out](const std::string& key, std::initializer_list<int32_t> values) {
    out += key + ",";
    for (int32_t v : values) out += std::to_string(v) + ",";
    out += kLineEnd;
  };
  // Unlike the helper above, an empty list writes no line at all, not even its key.
  auto list = [&out](const std::string& key, const std::vector<int32_t>& values) {
    if (values.empty()) return;
    out += key + ",";
    for (int32_t v : values) out += std::to_string(v) + ",";
    out += kLineEnd;
  };
  line("A", {l.x, l.y, l.width, l.height});
  if (l.translate) line("Translate", {*l.translate});
  line("SUM_X_Y", {l.columns, l.rows});
  line("Start_P", {l.startX, l.startY});
  line("P_D_XY", {l.pitchX, l.pitchY});
  line("P_W_H", {l.cellWidth, l.cellHeight});
  for (const std::string& v : l.sections) out += "SectionValue," + v + "," + kLineEnd;
  list("Flash_Rect", l.flashRect);
  if (l.showMaxTimes) line("Show_MAX_Times", {*l.showMaxTimes});
  list("TxtRect", l.textRect);
  // The colour has no unset state of its own, so its line follows the text rectangle's.
  if (!l.textRect.empty()) {
    out += "TxtColor,";
    PutColour(out, l.textColour);
  }
  if (l.textFormat) line("TxtFormat", {*l.textFormat});
  if (!l.textFont.empty()) {
    // The word "face" fills the name's place, so the numbers start at the third field.
    out += "TxtFont,face,";
    for (int32_t v : l.textFont) out += std::to_string(v) + ",";
    out += kLineEnd;
  }
  if (!l.textLines.empty()) {
    // The block's lines go out as they are, with no comma added, between the two markers.
    out += std::string("ShowTextStart:'") + kLineEnd;
    for (const std::string& t : l.textLines) out += t + kLineEnd;
    out += std::string("'ShowTextEnd") + kLineEnd;
  }
  return out;
}

}  // namespace tools
