#include "tools/lib/glance_skin.h"

#include <cmath>
#include <string>
#include <vector>

#include "tools/lib/lz77_writer.h"

namespace tools {

namespace {

constexpr int32_t kMargin = 8;
constexpr int32_t kTarget = 56;
constexpr float kPi = 3.14159265f;
constexpr uint32_t kRoadGrey = SkinRgb(150, 156, 166);
constexpr uint32_t kArrow = SkinRgb(250, 250, 250);
constexpr uint32_t kLit = SkinRgb(60, 200, 90);
constexpr uint32_t kUnlit = SkinRgb(70, 78, 90);
constexpr uint32_t kGaugeLit = SkinRgb(255, 190, 0);
constexpr uint32_t kDestinationRed = SkinRgb(210, 40, 40);

struct Set {
  const char* suffix;
  int32_t x, y, side;
};

// A thick polyline with an arrowhead at its last point.
void Arrow(SkinCanvas& c, const std::vector<CanvasPoint>& path, float width, uint32_t colour) {
  for (size_t i = 1; i < path.size(); ++i)
    c.Line(path[i - 1].x, path[i - 1].y, path[i].x, path[i].y, width, colour);
  for (const CanvasPoint& p : path) c.Disc(p.x, p.y, width / 2, colour);
  const CanvasPoint a = path[path.size() - 2], b = path.back();
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length <= 0) return;
  const float ux = dx / length, uy = dy / length;
  const float head = width * 1.6f;
  c.Polygon({{b.x + ux * head * 1.2f, b.y + uy * head * 1.2f},
             {b.x - uy * head, b.y + ux * head},
             {b.x + uy * head, b.y - ux * head}},
            colour);
}

// The picture of a turn class on a rounded ground, the distance band left
// free at the bottom.
SkinCanvas TurnPicture(int32_t side, const SkinPalette& p, int32_t turnClass) {
  SkinCanvas c(side, side);
  const float s = static_cast<float>(side);
  c.RoundRect(0, 0, s, s, s / 8, p.face, 0.92f);
  const float w = s / 9;
  const float cx = s / 2, top = s * 0.14f, bottom = s * 0.70f, mid = s * 0.42f;
  switch (turnClass) {
    case 1:
      Arrow(c, {{cx - s * 0.12f, bottom}, {cx - s * 0.12f, mid}, {cx + s * 0.22f, mid}}, w, kArrow);
      break;
    case 3:
      Arrow(c, {{cx + s * 0.12f, bottom}, {cx + s * 0.12f, mid}, {cx - s * 0.22f, mid}}, w, kArrow);
      break;
    case 4:
      Arrow(c, {{cx + s * 0.14f, bottom}, {cx + s * 0.14f, top + w}, {cx - s * 0.14f, top + w},
                {cx - s * 0.14f, mid + s * 0.08f}},
            w, kArrow);
      break;
    case 5:
      c.Line(cx, bottom, cx, mid, w * 0.7f, kRoadGrey).Line(cx, mid, cx - s * 0.2f, top, w * 0.7f, kRoadGrey);
      Arrow(c, {{cx, bottom}, {cx, mid}, {cx + s * 0.18f, top + w}}, w, kArrow);
      break;
    case 6:
      c.Line(cx, bottom, cx, mid, w * 0.7f, kRoadGrey).Line(cx, mid, cx + s * 0.2f, top, w * 0.7f, kRoadGrey);
      Arrow(c, {{cx, bottom}, {cx, mid}, {cx - s * 0.18f, top + w}}, w, kArrow);
      break;
    default:  // 0, 2, 7: straight on
      Arrow(c, {{cx, bottom}, {cx, top + w}}, w, kArrow);
      break;
  }
  return c;
}

// Entering (up) or leaving (down) a road of another kind: a grey road and
// the arrow merging into it or leaving it.
SkinCanvas RampPicture(int32_t side, const SkinPalette& p, bool up) {
  SkinCanvas c(side, side);
  const float s = static_cast<float>(side);
  c.RoundRect(0, 0, s, s, s / 8, p.face, 0.92f);
  const float w = s / 9;
  const float road = s * 0.62f, top = s * 0.12f, bottom = s * 0.72f;
  c.Line(road, bottom, road, top, w * 1.6f, kRoadGrey);
  if (up)
    Arrow(c, {{s * 0.28f, bottom}, {s * 0.28f, s * 0.5f}, {road, s * 0.3f}, {road, top + w}}, w, kArrow);
  else
    Arrow(c, {{road, bottom}, {road, s * 0.5f}, {s * 0.84f, s * 0.3f}, {s * 0.84f, top + w}}, w, kArrow);
  return c;
}

// The road going on as the kind it was ("UpRoad1"), which our core gives
// both the destination (the last maneuver) and a fork's middle road: a
// straight arrow that ends in the destination's white flag on a red disc,
// as the map marks the destination: "straight on to the end" at the
// destination, "straight on" at the fork.
SkinCanvas RoadGoesOnPicture(int32_t side, const SkinPalette& p) {
  SkinCanvas c(side, side);
  const float s = static_cast<float>(side);
  c.RoundRect(0, 0, s, s, s / 8, p.face, 0.92f);
  const float w = s / 11;
  const float cx = s / 2, cy = s * 0.25f, r = s * 0.16f, bottom = s * 0.72f;
  const float headLength = w * 1.6f * 1.2f;  // as Arrow draws its head
  Arrow(c, {{cx, bottom}, {cx, cy + r + s * 0.03f + headLength}}, w, kArrow);
  c.Disc(cx, cy, r, kDestinationRed);
  SkinDrawIcon(c, SkinIcon::kFlag, cx - r * 0.62f, cy - r * 0.62f, r * 1.24f, kArrow, kArrow);
  return c;
}

// A roundabout entered from below; with a sector, the exit arm in its
// direction (1 left, 2 ahead, 3 right, 4 back, 5 half left, 6 half right,
// 7 sharp right, 8 sharp left).
SkinCanvas RoundaboutPicture(int32_t side, const SkinPalette& p, int32_t sector) {
  static const float kExitDegrees[9] = {0, -90, 0, 90, 180, -45, 45, 135, -135};
  SkinCanvas c(side, side);
  const float s = static_cast<float>(side);
  c.RoundRect(0, 0, s, s, s / 8, p.face, 0.92f);
  const float w = s / 10;
  const float cx = s / 2, cy = s * 0.40f, r = s * 0.17f;
  c.Ring(cx, cy, r, w * 0.8f, kRoadGrey);
  c.Line(cx, s * 0.74f, cx, cy + r, w, kArrow);
  if (sector >= 1 && sector <= 8) {
    const float a = kExitDegrees[sector] * kPi / 180.0f;
    const float ex = cx + std::sin(a) * r, ey = cy - std::cos(a) * r;
    Arrow(c, {{ex, ey}, {cx + std::sin(a) * r * 2.0f, cy - std::cos(a) * r * 2.0f}}, w, kArrow);
  } else {
    Arrow(c, {{cx, cy + r}, {cx + r, cy}}, w, kArrow);
  }
  return c;
}

// A solid cell of a level bar or gauge.
SkinCanvas Cell(int32_t w, int32_t h, uint32_t colour) {
  SkinCanvas c(w, h);
  c.RoundRect(0, 0, static_cast<float>(w), static_cast<float>(h), 2, colour);
  return c;
}

void Describe(SkinFiles* out, const std::string& name, int32_t x, int32_t y, int32_t textSize,
              const std::vector<Field>& textBand, const SkinPalette& p, const std::string& command = "") {
  ImageDescription d;
  d.size = textSize;
  d.a = 1;  // white is the key
  d.b = 0;
  d.command = command;
  d.colour1 = {static_cast<int32_t>(p.barText & 0xFF), static_cast<int32_t>((p.barText >> 8) & 0xFF),
               static_cast<int32_t>((p.barText >> 16) & 0xFF)};
  d.rects.push_back({x, y, textBand});
  out->members[name + ".R"] = ImageDescriptionText(d);
}

void TurnSet(const Set& set, const SkinPalette& p, const SkinOptions& o, SkinFiles* out) {
  const std::string suffix = set.suffix;
  const int32_t band = set.side * 26 / 100;
  const std::vector<Field> text{4, set.side - band, set.side - 4, set.side - 2};
  // No icon 0: straight on shows icon 2, and without a route (or without a
  // maneuver after the next) nothing covers the map.
  for (int32_t c = 1; c < 10; ++c) {
    const std::string name = "zw" + std::to_string(c) + suffix;
    out->members[name + ".B"] = SkinPicture(TurnPicture(set.side, p, c), p, o);
    Describe(out, name, set.x, set.y, set.side / 5, text, p, "Route List");
  }
  const std::string up = SkinPicture(RampPicture(set.side, p, true), p, o);
  const std::string down = SkinPicture(RampPicture(set.side, p, false), p, o);
  const std::string roundabout = SkinPicture(RoundaboutPicture(set.side, p, 0), p, o);
  const std::string goesOn = SkinPicture(RoadGoesOnPicture(set.side, p), p, o);
  for (int32_t n = 1; n <= 15; ++n) {
    out->members["UpRoad" + std::to_string(n) + suffix + ".B"] = n == 1 ? goesOn : n == 9 ? roundabout : up;
    out->members["DownRoad" + std::to_string(n) + suffix + ".B"] = down;
  }
  for (int32_t sector = 1; sector <= 8; ++sector)
    out->members["DownRoad9_" + std::to_string(sector) + suffix + ".B"] =
        SkinPicture(RoundaboutPicture(set.side, p, sector), p, o);
  // The gauge: ten cells under the icon, lit for the way left to the next
  // turn (the small set of the turn after it has none).
  if (suffix == "_N") return;
  LevelLayoutText g;
  g.width = set.side;
  g.height = 10;
  g.columns = 10;
  g.rows = 1;
  g.startX = 1;
  g.startY = set.side + 4;
  const int32_t pitch = set.side / 10;
  g.pitchX = pitch;
  g.cellWidth = pitch - 2;
  g.cellHeight = set.side / 14;
  g.sections = {"0", "-1"};
  const std::string gauge = "zw1" + suffix + "_DF";
  out->members[gauge + ".T"] = LevelLayoutFileText(g);
  out->members[gauge + "_0.B"] = SkinKeyedPicture(Cell(g.cellWidth, g.cellHeight, kUnlit), o);
  out->members[gauge + "_1.B"] = SkinKeyedPicture(Cell(g.cellWidth, g.cellHeight, kGaugeLit), o);
}

void LevelBar(const std::string& name, int32_t cells, const std::string& first,
              const std::string& last, const SkinOptions& o, SkinFiles* out) {
  LevelLayoutText l;
  l.width = cells * 12 + 4;
  l.height = 24;
  l.columns = cells;
  l.rows = 1;
  l.startX = 3;
  l.startY = 4;
  l.pitchX = 12;
  l.cellWidth = 9;
  l.cellHeight = 16;
  l.sections = {first, last};
  out->members[name + ".T"] = LevelLayoutFileText(l);
  out->members[name + "_0.B"] = SkinKeyedPicture(Cell(9, 16, kUnlit), o);
  out->members[name + "_1.B"] = SkinKeyedPicture(Cell(9, 16, kLit), o);
}

// A value window: a dark ground with its title, a row of cells, a rising
// and a falling strip, and a text place.
void ValueWindow(const std::string& name, const char* title, SkinIcon icon,
                 const std::string& first, const std::string& last, int32_t width, int32_t height,
                 const SkinPalette& p, const LabelFace& face, const SkinOptions& o, SkinFiles* out) {
  const int32_t w = 360, h = 120, cells = 10, cellW = 24, cellH = 36, pitch = 30;
  LevelLayoutText l;
  l.title = SkinWords(title, o);
  l.x = (width - w) / 2;
  l.y = (height - h) / 2;
  l.width = w;
  l.height = h;
  // The ground is laid keyed over what the window covers: its corners show
  // the page beneath and its face stays the page's colour (a darkened
  // ground would AND the picture into the page's tiles).
  l.translate = 1;
  l.columns = cells;
  l.rows = 1;
  l.startX = (w - (cells - 1) * pitch - cellW) / 2;
  l.startY = 66;
  l.pitchX = pitch;
  l.cellWidth = cellW;
  l.cellHeight = cellH;
  l.sections = {first, last};
  l.showMaxTimes = 12;
  l.textRect = {w - 130, 8, 120, 40};
  l.textColour = {255, 255, 255};
  l.textFormat = 38;  // one line, centred down, right
  l.textFont = {22, 0, 700};
  out->members[name + ".T"] = LevelLayoutFileText(l);
  SkinCanvas ground(w, h);
  ground.RoundRect(0, 0, static_cast<float>(w), static_cast<float>(h), 14, p.page, 0.95f)
      .RoundFrame(1, 1, static_cast<float>(w - 1), static_cast<float>(h - 1), 14, 2, p.edge);
  SkinDrawIcon(ground, icon, 14, 10, 40, p.ink, p.accent);
  ground.Text(face, l.title, 22, 130, 30, p.ink);
  out->members[name + ".B"] = SkinKeyedPicture(ground, o);
  out->members[name + "_0.B"] = SkinKeyedPicture(Cell(cellW, cellH, kUnlit), o);
  out->members[name + "_1.B"] = SkinKeyedPicture(Cell(cellW, cellH, kLit), o);
  // The strips: the last lit cell pulses (rising brighter, falling dimmer).
  for (const char* strip : {"_0_1", "_1_0"}) {
    const bool rising = strip[1] == '0';
    SkinCanvas frames(cellW * 4, cellH);
    for (int32_t f = 0; f < 4; ++f) {
      const float opacity = rising ? 0.4f + 0.2f * f : 1.0f - 0.2f * f;
      frames.RoundRect(static_cast<float>(f * cellW), 0, static_cast<float>(f * cellW + cellW),
                       static_cast<float>(cellH), 2, rising ? p.focus : kUnlit, opacity);
    }
    out->members[name + strip + ".B"] = SkinKeyedPicture(frames, o);
  }
}

// The sky band of the 3D map: a gradient, clouds and a skyline, by day or
// night.
void Horizon(int32_t width, int32_t height, bool night, const SkinOptions& o, SkinFiles* out) {
  const int32_t h = height / 4;
  const std::string tail = night ? "1" : "";
  SkinCanvas sky(width, h);
  for (int32_t y = 0; y < h; ++y) {
    const float t = static_cast<float>(y) / static_cast<float>(h);
    const uint32_t r = night ? 10 + static_cast<uint32_t>(30 * t) : 70 + static_cast<uint32_t>(130 * t);
    const uint32_t g = night ? 14 + static_cast<uint32_t>(36 * t) : 130 + static_cast<uint32_t>(90 * t);
    const uint32_t b = night ? 40 + static_cast<uint32_t>(60 * t) : 210 + static_cast<uint32_t>(40 * t);
    sky.RoundRect(0, static_cast<float>(y), static_cast<float>(width), static_cast<float>(y + 1), 0,
                  SkinRgb(r, g, b));
  }
  out->members["HORIZON" + tail + ".B"] = SkinKeyedPicture(sky, o);
  SkinCanvas clouds(width, h);
  const uint32_t cloud = night ? SkinRgb(60, 66, 90) : SkinRgb(244, 246, 250);
  for (int32_t i = 0; i < width / 160 + 1; ++i) {
    const float x = 60.0f + i * 160.0f + (i % 2) * 40.0f, y = h * (0.25f + 0.15f * (i % 3));
    clouds.Disc(x, y, h * 0.12f, cloud).Disc(x + h * 0.14f, y - h * 0.05f, h * 0.15f, cloud)
        .Disc(x + h * 0.3f, y, h * 0.11f, cloud);
  }
  out->members["HORIZON_YUN" + tail + ".B"] = SkinKeyedPicture(clouds, o);
  SkinCanvas skyline(width, h);
  const uint32_t house = night ? SkinRgb(20, 22, 34) : SkinRgb(96, 110, 130);
  for (int32_t x = 0, i = 0; x < width; x += 26 + (i * 7) % 19, ++i) {
    const float top = h * (0.55f + 0.08f * ((i * 5) % 4));
    skyline.RoundRect(static_cast<float>(x), top, static_cast<float>(x + 22 + (i * 3) % 9),
                      static_cast<float>(h), 0, house);
  }
  out->members["HORIZON_HOUSE" + tail + ".B"] = SkinKeyedPicture(skyline, o);
  for (const char* name : {"HORIZON", "HORIZON_YUN", "HORIZON_HOUSE"}) {
    ImageDescription d;
    d.size = 0;
    d.a = std::string(name) == "HORIZON" ? 2 : 1;
    d.b = 0;
    d.rects.push_back({0, 0, {}});
    out->members[std::string(name) + tail + ".R"] = ImageDescriptionText(d);
  }
}

// The route's start and destination on the map: a disc centred on the
// point, green with a white dot for the start, red with a white flag for the
// destination; white around it is the key.
constexpr int32_t kMarkerSide = 44;
constexpr uint32_t kStartGreen = SkinRgb(40, 160, 70);
constexpr uint32_t kMarkerRim = SkinRgb(30, 34, 40);

void RouteMarkers(const SkinOptions& o, SkinFiles* out) {
  const float s = static_cast<float>(kMarkerSide), c = s / 2, r = s / 2 - 2;
  SkinCanvas start(kMarkerSide, kMarkerSide);
  start.Disc(c, c, r, kMarkerRim).Disc(c, c, r - 3, kStartGreen).Disc(c, c, r * 0.3f, kArrow);
  out->members["P_StartEnd_S.B"] = SkinKeyedPicture(start, o);
  SkinCanvas destination(kMarkerSide, kMarkerSide);
  destination.Disc(c, c, r, kMarkerRim).Disc(c, c, r - 3, kDestinationRed);
  SkinDrawIcon(destination, SkinIcon::kFlag, c - r * 0.55f, c - r * 0.55f, r * 1.1f, kArrow, kArrow);
  out->members["P_StartEnd_D.B"] = SkinKeyedPicture(destination, o);
}

}  // namespace

TurnPlace GlanceTurnPlace(int32_t, int32_t height) {
  const int32_t side = height >= 600 ? 128 : 104;
  return {kMargin, kMargin + kTarget + 12, side};
}

void MakeGlanceSkin(const SkinDescription& d, const SkinPalette& p, const LabelFace& face,
                    const SkinOptions& o, SkinFiles* out) {
  const TurnPlace place = GlanceTurnPlace(d.width, d.height);
  const int32_t small = place.side * 55 / 100;
  // The "_S" set, the empty icon without a route, stays empty.
  const Set sets[] = {{"_M", place.x, place.y, place.side},
                      {"_L", place.x, place.y, place.side},
                      {"_N", place.x + place.side + 10, place.y, small}};
  for (const Set& set : sets) TurnSet(set, p, o, out);
  LevelBar("RoavelOprt_VolumeB", 10, "1000", "65000", o, out);
  LevelBar("RoavelOprt_LightB", 10, "1", "10", o, out);
  LevelBar("RoavelOprt_PowerB", 5, "0", "100", o, out);
  ValueWindow("RoavelShowVolume_A", "音量 Volume", SkinIcon::kVolume, "1000", "65000", d.width,
              d.height, p, face, o, out);
  ValueWindow("RoavelShowBattery_A", "电池 Battery", SkinIcon::kCar, "0", "100", d.width, d.height,
              p, face, o, out);
  Horizon(d.width, d.height, false, o, out);
  Horizon(d.width, d.height, true, o, out);
  RouteMarkers(o, out);
}

}  // namespace tools
