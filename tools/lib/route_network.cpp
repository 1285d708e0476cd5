/*
 * Turns a map's roads and turn restrictions into a routing net with one region per tile, then
 * computes the costs between the border nodes of each region. A routable road is first planned as
 * a list of stops (ends, shared nodes, tile crossings) and the region of each piece between them.
 * The plans are then assembled into places, nodes, arcs and junctions, where each stage reads what
 * the one before it wrote. Pieces that would repeat a link between two nodes are split in the plan
 * and the assembly is run anew. Restrictions are applied after that, because assembly empties the
 * net, and the matrices come last, searched on the finished net by several threads.
 */
#include "tools/lib/route_network.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "tools/lib/route_flat.h"

namespace tools {

namespace {

constexpr double kMaxArcUnits = 600000;  // an arc's length stays within 16 bits of tens
// 24576 slots, which also keeps every node slot within the int16 fields that hold neighbours,
// junction members and twins.
constexpr int kRegionSlotsMax = 0x18000 / 4;
// One bit for each of the four arcs a traveller can have arrived by, so the arc carrying this ban
// cannot be left by at all.
constexpr uint8_t kAllArrivals = 0x0F;
// The same for a junction, whose ban byte has one bit for each of its eight arms.
constexpr uint8_t kAllArms = 0xFF;
constexpr int kArms = 8;
// Each member node takes two road passes, so a junction holds at most 32 passes.
constexpr int kMembers = 16;
// The shortest stretch of a segment, as a fraction of it, that counts in Runs; it drops the empty
// stretches left by equal crossing points.
constexpr double kSame = 1e-9;

// A point of a road where a node or border will stand. A cut uses `before` and `after` and leaves
// `region` at -1; other stops use only `region`. A key of 0 means no shared node, so such a stop
// gets a place of its own.
struct Stop {
  MapPoint at{};
  double along = 0;
  int64_t key = 0;
  bool cut = false;  // a border: the region before and after differ
  int region = -1;   // of the place (not a cut)
  int before = -1, after = -1;  // a cut's regions
};

// Piece j runs from stop j to stop j + 1, so there is one piece fewer than stops; whoever inserts
// a stop must insert a piece as well.
struct RoadPlan {
  std::vector<Stop> stops;
  std::vector<int> pieces;  // region of each piece between stops; -1 dropped
};

double Length(MapPoint a, MapPoint b) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Both edges count as inside, so a point on the line between two tiles lies in both.
bool Holds(const MapBox& b, double x, double y) {
  return x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY;
}

// Tiles are tried in ascending order from 1, so a point on a shared edge goes to the
// lowest-numbered tile. Plan makes up for this where a road in fact runs in the other one.
int RegionAt(const RegionMap& map, double x, double y) {
  for (int t = 1; t <= map.tileCount(); ++t)
    if (Holds(map.tile(t), x, y)) return t;
  return -1;
}

// The point at `along` on the road, and whole.
MapPoint PointAt(const NetworkRoad& road, const std::vector<double>& cum, double along) {
  // Finds the segment that `along` falls in; the road must have two points or more. With cum {0,
  // 100, 250}, along 100 gives index 2 and the start of the second segment, while along 250 gives
  // index 3, which the clamp brings back to 2, the end of that segment.
  size_t i = static_cast<size_t>(std::upper_bound(cum.begin(), cum.end(), along) - cum.begin());
  i = std::clamp<size_t>(i, 1, road.points.size() - 1);
  const MapPoint a = road.points[i - 1], b = road.points[i];
  const double span = cum[i] - cum[i - 1];
  // Two equal points in a row give a span of 0, which must not be divided by.
  const double t = span > 0 ? std::clamp((along - cum[i - 1]) / span, 0.0, 1.0) : 0.0;
  return {static_cast<float>(std::round(a.x + t * (static_cast<double>(b.x) - a.x))),
          static_cast<float>(std::round(a.y + t * (static_cast<double>(b.y) - a.y)))};
}

// Region runs along the road: (along where it starts, region).
std::vector<std::pair<double, int>> Runs(const RegionMap& map, const NetworkRoad& road,
                                         const std::vector<double>& cum) {
  // Each segment is divided wherever it crosses the line of a tile edge, and the middle of each
  // part tells its region. A segment from x = 0 to 100 with an edge at 40 gives parts 0 to 0.4 and
  // 0.4 to 1, hence runs starting at 0 and 40 if the regions differ. Stretches outside every tile
  // are runs too, with region -1.
  std::vector<std::pair<double, int>> runs;
  for (size_t i = 0; i + 1 < road.points.size(); ++i) {
    const MapPoint a = road.points[i], b = road.points[i + 1];
    std::vector<double> ts{0.0, 1.0};
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    for (int t = 1; t <= map.tileCount(); ++t) {
      const MapBox& box = map.tile(t);
      if (std::max(a.x, b.x) < box.minX || std::min(a.x, b.x) > box.maxX ||
          std::max(a.y, b.y) < box.minY || std::min(a.y, b.y) > box.maxY)
        continue;
      // The edges are taken as endless lines, so some fractions fall outside 0 to 1 or cross
      // beside the tile. The first are clamped below, and the others only divide a part whose
      // halves then merge again.
      for (double edge : {static_cast<double>(box.minX), static_cast<double>(box.maxX)})
        if (dx != 0) ts.push_back((edge - a.x) / dx);
      for (double edge : {static_cast<double>(box.minY), static_cast<double>(box.maxY)})
        if (dy != 0) ts.push_back((edge - a.y) / dy);
    }
    std::sort(ts.begin(), ts.end());
    for (size_t k = 0; k + 1 < ts.size(); ++k) {
      const double t0 = std::max(0.0, ts[k]), t1 = std::min(1.0, ts[k + 1]);
      if (t1 - t0 <= kSame) continue;
      // The middle is tested rather than an end, because the ends lie on tile edges, where two
      // tiles hold the point.
      const double tm = (t0 + t1) / 2;
      const int region = RegionAt(map, a.x + tm * dx, a.y + tm * dy);
      const double along = cum[i] + t0 * (cum[i + 1] - cum[i]);
      // Neighbouring runs always differ in region, also across segments; Plan relies on this to
      // read each later run as a region change.
      if (runs.empty() || runs.back().second != region) runs.push_back({along, region});
    }
  }
  return runs;
}

// Takes the last run that starts at or before `along`; a position ahead of the first run gets the
// first run's region, and no runs at all give -1.
int RunAt(const std::vector<std::pair<double, int>>& runs, double along) {
  int region = runs.empty() ? -1 : runs.front().second;
  for (const auto& [start, r] : runs) {
    if (start > along) break;
    region = r;
  }
  return region;
}

}  // namespace

int RegionOfPoint(const RegionMap& map, MapPoint p) { return RegionAt(map, p.x, p.y); }

namespace {

// Holds the state that the stages of Build pass to each other. It keeps references to the caller's
// map, roads, restrictions and options, which must outlive it, and serves for one Build, since the
// net is moved out at the end.
class Builder {
 public:
  Builder(const RegionMap& map, const std::vector<NetworkRoad>& roads,
          const std::vector<NetworkRestriction>& restrictions, const NetworkOptions& options,
          NetworkStats* stats)
      : map_(map), roads_(roads), restrictions_(restrictions), options_(options), stats_(*stats) {}

  RouteNetRec Build() {
    // Must run before the first Plan, which asks how many times a node is used to decide whether a
    // road stops there.
    CountKeys();
    plans_.resize(roads_.size());
    for (size_t i = 0; i < roads_.size(); ++i)
      if (Routable(roads_[i])) Plan(i);
    // Arcs that would join the same two nodes get a node in their middle.
    for (int round = 0; round < 4; ++round) {
      // SplitParallels changes only the plans, so nodes and arcs are built again from them after a
      // split.
      Assemble();
      if (!SplitParallels()) break;
    }
    // Writes bans and turn records into the net by node slot, so it has to wait until no further
    // Assemble will renumber the slots.
    Restrictions();
    Finish();
    return std::move(net_);
  }

 private:
  // One road going through a place at one of its stops. `behind` and `ahead` tell whether the
  // piece before and the piece after the stop were kept and so need an arc here.
  struct Pass {
    size_t road;
    size_t stop;
    bool behind, ahead;
  };
  // A spot in one region where roads meet, or one side of a border. The order of `passes` fixes
  // the layout: pass i sits on member node i / 2, arc pair i % 2. A place without passes gets no
  // node and keeps slot -1.
  struct Place {
    int region = -1;
    MapPoint at{};
    bool border = false;
    int twinPlace = -1;
    std::vector<Pass> passes;
    // Results of the assembly.
    int slot = -1;  // the node, the first member, or the border's slot
    int junction = -1;
  };
  // Where a pass ended up: pair 0 uses arcs 0 and 1 of the node, pair 1 uses arcs 2 and 3, with
  // the even arc going ahead along the road and the odd one going back.
  struct PassNode {
    int slot;
    int pair;
  };

  // The top byte of the road id plus 100 is the class code: id 0x05000012 gives 105. A class
  // without a speed in the options is left out, as is a road of fewer than two points.
  bool Routable(const NetworkRoad& r) const {
    return options_.classSpeeds.count(static_cast<int>(r.id >> 24) + 100) && r.points.size() >= 2;
  }

  // Counts occurrences, not roads, so a road that passes the same node twice gives it 2 and gets
  // stops there. Key 0 means no node and is not counted.
  void CountKeys() {
    for (const NetworkRoad& r : roads_) {
      if (!Routable(r)) continue;
      for (size_t i = 0; i < r.nodes.size() && i < r.points.size(); ++i)
        if (r.nodes[i]) ++keyUses_[r.nodes[i]];
    }
  }

  // Gathers the stops of one road in order of distance: its ends and shared nodes first, then the
  // region changes between them. It then sets borders beside nodes that lie on a tile edge, adds
  // stops to pieces that are too long and names the region of each piece.
  void Plan(size_t index) {
    const NetworkRoad& road = roads_[index];
    ++stats_.roads;
    std::vector<double> cum(road.points.size(), 0.0);
    for (size_t i = 1; i < road.points.size(); ++i)
      cum[i] = cum[i - 1] + Length(road.points[i - 1], road.points[i]);
    const auto runs = Runs(map_, road, cum);
    std::vector<Stop> stops;
    // The node list may be shorter than the point list; points beyond it count as having no key.
    auto keyAt = [&](size_t i) { return i < road.nodes.size() ? road.nodes[i] : 0; };
    for (size_t i = 0; i < road.points.size(); ++i) {
      const int64_t key = keyAt(i);
      const bool end = i == 0 || i + 1 == road.points.size();
      // An inner point that no other pass shares only gives the road its shape and needs no node.
      if (!end && !(key && keyUses_[key] >= 2)) continue;
      Stop s;
      s.at = road.points[i];
      s.along = cum[i];
      s.key = key;
      s.region = RegionAt(map_, s.at.x, s.at.y);
      stops.push_back(s);
    }
    for (size_t k = 1; k < runs.size(); ++k) {
      // A region change at a node is made around the node below.
      const bool atStop = std::any_of(stops.begin(), stops.end(), [&](const Stop& p) {
        // Compared with a tolerance, since the start of a run is worked out from a fraction of a
        // segment and may miss the node's own distance by a rounding error.
        return std::fabs(p.along - runs[k].first) < 1e-6;
      });
      if (atStop) continue;
      Stop s;
      s.along = runs[k].first;
      s.at = PointAt(road, cum, s.along);
      s.cut = true;
      s.before = runs[k - 1].second;
      s.after = runs[k].second;
      stops.push_back(s);
    }
    // Stable, so that stops at the same distance, as repeated points give, stay in the order in
    // which they were added.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.along < b.along; });
    // A node whose region differs from a piece beside it gets a border
    // there; a cut with the outside on one side is the end of the other.
    std::vector<Stop> fixed;
    for (size_t j = 0; j < stops.size(); ++j) {
      Stop s = stops[j];
      // Neighbouring runs differ, so at most one side is outside and the other is a real tile. The
      // stop becomes a plain end in that tile.
      if (s.cut && (s.before < 1 || s.after < 1)) {
        s.cut = false;
        s.region = s.before >= 1 ? s.before : s.after;
      }
      if (s.cut) {
        fixed.push_back(s);
        continue;
      }
      // The run is read halfway to the neighbouring stop, well away from the tile edge the node
      // may lie on. -1 stands for no piece on that side.
      const int beforeRun = j > 0 ? RunAt(runs, (stops[j - 1].along + s.along) / 2) : -1;
      const int afterRun = j + 1 < stops.size() ? RunAt(runs, (s.along + stops[j + 1].along) / 2) : -1;
      // A node on the edge of tiles 3 and 5 belongs to 3. A road that comes from 5 gets a cut from
      // 5 to 3 just before the node, and one that goes on into 5 gets a cut from 3 to 5 just after
      // it.
      if (j > 0 && beforeRun >= 1 && s.region >= 1 && beforeRun != s.region)
        fixed.push_back(Cut(s, beforeRun, s.region));
      fixed.push_back(s);
      if (j + 1 < stops.size() && afterRun >= 1 && s.region >= 1 && afterRun != s.region)
        fixed.push_back(Cut(s, s.region, afterRun));
    }
    // A road cut on the map's border at a node other roads of this map
    // share (a junction on the line between two maps): the node joins them
    // as in one map, and the road goes on into the neighbouring map through
    // an entry of its own at the same place, beside the node.
    auto sharedOnMapBorder = [&](const Stop& s) {
      return !s.cut && s.key && keyUses_[s.key] >= 2 && s.region >= 1 && OnMapBorder(s.at);
    };
    // Leaves the key at 0, which is what makes Assemble turn this new road end into a border
    // place, while the old end, now an inner stop, still finds its shared place by its key.
    auto entryBeside = [](const Stop& s) {
      Stop e;
      e.at = s.at;
      e.along = s.along;
      e.region = s.region;
      return e;
    };
    if (fixed.size() >= 2 && sharedOnMapBorder(fixed.back())) fixed.push_back(entryBeside(fixed.back()));
    if (fixed.size() >= 2 && sharedOnMapBorder(fixed.front())) fixed.insert(fixed.begin(), entryBeside(fixed.front()));
    RoadPlan plan;
    for (size_t j = 0; j < fixed.size(); ++j) {
      if (j > 0) {
        const double span = fixed[j].along - fixed[j - 1].along;
        const int region = RegionOf(fixed[j - 1], true);
        if (span > kMaxArcUnits && region >= 1) {
          // A span of 1500000 gives 2 extra stops and three pieces of 500000, each within the
          // limit.
          const int extra = static_cast<int>(span / kMaxArcUnits);
          for (int e = 1; e <= extra; ++e) {
            Stop s;
            s.along = fixed[j - 1].along + span * e / (extra + 1);
            s.at = PointAt(road, cum, s.along);
            s.region = region;
            plan.stops.push_back(s);
          }
        }
      }
      plan.stops.push_back(fixed[j]);
    }
    for (size_t j = 0; j + 1 < plan.stops.size(); ++j) {
      // A piece is kept only if both of its ends name the same tile; otherwise it is marked -1,
      // and no arc is made for it.
      const int a = RegionOf(plan.stops[j], true), b = RegionOf(plan.stops[j + 1], false);
      const int region = a == b && a >= 1 ? a : -1;
      if (region < 0) ++stats_.dropped["road parts outside every tile"];
      plan.pieces.push_back(region);
    }
    // SplitParallels needs the distances again to find the middle of a piece.
    cums_[index] = std::move(cum);
    plans_[index] = std::move(plan);
  }

  // The cut has the node's own position and distance, so the arc between the node and this border
  // has length 0. It takes no key, as a border is not shared between roads.
  static Stop Cut(const Stop& at, int before, int after) {
    Stop s;
    s.at = at.at;
    s.along = at.along;
    s.cut = true;
    s.before = before;
    s.after = after;
    return s;
  }

  // The region of the piece that leaves (ahead) or reaches (behind) a stop.
  static int RegionOf(const Stop& s, bool ahead) {
    if (s.cut) return ahead ? s.after : s.before;
    return s.region;
  }

  // Places, nodes and arcs from the plans.
  void Assemble() {
    // Slots and place numbers from an earlier round mean nothing once the plans have changed, so
    // places, nodes and arcs are built up from nothing.
    places_.clear();
    keyPlace_.clear();
    passOf_.clear();
    net_ = RouteNetRec{};
    // One more than the tiles, so that region r is tile r and region 0 stays empty.
    net_.regions.resize(static_cast<size_t>(map_.tileCount()) + 1);
    stopPlace_.assign(plans_.size(), {});
    for (size_t r = 0; r < plans_.size(); ++r) {
      const RoadPlan& plan = plans_[r];
      stopPlace_[r].resize(plan.stops.size(), {-1, -1});
      for (size_t j = 0; j < plan.stops.size(); ++j) {
        const Stop& s = plan.stops[j];
        const bool behind = j > 0 && plan.pieces[j - 1] >= 1;
        const bool ahead = j + 1 < plan.stops.size() && plan.pieces[j] >= 1;
        if (s.cut) {
          // One crossing makes two places, one in each region, that name each other as twins. The
          // road reaches the first from behind and leaves the second ahead. Places are referred to
          // by index, as adding one can move the whole vector.
          const int a = NewPlace(s.before, s.at, true), b = NewPlace(s.after, s.at, true);
          places_[a].twinPlace = b;
          places_[b].twinPlace = a;
          if (behind) places_[a].passes.push_back({r, j, true, false});
          if (ahead) places_[b].passes.push_back({r, j, false, true});
          stopPlace_[r][j] = {a, b};
          continue;
        }
        int p;
        const bool end = j == 0 || j + 1 == plan.stops.size();
        // A road end on the map's border that no other pass shares becomes a border without a
        // twin. Shared ends fall through to the keyed case so that their roads join.
        if (end && (!s.key || keyUses_[s.key] < 2) && OnMapBorder(s.at)) {
          p = NewPlace(s.region, s.at, true);
          if (behind || ahead) places_[p].passes.push_back({r, j, behind, ahead});
          stopPlace_[r][j] = {p, p};
          continue;
        }
        // The first road to reach a key makes its place and later ones add their passes to it;
        // this is how roads become connected.
        if (s.key) {
          auto it = keyPlace_.find(s.key);
          p = it != keyPlace_.end() ? it->second : (keyPlace_[s.key] = NewPlace(s.region, s.at, false));
        } else {
          p = NewPlace(s.region, s.at, false);
        }
        if (behind || ahead) places_[p].passes.push_back({r, j, behind, ahead});
        stopPlace_[r][j] = {p, p};
      }
    }
    // The order matters: MakeArcs looks up the slots recorded here, and MakeJunctions reads the
    // neighbours that MakeArcs sets.
    MakeNodes();
    slotPlace_.clear();
    for (size_t q = 0; q < places_.size(); ++q) {
      const Place& p = places_[q];
      if (p.slot < 0) continue;
      // Two passes share a node, so 3 passes take 2 nodes. This must agree with MakeNodes, because
      // the member slots are taken to follow one another from p.slot.
      const int members = p.border ? 1 : static_cast<int>((std::min<size_t>(p.passes.size(), 2 * kMembers) + 1) / 2);
      for (int m = 0; m < members; ++m) slotPlace_[{p.region, p.slot + m}] = static_cast<int>(q);
    }
    MakeArcs();
    MakeJunctions();
  }

  // The coordinates must match exactly; a point rounded differently from the list is not taken as
  // lying on the border.
  bool OnMapBorder(MapPoint at) const {
    for (const MapPoint& b : options_.mapBorders)
      if (b.x == at.x && b.y == at.y) return true;
    return false;
  }

  int NewPlace(int region, MapPoint at, bool border) {
    Place p;
    p.region = region;
    p.at = at;
    p.border = border;
    places_.push_back(p);
    return static_cast<int>(places_.size()) - 1;
  }

  // Bit 0 is the side, the stop starts at bit 1 and the road at bit 33, so the two sides of one
  // stop have separate entries: stop 3 gives 7 ahead and 6 behind in the low bits.
  static uint64_t PassKey(size_t road, size_t stop, bool aheadSide) {
    return (static_cast<uint64_t>(road) << 33) | (static_cast<uint64_t>(stop) << 1) |
           (aheadSide ? 1u : 0u);
  }

  // Slots below the node count are ordinary nodes and the rest are borders, so a border slot is
  // right only once the region has all its ordinary nodes. Adding to either list can invalidate
  // the reference.
  RouteNodeRec& NodeAt(int region, int slot) {
    RouteRegionRec& r = net_.regions[static_cast<size_t>(region)];
    const int n = static_cast<int>(r.nodes.size());
    return slot < n ? r.nodes[static_cast<size_t>(slot)] : r.borders[static_cast<size_t>(slot - n)].node;
  }

  void MakeNodes() {
    // Ordinary nodes first in every region, then the borders after them.
    for (Place& p : places_) {
      // Places without a kept piece, or outside every tile, get no node.
      if (p.border || p.passes.empty() || p.region < 1) continue;
      RouteRegionRec& r = net_.regions[static_cast<size_t>(p.region)];
      size_t passes = p.passes.size();
      if (passes > 2 * kMembers) {
        stats_.dropped["road passes beyond 32 at a junction"] += static_cast<int64_t>(passes - 2 * kMembers);
        passes = 2 * kMembers;
      }
      p.slot = static_cast<int>(r.nodes.size());
      const size_t members = (passes + 1) / 2;
      for (size_t m = 0; m < members; ++m) {
        RouteNodeRec n;
        n.at = p.at;
        r.nodes.push_back(n);
      }
      // Pass 3, for example, goes to the second member's pair 1, that is arcs 2 and 3. A pass that
      // both arrives and leaves is entered under both sides, so MakeArcs finds it from either
      // piece.
      for (size_t i = 0; i < passes; ++i) {
        const Pass& pass = p.passes[i];
        const int slot = p.slot + static_cast<int>(i / 2), pair = static_cast<int>(i % 2);
        NodeAt(p.region, slot).road[static_cast<size_t>(pair)] = roads_[pass.road].id;
        passOf_[PassKey(pass.road, pass.stop, pass.ahead)] = {slot, pair};
        if (pass.behind && pass.ahead) passOf_[PassKey(pass.road, pass.stop, false)] = {slot, pair};
      }
    }
    for (Place& p : places_) {
      if (!p.border || p.passes.empty() || p.region < 1) continue;
      RouteRegionRec& r = net_.regions[static_cast<size_t>(p.region)];
      p.slot = static_cast<int>(r.borders.size());  // made a slot below
      BorderRec b;
      b.node.at = p.at;
      b.node.road[0] = roads_[p.passes[0].road].id;
      r.borders.push_back(b);
    }
    for (size_t r = 0; r < net_.regions.size(); ++r) {
      const RouteRegionRec& region = net_.regions[r];
      // The 2 stands for the free slots at the end of each region, which count towards the limit
      // as well.
      if (static_cast<int>(region.nodes.size() + region.borders.size()) + 2 > kRegionSlotsMax)
        throw std::invalid_argument("a routing region holds more nodes than a search can hold");
    }
    for (Place& p : places_) {
      if (!p.border || p.passes.empty() || p.region < 1) continue;
      // Borders follow the ordinary nodes: the third border (index 2) of a region with 10 nodes
      // has slot 12.
      p.slot += static_cast<int>(net_.regions[static_cast<size_t>(p.region)].nodes.size());
      const Pass& pass = p.passes[0];
      passOf_[PassKey(pass.road, pass.stop, pass.ahead)] = {p.slot, 0};
    }
    for (Place& p : places_) {
      if (!p.border || p.slot < 0) continue;
      if (p.twinPlace < 0) continue;  // a map-border entry: no region of this map beyond it
      const Place& twin = places_[static_cast<size_t>(p.twinPlace)];
      RouteRegionRec& r = net_.regions[static_cast<size_t>(p.region)];
      BorderRec& b = r.borders[static_cast<size_t>(p.slot) - r.nodes.size()];
      // The twin is stored as an index among the neighbour's borders, so its node count is taken
      // off the slot again. That needs the final slots on both sides, hence a loop of its own. A
      // twin whose piece was dropped has no slot, and the record keeps region 0 and twin -1.
      if (twin.slot >= 0) {
        b.neighbourRegion = static_cast<int16_t>(twin.region);
        b.twin = static_cast<int16_t>(twin.slot - static_cast<int>(net_.regions[static_cast<size_t>(twin.region)].nodes.size()));
      }
    }
  }

  void MakeArcs() {
    std::set<std::tuple<int, int, int>> links;
    parallels_.clear();
    for (size_t r = 0; r < plans_.size(); ++r) {
      const RoadPlan& plan = plans_[r];
      const NetworkRoad& road = roads_[r];
      const int speed = std::clamp(road.speedKmh > 0 ? road.speedKmh
                                                     : options_.classSpeeds.at(static_cast<int>(road.id >> 24) + 100),
                                   1, 255);
      for (size_t j = 0; j + 1 < plan.stops.size(); ++j) {
        const int region = plan.pieces[j];
        if (region < 1) continue;
        // Piece j leaves the ahead side of stop j and arrives at the behind side of stop j + 1. An
        // entry is missing when the pass was beyond the 32 a junction can hold, and the piece then
        // gets no arc.
        auto a = passOf_.find(PassKey(r, j, true));
        auto b = passOf_.find(PassKey(r, j + 1, false));
        if (a == passOf_.end() || b == passOf_.end()) continue;
        const PassNode pa = a->second, pb = b->second;
        // The smaller slot goes first, so both directions count as one link. Two nodes may be
        // linked only once, because junction arms and the way back along an arc are found by the
        // neighbour's slot alone. Repeats and pieces that return to their own node are left for
        // SplitParallels.
        const auto link = std::make_tuple(region, std::min(pa.slot, pb.slot), std::max(pa.slot, pb.slot));
        if (pa.slot == pb.slot || !links.insert(link).second) {
          parallels_.push_back({r, j});
          continue;
        }
        RouteNodeRec& na = NodeAt(region, pa.slot);
        RouteNodeRec& nb = NodeAt(region, pb.slot);
        const int ahead = 2 * pa.pair, behind = 2 * pb.pair + 1;
        const auto tens = [](double along) { return static_cast<int64_t>(std::llround(along / 10.0)); };
        // The rounded distances are subtracted, not the exact ones rounded, so that rounding
        // errors do not add up along a road. Stops at 0, 14 and 28 give tens 0, 1 and 3 and
        // lengths 1 and 2, which sum to 3; rounding each 14 alone would give only 2.
        const int64_t length = tens(plan.stops[j + 1].along) - tens(plan.stops[j].along);
        // Stops at 0xFFFE, because 0xFFFF means that there is no arc.
        const uint16_t units = static_cast<uint16_t>(std::clamp<int64_t>(length, 0, 0xFFFE));
        na.next[static_cast<size_t>(ahead)] = static_cast<int16_t>(pb.slot);
        nb.next[static_cast<size_t>(behind)] = static_cast<int16_t>(pa.slot);
        na.length[static_cast<size_t>(ahead)] = nb.length[static_cast<size_t>(behind)] = units;
        na.speed[static_cast<size_t>(ahead)] = nb.speed[static_cast<size_t>(behind)] = static_cast<uint8_t>(speed);
        if (road.oneWay) {
          // The road is open in the order of its points, so the arc back from its far node is
          // closed to every arrival.
          nb.ban[static_cast<size_t>(behind)] = kAllArrivals;
          ++stats_.oneWayArcs;
        }
        ++stats_.arcs;
      }
    }
  }

  // Puts a stop in the middle of each piece that MakeArcs refused, and returns false when there
  // was none. A piece from a node back to itself needs two rounds: a-m-a still links a and m
  // twice, so its second half is split as well, giving a-m-n-a.
  bool SplitParallels() {
    if (parallels_.empty()) return false;
    std::map<size_t, std::vector<size_t>> byRoad;
    for (auto [r, j] : parallels_) byRoad[r].push_back(j);
    for (auto& [r, pieces] : byRoad) {
      RoadPlan& plan = plans_[r];
      // From the last piece to the first, so that inserting a stop does not shift the numbers of
      // pieces still to be split.
      std::sort(pieces.rbegin(), pieces.rend());
      for (size_t j : pieces) {
        Stop s;
        s.along = (plan.stops[j].along + plan.stops[j + 1].along) / 2;
        s.at = PointAt(roads_[r], cums_[r], s.along);
        s.region = plan.pieces[j];
        plan.stops.insert(plan.stops.begin() + static_cast<long>(j) + 1, s);
        // Both halves lie in the region of the piece they came from.
        plan.pieces.insert(plan.pieces.begin() + static_cast<long>(j) + 1, s.region);
      }
    }
    return true;
  }

  void MakeJunctions() {
    for (Place& p : places_) {
      // One or two passes fit into the four arcs of a single node; from three on the place has
      // several member nodes, and a junction record joins them.
      if (p.border || p.slot < 0 || p.passes.size() < 3) continue;
      RouteRegionRec& r = net_.regions[static_cast<size_t>(p.region)];
      JunctionRec j;
      const size_t passes = std::min<size_t>(p.passes.size(), 2 * kMembers);
      const int members = static_cast<int>((passes + 1) / 2);
      for (int m = 0; m < members; ++m) j.members.push_back(static_cast<int16_t>(p.slot + m));
      int arms = 0;
      for (size_t i = 0; i < passes; ++i) {
        const int slot = p.slot + static_cast<int>(i / 2), pair = static_cast<int>(i % 2);
        const RouteNodeRec& member = NodeAt(p.region, slot);
        for (int side = 0; side < 2; ++side) {
          const int arc = 2 * pair + side;
          const int n = member.next[static_cast<size_t>(arc)];
          if (n < 0) continue;
          if (arms == kArms) {
            ++stats_.dropped["junction arms beyond 8"];
            continue;
          }
          // The arc by which the neighbour leads back to this member. If none were found, -1 would
          // be stored as 255, the record's mark for none.
          int back = -1;
          const RouteNodeRec& other = NodeAt(p.region, n);
          for (int a = 0; a < 4; ++a)
            if (other.next[static_cast<size_t>(a)] == slot) back = a;
          j.arm[static_cast<size_t>(arms)] = static_cast<int16_t>(n);
          j.armArc[static_cast<size_t>(arms)] = static_cast<uint8_t>(back);
          j.memberSlot[static_cast<size_t>(arms)] = static_cast<uint8_t>(i / 2);
          // An arc closed to all arrivals at its member is the wrong way of a one-way road, so the
          // whole arm is closed too.
          if (member.ban[static_cast<size_t>(arc)] == kAllArrivals) j.ban[static_cast<size_t>(arms)] = kAllArms;
          // Lets ViaNode get from an arc of a member to its arm number.
          armSide_[{p.region, n, slot}] = arms;
          ++arms;
        }
      }
      // Bit k on arm k bans turning back into the arm of arrival: arm 2 gets 0x04. With a single
      // arm there is no other way out, so it is left open.
      for (int k = 0; k < arms && arms >= 2; ++k) j.ban[static_cast<size_t>(k)] |= static_cast<uint8_t>(1u << k);
      p.junction = static_cast<int>(r.junctions.size());
      if (r.nodeJunction.size() < r.nodes.size()) r.nodeJunction.resize(r.nodes.size(), -1);
      for (int16_t m : j.members) r.nodeJunction[static_cast<size_t>(m)] = static_cast<int16_t>(p.junction);
      r.junctions.push_back(j);
    }
  }

  // The arcs of a place's node(s) that run along one of `roads`.
  std::vector<std::pair<int, int>> ArcsAlong(const Place& p, const std::vector<uint32_t>& roads) {
    std::vector<std::pair<int, int>> out;  // (slot, arc)
    // Without a junction the place has at most two passes and so a single node.
    const int members = p.junction >= 0 ? static_cast<int>((std::min<size_t>(p.passes.size(), 2 * kMembers) + 1) / 2) : 1;
    for (int m = 0; m < members; ++m) {
      const RouteNodeRec& n = NodeAt(p.region, p.slot + m);
      for (int a = 0; a < 4; ++a)
        if (n.next[static_cast<size_t>(a)] >= 0 &&
            std::find(roads.begin(), roads.end(), n.road[static_cast<size_t>(a >> 1)]) != roads.end())
          out.push_back({p.slot + m, a});
    }
    return out;
  }

  void Restrictions() {
    for (const NetworkRestriction& rest : restrictions_) {
      if (rest.via.empty())
        ViaNode(rest);
      else
        ViaWays(rest);
    }
  }

  void ViaNode(const NetworkRestriction& rest) {
    auto it = keyPlace_.find(rest.viaNode);
    // Assembly gives a key a place only where a routable road stops, and the place has no node if
    // none of its pieces was kept.
    if (it == keyPlace_.end() || places_[static_cast<size_t>(it->second)].slot < 0) {
      ++stats_.dropped["restrictions whose via node is not on a routable road"];
      return;
    }
    const Place& p = places_[static_cast<size_t>(it->second)];
    const auto arrivals = ArcsAlong(p, rest.from);
    const auto leaving = ArcsAlong(p, rest.to);
    if (arrivals.empty() || leaving.empty()) {
      ++stats_.dropped["restrictions whose ways do not meet at their via node"];
      return;
    }
    // At a junction the ban goes on the arm to leave by, with the bit of the arm of arrival; at a
    // single node the same is done with arcs.
    if (p.junction >= 0) {
      JunctionRec& j = net_.regions[static_cast<size_t>(p.region)].junctions[static_cast<size_t>(p.junction)];
      auto armOf = [&](std::pair<int, int> sa) {
        const int n = NodeAt(p.region, sa.first).next[static_cast<size_t>(sa.second)];
        auto a = armSide_.find({p.region, n, sa.first});
        return a == armSide_.end() ? -1 : a->second;
      };
      // An arc beyond the eight arms has no number and adds -1 here, which matches no arm in the
      // loop below.
      std::set<int> to;
      for (auto sa : leaving) to.insert(armOf(sa));
      for (auto from : arrivals) {
        const int w = armOf(from);
        if (w < 0) continue;
        // A prohibition bans the arms in `to`, an "only" restriction all the others. With three
        // arms, arrival by arm 0 and only arm 2 allowed, arms 0 and 1 get bit 0 and arm 2 does
        // not.
        for (int k = 0; k < kArms && j.arm[static_cast<size_t>(k)] >= 0; ++k)
          if (rest.only != (to.count(k) > 0)) j.ban[static_cast<size_t>(k)] |= static_cast<uint8_t>(1u << w);
      }
    } else {
      RouteNodeRec& n = NodeAt(p.region, p.slot);
      for (auto [slot, u] : arrivals)
        for (int i = 0; i < 4; ++i) {
          if (n.next[static_cast<size_t>(i)] < 0) continue;
          // The slot is compared along with the arc number, as ArcsAlong returns both.
          const bool along = std::find(leaving.begin(), leaving.end(), std::make_pair(slot, i)) != leaving.end();
          if (rest.only != along) n.ban[static_cast<size_t>(i)] |= static_cast<uint8_t>(1u << u);
        }
    }
    ++stats_.nodeRestrictions;
  }

  // The places a road id set passes, with the road and stop.
  std::vector<std::pair<int, Pass>> PlacesOf(const std::vector<uint32_t>& ids) {
    std::vector<std::pair<int, Pass>> out;
    for (size_t r = 0; r < plans_.size(); ++r) {
      if (std::find(ids.begin(), ids.end(), roads_[r].id) == ids.end()) continue;
      for (size_t j = 0; j < plans_[r].stops.size(); ++j) {
        // A cut gives two places, one on each side; other stops give the same place twice, which
        // is listed once. Callers use only the road and stop of the Pass, so its two flags are
        // simply set.
        const auto [a, b] = stopPlace_[r][j];
        if (a >= 0) out.push_back({a, Pass{r, j, true, true}});
        if (b >= 0 && b != a) out.push_back({b, Pass{r, j, true, true}});
      }
    }
    return out;
  }

  // Returns the first shared place, in the order of `a`, other than `not_`, or -1. ViaWays passes
  // the place it stands at, so that a via way has to lead on to another one; -1 excludes nothing.
  int Common(const std::vector<std::pair<int, Pass>>& a, const std::vector<std::pair<int, Pass>>& b,
             int not_) {
    for (const auto& [pa, x] : a)
      for (const auto& [pb, y] : b)
        if (pa == pb && pa != not_) return pa;
    return -1;
  }

  // The places of a way (given by its passes) strictly between two of its places.
  std::vector<int> Between(const std::vector<std::pair<int, Pass>>& way, int from, int to) {
    for (const auto& [pf, x] : way) {
      if (pf != from) continue;
      for (const auto& [pt, y] : way) {
        if (pt != to || y.road != x.road) continue;
        std::vector<int> out;
        const int step = y.stop > x.stop ? 1 : -1;
        for (long j = static_cast<long>(x.stop) + step; j != static_cast<long>(y.stop); j += step)
          out.push_back(stopPlace_[x.road][static_cast<size_t>(j)].first);
        return out;
      }
    }
    // Tells a way that does not join the two places from one where they are neighbours, which
    // returns an empty list.
    return {-2};
  }

  // The neighbouring places of `at` along a way (its stops beside `at`).
  std::vector<int> Beside(const std::vector<std::pair<int, Pass>>& way, int at) {
    std::vector<int> out;
    for (const auto& [p, x] : way) {
      if (p != at) continue;
      // Takes the side of each neighbouring stop that faces `at`: the far side of a cut behind it,
      // and the near side of a cut ahead of it.
      if (x.stop > 0) out.push_back(stopPlace_[x.road][x.stop - 1].second);
      if (x.stop + 1 < plans_[x.road].stops.size()) out.push_back(stopPlace_[x.road][x.stop + 1].first);
    }
    return out;
  }

  // Follows the ways from the place where `from` meets the first via way to the place where the
  // last one meets `to`. `path` collects the places on the way but not the final one, j2. Each
  // pairing of a place before the first junction with one after the last is then written as a
  // banned sequence.
  void ViaWays(const NetworkRestriction& rest) {
    const auto from = PlacesOf(rest.from), to = PlacesOf(rest.to);
    std::vector<std::vector<std::pair<int, Pass>>> via;
    for (const auto& w : rest.via) via.push_back(PlacesOf(w));
    int j1 = Common(from, via.front(), -1);
    std::vector<int> path;
    int cur = j1;
    bool ok = j1 >= 0;
    for (size_t i = 0; ok && i < via.size(); ++i) {
      const auto& next = i + 1 < via.size() ? via[i + 1] : to;
      const int end = Common(via[i], next, cur);
      if (end < 0) {
        ok = false;
        break;
      }
      path.push_back(cur);
      const std::vector<int> mid = Between(via[i], cur, end);
      if (!mid.empty() && mid[0] == -2) {
        ok = false;
        break;
      }
      path.insert(path.end(), mid.begin(), mid.end());
      cur = end;
    }
    if (!ok) {
      ++stats_.dropped["restrictions whose via ways do not join"];
      return;
    }
    const int j2 = cur;
    const std::vector<int> starts = Beside(from, j1);
    std::vector<int> ends;
    if (rest.only) {
      const std::vector<int> keep = Beside(to, j2);
      const int last = path.back();
      // A record can only forbid, so an "only" restriction forbids every other way on. If j2 has
      // the neighbours L, A, B and C, the path comes from L and `to` goes to A, then records
      // ending at B and C are written.
      for (int n : NeighboursOf(j2))
        if (std::find(keep.begin(), keep.end(), n) == keep.end() && n != last) ends.push_back(n);
    } else {
      ends = Beside(to, j2);
    }
    bool wrote = false;
    // Counts as one restriction however many records it needs, and as dropped only if none of its
    // sequences could be written.
    for (int a : starts)
      for (int b : ends) wrote |= TurnRecordOf(a, path, j2, b);
    if (wrote)
      ++stats_.turnRecords;
    else
      ++stats_.dropped["restrictions via ways that do not fit a turn record"];
  }

  // The places next to a place's node(s) along any arc.
  std::vector<int> NeighboursOf(int place) {
    std::vector<int> out;
    const Place& p = places_[static_cast<size_t>(place)];
    if (p.slot < 0) return out;
    const int members = p.junction >= 0 ? static_cast<int>((std::min<size_t>(p.passes.size(), 2 * kMembers) + 1) / 2) : 1;
    for (int m = 0; m < members; ++m) {
      const RouteNodeRec& n = NodeAt(p.region, p.slot + m);
      for (int a = 0; a < 4; ++a) {
        const int s = n.next[static_cast<size_t>(a)];
        // Arcs name node slots; the map leads back from any member of a junction to its place.
        auto it = slotPlace_.find({p.region, s});
        if (s >= 0 && it != slotPlace_.end()) out.push_back(it->second);
      }
    }
    return out;
  }

  bool TurnRecordOf(int a, const std::vector<int>& path, int j2, int b) {
    std::vector<int> places{a};
    places.insert(places.end(), path.begin(), path.end());
    places.push_back(j2);
    places.push_back(b);
    // A record holds nine entries, and these include the start and the end, which leaves seven
    // places for the path and j2 together.
    if (places.size() > 9) return false;
    const int region = places_[static_cast<size_t>(a)].region;
    TurnRec rec;
    for (int pl : places) {
      const Place& p = places_[static_cast<size_t>(pl)];
      // A sequence that crosses into another region, or passes a place without a node, cannot be
      // written. This is found before the net is touched, so a refused record leaves nothing
      // behind.
      if (p.region != region || p.slot < 0) return false;
      // Region 3 and slot 20 give 0x30014. A junction is named by its first member.
      rec.entries.push_back((region << 16) | p.slot);
    }
    RouteRegionRec& r = net_.regions[static_cast<size_t>(region)];
    if (r.nodeRestrictions.empty()) r.nodeRestrictions.assign(static_cast<size_t>(r.slots()), -1);
    const int last = places_[static_cast<size_t>(b)].slot;
    int32_t& entry = r.nodeRestrictions[static_cast<size_t>(last)];
    // The table is looked up by the last node of a sequence: -1 is none, a number is the only
    // record ending there, and a second one turns it into -2. After records 4 and 7 for the same
    // node the entry is -2.
    entry = entry == -1 ? static_cast<int32_t>(r.turns.size()) : -2;
    r.turns.push_back(std::move(rec));
    return true;
  }

  void Finish() {
    for (size_t r = 0; r < net_.regions.size(); ++r) {
      RouteRegionRec& region = net_.regions[r];
      // U-turns are banned except at dead ends: nodes with one arc that are
      // no border node (a border node's road goes on beyond the border, so
      // turning back there is turning on the open road).
      auto uTurns = [](RouteNodeRec& n, bool border) {
        int arcs = 0;
        for (int16_t v : n.next) arcs += v >= 0;
        if (arcs < 2 && !border) return;
        // Bit a of ban a stands for leaving by the arc one arrived by.
        for (int a = 0; a < 4; ++a)
          if (n.next[static_cast<size_t>(a)] >= 0) n.ban[static_cast<size_t>(a)] |= static_cast<uint8_t>(1u << a);
      };
      for (RouteNodeRec& n : region.nodes) uTurns(n, false);
      for (BorderRec& b : region.borders) uTurns(b.node, true);
      if (!region.junctions.empty()) region.nodeJunction.resize(region.nodes.size(), -1);
      if (!region.nodeRestrictions.empty()) region.nodeRestrictions.resize(static_cast<size_t>(region.slots()), -1);
      stats_.nodes += static_cast<int64_t>(region.nodes.size());
      stats_.borders += static_cast<int64_t>(region.borders.size());
      stats_.junctions += static_cast<int64_t>(region.junctions.size());
    }
    int total = 0;
    for (const RouteRegionRec& r : net_.regions) total += static_cast<int>(r.borders.size());
    // The border nodes of all regions together must keep to the same limit as the nodes of one
    // region, again with two slots on top.
    if (total + 2 > kRegionSlotsMax)
      throw std::invalid_argument("the map holds more border nodes than a search can hold");
    for (const auto& [code, speed] : options_.classSpeeds) {
      // Code and speed are added together, so the same index in the two arrays belongs to one
      // class.
      net_.classCodes.push_back(code);
      net_.classSpeeds.push_back(static_cast<float>(speed));
    }
    net_.timeDivisor = options_.timeDivisor;
    net_.distanceScale = options_.distanceScale;
    // Has to come after the bans, the time divisor and the distance scale are set, as it works
    // from the net and stores its costs in those units.
    ComputeBorderMatrices(&net_, options_);
  }

  const RegionMap& map_;
  const std::vector<NetworkRoad>& roads_;
  const std::vector<NetworkRestriction>& restrictions_;
  const NetworkOptions& options_;
  NetworkStats& stats_;
  // Occurrences of each node key on routable roads; 2 or more makes the node a stop.
  std::unordered_map<int64_t, int> keyUses_;
  // Indexed like roads_; the plan of a road that is not routable stays empty, so later stages pass
  // over it.
  std::vector<RoadPlan> plans_;
  std::map<size_t, std::vector<double>> cums_;
  std::vector<Place> places_;
  std::unordered_map<int64_t, int> keyPlace_;
  std::vector<std::vector<std::pair<int, int>>> stopPlace_;  // per road and stop: places before, after
  // Found by PassKey: the node slot and arc pair that one side of a stop uses.
  std::unordered_map<uint64_t, PassNode> passOf_;
  std::map<std::pair<int, int>, int> slotPlace_;  // (region, node slot) -> place
  std::map<std::tuple<int, int, int>, int> armSide_;  // (region, arm node, member) -> arm
  // Road and piece of each arc MakeArcs refused in the present round.
  std::vector<std::pair<size_t, size_t>> parallels_;
  RouteNetRec net_;
};

// The processors this process may run on (its affinity: a run pinned to
// two cores gets two), at least one.
size_t UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // If the affinity cannot be read, the work is done by one thread.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

// A border cost in link-level units as the matrix stores it: metres over
// the map's distance scale (route type 1) or seconds x the time divisor,
// 0xFFFF when not reached or beyond 16 bits.
uint16_t StoredCost(float cost, int32_t key, float metresPerUnit, const RouteNetRec& net) {
  // Written as a negated comparison so that a cost that is not a number is taken as not reached
  // too.
  if (!(cost < 1e38f)) return 0xFFFF;
  const float metres = cost * metresPerUnit;
  // For times the cost is length over km/h: 5000 units of one metre at 50 km/h cost 100, which is
  // 0.1 hours or 360 seconds, stored as 1296 with a divisor of 3.6. For key 1, 2500 metres at a
  // scale of 10 are stored as 250.
  const float value = key == 1 ? metres / net.distanceScale : metres * 0.001f * 3600.0f * net.timeDivisor;
  // The fraction is cut off, not rounded.
  return value < 65535.0f ? static_cast<uint16_t>(value) : 0xFFFF;
}

}  // namespace

// Each mode key's block holds each region's border x border matrix in turn,
// row by row. The regions' searches share nothing, so the (key, region)
// pairs are shared out among a thread per usable processor, each taking
// the next pair not taken and writing its matrix into its own place in the
// block: the blocks are the same whatever the count of threads. A failure in
// any (memory) is thrown again here once every thread has ended.
void ComputeBorderMatrices(RouteNetRec* net, const NetworkOptions& options) {
  net->modeKeys = options.modeKeys;
  net->roadTypes = options.roadTypes;
  // Emptied first and filled only at the very end, so a failure leaves no matrices rather than
  // half of them.
  net->matrices.clear();
  const float k = static_cast<float>(options.metresPerUnit);
  std::vector<FlatRouter> routers;
  for (int32_t key : options.modeKeys) {
    FlatCosts costs;
    costs.type = key;
    costs.lengthFactor = options.lengthFactor;
    // Codes 200 to 249 map to entries 0 to 49; others are passed over, as they would fall outside
    // that range.
    for (const auto& [code, type] : options.roadTypes)
      if (code >= 200 && code <= 249) costs.roadTypes[static_cast<size_t>(code - 200)] = type;
    routers.emplace_back(*net, costs);
  }
  const size_t regions = net->regions.size();
  std::vector<size_t> at(regions + 1, 0);  // where each region's matrix starts in a block
  for (size_t r = 0; r < regions; ++r) {
    const size_t b = net->regions[r].borders.size();
    // Border counts 0, 2 and 3 give starts 0, 0 and 4 and a block of 13 values.
    at[r + 1] = at[r] + b * b;
  }
  // Filled with the mark for not reached, which is what remains wherever a router returns fewer
  // rows or columns than there are borders.
  std::vector<std::vector<uint16_t>> blocks(routers.size(), std::vector<uint16_t>(at.back(), 0xFFFF));
  const size_t jobs = routers.size() * regions;
  std::atomic<size_t> next{0};
  std::mutex failedLock;
  std::exception_ptr failed;
  auto work = [&] {
    try {
      // fetch_add hands each job number to one thread only, so no lock is needed for the work
      // itself.
      for (size_t job; (job = next.fetch_add(1)) < jobs;) {
        // With 5 regions, job 7 is the second mode key and region 2.
        const size_t m = job / regions, r = job % regions;
        const size_t b = net->regions[r].borders.size();
        const std::vector<std::vector<float>> rows = routers[m].BorderMatrix(static_cast<int>(r), true);
        uint16_t* out = blocks[m].data() + at[r];
        for (size_t j = 0; j < rows.size() && j < b; ++j)
          for (size_t i = 0; i < rows[j].size() && i < b; ++i)
            out[j * b + i] = StoredCost(rows[j][i], options.modeKeys[m], k, *net);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failedLock);
      // Only the first failure is kept. Moving `next` to the end makes the other threads stop
      // after the pair they are working on.
      if (!failed) failed = std::current_exception();
      next.store(jobs);
    }
  };
  // No more threads than jobs, and at least one. The calling thread is one of them, so the loop
  // below starts at 1.
  const size_t count = std::min(UsableProcessors(), std::max<size_t>(jobs, 1));
  std::vector<std::thread> threads;
  try {
    for (size_t t = 1; t < count; ++t) threads.emplace_back(work);
  } catch (...) {
    // No more threads to be had: the ones started and this one do the rest.
  }
  work();
  // The threads use the local variables of this function, and destroying a thread that was not
  // joined ends the program, so all are joined before a failure is passed on.
  for (std::thread& t : threads) t.join();
  if (failed) std::rethrow_exception(failed);
  net->matrices = std::move(blocks);
}

// `stats` may be null, and the counts then go to a local that is thrown away. Otherwise they are
// added to what it already holds, so the caller should pass a fresh one to get the counts of one
// map.
RouteNetRec BuildRouteNetwork(const RegionMap& map, const std::vector<NetworkRoad>& roads,
                              const std::vector<NetworkRestriction>& restrictions,
                              const NetworkOptions& options, NetworkStats* stats) {
  NetworkStats ignored;
  return Builder(map, roads, restrictions, options, stats ? stats : &ignored).Build();
}

}  // namespace tools
