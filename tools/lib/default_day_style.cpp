/*
 * Builds a complete map style from constant tables of areas, roads, places and points of interest.
 * DefaultDayStyle joins three products of these tables: StyleBlockOf gives the look of the layers,
 * ShwOf lists them in drawing order, and the cell functions paint the icon strips. The tables tie
 * the products together by position: a row's index in kPois is both its icon code and its cell in
 * the pictogram strips, and row order is also layer order. Moving a row therefore changes more
 * than one output.
 */
#include "tools/lib/default_day_style.h"

#include <cmath>
#include <cstdio>

#include "tools/lib/icon_painter.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/style_writer.h"

namespace tools {

namespace {

constexpr uint32_t kWhite = Rgb(255, 255, 255);
constexpr uint32_t kLand = Rgb(0xF2, 0xEF, 0xE9);
constexpr size_t kClassLabelBytes = 11;  // and the zero
constexpr int kPoiCell = 16;
constexpr int kPoiCellLarge = 24;
constexpr int kPlaceCell = 12;
constexpr int kPatternCell = 16;
constexpr int32_t kFillEntry = 2;  // area mode: the fill entry's colour or pattern
constexpr int32_t kPatternKind = 3;

struct AreaLook {
  int layer;
  uint32_t fill;
  uint32_t outline;
  float scaleLimit;
  // The tile number is an index into the cells of PatternCells, and StyleBlockOf tests its sign to
  // choose the fill kind.
  int32_t pattern;  // M1 tile, -1 for a plain fill
};

// Drawing order: the map's coverage first, land use, water, buildings.
const AreaLook kAreas[] = {
    {area_layer::kCoverage, kLand, kLand, 1.0e9f, -1},
    {area_layer::kBuiltUp, Rgb(0xEB, 0xE6, 0xDF), Rgb(0xEB, 0xE6, 0xDF), 80.0f, -1},
    {area_layer::kForest, Rgb(0xB5, 0xD6, 0xA2), Rgb(0xB5, 0xD6, 0xA2), 300.0f, 0},
    {area_layer::kGreen, Rgb(0xC8, 0xE8, 0xB4), Rgb(0xC8, 0xE8, 0xB4), 150.0f, -1},
    {area_layer::kParking, Rgb(0xE6, 0xE3, 0xEC), Rgb(0xE6, 0xE3, 0xEC), 6.0f, -1},
    {area_layer::kWater, Rgb(0xA8, 0xD0, 0xF0), Rgb(0xA8, 0xD0, 0xF0), 2000.0f, -1},
    {area_layer::kBuildingLow, Rgb(0xDC, 0xD4, 0xCC), Rgb(0xC9, 0xBF, 0xB5), 6.0f, -1},
    {area_layer::kBuildingMid, Rgb(0xD4, 0xCB, 0xC2), Rgb(0xC1, 0xB6, 0xAB), 8.0f, -1},
    {area_layer::kBuildingTall, Rgb(0xCC, 0xC2, 0xB8), Rgb(0xB8, 0xAC, 0xA0), 10.0f, -1},
};

struct RoadLook {
  int layer;
  int32_t widthMetres;
  uint32_t fill;
  uint32_t casing;
  float scaleLimit;
  // For example, 1314 is text size 13, anchor 1 and a name along the road; 1102 is size 11, anchor
  // 0 and no name.
  int16_t labelValue;  // hundreds: text size; tens: anchor; ones: mode (4 along, 2 none)
};

// Drawing order: minor roads first, so that major ones lie on top.
const RoadLook kRoads[] = {
    {road_layer::kFerry, 1, Rgb(0x6E, 0x9F, 0xD8), Rgb(0x6E, 0x9F, 0xD8), 150.0f, 1102},
    {road_layer::kPedestrian, 3, Rgb(0xEE, 0xEB, 0xF2), Rgb(0xB8, 0xB0, 0xC4), 6.0f, 1214},
    {road_layer::kService, 2, Rgb(0xFA, 0xFA, 0xFA), Rgb(0xD2, 0xCC, 0xC2), 2.5f, 1102},
    {road_layer::kResidential, 3, kWhite, Rgb(0xCC, 0xC5, 0xB8), 6.0f, 1214},
    {road_layer::kUnclassified, 3, kWhite, Rgb(0xC6, 0xBE, 0xB0), 12.0f, 1214},
    {road_layer::kTertiary, 4, kWhite, Rgb(0xBD, 0xB3, 0xA2), 20.0f, 1214},
    {road_layer::kSecondary, 5, Rgb(0xFF, 0xF6, 0xC8), Rgb(0xB9, 0xA8, 0x78), 50.0f, 1314},
    {road_layer::kPrimary, 6, Rgb(0xFC, 0xE0, 0x7A), Rgb(0xC0, 0x9C, 0x38), 120.0f, 1314},
    {road_layer::kTrunk, 7, Rgb(0xF8, 0xBE, 0x52), Rgb(0xC0, 0x86, 0x20), 300.0f, 1314},
    {road_layer::kMotorwayLink, 4, Rgb(0xF5, 0x9E, 0x42), Rgb(0xC0, 0x6C, 0x1C), 40.0f, 1102},
    {road_layer::kMotorway, 8, Rgb(0xF5, 0x9E, 0x42), Rgb(0xC0, 0x6C, 0x1C), 2000.0f, 1314},
};

struct PlaceLook {
  int layer;
  int16_t size;
  float scaleLimit;
  // Has to agree with the order in which PlaceCells paints its dots: "I0" is the first cell.
  const char* icon;
};

// ShwOf adds these layers from the top row down, so cities take their room before towns, and towns
// before villages.
const PlaceLook kPlaces[] = {
    {point_layer::kCity, 16, 5000.0f, "I0"},
    {point_layer::kTown, 15, 400.0f, "I1"},
    {point_layer::kVillage, 13, 60.0f, "I2"},
    {point_layer::kLocality, 12, 15.0f, "I3"},
};

// A pictogram in white on a badge of the category's colour.
struct Poi {
  int layer;
  uint32_t badge;
  // Gets the badge colour as well, because holes in the white shape are made by painting that
  // colour over it.
  void (*draw)(IconCanvas& c, uint32_t badge);
};

// The drawings use a square of 20 units with its middle at 10, 10, whatever the cell's size in
// pixels, so one function serves both the 16 and the 24 pixel strip. Later shapes cover earlier
// ones: here the white body comes first, then the window in the badge colour.
void DrawFuel(IconCanvas& c, uint32_t b) {
  c.Rect(5.5f, 5, 11.5f, 15.5f, kWhite).Rect(6.8f, 6.3f, 10.2f, 9, b);
  c.Line(11.5f, 7, 14, 9, 1.3f, kWhite).Line(14, 9, 14, 14, 1.3f, kWhite);
  c.Rect(4.5f, 15, 12.5f, 16.2f, kWhite);
}
void DrawParking(IconCanvas& c, uint32_t b) {
  c.Rect(6, 4, 8.8f, 16, kWhite).Disc(10.2f, 8, 4, kWhite).Disc(10.2f, 8, 1.6f, b);
  // Squares off the left side of the round hole: the rectangle has the hole's height, 6.4 to 9.6,
  // and begins at the stem's edge at 8.8.
  c.Rect(8.8f, 6.4f, 9.6f, 9.6f, b);
}
// Serves hospitals and pharmacies alike; the badge colour, red or green, is what tells them apart.
void DrawCross(IconCanvas& c, uint32_t) {
  c.Rect(8.4f, 4, 11.6f, 16, kWhite).Rect(4, 8.4f, 16, 11.6f, kWhite);
}
void DrawPolice(IconCanvas& c, uint32_t b) {
  c.Polygon({{10, 3.5f}, {15.8f, 5.6f}, {15.2f, 11}, {10, 16.6f}, {4.8f, 11}, {4.2f, 5.6f}},
            kWhite);
  c.Disc(10, 9.5f, 2.2f, b);
}
void DrawBank(IconCanvas& c, uint32_t b) {
  c.Disc(10, 10, 6.3f, kWhite);
  // Two slanted strokes meet at 10, 9.5, where the upright begins; with the two crossbars they
  // make the yuan sign, cut into the white disc in the badge colour.
  c.Line(7.5f, 6, 10, 9.5f, 1.3f, b).Line(12.5f, 6, 10, 9.5f, 1.3f, b);
  c.Line(10, 9.5f, 10, 14.5f, 1.3f, b).Line(7.5f, 10.6f, 12.5f, 10.6f, 1.1f, b);
  c.Line(7.5f, 12.6f, 12.5f, 12.6f, 1.1f, b);
}
// A banknote with a coin's disc in its middle and a dot in two corners.
void DrawBanknote(IconCanvas& c, uint32_t b) {
  c.RoundRect(3, 5.8f, 17, 14.2f, 1.2f, kWhite).Ring(10, 10, 2.6f, 1.2f, b);
  c.Disc(5.4f, 8, 0.8f, b).Disc(14.6f, 12, 0.8f, b);
}
void DrawGovernment(IconCanvas& c, uint32_t) {
  c.Polygon({{10, 3.5f}, {16.2f, 7.2f}, {3.8f, 7.2f}}, kWhite);
  c.Rect(4.5f, 14.4f, 15.5f, 16, kWhite);
  // Columns 1.8 wide at a pitch of 3.9 leave gaps of 2.1, and the last ends at 14.8, inside the
  // base's edge at 15.5.
  for (float x : {5.2f, 9.1f, 13.0f}) c.Rect(x, 8, x + 1.8f, 14.4f, kWhite);
}
void DrawFood(IconCanvas& c, uint32_t) {
  for (float x : {5.8f, 7.5f, 9.2f}) c.Line(x, 4, x, 8, 1, kWhite);
  c.Rect(5.3f, 8, 9.7f, 9.6f, kWhite).Line(7.5f, 9, 7.5f, 16, 1.6f, kWhite);
  c.Polygon({{12, 4}, {14.2f, 4}, {14.6f, 10.4f}, {13.8f, 10.6f}, {13.8f, 16}, {12.4f, 16}},
            kWhite);
}
void DrawHotel(IconCanvas& c, uint32_t) {
  c.Rect(4, 11, 16, 13.5f, kWhite).Rect(4, 6, 5.6f, 16, kWhite).Rect(14.4f, 13.5f, 16, 16, kWhite);
  c.Disc(7.6f, 9.4f, 1.6f, kWhite).Rect(9.6f, 8.4f, 16, 11, kWhite);
}
void DrawShop(IconCanvas& c, uint32_t b) {
  c.Ring(10, 8, 3, 1.4f, kWhite).Rect(5, 8, 15, 16, kWhite).Disc(8, 10, 0.8f, b).Disc(12, 10, 0.8f, b);
}
// Ten corners, 36 degrees apart, alternate between an outer radius of 6.6 and an inner one of 2.8.
// The first angle is -90 degrees, which is up because y grows downwards: corner 0 lies at 10, 4.
// The lowest tips reach only about 5.3 below the centre, so the centre sits at 10.6 to make the
// star span about 4 to 15.9.
void DrawStar(IconCanvas& c, uint32_t) {
  std::vector<DesignPoint> star;
  for (int i = 0; i < 10; ++i) {
    const double a = -1.5707963 + i * 3.14159265 / 5;
    const float r = i % 2 ? 2.8f : 6.6f;
    star.push_back({10 + r * static_cast<float>(std::cos(a)), 10.6f + r * static_cast<float>(std::sin(a))});
  }
  c.Polygon(star, kWhite);
}
void DrawSchool(IconCanvas& c, uint32_t) {
  c.Polygon({{3.8f, 5.8f}, {9.5f, 7}, {9.5f, 15.6f}, {3.8f, 14.4f}}, kWhite);
  c.Polygon({{10.5f, 7}, {16.2f, 5.8f}, {16.2f, 14.4f}, {10.5f, 15.6f}}, kWhite);
}
void DrawWorship(IconCanvas& c, uint32_t b) {
  c.Polygon({{3.2f, 9.2f}, {10, 3.8f}, {16.8f, 9.2f}}, kWhite);
  c.Rect(5.8f, 9, 14.2f, 16, kWhite).Rect(8.9f, 11.8f, 11.1f, 16, b);
}
void DrawPost(IconCanvas& c, uint32_t b) {
  c.Rect(3.8f, 5.8f, 16.2f, 14.2f, kWhite);
  c.Line(4.4f, 6.4f, 10, 10.6f, 1.2f, b).Line(10, 10.6f, 15.6f, 6.4f, 1.2f, b);
}
void DrawWrench(IconCanvas& c, uint32_t b) {
  c.Line(5.6f, 14.4f, 12.4f, 7.6f, 2.6f, kWhite).Disc(13.2f, 6.8f, 3.2f, kWhite);
  // The disc lies off the head's centre and reaches past its rim, so it opens a jaw to the upper
  // right instead of leaving a closed hole.
  c.Disc(14.8f, 5.2f, 1.7f, b);
}
void DrawBus(IconCanvas& c, uint32_t b) {
  c.RoundRect(4.8f, 3.8f, 15.2f, 15, 1.5f, kWhite).Rect(6.2f, 5.4f, 13.8f, 9.6f, b);
  c.Disc(7.2f, 12.6f, 0.9f, b).Disc(12.8f, 12.6f, 0.9f, b);
  c.Rect(5.6f, 15, 7.6f, 16.4f, kWhite).Rect(12.4f, 15, 14.4f, 16.4f, kWhite);
}
void DrawToilets(IconCanvas& c, uint32_t) {
  c.Disc(6.6f, 5.4f, 1.6f, kWhite).Rect(5.3f, 7.4f, 7.9f, 12.4f, kWhite);
  c.Rect(5.4f, 12.4f, 6.4f, 16, kWhite).Rect(6.8f, 12.4f, 7.8f, 16, kWhite);
  c.Disc(13.4f, 5.4f, 1.6f, kWhite).Polygon({{13.4f, 7.2f}, {16, 13}, {10.8f, 13}}, kWhite);
  c.Rect(12.4f, 13, 13.2f, 16, kWhite).Rect(13.6f, 13, 14.4f, 16, kWhite);
  c.Line(10, 3.6f, 10, 16.4f, 0.7f, kWhite);
}
void DrawInformation(IconCanvas& c, uint32_t) {
  c.Disc(10, 5.4f, 1.7f, kWhite).Rect(8.9f, 8, 11.3f, 15.6f, kWhite);
  c.Rect(7.8f, 8, 11.3f, 9.2f, kWhite).Rect(7.8f, 14.4f, 12.4f, 15.6f, kWhite);
}
void DrawTent(IconCanvas& c, uint32_t b) {
  c.Polygon({{3.4f, 16}, {10, 4.2f}, {16.6f, 16}}, kWhite);
  // Painted after the white tent and down to the same ground line at 16, which makes it an open
  // doorway.
  c.Polygon({{10, 9}, {12.6f, 16}, {7.4f, 16}}, b);
}
void DrawBall(IconCanvas& c, uint32_t b) {
  c.Disc(10, 10, 6, kWhite).Ring(10, 10, 3.2f, 1, b);
  c.Line(10, 4.4f, 10, 15.6f, 1, b).Line(4.4f, 10, 15.6f, 10, 1, b);
}

// The "M3" strip in order: cell k is the icon code "%02d" of k.
const Poi kPois[] = {
    {point_layer::kFuel, Rgb(0xD9, 0x48, 0x3B), DrawFuel},
    {point_layer::kParking, Rgb(0x2F, 0x6E, 0xD6), DrawParking},
    {point_layer::kHospital, Rgb(0xE0, 0x3E, 0x36), DrawCross},
    {point_layer::kPharmacy, Rgb(0x2B, 0xA8, 0x4A), DrawCross},
    {point_layer::kPolice, Rgb(0x24, 0x40, 0x8E), DrawPolice},
    {point_layer::kBank, Rgb(0x1F, 0x8A, 0x70), DrawBank},
    {point_layer::kGovernment, Rgb(0x5B, 0x6B, 0x7F), DrawGovernment},
    {point_layer::kFood, Rgb(0xEE, 0x86, 0x1E), DrawFood},
    {point_layer::kHotel, Rgb(0x7B, 0x4F, 0xB0), DrawHotel},
    {point_layer::kShop, Rgb(0xC2, 0x40, 0x8E), DrawShop},
    {point_layer::kAttraction, Rgb(0xA0, 0x52, 0x2D), DrawStar},
    {point_layer::kSchool, Rgb(0xC9, 0x8B, 0x12), DrawSchool},
    {point_layer::kWorship, Rgb(0x6A, 0x4C, 0x93), DrawWorship},
    {point_layer::kPost, Rgb(0x2E, 0x8B, 0x57), DrawPost},
    {point_layer::kCarService, Rgb(0x55, 0x5F, 0x6B), DrawWrench},
    {point_layer::kTransport, Rgb(0x1E, 0x88, 0xE5), DrawBus},
    {point_layer::kToilets, Rgb(0x3A, 0x7B, 0xD5), DrawToilets},
    {point_layer::kInformation, Rgb(0x15, 0x65, 0xC0), DrawInformation},
    {point_layer::kCamp, Rgb(0x3C, 0x7D, 0x3C), DrawTent},
    {point_layer::kSports, Rgb(0x43, 0xA0, 0x47), DrawBall},
};

// Shared by the whole of kPois, while the rows of kPlaces carry their own limits and text sizes.
constexpr float kPoiScaleLimit = 5.0f;
constexpr int16_t kPoiTextSize = 14;

// Cuts a text to at most limit bytes without splitting a character. It steps back while the first
// byte to be dropped is a continuation byte (10xxxxxx). Four characters of 3 bytes with a limit of
// 11: bytes 11 and 10 are continuations, byte 9 starts a character, so 9 bytes and three
// characters remain.
std::string Utf8Cut(std::string_view s, size_t limit) {
  if (s.size() <= limit) return std::string(s);
  // Reading s[n] at the limit is within the text, since shorter and equal lengths have already
  // returned.
  size_t n = limit;
  while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80) --n;
  return std::string(s.substr(0, n));
}

std::vector<IconCell> PlaceCells() {
  const uint32_t ink = Rgb(0x30, 0x30, 0x30);
  std::vector<IconCell> cells;
  // Discs of falling radius painted over each other make a ring and a dot: dark from 8 to 5.6,
  // white to 3, then dark again.
  cells.push_back(IconCanvas(kPlaceCell).Disc(10, 10, 8, ink).Disc(10, 10, 5.6f, kWhite).Disc(10, 10, 3, ink).cell());
  cells.push_back(IconCanvas(kPlaceCell).Disc(10, 10, 6.5f, ink).Disc(10, 10, 4, kWhite).cell());
  cells.push_back(IconCanvas(kPlaceCell).Disc(10, 10, 5, ink).Disc(10, 10, 2.6f, kWhite).cell());
  cells.push_back(IconCanvas(kPlaceCell).Disc(10, 10, 3.6f, Rgb(0x70, 0x70, 0x70)).cell());
  return cells;
}

// "M1": tile 0 a forest texture.
std::vector<IconCell> PatternCells() {
  // Index 2 has to stay the forest row of kAreas, so that the texture's ground has the same colour
  // as the area's fill. A row put in before it would change the ground without an error.
  const uint32_t base = kAreas[2].fill, tree = Rgb(0x9C, 0xC6, 0x88);
  IconCanvas forest(kPatternCell);
  forest.Rect(0, 0, 20, 20, base);
  // The dots keep clear of the tile's edges, the outermost reaching 1.3 and 18.2 of 20, so none is
  // cut where tiles meet.
  for (auto [x, y] : {std::pair{4.0f, 4.5f}, {14.0f, 4.0f}, {9.0f, 11.0f}, {3.5f, 16.0f}, {15.5f, 15.0f}})
    forest.Disc(x, y, 2.2f, tree);
  return {forest.cell()};
}

// The buffer holds two digits and the zero, which covers 0 to 99: 7 gives "07". From 100 on
// snprintf would cut the number, and 100 would give the same code as 10.
std::string Code(int k) {
  char code[3];
  std::snprintf(code, sizeof code, "%02d", k);
  return code;
}

std::string StyleBlockOf(const LabelEncoder& encode) {
  auto label = [&](const LayerClass* c) {
    // A layer without a class entry gets an empty label. An empty encode function tests false, and
    // the label then stays UTF-8, cut to the same limit.
    if (!c) return std::string();
    return encode ? encode(c->label, kClassLabelBytes) : Utf8Cut(c->label, kClassLabelBytes);
  };
  StyleBlockBuilder b;
  b.MaskFill(0, kLand, 0).ClearSwitch(1);
  for (const AreaLook& a : kAreas) {
    // The table's -1 is not passed on: a plain area gives kind 0 and pattern 0. The fill colour
    // goes along in both cases.
    b.AreaFill(a.layer, a.pattern >= 0 ? kPatternKind : 0, a.fill, a.pattern >= 0 ? a.pattern : 0);
    b.AreaOutline(a.layer, a.outline).AreaMode(a.layer, kFillEntry).AreaScale(a.layer, a.scaleLimit);
    b.AreaClass(a.layer, label(FindLayerClass(LayerCode(FeatureKind::kArea, a.layer))));
  }
  for (const RoadLook& r : kRoads) {
    b.RoadLine(r.layer, r.widthMetres, r.fill).RoadColour(r.layer, r.casing).RoadMode(r.layer, 1);
    b.RoadScale(r.layer, r.scaleLimit).RoadLabel(r.layer, r.labelValue);
    b.RoadClass(r.layer, label(FindLayerClass(LayerCode(FeatureKind::kRoad, r.layer))));
  }
  for (const PlaceLook& p : kPlaces) {
    b.PointMode(p.layer, 1).PointTextColour(p.layer, Rgb(0x20, 0x20, 0x20)).PointIcon(p.layer, p.icon);
    b.PointScale(p.layer, p.scaleLimit).PointTextSize(p.layer, p.size);
  }
  for (size_t k = 0; k < std::size(kPois); ++k) {
    const Poi& p = kPois[k];
    // The row's index becomes the icon code, so PoiIconCells must paint its cells in the same row
    // order.
    b.PointMode(p.layer, 1).PointTextColour(p.layer, Darker(p.badge, 35)).PointIcon(p.layer, Code(static_cast<int>(k)));
    b.PointScale(p.layer, kPoiScaleLimit).PointTextSize(p.layer, kPoiTextSize);
  }
  // Goes through the layer plan instead of the tables above, so a point class without a row in
  // kPlaces or kPois still gets its label.
  for (const LayerClass& c : LayerClasses())
    if (c.kind == FeatureKind::kPoint) b.PointClass(c.layer, label(&c));
  return b.bytes();
}

ShwLayer Plain(int code) {
  ShwLayer l;
  l.code = code;
  return l;
}

// Writes the layer list in the order of the calls, which decides what lies on top and whose names
// find room first. It should cover the same tables as StyleBlockOf, or a layer would have a look
// but no place in the list.
std::string ShwOf() {
  ShwWriter w;
  for (const AreaLook& a : kAreas) w.Layer(Plain(LayerCode(FeatureKind::kArea, a.layer)));
  w.Stop();
  // Places before the roads: their markers and names take their room before
  // the road names; the points of interest after them.
  for (const PlaceLook& p : kPlaces) w.Layer(Plain(LayerCode(FeatureKind::kPoint, p.layer)));
  for (const RoadLook& r : kRoads) {
    ShwLayer l;
    l.code = LayerCode(FeatureKind::kRoad, r.layer);
    l.textColour = Rgb(0x2A, 0x2A, 0x2A);
    l.textBackFill = kWhite;
    l.textBackOutline = Rgb(0x80, 0x80, 0x80);
    // Compares layer numbers, not rows of kRoads, so renumbering the road_layer constants can
    // change which names are bold.
    l.textWeight = r.layer >= road_layer::kSecondary ? 700 : 400;
    w.Layer(l);
  }
  for (const Poi& p : kPois) w.Layer(Plain(LayerCode(FeatureKind::kPoint, p.layer)));
  ShwRouteLine route;
  route.arrowStyle = 3;
  route.arrowFill = kWhite;
  route.arrowOutline = Rgb(0x1B, 0x4F, 0xB0);
  route.fill = Rgb(0x30, 0x7C, 0xF6);
  route.fillPassed = Rgb(0xA4, 0xB6, 0xD2);
  route.outline = Rgb(0x1B, 0x4F, 0xB0);
  w.RouteLine(route);
  // Sets no arrow fields, so the trace keeps the defaults of ShwRouteLine for them.
  ShwRouteLine trace;
  trace.fill = Rgb(0x2E, 0xA0, 0x4E);
  trace.fillPassed = Rgb(0x9C, 0xCF, 0xA8);
  trace.outline = Rgb(0x1E, 0x70, 0x36);
  w.TraceLine(trace);
  return w.text();
}

}  // namespace

// Paints one cell for each row of kPois, in table order, the badge first because the pictogram
// lies on it.
std::vector<IconCell> PoiIconCells(int size, BankIcon bank) {
  std::vector<IconCell> cells;
  for (const Poi& p : kPois) {
    IconCanvas c(size);
    c.Badge(p.badge, Darker(p.badge, 30));
    // Swaps the drawing alone. The badge and the cell's place stay the same, so the style block is
    // the same for both bank icons.
    if (p.layer == point_layer::kBank && bank == BankIcon::kBanknote) DrawBanknote(c, p.badge);
    else p.draw(c, p.badge);
    cells.push_back(c.cell());
  }
  return cells;
}

// Searches the table so that the result follows the bank's row when rows move: at present 5, icon
// code "05". Gives -1 if the table has no bank.
int PoiBankCell() {
  for (size_t k = 0; k < std::size(kPois); ++k)
    if (kPois[k].layer == point_layer::kBank) return static_cast<int>(k);
  return -1;
}

MapStyleSet DefaultDayStyle(const LabelEncoder& encode, BankIcon bank) {
  MapStyleSet s;
  s.styleBlock = StyleBlockOf(encode);
  s.shw = ShwOf();
  // The strips go in the order "M1", "M2", "M3", "M3I". The two pictogram strips come from the
  // same rows, so a cell number means the same pictogram at both sizes; both must get the same
  // bank choice.
  s.icons = {IconStripBmp(PatternCells()), IconStripBmp(PoiIconCells(kPoiCellLarge, bank)),
             IconStripBmp(PoiIconCells(kPoiCell, bank)), IconStripBmp(PlaceCells())};
  return s;
}

}  // namespace tools
