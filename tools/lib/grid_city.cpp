/*
 * Lays out a square street grid in memory and turns it into a finished map package with a routing
 * network. The streets, and the landmarks if wanted, are first gathered as pieces, each a run of
 * points with one key per point. Placement then sorts the pieces into tiles and gives them ids,
 * and the same pieces feed both the drawn features and the network's roads. Pieces connect where
 * they carry the same key, so the key ranges must not overlap.
 */
#include "tools/lib/grid_city.h"

#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

#include "tools/lib/default_day_style.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/route_net_writer.h"

namespace tools {

namespace {

constexpr int kResidential = 200 + road_layer::kResidential;
constexpr int kPrimary = 200 + road_layer::kPrimary;
constexpr int kResidentialKmh = 30;
constexpr int kPrimaryKmh = 60;
constexpr int kPrimaryEvery = 10;
constexpr int kOneWayEvery = 7;
// Mid-block keys start at 2^40 for rows and 2^41 for columns, landmark keys at 3 * 2^40, so none
// can meet the small intersection keys.
constexpr int64_t kMidKeys = int64_t{1} << 40;
constexpr int64_t kLandmarkKeys = int64_t{3} << 40;
// Below 0.5, so the streets' ends at the ring stay clear of a cut at the middle of the
// neighbouring block.
constexpr double kRingRadius = 0.25;  // blocks
constexpr int kRingColumn = 7, kRingRow = 7;

// UTF-8 to GBK (the map code page of the style's labels), cut at `limit`.
std::string Gbk(std::string_view utf8, size_t limit) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(utf8.substr(0, limit));
  // GBK takes at most two bytes for a character, so this room is ample; the unused rest is trimmed
  // after the conversion.
  std::string in(utf8), out(4 * in.size() + 4, '\0');
  char* src = in.data();
  char* dst = out.data();
  size_t left = in.size(), room = out.size();
  iconv(cd, &src, &left, &dst, &room);
  iconv_close(cd);
  out.resize(out.size() - room);
  if (out.size() <= limit) return out;
  size_t cut = 0;
  while (cut < limit) {
    // A lead byte from 0x81 up takes its second byte along, so no character is split: with
    // two-byte characters and a limit of 3 the cut falls at 2.
    const size_t step = static_cast<uint8_t>(out[cut]) >= 0x81 ? 2 : 1;
    if (cut + step > limit) break;
    cut += step;
  }
  return out.substr(0, cut);
}

// A stretch of one road that becomes one feature; `points` and `keys` run in parallel and must
// stay the same length.
struct Piece {
  int layer;
  std::string name;
  std::vector<MapPoint> points;
  std::vector<int64_t> keys;
  bool oneWay = false;
};

class Generator {
 public:
  explicit Generator(const GridCityOptions& o) : o_(o) {
    city_.options = o;
    // The block counts are used as divisors and moduli further on, so zero must be refused here.
    if (o.columns < 2 || o.rows < 2 || o.tileBlocks < 1 || o.pieceBlocks < 1 || o.crossingEvery < 1)
      throw std::invalid_argument("a grid city needs 2 x 2 intersections and positive block counts");
  }

  // Moves the city out at the end, so a generator can be used only once.
  GridCity Make() {
    const bool landmarks = o_.landmarks && o_.columns >= 14 && o_.rows >= 14;
    for (int r = 0; r < o_.rows; ++r) Street(r, true, landmarks);
    for (int c = 0; c < o_.columns; ++c) Street(c, false, landmarks);
    if (landmarks) Landmarks();
    Place();
    return std::move(city_);
  }

 private:
  // Counts from 1, row by row, which leaves 0 free for shape points that are no junction. With 20
  // columns, (2, 2) gives 43.
  int64_t Key(int c, int r) const { return 1 + static_cast<int64_t>(r) * o_.columns + c; }
  // Rounds to whole map units, so a street's end and a ring point worked out by sine and cosine
  // land on the same position.
  MapPoint At(double c, double r) const {
    return {static_cast<float>(std::round(c * o_.spacing + GridCity::kMargin)),
            static_cast<float>(std::round(r * o_.spacing + GridCity::kMargin))};
  }

  // Street `index` (a row when horizontal, else a column).
  void Street(int index, bool horizontal, bool landmarks) {
    const int length = horizontal ? o_.columns : o_.rows;
    const bool primary = index % kPrimaryEvery == 0;
    // Picks 6, 13, 27, 34 and so on; 20 would fit too but is primary and stays two-way.
    const bool oneWay = !primary && index % kOneWayEvery == kOneWayEvery - 1;
    // Odd groups of seven run backwards: 6 runs forward (6 / 7 = 0), 13 backward (13 / 7 = 1).
    const bool reversed = oneWay && (index / kOneWayEvery) % 2 == 1;
    const bool crosses = index % o_.crossingEvery == 0;
    const std::string name = (horizontal ? "H" : "V") + std::to_string(index) +
                             (horizontal ? " Street" : " Avenue");
    auto pos = [&](double along) { return horizontal ? At(along, index) : At(index, along); };
    auto key = [&](int along) { return horizontal ? Key(along, index) : Key(index, along); };
    // Each street owns `length` consecutive keys, one per block, so mid-block keys never repeat
    // between streets of one direction.
    const int64_t midBase = kMidKeys * (horizontal ? 1 : 2) + static_cast<int64_t>(index) * length;
    Piece piece;
    auto start = [&] {
      piece = Piece{primary ? kPrimary : kResidential, name, {}, {}, oneWay};
    };
    // Stores the piece and starts an empty one with the same attributes. A lone point is dropped,
    // as it makes no line; points and keys are reversed together to keep them paired.
    auto finish = [&] {
      if (piece.points.size() >= 2) {
        if (reversed) {
          std::reverse(piece.points.begin(), piece.points.end());
          std::reverse(piece.keys.begin(), piece.keys.end());
        }
        pieces_.push_back(piece);
      }
      start();
    };
    auto add = [&](MapPoint p, int64_t k) {
      piece.points.push_back(p);
      piece.keys.push_back(k);
    };
    start();
    for (int a = 0; a < length; ++a) {
      const bool ring = landmarks && a == (horizontal ? kRingColumn : kRingRow) &&
                        index == (horizontal ? kRingRow : kRingColumn);
      if (ring) {
        // The roundabout takes the crossing: end at its near side, go on
        // from its far side.
        add(pos(a - kRingRadius), RingKey(horizontal ? 2 : 3));
        finish();
        add(pos(a + kRingRadius), RingKey(horizontal ? 0 : 1));
        continue;
      }
      add(pos(a), key(a));
      if (a + 1 == length) break;
      // With 8 blocks to a tile, the block from 7 to 8 is the first on a tile line.
      const bool tileLine = (a + 1) % o_.tileBlocks == 0;
      if (tileLine && !crosses) {
        finish();  // a gap: this street does not cross into the next tile
        continue;
      }
      // With pieces of 4 blocks the cuts fall at 2.5, 6.5, 10.5. The cut point goes into both
      // pieces under one key, which keeps the street connected there.
      if (a % o_.pieceBlocks == o_.pieceBlocks / 2) {
        add(pos(a + 0.5), midBase + a);
        finish();
        add(pos(a + 0.5), midBase + a);
      }
    }
    finish();
  }

  int64_t RingKey(int quarter) const { return kLandmarkKeys + quarter; }

  // Degrees run from east towards growing rows, so 90 is the far side of a column street, matching
  // the quarter numbers.
  MapPoint RingPoint(double degrees) const {
    const double rad = degrees * 3.14159265358979323846 / 180.0;
    return At(kRingColumn + kRingRadius * std::cos(rad), kRingRow + kRingRadius * std::sin(rad));
  }

  void Landmarks() {
    // Ring quarters anticlockwise: east 0, north 1, west 2, south 3.
    for (int q = 0; q < 4; ++q) {
      Piece ring{kResidential, "Ring Road", {}, {}, true};
      ring.points = {RingPoint(90.0 * q), RingPoint(90.0 * q + 45), RingPoint(90.0 * (q + 1))};
      // The middle point only shapes the curve and has key 0; the ends share keys with the
      // neighbouring quarters and the streets cut at the ring.
      ring.keys = {RingKey(q), 0, RingKey((q + 1) % 4)};
      pieces_.push_back(ring);
    }
    pieces_.push_back({kResidential, "Diagonal Road", {At(4, 4), At(5, 5)}, {Key(4, 4), Key(5, 5)}});
    // Ten above the base keeps clear of the four ring keys; the three fork roads meet through this
    // key alone.
    const int64_t fork = kLandmarkKeys + 10;
    pieces_.push_back({kResidential, "Fork Road", {At(10, 10), At(10.5, 10.5)}, {Key(10, 10), fork}});
    pieces_.push_back({kResidential, "Fork Left", {At(10.5, 10.5), At(11, 11)}, {fork, Key(11, 11)}});
    pieces_.push_back({kResidential, "Fork Right", {At(10.5, 10.5), At(11, 10)}, {fork, Key(11, 10)}});
    banned_ = true;
  }

  // Needs at least one point, which every stored piece has.
  static MapBox BoxOf(const std::vector<MapPoint>& points) {
    MapBox b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const MapPoint& p : points) {
      b.minX = std::min(b.minX, p.x);
      b.minY = std::min(b.minY, p.y);
      b.maxX = std::max(b.maxX, p.x);
      b.maxY = std::max(b.maxY, p.y);
    }
    return b;
  }

  // Tiles of tileBlocks x tileBlocks intersections; a piece goes to the tile
  // of its box's middle, and a tile's box covers its pieces.
  void Place() {
    const double tileSide = o_.tileBlocks * static_cast<double>(o_.spacing);
    // Rounds the columns up to whole tiles and adds a spare one, so tile numbers of different rows
    // cannot collide: 20 columns by 8 give 4.
    const int tilesX = (o_.columns + o_.tileBlocks - 1) / o_.tileBlocks + 1;
    std::map<int, std::vector<size_t>> byTile;
    std::map<int, MapBox> boxes;
    for (size_t i = 0; i < pieces_.size(); ++i) {
      const MapBox b = BoxOf(pieces_[i].points);
      // The half-block shift puts tile borders between intersections: at spacing 200, column 7
      // gives 1500 and stays in tile 0 (side 1600), column 8 gives 1700 and falls in tile 1.
      const double mx = (b.minX + b.maxX) / 2 - GridCity::kMargin + o_.spacing / 2.0;
      const double my = (b.minY + b.maxY) / 2 - GridCity::kMargin + o_.spacing / 2.0;
      const int t = static_cast<int>(std::floor(my / tileSide)) * tilesX +
                    static_cast<int>(std::floor(mx / tileSide));
      byTile[t].push_back(i);
      auto it = boxes.find(t);
      if (it == boxes.end()) {
        boxes[t] = b;
      } else {
        MapBox& u = it->second;
        u = {std::min(u.minX, b.minX), std::min(u.minY, b.minY), std::max(u.maxX, b.maxX),
             std::max(u.maxY, b.maxY)};
      }
    }
    RegionMap m(kGridMapName);
    m.styleName = "DAY";
    m.projection.metresPerUnit = o_.metresPerUnit;
    std::map<int, uint32_t> serial;
    std::vector<NetworkRoad> roads;
    std::map<std::string, std::vector<uint32_t>> idsOf;
    // There is always a first box: street 0 crosses every tile line, so at least one piece exists.
    MapBox all = boxes.begin()->second;
    for (const auto& [t, members] : byTile) {
      const int tile = m.AddTile(boxes[t]);
      const MapBox& b = boxes[t];
      all = {std::min(all.minX, b.minX), std::min(all.minY, b.minY), std::max(all.maxX, b.maxX),
             std::max(all.maxY, b.maxY)};
      for (size_t i : members) {
        const Piece& p = pieces_[i];
        // Pieces carry the layer number with 200 added, while the road attributes take the bare
        // class.
        const int layer = p.layer - 200;
        MapFeature f;
        // Serials count per layer over the whole map, not per tile, so ids stay unique between
        // tiles.
        f.id = MakeObjId(p.layer, ++serial[p.layer]);
        f.name = p.name;
        f.points = p.points;
        f.category = RoadAttributes(layer, p.oneWay ? kRoadOneWay : 0, 0);
        m.Add(tile, p.layer, f);
        // The road reuses the feature's id, points and keys, which ties the network to the drawn
        // map.
        roads.push_back({f.id, p.points, p.keys, p.oneWay, 0});
        idsOf[p.name].push_back(f.id);
      }
    }
    m.box = all;
    std::vector<NetworkRestriction> restrictions;
    // Both streets consist of several features, so all their ids are listed and the key of (2, 2)
    // fixes the crossing meant.
    if (banned_)
      restrictions.push_back({false, idsOf["H2 Street"], idsOf["V2 Avenue"], {}, Key(2, 2)});
    NetworkOptions options;
    options.classSpeeds = {{kResidential, kResidentialKmh}, {kPrimary, kPrimaryKmh}};
    options.modeKeys = o_.modeKeys;
    options.metresPerUnit = o_.metresPerUnit;
    // Must come before the map is moved into the package, since it reads the tiles and features
    // just added.
    auto net = std::make_shared<RouteNetRec>(BuildRouteNetwork(m, roads, restrictions, options, &city_.stats));
    m.routing = net;
    city_.package.version = o_.version;
    city_.package.maps.push_back(std::move(m));
    city_.package.styles.emplace_back("DAY", DefaultDayStyle(Gbk).styleBlock);
  }

  GridCityOptions o_;
  GridCity city_;
  std::vector<Piece> pieces_;
  bool banned_ = false;
};

}  // namespace

GridCity MakeGridCity(const GridCityOptions& options) { return Generator(options).Make(); }

}  // namespace tools
