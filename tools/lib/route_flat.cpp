#include "tools/lib/route_flat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <queue>
#include <stdexcept>

namespace tools {

namespace {

constexpr int kStates = 5;  // arrival arcs 0-3, and 4: left without an arrival
constexpr int kStart = 4;
constexpr float kNone = 1e38f;
constexpr float kAllowance = 8.0f;
constexpr float kPreferred = 0.5f;

int ClassOf(uint32_t id) { return static_cast<int>(id >> 24) + 100; }

bool Banned(uint8_t ban, int from) { return from >= 0 && from < 8 && ((ban >> from) & 1); }

int ArcTo(const RouteNodeRec& n, int slot) {
  for (int i = 0; i < 4; ++i)
    if (n.next[i] == slot) return i;
  return -1;
}

// Left without an arrival: not by an arc banned after each of two or more
// arrivals; at a border node (one arc in its region, the road going on
// beyond its twin) not by the arc a one-way road bans after any arrival.
bool UsableStartArc(const RouteNodeRec& n, int d, bool border) {
  constexpr uint8_t kEveryArrival = 0x0F;
  if (border && (n.ban[d] & kEveryArrival) == kEveryArrival) return false;
  int existing = 0;
  bool all = true;
  for (int i = 0; i < 4; ++i) {
    if (n.next[i] < 0) continue;
    ++existing;
    if (!Banned(n.ban[d], i)) all = false;
  }
  return existing < 2 || !all;
}

bool UsableStartArm(const JunctionRec& j, int k) {
  int arms = 0;
  bool all = true;
  for (int i = 0; i < 8 && j.arm[i] >= 0; ++i) {
    ++arms;
    if (!Banned(j.ban[k], i)) all = false;
  }
  return arms < 2 || !all;
}

const RouteNodeRec kEmptyNode{};

// The queue of a search within one region: one-word entries (see
// Search::Entry) taken least first. The search takes them in an order that
// never falls (a state is reached at its settled state's cost or more), so
// a radix heap serves: each entry waits in the bucket of the highest bit in
// which it differs from the last entry taken, and only the lowest bucket in
// use is ever sorted out, into lower ones, when the one below is empty.
// An entry below the last taken (the same cost reached again, by an arc of
// no length or one lost in the float's rounding, at a state below the one
// taken) waits in a small heap of its own and is taken first, as it is the
// least of all. So it takes the entries in the same order as any heap of
// them, at a fraction of a heap's comparisons, which mispredict half the
// time in a grid's even blocks where most costs tie.
class RadixQueue {
 public:
  bool Empty() const { return early_.empty() && buckets_[0].empty() && used_ == 0; }
  void Clear() {
    for (std::vector<uint64_t>& b : buckets_) b.clear();
    early_.clear();
    used_ = 0;
    last_ = 0;
  }
  void Push(uint64_t entry) {
    if (entry < last_) {
      early_.push_back(entry);
      std::push_heap(early_.begin(), early_.end(), std::greater<uint64_t>());
      return;
    }
    Put(entry);
  }
  // The least entry, taken off (the queue is not empty).
  uint64_t Pop() {
    if (!early_.empty()) {
      std::pop_heap(early_.begin(), early_.end(), std::greater<uint64_t>());
      const uint64_t least = early_.back();
      early_.pop_back();
      return least;
    }
    if (buckets_[0].empty()) {
      const int b = __builtin_ctzll(used_) + 1;
      std::vector<uint64_t>& from = buckets_[static_cast<size_t>(b)];
      last_ = *std::min_element(from.begin(), from.end());
      used_ &= ~(uint64_t{1} << (b - 1));
      for (uint64_t entry : from) Put(entry);
      from.clear();
    }
    const uint64_t least = buckets_[0].back();
    buckets_[0].pop_back();
    return least;
  }

 private:
  void Put(uint64_t entry) {
    const int b = entry == last_ ? 0 : 64 - __builtin_clzll(entry ^ last_);
    buckets_[static_cast<size_t>(b)].push_back(entry);
    if (b > 0) used_ |= uint64_t{1} << (b - 1);
  }

  std::array<std::vector<uint64_t>, 65> buckets_;
  uint64_t used_ = 0;  // bit b - 1: bucket b holds entries
  uint64_t last_ = 0;  // the last entry taken from the buckets
  std::vector<uint64_t> early_;  // below last_, least first
};

}  // namespace

struct FlatRouter::Search {
  const FlatRouter& router;
  const RouteNetRec& net;
  bool turns;
  bool crossing;  // the whole network, not one region
  int oneRegion;  // the one region searched, when not crossing
  int64_t lo;  // the first state held: the whole network, or one region
  std::vector<float> costs;
  std::vector<int64_t> preds;
  std::vector<uint8_t> settledFlags;
  std::vector<int64_t> touched;
  using Item = std::pair<float, int64_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;  // crossing
  // Within one region: the states counted from the region's first, half
  // the bytes an entry, popped in the same order (cost, then state). An
  // entry is one word, the cost's bits above the state, that orders as the
  // pair does (a float's bits with the sign bit flipped for a positive one
  // and every bit for a negative one order as the floats do), so that the
  // radix queue can sort entries by their bits.
  static uint64_t Entry(float cost, uint32_t state) {
    uint32_t bits;
    std::memcpy(&bits, &cost, sizeof bits);
    bits ^= (bits >> 31) ? 0xFFFFFFFFu : 0x80000000u;
    return static_cast<uint64_t>(bits) << 32 | state;
  }
  static float EntryCost(uint64_t entry) {
    uint32_t bits = static_cast<uint32_t>(entry >> 32);
    bits ^= (bits >> 31) ? 0x80000000u : 0xFFFFFFFFu;
    float cost;
    std::memcpy(&cost, &bits, sizeof cost);
    return cost;
  }
  RadixQueue local;
  int64_t settledCount = 0;
  // A region search's arcs read once, for the searches of a matrix (see
  // TableArcs): per slot and arc the state it leads to (counted from the
  // region's first) and its cost; per state, the arcs it may leave by, or
  // kOwnWay where Expand must read the records itself (a start, a
  // junction's member). turnRecords: the region has turn records to match.
  struct Step {
    uint32_t to;
    float cost;
  };
  static constexpr uint8_t kOwnWay = 0x80;
  std::vector<Step> steps;
  std::vector<uint8_t> leave;
  bool turnRecords = false;

  // The whole network (region < 0) or one region's states.
  Search(const FlatRouter& r, bool withTurns, int region)
      : router(r), net(r.net_), turns(withTurns), crossing(region < 0), oneRegion(region),
        lo(region < 0 ? 0 : r.base_[region]) {
    const int64_t n = region < 0 ? r.base_.back() : r.base_[region + 1] - lo;
    if (region >= 0 && n > static_cast<int64_t>(UINT32_MAX)) throw std::length_error("a region of too many nodes");
    costs.assign(static_cast<size_t>(n), kNone);
    preds.assign(static_cast<size_t>(n), -1);
    settledFlags.assign(static_cast<size_t>(n), 0);
  }

  float& cost(int64_t s) { return costs[static_cast<size_t>(s - lo)]; }
  float cost(int64_t s) const { return costs[static_cast<size_t>(s - lo)]; }
  int64_t& pred(int64_t s) { return preds[static_cast<size_t>(s - lo)]; }
  int64_t pred(int64_t s) const { return preds[static_cast<size_t>(s - lo)]; }
  uint8_t& settled(int64_t s) { return settledFlags[static_cast<size_t>(s - lo)]; }

  // Back to nothing reached (only the states touched are reset).
  void Reset() {
    for (int64_t s : touched) {
      cost(s) = kNone;
      pred(s) = -1;
      settled(s) = 0;
    }
    touched.clear();
    heap = {};
    local.Clear();
  }

  bool Empty() const { return crossing ? heap.empty() : local.Empty(); }
  // The least (cost, state) taken off the heap.
  std::pair<float, int64_t> Pop() {
    if (crossing) {
      const Item top = heap.top();
      heap.pop();
      return top;
    }
    const uint64_t top = local.Pop();
    return {EntryCost(top), lo + static_cast<uint32_t>(top)};
  }

  int64_t State(int region, int slot, int arc) const {
    return router.base_[region] + static_cast<int64_t>(slot) * kStates + arc;
  }
  // A search over one region holds only that region's states.
  void Decode(int64_t s, int* region, int* slot, int* arc) const {
    const int r = !crossing ? oneRegion
                            : static_cast<int>(std::upper_bound(router.base_.begin(), router.base_.end(), s) -
                                               router.base_.begin()) - 1;
    const int64_t within = s - router.base_[static_cast<size_t>(r)];
    *region = r;
    *slot = static_cast<int>(within / kStates);
    *arc = static_cast<int>(within % kStates);
  }

  void Relax(int64_t to, float c, int64_t from) {
    if (settled(to) || !(c < cost(to))) return;
    if (cost(to) == kNone) touched.push_back(to);
    cost(to) = c;
    pred(to) = from;
    if (crossing) {
      heap.push({c, to});
    } else {
      local.Push(Entry(c, static_cast<uint32_t>(to - lo)));
    }
  }

  int Junction(int r, int slot) const {
    const RouteRegionRec& rr = net.regions[r];
    if (slot < 0 || slot >= static_cast<int>(rr.nodes.size()) ||
        slot >= static_cast<int>(rr.nodeJunction.size()))
      return -1;
    return rr.nodeJunction[slot];
  }

  bool MemberOf(int r, int j, int slot) const {
    if (j < 0) return false;
    for (int16_t m : net.regions[r].junctions[j].members)
      if (m == slot) return true;
    return false;
  }

  bool EntryIs(int r, int32_t value, int slot) const {
    if ((value >> 16) != r) return false;
    const int node = value & 0xFFFF;
    return node == slot || MemberOf(r, Junction(r, node), slot);
  }

  // The path that reached `state` runs through entries n-2 down to 0.
  bool PathMatches(int r, const TurnRec& rec, int64_t state) const {
    const int n = static_cast<int>(rec.entries.size());
    int64_t s = state;
    for (int i = n - 2; i >= 0; --i) {
      if (s < 0) return false;
      int sr, slot, arc;
      Decode(s, &sr, &slot, &arc);
      if (sr != r || !EntryIs(r, rec.entries[i], slot)) return false;
      if (i == 0) break;
      s = pred(s);
      if (s >= 0) {
        int pr, ps, pa;
        Decode(s, &pr, &ps, &pa);
        if (pr != r) s = -1;  // a search's path history ends at its region
      }
    }
    return true;
  }

  int RecordAt(int r, int slot, int64_t state) const {
    const RouteRegionRec& rr = net.regions[r];
    const int value = slot < static_cast<int>(rr.nodeRestrictions.size()) ? rr.nodeRestrictions[slot] : -1;
    if (value != -2) return value;
    for (size_t k = 0; k < rr.turns.size(); ++k) {
      const TurnRec& t = rr.turns[k];
      if ((t.entries.back() & 0xFFFF) == slot && PathMatches(r, t, state)) return static_cast<int>(k);
    }
    return -1;
  }

  // The move from the node of `state` to `next` is allowed by the records.
  bool Allowed(int r, int next, int64_t state) const {
    const RouteRegionRec& rr = net.regions[r];
    if (!turns || rr.nodeRestrictions.empty()) return true;
    int record = -1;
    const int j = Junction(r, next);
    if (j >= 0) {
      for (int16_t m : rr.junctions[j].members) {
        record = RecordAt(r, m, state);
        if (record >= 0) break;
      }
    } else {
      record = RecordAt(r, next, state);
    }
    if (record < 0 || record >= static_cast<int>(rr.turns.size())) return true;
    return !PathMatches(r, rr.turns[record], state);
  }

  void Move(int64_t from, int r, const RouteNodeRec& by, int arc, int n, int entryArc, float base,
            bool withFactor) {
    if (!Allowed(r, n, from)) return;
    const std::optional<float> c = router.ArcCost(by, arc, withFactor);
    if (!c) return;
    Relax(State(r, n, entryArc), base + *c, from);
  }

  void StartExpand(int64_t from, int r, int a, float base) {
    const RouteRegionRec& rr = net.regions[r];
    const int slots = rr.slots();
    const int j = Junction(r, a);
    if (j >= 0) {
      const JunctionRec& jn = rr.junctions[j];
      for (int k = 0; k < 8 && jn.arm[k] >= 0; ++k) {
        const int n = jn.arm[k];
        if (n >= slots || !UsableStartArm(jn, k)) continue;
        for (int16_t m : jn.members) {
          const RouteNodeRec& mn = router.Node(r, m);
          const int arc = ArcTo(mn, n);
          if (arc < 0 || mn.length[arc] == kNoArcLength) continue;
          const std::optional<float> c = router.ArcCost(mn, arc, false);
          if (!c) continue;
          const int back = ArcTo(router.Node(r, n), m);
          if (back >= 0) Relax(State(r, n, back), base + *c, from);
          break;
        }
      }
      return;
    }
    const RouteNodeRec& node = router.Node(r, a);
    for (int d = 0; d < 4; ++d) {
      const int n = node.next[d];
      const bool border = a >= static_cast<int>(rr.nodes.size()) && a < static_cast<int>(rr.nodes.size() + rr.borders.size());
      if (n < 0 || n >= slots || node.length[d] == kNoArcLength || !UsableStartArc(node, d, border)) continue;
      const std::optional<float> c = router.ArcCost(node, d, false);
      if (!c) continue;
      const int back = ArcTo(router.Node(r, n), a);
      if (back >= 0) Relax(State(r, n, back), base + *c, from);
    }
  }

  void Expand(int64_t s) {
    int r, h, u;
    Decode(s, &r, &h, &u);
    const float base = cost(s);
    const RouteRegionRec& rr = net.regions[r];
    const int slots = rr.slots();
    const int nodes = static_cast<int>(rr.nodes.size());
    if (u == kStart) {
      StartExpand(s, r, h, base);
      return;
    }
    if (crossing && h >= nodes && h < nodes + static_cast<int>(rr.borders.size())) {
      const BorderRec& b = rr.borders[h - nodes];
      if (b.neighbourRegion >= 1 && b.neighbourRegion < static_cast<int>(net.regions.size())) {
        const RouteRegionRec& q = net.regions[b.neighbourRegion];
        if (b.twin >= 0 && b.twin < static_cast<int>(q.borders.size()))
          Relax(State(b.neighbourRegion, static_cast<int>(q.nodes.size()) + b.twin, kStart), base, s);
      }
    }
    const int j = Junction(r, h);
    if (j >= 0) {
      const JunctionRec& jn = rr.junctions[j];
      const int from = router.Node(r, h).next[u];
      // The arm the route came in by: the one from that node joined to h
      // (two members may have arms to one node), else any to that node.
      int w = 8;
      for (int k = 0; k < 8 && jn.arm[k] >= 0; ++k) {
        if (jn.arm[k] != from) continue;
        const bool joined = jn.memberSlot[k] < jn.members.size() && jn.members[jn.memberSlot[k]] == h;
        if (w == 8 || joined) w = k;
        if (joined) break;
      }
      for (int k = 0; k < 8 && jn.arm[k] >= 0; ++k) {
        const int n = jn.arm[k], c = jn.armArc[k], slot = jn.memberSlot[k];
        if (c > 3 || slot == 255 || slot >= static_cast<int>(jn.members.size())) continue;
        if (w != 8 && Banned(jn.ban[k], w)) continue;
        const int m = jn.members[slot];
        const RouteNodeRec& mn = router.Node(r, m);
        const int arc = ArcTo(mn, n);
        if (arc < 0 || mn.length[arc] == kNoArcLength) continue;
        Move(s, r, mn, arc, n, c, base, true);
      }
      return;
    }
    const RouteNodeRec& node = router.Node(r, h);
    for (int i = 0; i < 4; ++i) {
      const int n = node.next[i];
      if (n < 0 || n >= slots || node.length[i] == kNoArcLength || Banned(node.ban[i], u)) continue;
      const int back = ArcTo(router.Node(r, n), h);
      if (back < 0) continue;
      Move(s, r, node, i, n, back, base, true);
    }
  }

  // For a search within one region, what Expand reads of an ordinary
  // node's arcs, read once: the matrix of a region of thousands of nodes
  // searches it again from each of its borders. Expand stays the rule;
  // this is the same moves taken from a table.
  void TableArcs() {
    const RouteRegionRec& rr = net.regions[oneRegion];
    const int slots = rr.slots();
    steps.assign(static_cast<size_t>(slots) * 4, Step{UINT32_MAX, 0.0f});
    leave.assign(static_cast<size_t>(slots) * kStates, kOwnWay);
    for (int h = 0; h < slots; ++h) {
      if (Junction(oneRegion, h) >= 0) continue;
      const RouteNodeRec& node = router.Node(oneRegion, h);
      uint8_t usable = 0;
      for (int i = 0; i < 4; ++i) {
        const int n = node.next[i];
        if (n < 0 || n >= slots || node.length[i] == kNoArcLength) continue;
        const int back = ArcTo(router.Node(oneRegion, n), h);
        if (back < 0) continue;
        const std::optional<float> c = router.ArcCost(node, i, true);
        if (!c) continue;
        steps[static_cast<size_t>(h) * 4 + i] = {static_cast<uint32_t>(n * kStates + back), *c};
        usable |= static_cast<uint8_t>(1u << i);
      }
      for (int u = 0; u < 4; ++u) {
        uint8_t m = usable;
        for (int i = 0; i < 4; ++i)
          if (Banned(node.ban[i], u)) m &= static_cast<uint8_t>(~(1u << i));
        leave[static_cast<size_t>(h) * kStates + u] = m;
      }
    }
    turnRecords = turns && !rr.nodeRestrictions.empty();
  }

  // Expand of a state of the one region, by the table where it may.
  void ExpandTabled(int64_t s) {
    const size_t within = static_cast<size_t>(s - lo);
    const uint8_t m = leave[within];
    if (m & kOwnWay) {
      Expand(s);
      return;
    }
    const float base = costs[within];
    const Step* step = &steps[within / kStates * 4];
    for (int i = 0; i < 4; ++i) {
      if (!((m >> i) & 1)) continue;
      if (turnRecords && !Allowed(oneRegion, static_cast<int>(step[i].to / kStates), s)) continue;
      Relax(lo + step[i].to, base + step[i].cost, s);
    }
  }
};

FlatRouter::FlatRouter(const RouteNetRec& net, const FlatCosts& costs) : net_(net), costs_(costs) {
  int64_t total = 0;
  for (const RouteRegionRec& r : net.regions) {
    base_.push_back(total);
    total += static_cast<int64_t>(r.slots()) * kStates;
  }
  base_.push_back(total);
}

const RouteNodeRec& FlatRouter::Node(int r, int slot) const {
  const RouteRegionRec& rr = net_.regions[r];
  const int nodes = static_cast<int>(rr.nodes.size());
  if (slot >= 0 && slot < nodes) return rr.nodes[slot];
  if (slot >= nodes && slot < nodes + static_cast<int>(rr.borders.size())) return rr.borders[slot - nodes].node;
  return kEmptyNode;
}

std::optional<float> FlatRouter::ArcCost(const RouteNodeRec& node, int arc, bool withFactor) const {
  float cost = static_cast<float>(node.length[arc]) * 10.0f;
  if (withFactor && costs_.lengthFactor != 1.0f) cost *= costs_.lengthFactor;
  if (costs_.type == 1) return cost;
  const float speed = node.speed[arc];
  if (!(speed > 0)) return std::nullopt;
  cost = (cost + kAllowance) / speed;
  if (std::isnan(cost)) return std::nullopt;
  if (costs_.type == 2) return cost;
  const int c = ClassOf(node.road[arc >> 1]);
  if (c < 200 || c > 249) return std::nullopt;
  const int t = costs_.roadTypes[c - 200];
  switch (costs_.type) {
    case 3:
      if (t == 2 || t == 3 || t == 8) return std::nullopt;
      return cost;
    case 4:
      return t == 3 || t == 8 ? cost * kPreferred : cost;
    case 5:
      if (t == 2) return std::nullopt;
      return cost;
    case 6:
      return t == 2 ? cost * kPreferred : cost;
    default:
      return cost;
  }
}

std::vector<std::vector<float>> FlatRouter::BorderMatrix(int r, bool turns) const {
  Search s(*this, turns, r);
  const RouteRegionRec& rr = net_.regions[r];
  const int nodes = static_cast<int>(rr.nodes.size());
  const int borders = static_cast<int>(rr.borders.size());
  // A border no arc of the region enters is never arrived at. States are
  // settled cheapest first, so a border's first arrival is its cost: once
  // every other border has one, nothing settled later changes the row and
  // the search ends there.
  std::vector<uint8_t> enterable(static_cast<size_t>(borders), 0);
  for (int n = 0; n < rr.slots(); ++n) {
    const RouteNodeRec& node = Node(r, n);
    for (int d = 0; d < 4; ++d)
      if (node.next[d] >= nodes && node.next[d] < nodes + borders && node.length[d] != kNoArcLength)
        enterable[static_cast<size_t>(node.next[d] - nodes)] = 1;
  }
  const int toArrive = static_cast<int>(std::count(enterable.begin(), enterable.end(), 1));
  s.TableArcs();
  std::vector<std::vector<float>> rows;
  for (int j = 0; j < borders; ++j) {
    s.Reset();
    const int64_t first = s.State(r, nodes + j, kStart);
    s.Relax(first, 0.0f, -1);
    std::vector<float> row(static_cast<size_t>(borders), kNone);
    int arrived = 0;
    while (!s.Empty() && arrived < toArrive) {
      auto [c, state] = s.Pop();
      if (s.settled(state) || c > s.cost(state)) continue;
      s.settled(state) = 1;
      int sr, slot, arc;
      s.Decode(state, &sr, &slot, &arc);
      if (arc != kStart && slot >= nodes && slot < nodes + borders) {
        float& at = row[static_cast<size_t>(slot - nodes)];
        if (at == kNone && enterable[static_cast<size_t>(slot - nodes)]) ++arrived;
        at = std::min(at, c);
      }
      s.ExpandTabled(state);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<FlatRoute> FlatRouter::Between(FlatNode start, FlatNode target, bool turns) const {
  return std::move(ToEach(start, {target}, turns).front());
}

std::vector<std::optional<FlatRoute>> FlatRouter::ToEach(FlatNode start, const std::vector<FlatNode>& targets,
                                                         bool turns) const {
  std::vector<std::optional<FlatRoute>> routes(targets.size());
  // The targets by (region, node) and by (region, complex junction): a
  // target on a junction's member is reached at any member.
  std::multimap<std::pair<int, int>, size_t> byNode, byJunction;
  Search s(*this, turns, -1);
  for (size_t i = 0; i < targets.size(); ++i) {
    byNode.insert({{targets[i].region, targets[i].slot}, i});
    const int j = s.Junction(targets[i].region, targets[i].slot);
    if (j >= 0) byJunction.insert({{targets[i].region, j}, i});
  }
  size_t left = targets.size();
  const int64_t first = s.State(start.region, start.slot, kStart);
  s.Relax(first, 0.0f, -1);
  auto reach = [&](size_t i, float c, int64_t state) {
    if (routes[i]) return;
    FlatRoute route{c, {}, s.settledCount};
    for (int64_t p = state; p >= 0; p = s.pred(p)) {
      int pr, ps, pa;
      s.Decode(p, &pr, &ps, &pa);
      route.nodes.push_back({pr, ps});
    }
    std::reverse(route.nodes.begin(), route.nodes.end());
    routes[i] = std::move(route);
    --left;
  };
  while (left > 0 && !s.Empty()) {
    auto [c, state] = s.Pop();
    if (s.settled(state) || c > s.cost(state)) continue;
    s.settled(state) = 1;
    ++s.settledCount;
    int r, slot, arc;
    s.Decode(state, &r, &slot, &arc);
    if (arc != kStart) {
      for (auto [at, end] = byNode.equal_range({r, slot}); at != end; ++at) reach(at->second, c, state);
      if (!byJunction.empty()) {
        if (const int j = s.Junction(r, slot); j >= 0)
          for (auto [at, end] = byJunction.equal_range({r, j}); at != end; ++at) reach(at->second, c, state);
      }
    }
    if (left == 0) break;
    s.Expand(state);
  }
  return routes;
}

}  // namespace tools
