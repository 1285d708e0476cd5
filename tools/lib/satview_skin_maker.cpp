/*
 * Makes the skin of a satellite status page and of a full-screen map page: layout texts, pictures
 * and strip fonts, each stored in the output under its member name. PlacesFor works out the
 * rectangles once from the screen size, and both the painted picture and the layout text take them
 * from there, so that the values printed at run time land on the fields drawn for them. A change
 * of geometry therefore belongs in Places or PlacesFor, not in one of the two users.
 */
#include "tools/lib/satview_skin_maker.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/lib/lz77_writer.h"

namespace tools {

namespace {

constexpr int kMargin = 16;
constexpr int kRowHeight = 30;
constexpr int kRows = 6;  // latitude, longitude, altitude, speed, time, date
constexpr int kDops = 3;  // PDOP, HDOP, VDOP side by side on the row under them
constexpr int kDopLabelSize = 16;
constexpr int kLabelSize = 18;
constexpr int kValueSize = 20;
constexpr int kButton = 72;  // the return button's side
constexpr int kBars = 12;
constexpr int kSkyDot = 9;
constexpr uint32_t kKeyWhite = 0xFFFFFF;  // the strip fonts' transparent colour
constexpr char16_t kDegreeCode = 15;      // the character the window prints for a degree
constexpr int kNumberSize = 14;

struct Rect {
  int x, y, w, h;
};

// Callers append the next field with no comma of their own, so the text of these two helpers has
// to end with its separator.
std::string RgbText(uint32_t c) { return LayoutRgbFields(c); }
std::string RectText(const Rect& r) { return LayoutRectFields(r.x, r.y, r.w, r.h); }

// Four decimals resolve about 11 metres of latitude.
std::string Degrees(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", v);
  return text;
}

// The places of the status page for a screen.
struct Places {
  Rect map, values, sky, bars, numbers, back;
  // The index is not checked, and Dop relies on that: Row(kRows) is the row just below the values
  // rectangle, whose height covers the first six.
  Rect Row(int i) const { return {values.x, values.y + i * kRowHeight, values.w, kRowHeight}; }
  // Cell i of the dilutions' row.
  Rect Dop(int i) const {
    // The last cell takes what the division leaves over, so the cells end flush with the rows
    // above: a row 224 wide gives 74, 74 and 76.
    const Rect r = Row(kRows);
    const int w = r.w / kDops;
    return {r.x + i * w, r.y, i == kDops - 1 ? r.w - i * w : w, r.h};
  }
};

// On an 800 by 480 screen the sky is a square of 216 at (480, 248), ending at x 696, a margin
// short of the button at 712. The bars end at y 440 and their numbers fill 444 to 464, level with
// the sky's lower edge. The seven rows at the right end at y 226 whatever the screen, so they
// clear the sky, which starts at height / 2 + 8, from a height of 436 up.
Places PlacesFor(const SatviewSkinLayout& l) {
  Places p;
  const int half = l.width / 2;
  p.map = {kMargin, kMargin, half - 2 * kMargin, l.height / 2 - 2 * kMargin};
  p.values = {half, kMargin, half - kMargin, kRows * kRowHeight};
  const int skySide = l.height / 2 - kMargin - 8;
  p.sky = {l.width - kMargin - skySide - kButton - kMargin, l.height / 2 + 8, skySide, skySide};
  p.bars = {kMargin, l.height / 2 + 8, half - 2 * kMargin, l.height / 2 - 8 - kMargin - 24};
  p.numbers = {p.bars.x, p.bars.y + p.bars.h + 4, p.bars.w, 20};
  p.back = {l.width - kMargin - kButton, l.height - kMargin - kButton, kButton, kButton};
  return p;
}

// Paints the page in layers, so fields must come before the lines and words on them. The pressed
// picture differs in the button's face colour alone, so swapping the two changes nothing else on
// the screen.
SkinCanvas StatusPicture(const SatviewSkinLayout& l, const Places& p, const SkinPalette& pal,
                         const LabelFace& face, const SkinOptions& o, bool pressed) {
  SkinCanvas c(l.width, l.height);
  c.RoundRect(0, 0, l.width, l.height, 0, pal.page);
  // The map picture: a plain field with a graticule.
  c.RoundRect(p.map.x, p.map.y, p.map.x + p.map.w, p.map.y + p.map.h, 8, pal.bar);
  for (int i = 1; i < 4; ++i) {
    const float x = p.map.x + p.map.w * i / 4.0f, y = p.map.y + p.map.h * i / 4.0f;
    c.Line(x, p.map.y + 4, x, p.map.y + p.map.h - 4, 1, pal.edge);
    c.Line(p.map.x + 4, y, p.map.x + p.map.w - 4, y, 1, pal.edge);
  }
  c.Text(face, SkinWords("地图 Map", o), kLabelSize, p.map.x + p.map.w / 2.0f, p.map.y + p.map.h - 14, pal.barText);
  // The rows of values with their labels at the left.
  static const char* const kLabels[kRows] = {"纬度 Lat", "经度 Lon", "海拔 Alt", "速度 Speed",
                                             "时间 Time", "日期 Date"};
  for (int i = 0; i < kRows; ++i) {
    const Rect r = p.Row(i);
    c.RoundRect(r.x, r.y + 2, r.x + r.w, r.y + r.h - 2, 6, pal.bar);
    c.Text(face, SkinWords(kLabels[i], o), kLabelSize, r.x + 60.0f, r.y + r.h / 2.0f, pal.barText);
  }
  // The dilutions of precision, three cells on the next row.
  static const char* const kDopLabels[kDops] = {"PDOP", "HDOP", "VDOP"};
  for (int i = 0; i < kDops; ++i) {
    const Rect r = p.Dop(i);
    // Inner edges draw in by 3, leaving a gap of 6 between cells, while the outer edges stay in
    // line with the rows above.
    c.RoundRect(r.x + (i ? 3 : 0), r.y + 2, r.x + r.w - (i < kDops - 1 ? 3 : 0), r.y + r.h - 2, 6, pal.bar);
    c.Text(face, kDopLabels[i], kDopLabelSize, r.x + 28.0f, r.y + r.h / 2.0f, pal.barText);
  }
  // The sky: rings at 0, 30 and 60 degrees of elevation, north up.
  const float cx = p.sky.x + p.sky.w / 2.0f, cy = p.sky.y + p.sky.h / 2.0f, r = p.sky.w / 2.0f;
  c.Disc(cx, cy, r, pal.bar);
  // Elevation runs evenly from the rim to the centre, so 30 degrees lies at (90 - 30) / 90 = 2/3
  // of the radius and 60 degrees at 1/3.
  for (float f : {1.0f, 2.0f / 3.0f, 1.0f / 3.0f}) c.Ring(cx, cy, r * f, 1.5f, pal.edge);
  c.Line(cx, cy - r, cx, cy + r, 1, pal.edge);
  c.Line(cx - r, cy, cx + r, cy, 1, pal.edge);
  c.Text(face, "N", kLabelSize, cx, cy - r + 10, pal.accent);
  // The bars' field.
  c.RoundRect(p.bars.x - 4, p.bars.y - 4, p.bars.x + p.bars.w + 4, p.bars.y + p.bars.h + 4, 6, pal.bar);
  // The return button.
  c.RoundRect(p.back.x, p.back.y, p.back.x + p.back.w, p.back.y + p.back.h, 12,
              pressed ? pal.facePressed : pal.face);
  c.RoundFrame(p.back.x, p.back.y, p.back.x + p.back.w, p.back.y + p.back.h, 12, 2, pal.edge);
  SkinDrawIcon(c, SkinIcon::kBack, p.back.x + 16, p.back.y + 8, 40, pal.ink, pal.accent);
  c.Text(face, o.english ? "Back" : "返回", 16, p.back.x + p.back.w / 2.0f, p.back.y + p.back.h - 12, pal.ink);
  return c;
}

// A strip font of the characters the window prints: digits, signs, units
// and the degree mark (drawn as "°" for the character 15).
void StripFont(const std::string& name, int size, uint32_t ink, const LabelFace& face,
               const SkinOptions& o, SkinFiles* out) {
  // Code and drawing are kept apart because the degree mark is stored under a control code but
  // drawn from a UTF-8 string of two bytes.
  struct Char {
    char16_t code;
    std::string drawn;
  };
  std::vector<Char> chars;
  for (char ch : std::string("0123456789.-+:'\" kmh/ap")) chars.push_back({static_cast<char16_t>(ch), std::string(1, ch)});
  chars.push_back({kDegreeCode, "°"});
  std::vector<StripGlyph> glyphs;
  std::vector<int> widths;
  int x = 0;
  for (const Char& c : chars) {
    // A space gets at least a third of the size (6 for size 20) and other characters at least one
    // pixel, even where the face reports less.
    const int width = std::max(c.code == u' ' ? size / 3 : 1, face.Width(c.drawn, size));
    widths.push_back(width);
    x += width;
    // Each glyph is stored with its right edge, which is also where the next begins: widths of 10
    // and 8 give 10 and 18.
    glyphs.push_back({c.code, x});
  }
  const int height = size + 6;
  SkinCanvas strip(x, height);
  // The second pass needs the strip's full width, known only after the first, and reuses the same
  // widths so that each character is centred between its recorded edges.
  int left = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    strip.Text(face, chars[i].drawn, size, left + widths[i] / 2.0f, height / 2.0f, ink);
    left += widths[i];
  }
  BmpPicture picture;
  picture.width = x;
  picture.height = height;
  for (int yy = 0; yy < height; ++yy)
    for (int xx = 0; xx < x; ++xx) picture.colours.push_back(strip.AlphaAt(xx, yy) >= 100 ? ink : kKeyWhite);
  const std::string bytes = Bmp_WriteRgb(picture, 24);
  // Compression applies to the bitmap alone; the widths are stored as plain text.
  out->members[name + ".B"] = o.lz77 ? Lz77_Wrap(bytes) : bytes;
  out->members[name + ".R"] = StripFontWidthsText(glyphs);
}

}  // namespace

bool MakeSatviewSkin(const SatviewSkinLayout& l, const SkinPalette& pal, const LabelFace& face,
                     const SkinOptions& options, SkinFiles* out) {
  // Checked before anything is written, so a false return leaves the output as it was.
  if (!face.open()) return false;
  const Places p = PlacesFor(l);
  // The order is rectangle, centre longitude, centre latitude, width and height in degrees, then
  // the two tagged colours. The map page below builds the same line for the whole screen, so keep
  // both in step.
  const std::string map = "MAP," + RectText(p.map) + Degrees(l.centreLon) + "," + Degrees(l.centreLat) +
                          "," + Degrees(l.widthDegrees) + "," + Degrees(l.heightDegrees) + ",A," +
                          RgbText(pal.accent) + "V," + RgbText(pal.warning) + "\r\n";
  // Values right-aligned in their rows; the labels are in the picture.
  std::string text = RgbText(pal.barText) + std::to_string(kValueSize) + ",0,0,\r\n";
  text += "A_Window," + RectText({0, 0, l.width, l.height}) + "\r\n";
  text += "DrawNEHVT_Title,0,\r\n";
  // The order must match kLabels in StatusPicture, since both go by row index; otherwise a value
  // would print beside another's label. The same holds for kDopKeys and kDopLabels.
  static const char* const kKeys[] = {"N_Lat", "E_Lon", "H_Alt", "V_Speed", "T_Time", "GPS_DATE_Rect"};
  for (int i = 0; i < kRows; ++i) {
    Rect r = p.Row(i);
    // Narrowing the rectangle moves its right edge in, so right-aligned digits keep 12 pixels
    // clear of the field's rounded end.
    r.w -= 12;
    text += std::string(kKeys[i]) + "," + RectText(r) + "\r\n";
  }
  static const char* const kDopKeys[kDops] = {"GPS_PDOP_Rect", "GPS_HDOP_Rect", "GPS_VDOP_Rect"};
  for (int i = 0; i < kDops; ++i) {
    Rect r = p.Dop(i);
    r.w -= 8;
    text += std::string(kDopKeys[i]) + "," + RectText(r) + "\r\n";
  }
  text += "SNT," + RectText(p.bars) + std::to_string(kBars) + ",0,B," + RgbText(pal.faceDisabled) +
          "A," + RgbText(pal.accent) + "V," + RgbText(pal.warning) + "\r\n";
  text += "SNT_TxtRectA," + RectText(p.numbers) + "\r\n";
  text += "C_Sky," + RectText(p.sky) + std::to_string(kSkyDot) + ",\r\n";
  text += map;
  text += "ReturnRect," + RectText(p.back) + "\r\n";
  out->members["GpsInfo.T"] = text;
  // The values' and the satellite numbers' strip fonts (near white: white
  // is their key).
  StripFont("GpsInfoFnt", kValueSize, SkinRgb(245, 245, 245), face, options, out);
  StripFont("GpsInfo2Fnt", kNumberSize, SkinRgb(245, 245, 245), face, options, out);
  out->members["GpsInfo.B"] = SkinPicture(StatusPicture(l, p, pal, face, options, false), pal, options);
  out->members["GpsInfo_D.B"] = SkinPicture(StatusPicture(l, p, pal, face, options, true), pal, options);
  // The map page: the whole screen is the map picture; a tap goes back.
  const Rect whole{0, 0, l.width, l.height};
  std::string mapText = RgbText(pal.barText) + std::to_string(kValueSize) + ",0,0,\r\n";
  mapText += "A_Window," + RectText(whole) + "\r\n";
  mapText += "MAP," + RectText(whole) + Degrees(l.centreLon) + "," + Degrees(l.centreLat) + "," +
             Degrees(l.widthDegrees) + "," + Degrees(l.heightDegrees) + ",A," + RgbText(pal.accent) +
             "V," + RgbText(pal.warning) + "\r\n";
  SkinCanvas mapPicture(l.width, l.height);
  mapPicture.RoundRect(0, 0, l.width, l.height, 0, pal.bar);
  // Seven lines each way cut the screen into eighths; dividing by a float keeps the spacing even
  // when the size is no multiple of 8.
  for (int i = 1; i < 8; ++i) {
    mapPicture.Line(l.width * i / 8.0f, 0, l.width * i / 8.0f, l.height, 1, pal.edge);
    mapPicture.Line(0, l.height * i / 8.0f, l.width, l.height * i / 8.0f, 1, pal.edge);
  }
  mapPicture.Text(face, SkinWords("点击返回 Tap to go back", options), kLabelSize, l.width / 2.0f, l.height - 20.0f, pal.barText);
  out->members["GpsInfo_Map.T"] = mapText;
  out->members["GpsInfo_Map.B"] = SkinPicture(mapPicture, pal, options);
  return true;
}

}  // namespace tools
