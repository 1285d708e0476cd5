#include "tools/lib/cross_map_data.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "tools/lib/route_flat.h"

namespace tools {

namespace {

constexpr float kSecondsPerMetrePerKmh = 3.6f;
constexpr int32_t kShortest = 1;
constexpr double kCellMax = 65534.0;
constexpr int32_t kStepMax = 32767;

uint16_t Cell(double value) {
  if (!(value >= 0)) return kProvinceUnreachable;
  return static_cast<uint16_t>(std::min(kCellMax, std::round(value)));
}

bool Same(MapPoint a, MapPoint b) { return a.x == b.x && a.y == b.y; }

int ArcTo(const RouteNodeRec& n, int slot) {
  for (int i = 0; i < 4; ++i)
    if (n.next[i] == slot) return i;
  return -1;
}

}  // namespace

std::vector<MapPoint> BoxPolygon(const MapBox& b) {
  const MapPoint corners[5] = {{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY},
                               {b.minX, b.maxY}, {b.minX, b.minY}};
  std::vector<MapPoint> out{corners[0]};
  for (int c = 1; c < 5; ++c) {
    const MapPoint from = out.back(), to = corners[c];
    const double span = std::max(std::fabs(to.x - from.x), std::fabs(to.y - from.y));
    const int steps = std::max(1, static_cast<int>(std::ceil(span / kStepMax)));
    for (int s = 1; s <= steps; ++s)
      out.push_back({static_cast<float>(std::round(from.x + (to.x - from.x) * s / steps)),
                     static_cast<float>(std::round(from.y + (to.y - from.y) * s / steps))});
  }
  return out;
}

MapBox RegionGrid::Box(int map) const {
  const int i = map % columns(), j = map / columns();
  return {i == 0 ? whole.minX : xCuts[static_cast<size_t>(i - 1)],
          j == 0 ? whole.minY : yCuts[static_cast<size_t>(j - 1)],
          i + 1 == columns() ? whole.maxX : xCuts[static_cast<size_t>(i)],
          j + 1 == rows() ? whole.maxY : yCuts[static_cast<size_t>(j)]};
}

int RegionGrid::MapAt(MapPoint p) const {
  const int i = static_cast<int>(std::lower_bound(xCuts.begin(), xCuts.end(), p.x) - xCuts.begin());
  const int j = static_cast<int>(std::lower_bound(yCuts.begin(), yCuts.end(), p.y) - yCuts.begin());
  return i + columns() * j;
}

RegionGrid MakeRegionGrid(const MapBox& whole, float side) {
  RegionGrid g;
  g.whole = whole;
  const int nx = std::max(1, static_cast<int>(std::round((whole.maxX - whole.minX) / side)));
  const int ny = std::max(1, static_cast<int>(std::round((whole.maxY - whole.minY) / side)));
  for (int i = 1; i < nx; ++i)
    g.xCuts.push_back(std::round(whole.minX + (whole.maxX - whole.minX) * i / nx));
  for (int j = 1; j < ny; ++j)
    g.yCuts.push_back(std::round(whole.minY + (whole.maxY - whole.minY) * j / ny));
  return g;
}

CutResult CutRoads(const std::vector<CutRoad>& roads, const RegionGrid& grid) {
  CutResult out;
  out.roads.resize(static_cast<size_t>(grid.count()));
  out.borders.resize(static_cast<size_t>(grid.count()));
  auto onCut = [&](MapPoint p) {
    return std::binary_search(grid.xCuts.begin(), grid.xCuts.end(), p.x) ||
           std::binary_search(grid.yCuts.begin(), grid.yCuts.end(), p.y);
  };
  for (const CutRoad& road : roads) {
    if (road.points.size() < 2) continue;
    // Points with their keys and a mark for the cuts.
    struct P {
      MapPoint at;
      int64_t key;
      bool cut;
    };
    std::vector<P> ps;
    for (size_t i = 0; i < road.points.size(); ++i) {
      const MapPoint a = road.points[i];
      const int64_t key = i < road.keys.size() ? road.keys[i] : 0;
      const bool inner = i > 0 && i + 1 < road.points.size();
      // Where the segment to the next point crosses a cut line, in order.
      std::vector<std::pair<double, MapPoint>> hits;
      if (i + 1 < road.points.size()) {
        const MapPoint b = road.points[i + 1];
        for (float c : grid.xCuts)
          if ((a.x - c) * (b.x - c) < 0) {
            const double t = (c - a.x) / static_cast<double>(b.x - a.x);
            hits.push_back({t, {c, static_cast<float>(std::round(a.y + (b.y - a.y) * t))}});
          }
        for (float c : grid.yCuts)
          if ((a.y - c) * (b.y - c) < 0) {
            const double t = (c - a.y) / static_cast<double>(b.y - a.y);
            hits.push_back({t, {static_cast<float>(std::round(a.x + (b.x - a.x) * t)), c}});
          }
        std::sort(hits.begin(), hits.end(), [](const auto& u, const auto& v) { return u.first < v.first; });
        std::erase_if(hits, [&](const auto& h) { return Same(a, h.second) || Same(b, h.second); });
      }
      // A point on a cut line is a cut only where the road goes on into
      // another map: one that touches the line and turns back (a shape
      // point of a winding road) stays whole, else its two pieces would end
      // side by side in one map with nothing between them. The pieces on
      // either side are the stretches to the points next to it once the
      // crossings are in: a road that runs along a line to a point near a
      // corner and crosses the other line just after it goes on in the
      // same map up to that crossing.
      auto mapOf = [&grid](MapPoint u, MapPoint v) { return grid.MapAt({(u.x + v.x) / 2, (u.y + v.y) / 2}); };
      MapPoint before = a;
      for (size_t k = ps.size(); inner && k-- > 0;)
        if (!Same(ps[k].at, a)) {
          before = ps[k].at;
          break;
        }
      const MapPoint after = !inner ? a : hits.empty() ? road.points[i + 1] : hits.front().second;
      const bool crosses = inner && onCut(a) && mapOf(before, a) != mapOf(a, after);
      if (ps.empty() || !Same(ps.back().at, a)) ps.push_back({a, key, crosses});
      if (i + 1 == road.points.size()) break;
      for (const auto& h : hits) {
        if (Same(ps.back().at, h.second)) continue;
        ps.push_back({h.second, 0, true});  // between two points: no node
      }
    }
    // Pieces between cuts, each to the map of its first segment's middle.
    size_t begin = 0;
    for (size_t i = 1; i < ps.size(); ++i) {
      if (!ps[i].cut && i + 1 != ps.size()) continue;
      if (i - begin >= 1) {
        CutRoad piece = road;
        piece.points.clear();
        piece.keys.clear();
        // A cut between two points has no node; a cut at a point keeps the
        // point's node, so that the roads a map holds there (a junction on
        // the line) still meet at it.
        for (size_t k = begin; k <= i; ++k) {
          piece.points.push_back(ps[k].at);
          piece.keys.push_back(ps[k].key);
        }
        const MapPoint mid{(ps[begin].at.x + ps[begin + 1].at.x) / 2,
                           (ps[begin].at.y + ps[begin + 1].at.y) / 2};
        const int m = grid.MapAt(mid);
        // Cut here, or a road that ends on a border line already (cut by
        // its source): either way a border node of this map.
        for (size_t k : {begin, i})
          if (ps[k].cut || ((k == 0 || k + 1 == ps.size()) && onCut(ps[k].at)))
            out.borders[static_cast<size_t>(m)].push_back(ps[k].at);
        out.roads[static_cast<size_t>(m)].push_back(std::move(piece));
      }
      if (ps[i].cut) ++out.cuts;
      begin = i;
    }
  }
  return out;
}

std::vector<std::pair<int, int>> MapBorderEntries(const RouteNetRec& net) {
  std::vector<std::pair<int, int>> out;
  for (size_t r = 1; r < net.regions.size(); ++r)
    for (size_t i = 0; i < net.regions[r].borders.size(); ++i)
      if (net.regions[r].borders[i].neighbourRegion < 1 && net.regions[r].borders[i].twin < 0)
        out.push_back({static_cast<int>(r), static_cast<int>(i)});
  return out;
}

int64_t AddCrossMapData(MapPackage* package, const std::vector<std::string>& provinceOf) {
  std::map<std::string, ProvinceFile> provinces;
  std::vector<std::string> order;
  int64_t written = 0;
  for (size_t m = 0; m < package->maps.size(); ++m) {
    RegionMap& map = package->maps[m];
    const std::string province = m < provinceOf.size() ? provinceOf[m] : std::string();
    if (province.empty() || !map.routing) continue;
    ProvinceMemberName(province);  // throws for a name that cannot name a member
    const RouteNetRec& net = *map.routing;
    const auto entries = MapBorderEntries(net);
    const size_t n = entries.size();
    auto links = std::make_shared<LinkTable>();
    links->keys = net.modeKeys;
    ProvinceMap pm;
    pm.name = map.name;
    for (const auto& [r, i] : entries) {
      const MapPoint at = net.regions[static_cast<size_t>(r)].borders[static_cast<size_t>(i)].node.at;
      pm.borders.push_back(at);
      links->borders.push_back(at);
    }
    const double mpu = map.projection.metresPerUnit;
    for (int32_t key : net.modeKeys) {
      FlatCosts costs;
      costs.type = key;
      costs.lengthFactor = map.lengthFactor;
      for (const auto& [code, type] : net.roadTypes)
        if (code >= 200 && code <= 249) costs.roadTypes[static_cast<size_t>(code - 200)] = type;
      FlatRouter router(net, costs);
      std::vector<uint16_t> matrix(n * n, kProvinceUnreachable), lengths(n * n, kProvinceUnreachable),
          times(n * n, kProvinceUnreachable);
      // The map-border entries as network nodes (region, slot).
      std::vector<FlatNode> ends;
      for (const auto& [r, i] : entries)
        ends.push_back({r, static_cast<int>(net.regions[static_cast<size_t>(r)].nodes.size()) + i});
      for (size_t a = 0; a < n; ++a) {
        // In and out of the map at one border node is a turn back across
        // the border: never a way through the map. So is in and out at one
        // point: the roads of a junction on the line each have an entry
        // there, joined through the junction's node, and the maps' crossing
        // takes the entries at one point for one place (out and in again
        // there would be a turn at the junction made across the border, of
        // no length, which the map's own search makes inside it).
        matrix[a * n + a] = lengths[a * n + a] = times[a * n + a] = kProvinceUnreachable;
        // One search from each entry reaches every other; a pair the turn
        // records leave unconnected is read off a search without them.
        std::vector<FlatNode> others;
        std::vector<size_t> column;
        for (size_t b = 0; b < n; ++b)
          if (b != a && !Same(pm.borders[a], pm.borders[b])) {
            others.push_back(ends[b]);
            column.push_back(b);
          }
        auto routes = router.ToEach(ends[a], others, true);
        std::vector<FlatNode> missing;
        std::vector<size_t> missingAt;
        for (size_t k = 0; k < routes.size(); ++k)
          if (!routes[k]) {
            missing.push_back(others[k]);
            missingAt.push_back(k);
          }
        if (!missing.empty()) {
          auto plain = router.ToEach(ends[a], missing, false);
          for (size_t k = 0; k < plain.size(); ++k) routes[missingAt[k]] = std::move(plain[k]);
        }
        for (size_t k = 0; k < routes.size(); ++k) {
          const std::optional<FlatRoute>& route = routes[k];
          if (!route) continue;
          const size_t b = column[k];
          double metres = 0, perKmh = 0;
          for (size_t step = 1; step < route->nodes.size(); ++step) {
            const FlatNode u = route->nodes[step - 1], v = route->nodes[step];
            if (u.region != v.region) continue;
            const RouteNodeRec& node = router.Node(u.region, u.slot);
            const int arc = ArcTo(node, v.slot);
            if (arc < 0 || node.length[static_cast<size_t>(arc)] == kNoArcLength) continue;
            const double d = node.length[static_cast<size_t>(arc)] * 10.0 * map.lengthFactor * mpu;
            metres += d;
            perKmh += d / std::max<int>(node.speed[static_cast<size_t>(arc)], 1);
          }
          const double costMetres = route->cost * mpu;
          matrix[a * n + b] = key == kShortest ? Cell(costMetres / net.distanceScale)
                                               : Cell(costMetres * kSecondsPerMetrePerKmh * net.timeDivisor);
          lengths[a * n + b] = Cell(metres / net.distanceScale);
          times[a * n + b] = Cell(perKmh * kSecondsPerMetrePerKmh * net.timeDivisor);
        }
      }
      pm.matrices.push_back(std::move(matrix));
      links->lengths.push_back(std::move(lengths));
      links->times.push_back(std::move(times));
    }
    ProvinceFile& pf = provinces[province];
    if (pf.maps.empty()) {
      order.push_back(province);
      pf.keys = net.modeKeys;
      pf.timeDivisor = net.timeDivisor;
      pf.distanceScale = net.distanceScale;
    } else if (pf.keys != net.modeKeys) {
      throw std::invalid_argument("the maps of one province must have the same route modes");
    }
    pf.maps.push_back(std::move(pm));
    written += static_cast<int64_t>(n);
    map.province = province;
    map.links = links;
    if (map.boundary.empty()) map.boundary = {BoxPolygon(map.box)};
  }
  for (const std::string& name : order)
    package->members.emplace_back(ProvinceMemberName(name),
                                  ProvinceBytes(provinces[name], package->packed()));
  return written;
}

}  // namespace tools
