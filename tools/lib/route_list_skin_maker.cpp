/*
 * Builds a route list skin in memory: a layout text of CRLF lines and the pictures that go with
 * it, each stored under its member name in the caller's SkinFiles. MakeRouteListSkin drives the
 * rest, and the same pixel constants feed both the layout's rectangles and the painted background,
 * so a size changed in only one of the two would move the rows off their lines. Strips and marks
 * are drawn on canvases of their own and pass through Keyed, while the background and the button
 * faces pass through SkinPicture.
 */
#include "tools/lib/route_list_skin_maker.h"

#include <string>
#include <vector>

#include "tools/lib/lz77_writer.h"

namespace tools {

namespace {

constexpr int kTitle = 52;    // the title bar
constexpr int kRow = 60;      // a row's height
constexpr int kBar = 112;     // the buttons' bar under the rows
// Has to fit in kBar, which centres it: (112 - 100) / 2 leaves 6 pixels above and below.
constexpr int kButton = 100;  // a list button's height: its icon over its labels
constexpr int kMapButton = 64;
constexpr int kMargin = 16;
constexpr int kIcon = 44;     // a turn-icon cell
constexpr int kMark = 40;
constexpr int kStartEndCells = 7;  // start, five stops, end
constexpr int kIconCells = 10;
constexpr int kTextSize = 22;
constexpr uint32_t kKeyWhite = 0xFFFFFF;
constexpr int kKeyEscape = 27, kKeyReturn = 13, kKeyPrior = 33, kKeyNext = 34, kKeyPlus = 107,
              kKeyMinus = 109;

struct Rect {
  int x, y, w, h;
};

std::string RgbText(uint32_t c) { return LayoutRgbFields(c); }
std::string RectText(const Rect& r) { return LayoutRectFields(r.x, r.y, r.w, r.h); }

// An odd width rounds down: of 801 pixels the list takes 400 and the map keeps 401.
int ListWidth(const RouteListSkinLayout& l) { return l.width / 2; }

// A keyed picture: what is painted over the list's colour, white elsewhere.
std::string Keyed(const SkinCanvas& c, uint32_t under, const SkinOptions& o) {
  // Flattening over the list's own colour first lets the soft edge pixels that are kept blend into
  // the page instead of showing a white fringe.
  BmpPicture p = c.Flatten(under);
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      if (c.AlphaAt(x, y) < 128) p.colours[static_cast<size_t>(y) * c.width() + x] = kKeyWhite;
  const std::string bytes = Bmp_WriteRgb(p, 24);
  return o.lz77 ? Lz77_Wrap(bytes) : bytes;
}

// An arrow of a turn in a cell of side s at (x, 0): the way in from the
// bottom, the way out by the turn class.
void TurnArrow(SkinCanvas& c, int cls, float x, float s, uint32_t ink) {
  // y grows downwards, so the way in starts at s - 4 and turns at mid; for a cell of 44 that is 40
  // and 19.8, with a line about 4.9 wide.
  const float cx = x + s / 2, bottom = s - 4, mid = s * 0.45f, w = s / 9;
  // Draws a triangle whose tip lies n beyond (tx, ty) along (dx, dy) and whose base is 2n wide
  // across that point. The direction should have a length of about 1, as 0.55 and -0.83 do, or the
  // head changes size.
  auto head = [&](float tx, float ty, float dx, float dy) {
    const float n = s / 6;
    c.Polygon({{tx + dx * n, ty + dy * n}, {tx - dy * n, ty + dx * n}, {tx + dy * n, ty - dx * n}}, ink);
  };
  switch (cls) {
    // The offsets here and below are pixels and do not scale with s. At 44 the line ends at x + 34
    // and the tip at about x + 41.3, still inside the cell; a longer head would run into the next
    // one.
    case 1:  // right
      c.Line(cx - 6, bottom, cx - 6, mid, w, ink).Line(cx - 6, mid, x + s - 10, mid, w, ink);
      head(x + s - 10, mid, 1, 0);
      break;
    case 3:  // left
      c.Line(cx + 6, bottom, cx + 6, mid, w, ink).Line(cx + 6, mid, x + 10, mid, w, ink);
      head(x + 10, mid, -1, 0);
      break;
    // The way out stops 8 above the bottom because the head points down from there, its tip at
    // about 39.3 of 44.
    case 4:  // back
      c.Line(cx + 7, bottom, cx + 7, mid, w, ink).Line(cx + 7, mid, cx - 7, mid, w, ink);
      c.Line(cx - 7, mid, cx - 7, bottom - 8, w, ink);
      head(cx - 7, bottom - 8, 0, 1);
      break;
    case 5:  // keep right
      c.Line(cx - 4, bottom, cx - 4, mid + 6, w, ink).Line(cx - 4, mid + 6, cx + 8, 12, w, ink);
      head(cx + 8, 12, 0.55f, -0.83f);
      break;
    case 6:  // keep left
      c.Line(cx + 4, bottom, cx + 4, mid + 6, w, ink).Line(cx + 4, mid + 6, cx - 8, 12, w, ink);
      head(cx - 8, 12, -0.55f, -0.83f);
      break;
    case 7:  // keep middle
      c.Line(cx, bottom, cx, 12, w, ink);
      c.Line(cx - 10, bottom, cx - 10, mid, w / 2, ink).Line(cx + 10, bottom, cx + 10, mid, w / 2, ink);
      head(cx, 12, 0, -1);
      break;
    case 0:
    case 2:  // straight (and the first row's cell)
    default:
      c.Line(cx, bottom, cx, 12, w, ink);
      head(cx, 12, 0, -1);
      break;
  }
}

// The cell number is the turn class, so an icon is found at class x 44 pixels; the order of the
// cells can't change without the classes.
std::string IconStrip(uint32_t ink, uint32_t under, const SkinOptions& o) {
  SkinCanvas c(kIcon * kIconCells, kIcon);
  // Cells 8 and 9 have no arrow of their own and get the straight one, as does cell 0 below.
  for (int i = 1; i < kIconCells; ++i) TurnArrow(c, i <= 7 ? i : 2, static_cast<float>(i * kIcon), kIcon, ink);
  TurnArrow(c, 0, 0, kIcon, ink);
  return Keyed(c, under, o);
}

std::string StartEndStrip(const SkinPalette& pal, const LabelFace& face, const SkinOptions& o) {
  SkinCanvas c(kIcon * kStartEndCells, kIcon);
  for (int i = 0; i < kStartEndCells; ++i) {
    const float cx = i * kIcon + kIcon / 2.0f, cy = kIcon / 2.0f;
    // The first and last cells are tested by position, so the stops between them number themselves
    // 1 to 5 and follow kStartEndCells if it changes.
    const uint32_t colour = i == 0 ? SkinRgb(40, 170, 60) : i == kStartEndCells - 1 ? pal.warning : pal.accent;
    c.Disc(cx, cy, kIcon / 2.0f - 3, colour);
    const std::string label = i == 0 ? (o.english ? "S" : "起")
                              : i == kStartEndCells - 1 ? (o.english ? "E" : "终")
                                                        : std::to_string(i);
    // The ink is 250, not 255: pure white equals the key colour and would turn the label
    // transparent.
    c.Text(face, label, 22, cx, cy, SkinRgb(250, 250, 250));
  }
  return Keyed(c, pal.page, o);
}

std::string Mark(bool avoided, const SkinPalette& pal, const SkinOptions& o) {
  SkinCanvas c(kMark, kMark);
  const float h = kMark / 2.0f;
  if (avoided) {
    c.Disc(h, h, h - 2, pal.warning);
    c.Line(9, h, kMark - 9, h, 6, SkinRgb(250, 250, 250));
  } else {
    c.Ring(h, h, h - 4, 3, pal.faceDisabled);
  }
  return Keyed(c, pal.page, o);
}

// One button of the layout: the name its line starts with, the base name of its two picture
// members, and the key code written after them.
struct ListButton {
  const char* name;
  const char* image;
  SkinIcon icon;
  const char* zh;
  const char* en;
  int key;
};

}  // namespace

// Whole rows only: at a height of 480, (480 - 52 - 112) / 60 = 316 / 60 gives 5, and the 16 pixels
// left over stay empty above the bar. Under 224 no row fits.
int32_t RouteListSkinRows(const RouteListSkinLayout& l) { return (l.height - kTitle - kBar) / kRow; }

bool MakeRouteListSkin(const RouteListSkinLayout& l, const SkinPalette& pal, const LabelFace& face,
                       const SkinOptions& options, SkinFiles* out) {
  // Checked before anything is written, so a false return leaves out as it was. On success members
  // are set by name and out is not cleared first.
  if (!face.open()) return false;
  const int width = ListWidth(l), rows = RouteListSkinRows(l);
  // The first line is a bare colour with no name before it, unlike the lines that follow.
  std::string text = RgbText(pal.barText) + "\r\n";
  text += "A_Window," + RectText({l.width - width, 0, width, l.height}) + "\r\n";
  text += "DistTxtColor," + RgbText(SkinRgb(170, 200, 230)) + "\r\n";
  text += "RoadTxtColor," + RgbText(pal.barText) + "\r\n";
  text += "SelRoadTxtColor," + RgbText(pal.focus) + "\r\n";
  text += "Font,Sans," + std::to_string(kTextSize) + ",0,400,\r\n";
  // Half of what the list leaves free: for 800 x 480 the mark is at (200, 240).
  text += "Map_Cen," + std::to_string((l.width - width) / 2) + "," + std::to_string(l.height / 2) + ",\r\n";
  for (int i = 0; i < rows; ++i)
    text += "Line_" + std::to_string(i) + ",0,0,0,0,A," + RectText({0, kTitle + i * kRow, width, kRow}) + "\r\n";
  // The four column rectangles count from a row's own corner, not the window's, so they serve each
  // row alike. In x they run 8-60, 64-116, 120-296 and 300-392 for a list 400 wide; only the road
  // column stretches with the width.
  text += "MarkRect," + RectText({8, (kRow - kMark) / 2, 52, kMark}) + "\r\n";
  text += "ZWRect," + RectText({64, (kRow - kIcon) / 2, kIcon + 8, kIcon}) + "\r\n";
  text += "RoadRect," + RectText({120, 0, width - 120 - 104, kRow}) + "\r\n";
  text += "DistRect," + RectText({width - 100, 0, 92, kRow}) + "\r\n";
  // The buttons under the rows, on the list window.
  const ListButton list[] = {
      {"List_Last_Page", "RouteListBtnUp", SkinIcon::kUp, "上页", "Prev", kKeyPrior},
      {"List_Next_Page", "RouteListBtnDown", SkinIcon::kDown, "下页", "Next", kKeyNext},
      {"ReRoute", "RouteListBtnReRoute", SkinIcon::kRoute, "重算", "Re-plan", kKeyReturn},
      {"Default", "RouteListBtnDefault", SkinIcon::kErase, "清除", "Clear", 0},
      {"OK", "RouteListBtnOk", SkinIcon::kCheck, "确定", "OK", kKeyEscape},
  };
  const int count = static_cast<int>(std::size(list));
  // Five buttons in 400 pixels: (400 - 16 - 24) / 5 = 72 each, starting at 8, 86, 164, 242 and
  // 320, so the last ends at 392.
  const int gap = 6, buttonWidth = (width - 2 * 8 - (count - 1) * gap) / count;
  const int barTop = l.height - kBar + (kBar - kButton) / 2;
  SkinCanvas background(width, l.height);
  background.RoundRect(0, 0, width, l.height, 0, pal.page);
  background.RoundRect(0, 0, width, kTitle, 0, pal.bar);
  background.Text(face, SkinWords("路线列表  Route list", options), 22, width / 2.0f, kTitle / 2.0f, pal.barText);
  // Runs to rows inclusive, one line more than there are rows, so that the last row is closed at
  // the bottom too.
  for (int i = 0; i <= rows; ++i)
    background.Line(8, kTitle + i * kRow, width - 8, kTitle + i * kRow, 1, pal.edge);
  background.RoundRect(0, l.height - kBar, width, l.height, 0, pal.bar);
  for (int i = 0; i < count; ++i) {
    // Counted from the list window's corner, as the background is, while the zoom buttons below
    // count from the screen's.
    const Rect r{8 + i * (buttonWidth + gap), barTop, buttonWidth, kButton};
    text += std::string(list[i].name) + "," + list[i].image + "," + std::to_string(list[i].key) + ",1,0," +
            RectText(r) + "\r\n";
    SkinButton b;
    b.width = r.w;
    b.height = r.h;
    b.icon = list[i].icon;
    b.labelZh = list[i].zh;
    b.labelEn = list[i].en;
    b = SkinLabelled(b, options);
    out->members[std::string(list[i].image) + ".B"] =
        SkinPicture(SkinPaintButton(b, SkinButtonState::kNormal, pal, face), pal, options);
    // The pressed face takes the same base name with _D; the layout line names only the base.
    out->members[std::string(list[i].image) + "_D.B"] =
        SkinPicture(SkinPaintButton(b, SkinButtonState::kPressed, pal, face), pal, options);
  }
  // The zoom buttons at the map's left edge.
  const ListButton map[] = {{"Zoom_In", "RouteListBtnZoomIn", SkinIcon::kPlus, "放大", "Zoom in", kKeyPlus},
                            {"Zoom_Out", "RouteListBtnZoomOut", SkinIcon::kMinus, "缩小", "Zoom out", kKeyMinus}};
  for (int i = 0; i < 2; ++i) {
    // The two sit one under the other, at y = 16 and 16 + 76 = 92.
    const Rect r{kMargin, kMargin + i * (kMapButton + 12), kMapButton, kMapButton};
    text += std::string(map[i].name) + "," + map[i].image + "," + std::to_string(map[i].key) + ",0,0," +
            RectText(r) + "\r\n";
    SkinButton b;
    b.width = r.w;
    b.height = r.h;
    b.icon = map[i].icon;  // the sign alone: no room for words
    out->members[std::string(map[i].image) + ".B"] =
        SkinPicture(SkinPaintButton(b, SkinButtonState::kNormal, pal, face), pal, options);
    out->members[std::string(map[i].image) + "_D.B"] =
        SkinPicture(SkinPaintButton(b, SkinButtonState::kPressed, pal, face), pal, options);
  }
  out->members["RouteList_A.T"] = text;
  out->members["RouteList_A.B"] = SkinPicture(background, pal, options);
  out->members["RouteList_P_StartEnd.B"] = StartEndStrip(pal, face, options);
  out->members["RouteListMark0.B"] = Mark(false, pal, options);
  out->members["RouteListMark1.B"] = Mark(true, pal, options);
  // The same arrows in two inks, matching RoadTxtColor and SelRoadTxtColor, so an icon has the
  // colour of the road name beside it.
  out->members["RouteListZW0.B"] = IconStrip(pal.barText, pal.page, options);
  out->members["RouteListZW1.B"] = IconStrip(pal.focus, pal.page, options);
  return true;
}

}  // namespace tools
