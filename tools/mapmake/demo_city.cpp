#include "tools/mapmake/demo_city.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

#include "tools/lib/camera_table.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/text_codes.h"
#include "tools/mapmake/default_style.h"
#include "tools/mapmake/map_geometry.h"
#include "tools/mapmake/map_names.h"
#include "tools/mapmake/package_members.h"
#include "tools/mapmake/region_texts.h"

namespace mapmake {

namespace {

namespace al = tools::area_layer;
namespace pl = tools::point_layer;
namespace rl = tools::road_layer;
using tools::FeatureKind;
using tools::LayerCode;
using Line = std::vector<PlanePoint>;

// The city in grid coordinates (u east, v north, metres from the centre):
// an ellipse of blocks 400 m wide, bent a little out of square.
constexpr double kBlock = 400;
constexpr double kCityU = 10500;
constexpr double kCityV = 5200;
constexpr int kLinesU = 26;  // grid lines u = -26 .. 26 blocks
constexpr int kLinesV = 13;
constexpr double kSectionV = 1600;  // streets running north are named in sections at v = +-1,600
constexpr double kSectionU = 4000;  // streets running east at u = +-4,000
constexpr double kStep = 50;        // sampling of generated lines
// The river: its middle line and half its width.
constexpr double kRiverY = 7800;
constexpr double kRiverHalfWidth = 80;
// The width of the two region maps together.
constexpr double kWidth = 24000;

// Common parts of Chinese street names.
const char* const kNameParts[] = {
    "人民", "解放", "建设", "和平", "中山", "胜利", "友谊", "光明", "幸福", "团结", "新华",
    "朝阳", "长安", "黄河", "长江", "东风", "青年", "文化", "学府", "滨江", "花园", "工业",
    "商业", "育才", "振兴", "民主", "复兴", "太平", "永安", "兴隆", "金桥", "银河", "锦绣",
    "春晓", "桂花", "梧桐", "丁香", "玉兰", "和谐", "北京", "上海", "南京", "广州", "天津",
    "武汉", "重庆", "西安", "成都", "长沙", "杭州", "迎宾", "府前", "车站", "公园", "体育",
    "红旗", "前进", "向阳", "东方", "丰收", "健康", "新村", "环湖", "沿河"};
constexpr int kNamePartCount = sizeof kNameParts / sizeof kNameParts[0];

// A small generator of the city's choices, the same on every run.
class Dice {
 public:
  double Unit() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / 16777216.0;
  }
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  int Pick(int n) { return static_cast<int>(Unit() * n) % n; }

 private:
  uint32_t state_ = 20240613u;
};

PlanePoint Grid(double u, double v) {
  return {kDemoCentreX + u + 150 * std::sin(v / 1800), kDemoCentreY + v + 120 * std::sin(u / 2300)};
}

double RiverMiddle(double x) { return kRiverY + 700 * std::sin(x / 2600 + 0.5); }
bool InRiver(PlanePoint p) { return std::fabs(p.y - RiverMiddle(p.x)) < kRiverHalfWidth + 15; }
bool InCity(double u, double v, double scale = 1.0) {
  double a = u / (kCityU * scale), b = v / (kCityV * scale);
  return a * a + b * b <= 1;
}
// Half the length of the city's grid line at v (or u).
double HalfSpanU(double v) { return kCityU * std::sqrt(std::max(0.0, 1 - (v / kCityV) * (v / kCityV))); }
double HalfSpanV(double u) { return kCityV * std::sqrt(std::max(0.0, 1 - (u / kCityU) * (u / kCityU))); }

std::string Part(int i) { return kNameParts[((i % kNamePartCount) + kNamePartCount) % kNamePartCount]; }

// Points along a grid line from (u0, v0) to (u1, v1), every kStep metres.
Line GridLine(double u0, double v0, double u1, double v1) {
  int n = std::max(1, static_cast<int>(std::hypot(u1 - u0, v1 - v0) / kStep));
  Line line;
  for (int k = 0; k <= n; ++k) {
    double t = static_cast<double>(k) / n;
    line.push_back(Grid(u0 + (u1 - u0) * t, v0 + (v1 - v0) * t));
  }
  return line;
}

Line Ellipse(PlanePoint centre, double rx, double ry, int points) {
  Line ring;
  for (int k = 0; k < points; ++k) {
    double a = 2 * std::numbers::pi * k / points;
    ring.push_back({centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)});
  }
  ring.push_back(ring.front());
  return ring;
}

Line Rectangle(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// The ring's part west (keepWest) or east of the line x = at
// (Sutherland-Hodgman against one edge); empty when nothing is left.
Line ClipRing(const Line& ring, double at, bool keepWest) {
  auto inside = [&](PlanePoint p) { return keepWest ? p.x <= at : p.x >= at; };
  Line out;
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    PlanePoint a = ring[i], b = ring[i + 1];
    if (inside(a)) out.push_back(a);
    if (inside(a) != inside(b)) {
      double t = (at - a.x) / (b.x - a.x);
      out.push_back({at, a.y + (b.y - a.y) * t});
    }
  }
  if (out.size() < 3) return {};
  out.push_back(out.front());
  return out;
}

// A line with the network node of each point (0 for none).
struct NodeLine {
  Line line;
  std::vector<int64_t> nodes;
};

// A line cut where it crosses the border between the maps. A cut between
// two points is no node; a cut at a point that lies on the border keeps the
// point's node, so that the roads meeting at a junction on the border still
// meet there in each map (both pieces end at the node).
std::vector<NodeLine> SplitAtBorder(const NodeLine& in) {
  std::vector<NodeLine> pieces{{{in.line.front()}, {in.nodes.front()}}};
  for (size_t i = 1; i < in.line.size(); ++i) {
    PlanePoint a = in.line[i - 1], b = in.line[i];
    if ((a.x < kDemoBorderX) != (b.x < kDemoBorderX)) {
      if (a.x == kDemoBorderX) {
        // The piece ends at a already: the next one begins there.
        pieces.push_back({{a}, {in.nodes[i - 1]}});
      } else if (b.x == kDemoBorderX) {
        pieces.back().line.push_back(b);
        pieces.back().nodes.push_back(in.nodes[i]);
        pieces.push_back({{b}, {in.nodes[i]}});
        continue;
      } else {
        PlanePoint cut{kDemoBorderX, a.y + (b.y - a.y) * (kDemoBorderX - a.x) / (b.x - a.x)};
        pieces.back().line.push_back(cut);
        pieces.back().nodes.push_back(0);
        pieces.push_back({{cut}, {0}});
      }
    }
    pieces.back().line.push_back(b);
    pieces.back().nodes.push_back(in.nodes[i]);
  }
  return pieces;
}

// The node of a junction: every road through the point's whole map unit
// shares it.
int64_t NodeAt(PlanePoint p) {
  const tools::MapPoint w = WholePoint(p);
  return (static_cast<int64_t>(w.x) << 26) + static_cast<int64_t>(w.y) + 1;
}

// A road of the plan before it is cut at the river and the border.
struct PlannedRoad {
  NodeLine path;
  int layer;
  std::string name;
  uint8_t flags;
  bool bridged;
  std::string bridgeName;
};

// Where segment `seg` of a road meets another road: at t along it.
struct Meeting {
  size_t seg;
  double t;
  PlanePoint at;
};

constexpr double kJunctionCell = 400;
constexpr double kEndSlack = 1e-9;

// Where the segments a-b and c-d meet: false for parallel ones; t along
// a-b and u along c-d, both within [0, 1].
bool SegmentsMeet(PlanePoint a, PlanePoint b, PlanePoint c, PlanePoint d, double* t, double* u) {
  const double rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
  const double den = rx * sy - ry * sx;
  if (std::fabs(den) < 1e-12) return false;
  const double qx = c.x - a.x, qy = c.y - a.y;
  *t = (qx * sy - qy * sx) / den;
  *u = (qx * ry - qy * rx) / den;
  return *t >= -kEndSlack && *t <= 1 + kEndSlack && *u >= -kEndSlack && *u <= 1 + kEndSlack;
}

// Puts a node wherever two named roads of different names cross or meet
// (the motorway passes over everything): a point is inserted into both
// where they cross between points, an end or a point they meet at becomes
// the node itself.
void ConnectRoads(std::vector<PlannedRoad>* roads, const std::set<size_t>& through) {
  std::map<std::pair<int64_t, int64_t>, std::vector<std::pair<size_t, size_t>>> grid;
  for (size_t r = 0; r < roads->size(); ++r) {
    const PlannedRoad& road = (*roads)[r];
    if (road.name.empty() || through.count(r)) continue;
    const Line& l = road.path.line;
    for (size_t k = 0; k + 1 < l.size(); ++k) {
      const auto x0 = static_cast<int64_t>(std::floor(std::min(l[k].x, l[k + 1].x) / kJunctionCell));
      const auto x1 = static_cast<int64_t>(std::floor(std::max(l[k].x, l[k + 1].x) / kJunctionCell));
      const auto y0 = static_cast<int64_t>(std::floor(std::min(l[k].y, l[k + 1].y) / kJunctionCell));
      const auto y1 = static_cast<int64_t>(std::floor(std::max(l[k].y, l[k + 1].y) / kJunctionCell));
      for (int64_t gx = x0; gx <= x1; ++gx)
        for (int64_t gy = y0; gy <= y1; ++gy) grid[{gx, gy}].push_back({r, k});
    }
  }
  std::vector<std::vector<Meeting>> meetings(roads->size());
  std::set<std::tuple<size_t, size_t, size_t, size_t>> done;
  for (const auto& [cell, segments] : grid)
    for (size_t i = 0; i < segments.size(); ++i)
      for (size_t j = i + 1; j < segments.size(); ++j) {
        auto [ra, sa] = segments[i];
        auto [rb, sb] = segments[j];
        const PlannedRoad& a = (*roads)[ra];
        const PlannedRoad& b = (*roads)[rb];
        if (ra == rb || a.name == b.name || !done.insert({ra, sa, rb, sb}).second) continue;
        double t = 0, u = 0;
        if (!SegmentsMeet(a.path.line[sa], a.path.line[sa + 1], b.path.line[sb], b.path.line[sb + 1],
                          &t, &u))
          continue;
        const PlanePoint p{a.path.line[sa].x + t * (a.path.line[sa + 1].x - a.path.line[sa].x),
                           a.path.line[sa].y + t * (a.path.line[sa + 1].y - a.path.line[sa].y)};
        meetings[ra].push_back({sa, t, p});
        meetings[rb].push_back({sb, u, p});
      }
  for (size_t r = 0; r < roads->size(); ++r) {
    if (meetings[r].empty()) continue;
    std::sort(meetings[r].begin(), meetings[r].end(), [](const Meeting& x, const Meeting& y) {
      return x.seg != y.seg ? x.seg < y.seg : x.t < y.t;
    });
    NodeLine& path = (*roads)[r].path;
    NodeLine out;
    size_t m = 0;
    for (size_t k = 0; k < path.line.size(); ++k) {
      out.line.push_back(path.line[k]);
      out.nodes.push_back(path.nodes[k]);
      for (; m < meetings[r].size() && meetings[r][m].seg <= k; ++m) {
        const Meeting& at = meetings[r][m];
        if (at.seg < k) continue;
        if (at.t <= kEndSlack) {
          out.nodes[out.nodes.size() - 1] = NodeAt(path.line[k]);
        } else if (at.t >= 1 - kEndSlack) {
          path.nodes[k + 1] = NodeAt(path.line[k + 1]);
        } else {
          out.line.push_back(at.at);
          out.nodes.push_back(NodeAt(at.at));
        }
      }
    }
    path = std::move(out);
  }
}

class CityWriter {
 public:
  CityWriter(PackageBuilder* builder, NameEncoder* names, DemoCityReport* report)
      : builder_(builder), names_(names), report_(report) {}

  // A road of the network: cut at the river (bridged or left off) and at
  // the border when the network is written. `overpass` roads (the
  // motorway) meet no other.
  void Road(const Line& line, int layer, const std::string& name, uint8_t flags, bool bridged,
            const std::string& bridgeName = {}, bool overpass = false) {
    Count(FeatureKind::kRoad, layer);
    if (overpass) overpasses_.insert(roads_.size());
    roads_.push_back({{line, std::vector<int64_t>(line.size(), 0)}, layer, name, flags, bridged,
                      bridgeName});
  }

  // Joins the roads at their junctions, writes them and the house numbers
  // along the named streets.
  void Finish() {
    ConnectRoads(&roads_, overpasses_);
    for (size_t r = 0; r < roads_.size(); ++r) {
      WriteRoad(&roads_[r]);
      if (!overpasses_.count(r)) HouseNumbers(roads_[r]);
    }
    roads_.clear();
  }

  // An area, cut into its parts in the two maps.
  void Area(const Line& ring, int layer, const std::string& name, int subclass, double height = 0) {
    Count(FeatureKind::kArea, layer);
    for (bool west : {true, false}) {
      Line part = ClipRing(ring, kDemoBorderX, west);
      if (part.empty()) continue;
      Put(FeatureKind::kArea, layer, name, {std::move(part), {}},
          tools::AreaAttributes(layer, subclass, height));
    }
  }

  void Point(PlanePoint at, int layer, const std::string& name, int subclass = 1) {
    Count(FeatureKind::kPoint, layer);
    Put(FeatureKind::kPoint, layer, name, {{at}, {}}, tools::PointAttributes(layer, subclass));
  }

 private:
  // The road cut at the river: dry stretches as they are, wet ones as a
  // bridge when it is bridged (joined to the stretches beside it at a
  // node), else left off.
  void WriteRoad(PlannedRoad* r) {
    const Line& line = r->path.line;
    std::vector<int64_t>& nodes = r->path.nodes;
    auto slice = [&](size_t from, size_t to) {
      return NodeLine{Line(line.begin() + static_cast<std::ptrdiff_t>(from),
                           line.begin() + static_cast<std::ptrdiff_t>(to)),
                      std::vector<int64_t>(nodes.begin() + static_cast<std::ptrdiff_t>(from),
                                           nodes.begin() + static_cast<std::ptrdiff_t>(to))};
    };
    size_t i = 0;
    while (i < line.size()) {
      size_t end = i;
      bool wet = InRiver(line[i]);
      while (end < line.size() && InRiver(line[end]) == wet) ++end;
      if (!wet) {
        PutRoad(slice(i, end), r->layer, r->name, r->flags);
      } else if (r->bridged && i > 0 && end < line.size()) {
        const bool ownName = !r->bridgeName.empty();
        if (ownName) {
          nodes[i - 1] = NodeAt(line[i - 1]);
          nodes[end] = NodeAt(line[end]);
        }
        PutRoad(slice(i - 1, end + 1), r->layer, ownName ? r->bridgeName : r->name,
                r->flags | tools::kRoadBridge);
      }
      i = end;
    }
  }

  void PutRoad(const NodeLine& path, int layer, const std::string& name, uint8_t flags) {
    for (NodeLine& piece : SplitAtBorder(path))
      if (piece.line.size() >= 2)
        Put(FeatureKind::kRoad, layer, name, std::move(piece),
            tools::RoadAttributes(layer, flags, SpeedOf(layer)));
  }

  // House numbers every 50 m along the dry stretches of a named street,
  // odd ones 12 m to its left, even ones to its right.
  void HouseNumbers(const PlannedRoad& r) {
    if (r.name.empty() || r.layer == rl::kMotorwayLink) return;
    const std::string street = names_->Encode(r.name, kLineNameLimit);
    const Line& line = r.path.line;
    int32_t number = 0;
    double along = 0, next = 0;
    for (size_t k = 0; k + 1 < line.size(); ++k) {
      const double dx = line[k + 1].x - line[k].x, dy = line[k + 1].y - line[k].y;
      const double length = std::hypot(dx, dy);
      for (; length > 0 && next <= along + length; next += kStep) {
        const double t = (next - along) / length;
        const PlanePoint on{line[k].x + t * dx, line[k].y + t * dy};
        ++number;
        if (InRiver(on)) continue;
        const double side = number % 2 ? 12.0 : -12.0;
        builder_->AddAddress({street, number, {on.x - side * dy / length, on.y + side * dx / length}});
      }
      along += length;
    }
  }

  static int SpeedOf(int layer) {
    switch (layer) {
      case rl::kMotorway: return 120;
      case rl::kMotorwayLink: return 60;
      case rl::kTrunk: return 80;
      case rl::kPrimary: return 60;
      case rl::kSecondary: return 50;
      case rl::kTertiary: return 40;
      default: return 30;
    }
  }

  void Put(FeatureKind kind, int layer, const std::string& name, NodeLine points,
           std::array<uint8_t, 3> category) {
    SourceFeature f;
    f.layerCode = LayerCode(kind, layer);
    f.name = names_->Encode(name, kind == FeatureKind::kPoint ? kPointNameLimit : kLineNameLimit);
    f.points = std::move(points.line);
    f.nodes = std::move(points.nodes);
    f.category = category;
    builder_->Add(std::move(f));
  }

  void Count(FeatureKind kind, int layer) {
    const tools::LayerClass* c = tools::FindLayerClass(LayerCode(kind, layer));
    ++report_->generated[c ? c->key : "other"];
  }

  PackageBuilder* builder_;
  NameEncoder* names_;
  DemoCityReport* report_;
  std::vector<PlannedRoad> roads_;
  std::set<size_t> overpasses_;
};

// Streets running north (u constant) and east (v constant), named in
// sections; every third street running north crosses the river on a bridge.
void Streets(CityWriter* city) {
  for (int i = -kLinesU; i <= kLinesU; ++i) {
    double u = i * kBlock, half = HalfSpanV(u);
    if (half < kBlock) continue;
    int layer = i == 0 ? rl::kPrimary : i % 6 == 0 ? rl::kSecondary : i % 3 == 0 ? rl::kTertiary : rl::kResidential;
    std::string base = Part(i * 17 + 3);
    std::string suffix = i == 0 ? "大道" : "路";
    if (i == 0) base = "中山";
    const double cuts[] = {-half, -kSectionV, kSectionV, half};
    const char* sections[] = {"南", "中", "北"};
    for (int s = 0; s < 3; ++s) {
      if (cuts[s + 1] - cuts[s] < kStep) continue;
      city->Road(GridLine(u, cuts[s], u, cuts[s + 1]), layer, base + sections[s] + suffix, 0,
                 i % 3 == 0, base + "桥");
    }
  }
  for (int j = -kLinesV; j <= kLinesV; ++j) {
    double v = j * kBlock, half = HalfSpanU(v);
    if (half < kBlock) continue;
    int layer = j == 0 ? rl::kPrimary : j % 4 == 0 ? rl::kSecondary : rl::kResidential;
    std::string base = j == 0 ? std::string("人民") : Part(j * 29 + 41);
    std::string suffix = j == 0 ? "大道" : "街";
    // Every other minor street is one-way, east or west by turns.
    bool oneWay = layer == rl::kResidential && j % 2 != 0;
    bool west = oneWay && (j % 4 + 4) % 4 == 3;
    const double cuts[] = {-half, -kSectionU, kSectionU, half};
    const char* sections[] = {"西", "", "东"};
    for (int s = 0; s < 3; ++s) {
      if (cuts[s + 1] - cuts[s] < kStep) continue;
      Line line = west ? GridLine(cuts[s + 1], v, cuts[s], v) : GridLine(cuts[s], v, cuts[s + 1], v);
      city->Road(line, layer, base + sections[s] + suffix, oneWay ? tools::kRoadOneWay : 0, false);
    }
  }
}

void RingRoads(CityWriter* city) {
  PlanePoint centre{kDemoCentreX, kDemoCentreY};
  Line inner = Ellipse(centre, 3800, 2600, 480);
  Line outer = Ellipse(centre, 9000, 4600, 960);
  city->Road(inner, rl::kPrimary, "一环路", 0, true, "一环桥");
  city->Road(outer, rl::kTrunk, "二环路", 0, true, "二环大桥");
}

// The motorway south of the city: two one-way carriageways, with ramps to
// the streets at two junctions.
void Motorway(CityWriter* city) {
  auto middle = [](double x) { return 1200 + 500 * std::sin(x / 4000); };
  Line east, west;
  for (double x = 0; x <= kWidth; x += 100) {
    east.push_back({x, middle(x) - 15});
    west.push_back({kWidth - x, middle(kWidth - x) + 15});
  }
  city->Road(east, rl::kMotorway, "城南高速", tools::kRoadOneWay, true, {}, true);
  city->Road(west, rl::kMotorway, "城南高速", tools::kRoadOneWay, true, {}, true);
  for (double x : {6000.0, 18000.0}) {
    // Off the eastbound carriageway up to the street, and back on.
    Line off, on;
    for (int k = 0; k <= 10; ++k) {
      double t = k / 10.0;
      off.push_back({x - 400 + 400 * t, middle(x - 400 + 400 * t) - 15 + 420 * t * t});
      on.push_back({x + 400 * t, middle(x + 400 * t) - 15 + 420 * (1 - t) * (1 - t)});
    }
    city->Road(off, rl::kMotorwayLink, "", tools::kRoadOneWay | tools::kRoadLink, false);
    city->Road(on, rl::kMotorwayLink, "", tools::kRoadOneWay | tools::kRoadLink, false);
    city->Road({{x, middle(x) + 405}, {x, middle(x) + 900}}, rl::kSecondary, "高速连接线", 0, false);
  }
}

void River(CityWriter* city) {
  Line ring;
  for (double x = 0; x <= kWidth; x += 100) ring.push_back({x, RiverMiddle(x) + kRiverHalfWidth});
  for (double x = kWidth; x >= 0; x -= 100) ring.push_back({x, RiverMiddle(x) - kRiverHalfWidth});
  ring.push_back(ring.front());
  city->Area(ring, al::kWater, "清水河", 1);
}

void LandCover(CityWriter* city) {
  Line town;
  for (int k = 0; k < 720; ++k) {
    double a = 2 * std::numbers::pi * k / 720;
    town.push_back(Grid(kCityU * std::cos(a), kCityV * std::sin(a)));
  }
  town.push_back(town.front());
  city->Area(town, al::kBuiltUp, "", 1);
  struct Park {
    const char* name;
    PlanePoint at;
    double rx, ry;
  };
  const Park parks[] = {{"人民公园", {10500, 5200}, 500, 350},  {"滨江公园", {15200, 7050}, 1300, 160},
                        {"中山公园", {15000, 4500}, 450, 450},  {"儿童公园", {7500, 4200}, 300, 250},
                        {"植物园", {19500, 9300}, 900, 600},    {"湿地公园", {3400, 9400}, 1200, 700}};
  for (const Park& p : parks) city->Area(Ellipse(p.at, p.rx, p.ry, 96), al::kGreen, p.name, 1);
  city->Area(Ellipse({3400, 9400}, 500, 300, 64), al::kWater, "镜湖", 1);
  city->Area(Rectangle(300, 10300, 5200, 11800), al::kForest, "北山林场", 1);
  city->Area(Rectangle(19000, 300, 23700, 2800), al::kForest, "", 2);
  city->Area(Rectangle(11000, 2200, 11800, 2700), al::kParking, "", 1);
}

bool NearPark(PlanePoint p) {
  const PlanePoint centres[] = {{10500, 5200}, {15200, 7050}, {15000, 4500}, {7500, 4200}, {19500, 9300}, {3400, 9400}};
  for (PlanePoint c : centres)
    if (std::hypot(p.x - c.x, p.y - c.y) < 1000) return true;
  return false;
}

// Buildings on the blocks: more and taller towards the centre.
void Buildings(CityWriter* city, Dice* dice) {
  const char* landmarks[] = {"国际金融中心", "电视塔", "世纪大厦"};
  int named = 0;
  for (int i = -kLinesU; i < kLinesU; ++i) {
    for (int j = -kLinesV; j < kLinesV; ++j) {
      double u0 = i * kBlock, v0 = j * kBlock;
      double uc = u0 + kBlock / 2, vc = v0 + kBlock / 2;
      PlanePoint centre = Grid(uc, vc);
      if (!InCity(uc, vc, 0.95) || std::fabs(centre.y - RiverMiddle(centre.x)) < 300 || NearPark(centre))
        continue;
      double d = std::hypot(uc, vc);
      int count = d < 3000 ? 4 : d < 7000 ? 3 : 2;
      for (int k = 0; k < count; ++k) {
        double cu = u0 + (k % 2 ? 290 : 110) + dice->Range(-20, 20);
        double cv = v0 + (k / 2 ? 290 : 110) + dice->Range(-20, 20);
        double w = dice->Range(30, 90) / 2, h = dice->Range(20, 70) / 2;
        double height = 6 + dice->Unit() * (d < 3000 ? 150 : d < 7000 ? 40 : 15);
        Line ring = {Grid(cu - w, cv - h), Grid(cu + w, cv - h), Grid(cu + w, cv + h),
                     Grid(cu - w, cv + h), Grid(cu - w, cv - h)};
        std::string name = height > 130 && named < 3 ? landmarks[named++] : "";
        city->Area(ring, tools::BuildingLayer(height), name, 1, height);
      }
    }
  }
}

// A street corner of the city: the grid point (i, j) set back from the
// crossing.
PlanePoint Corner(Dice* dice) {
  for (;;) {
    int i = static_cast<int>(dice->Range(-kLinesU, kLinesU));
    int j = static_cast<int>(dice->Range(-kLinesV, kLinesV));
    PlanePoint p = Grid(i * kBlock + 25, j * kBlock + 25);
    if (InCity(i * kBlock, j * kBlock, 0.9) && !InRiver(p)) return p;
  }
}

void PointsOfInterest(CityWriter* city, Dice* dice) {
  struct Category {
    int layer;
    int count;
    const char* suffixes[3];
  };
  const Category categories[] = {
      {pl::kFuel, 12, {"加油站", "加油站", "加气站"}},  {pl::kHospital, 6, {"医院", "人民医院", "中医院"}},
      {pl::kPharmacy, 10, {"大药房", "药店", "大药房"}}, {pl::kPolice, 6, {"派出所", "消防站", "派出所"}},
      {pl::kBank, 14, {"银行", "信用社", "储蓄所"}},      {pl::kFood, 30, {"饭店", "面馆", "酒家"}},
      {pl::kHotel, 12, {"宾馆", "大酒店", "旅馆"}},       {pl::kShop, 20, {"超市", "商场", "百货"}},
      {pl::kSchool, 12, {"小学", "中学", "幼儿园"}},      {pl::kParking, 15, {"停车场", "停车场", "停车楼"}},
      {pl::kPost, 4, {"邮政局", "邮政所", "邮政局"}},     {pl::kCarService, 5, {"汽车修理厂", "洗车场", "汽车站"}},
      {pl::kToilets, 6, {"公厕", "公厕", "公厕"}}};
  for (const Category& c : categories) {
    for (int k = 0; k < c.count; ++k) {
      int which = dice->Pick(3);
      PlanePoint at = Corner(dice);
      std::string name = Part(dice->Pick(kNamePartCount)) + c.suffixes[which];
      city->Point(at, c.layer, name, which + 1);
    }
  }
  const std::pair<const char*, int> singles[] = {
      {"市政府", pl::kGovernment}, {"城东区政府", pl::kGovernment}, {"城西区政府", pl::kGovernment},
      {"古城墙", pl::kAttraction}, {"钟楼", pl::kAttraction},       {"清河博物馆", pl::kAttraction},
      {"文庙", pl::kAttraction},   {"清河火车站", pl::kTransport},  {"长途汽车站", pl::kTransport},
      {"清河寺", pl::kWorship},    {"体育中心", pl::kSports}};
  for (const auto& [name, layer] : singles) city->Point(Corner(dice), layer, name);
}

void Places(CityWriter* city, Dice* dice) {
  city->Point({kDemoCentreX, kDemoCentreY}, pl::kCity, "清河市");
  const std::pair<const char*, PlanePoint> districts[] = {
      {"老城区", {kDemoCentreX - 800, kDemoCentreY + 300}}, {"城东区", {17500, 5500}},
      {"城西区", {6000, 5600}}, {"江北区", {12500, 9800}}, {"城南区", {11500, 2800}},
      {"高新区", {21000, 6000}}};
  for (const auto& [name, at] : districts) city->Point(at, pl::kVillage, name, 2);
  for (int k = 0; k < 12; ++k) {
    PlanePoint at = Corner(dice);
    std::string name = Part(dice->Pick(kNamePartCount)) + (k % 2 ? "小区" : "新村");
    city->Point(at, pl::kLocality, name, 2);
  }
}

// One restaurant chain with a branch in 城西区 and one in 老城区 (both in the west region map), under a
// name as long as a search row holds (15 characters, 30 bytes in GBK): the
// name query of a chosen district lists only its own branch, and the row,
// wider than its cell with the district after it, scrolls while selected.
// Placed by hand after every other feature, so that nothing else moves.
void ChainBranches(CityWriter* city) {
  constexpr char kChain[] = "清河老字号手工牛肉拉面连锁分店";
  city->Point(Grid(-15 * kBlock + 25, -kBlock + 25), pl::kFood, kChain, 3);
  city->Point(Grid(-3 * kBlock + 25, kBlock + 25), pl::kFood, kChain, 3);
}

// `perBlock` named shops, restaurants, hotels, banks and offices scattered
// over every block of the city, for the size of a large city's name list.
void Businesses(CityWriter* city, int perBlock) {
  if (perBlock <= 0) return;
  struct Kind {
    int layer;
    const char* suffixes[4];
  };
  const Kind kinds[] = {{pl::kShop, {"超市", "商店", "便利店", "专卖店"}},
                        {pl::kFood, {"饭店", "面馆", "餐厅", "小吃"}},
                        {pl::kHotel, {"宾馆", "酒店", "旅馆", "客栈"}},
                        {pl::kBank, {"银行", "信用社", "储蓄所", "支行"}},
                        {pl::kGovernment, {"公司", "事务所", "中心", "办事处"}}};
  constexpr int kKinds = sizeof kinds / sizeof kinds[0];
  Dice dice;
  int serial = 0;
  for (int i = -kLinesU; i < kLinesU; ++i)
    for (int j = -kLinesV; j < kLinesV; ++j) {
      const double u0 = i * kBlock, v0 = j * kBlock;
      if (!InCity(u0 + kBlock / 2, v0 + kBlock / 2, 0.95)) continue;
      for (int k = 0; k < perBlock; ++k, ++serial) {
        const PlanePoint at = Grid(u0 + dice.Range(30, kBlock - 30), v0 + dice.Range(30, kBlock - 30));
        if (InRiver(at)) continue;
        const Kind& kind = kinds[serial % kKinds];
        const int which = dice.Pick(4);
        std::string name = Part(dice.Pick(kNamePartCount)) + Part(dice.Pick(kNamePartCount)) +
                           kind.suffixes[which] + std::to_string(serial % 97 + 1) + "号";
        city->Point(at, kind.layer, name, which + 1);
      }
    }
}

// The texts the navigator shows and speaks of a map, in GBK: its caption,
// the name said when it becomes the current map and its region name.
void NameMaps(tools::MapPackage* package) {
  for (tools::RegionMap& m : package->maps)
    m.shellPart = ShellTexts(tools::GbkOf(m.name == kDemoWestMap   ? std::u16string_view(u"西城区")
                                          : m.name == kDemoEastMap ? std::u16string_view(u"东城区")
                                                                   : std::u16string_view(u"演示城")));
}

}  // namespace

tools::MapPackage DemoCityPackage(const DemoCityOptions& options, DemoCityReport* report) {
  MapProjection projection = MapProjection::Anchored(
      {kDemoCentreLon, kDemoCentreLat}, {kDemoCentreX, kDemoCentreY}, 1.0);
  BuildOptions build;
  build.version = options.version;
  build.regionSize = kDemoBorderX;
  build.borderMargin = options.borderMargin;
  build.gridOrigin = PlanePoint{0, 0};
  build.tileSize = 4000;
  build.styleName = kDefaultStyleName;
  build.overviewLayers.insert(LayerCode(FeatureKind::kPoint, pl::kVillage));
  PackageBuilder builder(projection, build);
  NameEncoder names(kGbkCodePage, false);
  CityWriter city(&builder, &names, report);
  Dice dice;

  LandCover(&city);
  River(&city);
  Buildings(&city, &dice);
  Streets(&city);
  RingRoads(&city);
  Motorway(&city);
  PointsOfInterest(&city, &dice);
  Places(&city, &dice);
  Businesses(&city, options.size);
  ChainBranches(&city);
  city.Finish();

  tools::MapPackage package = builder.Build(&report->build);
  NameMaps(&package);
  if (!options.unihanPath.empty()) {
    report->pinyin = AddPinyinTable(&package, options.unihanPath);
    report->pinyinTable = true;
  }
  report->search = AddSearchIndexes(&package, builder.junctions(), builder.addresses(),
                                    NameKeysOf(package, kGbkCodePage));
  AddDefaultStyle(&package, build.styleName, kGbkCodePage);
  return package;
}

const std::vector<DemoCamera>& DemoCameraList() {
  auto middle = [](double x) { return 1200 + 500 * std::sin(x / 4000); };
  static const std::vector<DemoCamera> kCameras = {
      {"00000002", 9000, middle(9000) - 15, 100, 90, false, 0},   // eastbound carriageway
      {"00000002", 7000, middle(7000) + 15, 100, 270, false, 0},  // westbound
      {"00000002", kDemoCentreX - 9000, kDemoCentreY, 0, 0, true, 0},  // west end of the outer ring
      {"00000003", 15000, middle(15000) - 15, 0, 0, false, 1},
      {"00000003", kDemoCentreX + 3800, kDemoCentreY, 0, 0, false, 2},  // inner ring, east
  };
  return kCameras;
}

std::map<std::string, std::string> DemoCityCameras() {
  MapProjection projection = MapProjection::Anchored(
      {kDemoCentreLon, kDemoCentreLat}, {kDemoCentreX, kDemoCentreY}, 1.0);
  std::vector<tools::CameraOld> older;
  std::vector<tools::CameraA> versioned;
  for (const DemoCamera& c : DemoCameraList()) {
    if (c.type == 0) {
      older.push_back({static_cast<float>(c.x), static_cast<float>(c.y),
                       static_cast<uint8_t>(c.limit), static_cast<int16_t>(c.direction),
                       c.bothWays});
    } else {
      const GeoPoint g = projection.Inverse(static_cast<float>(c.x), static_cast<float>(c.y));
      versioned.push_back({static_cast<uint8_t>(c.type), static_cast<float>(g.lon),
                           static_cast<float>(g.lat)});
    }
  }
  return {{"00000002", tools::CameraTableOld(older)}, {"00000003", tools::CameraTableA(versioned)}};
}

}  // namespace mapmake
