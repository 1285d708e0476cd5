#include "tools/lib/skin_text.h"

namespace tools {

namespace {

constexpr char kLineEnd[] = "\r\n";

void Put(std::string& out, const Field& f) {
  if (f) out += std::to_string(*f);
  out += ',';
}

void Put(std::string& out, const std::string& text) {
  out += text;
  out += ',';
}

void PutColour(std::string& out, const SkinColour& c) {
  out += std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ",";
  out += kLineEnd;
}

}  // namespace

std::string PageFileText(const PageFile& page) {
  std::string out = page.title + "," + kLineEnd;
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

std::string StripFontWidthsText(const std::vector<StripGlyph>& glyphs) {
  std::string out = std::to_string(glyphs.size()) + "," + kLineEnd;
  for (const StripGlyph& g : glyphs)
    out += std::to_string(static_cast<int32_t>(g.code)) + "," + std::to_string(g.right) + "," +
           kLineEnd;
  return out;
}

}  // namespace tools
