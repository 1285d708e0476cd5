// Turn restrictions along the path a link-level search has found so far:
// the record that ends at the node a move goes to, matched backwards
// through the work area's predecessors.
#include <cstdint>

#include "core/map/map_context.h"
#include "core/route/route_net.h"
#include "core/route/route_work.h"

namespace {

bool IsEndSlot(const RouteRegion& r, int32_t slot) {
  return slot >= r.nodeCount + r.borderCount && slot < RouteRegion_Slots(r);
}

int16_t JunctionOf(const RouteRegion& r, int32_t slot) {
  return slot >= 0 && slot < RouteRegion_Slots(r) ? r.nodeJunction[slot] : -1;
}

bool IsMemberOf(const RouteRegion& r, int16_t junction, int32_t slot) {
  if (junction < 0 || junction >= r.junctionCount) return false;
  const RouteJunction& j = r.junctions[junction];
  for (int m = 0; m < j.memberCount; ++m)
    if (j.member[m] == slot) return true;
  return false;
}

// Entry `value` of a record (region << 16 | node) is the path node `slot`.
bool EntryIs(const RouteRegion& r, int32_t region, int32_t value, int32_t slot) {
  if ((value >> 16) != region) return false;
  const int32_t node = value & 0xFFFF;
  if (node == slot) return true;
  return IsMemberOf(r, JunctionOf(r, node), slot);
}

// The real neighbour of a temporary node other than `left`, -1 when none.
int32_t Beyond(const RouteRegion& r, int32_t temp, int32_t left) {
  const RouteNode& t = r.nodes[temp];
  if (t.next[0] >= 0 && t.next[0] != left) return t.next[0];
  if (t.next[1] >= 0 && t.next[1] != left) return t.next[1];
  return -1;
}

// Whether the path that reached `node` by `arc` runs through the record's
// entries n-2 down to 0 (the move into entry n-1 is the one asked about).
bool PathMatches(const RouteWorkArea* work, const RouteRegion& r, int32_t region,
                 const TurnRecord& record, int32_t node, int32_t arc) {
  int32_t cur = node, curArc = arc, left = -1;
  for (int32_t i = record.count - 2; i >= 0; --i) {
    if (cur >= 0 && IsEndSlot(r, cur)) cur = Beyond(r, cur, left);
    if (cur < 0 || !EntryIs(r, region, record.entry[i], cur)) return false;
    if (i == 0) break;
    const int32_t e = WorkEntry(cur, curArc);
    if (e < 0) return false;
    left = cur;
    cur = work->predecessor[e];
    curArc = work->arc[e];
  }
  return true;
}

// The record index that a node-restriction entry names, resolving -2 by a
// search of the region's records for one that ends at `slot` and matches.
int32_t RecordAt(const RouteWorkArea* work, const RouteRegion& r, const TurnIndexEntry& t,
                 int32_t region, int32_t slot, int32_t node, int32_t arc) {
  const int32_t value = t.nodeTable[slot];
  if (value != kTurnLookUp) return value;
  for (int32_t k = 0; k < t.recordCount; ++k) {
    const TurnRecord& rec = t.records[k];
    if ((rec.entry[rec.count - 1] & 0xFFFF) == slot && PathMatches(work, r, region, rec, node, arc))
      return k;
  }
  return kTurnNone;
}

}  // namespace

int32_t Turn_CheckPath(const RouteWorkArea* work, MapContext* map, int32_t region, int32_t next,
                       int32_t node, int32_t arc) {
  const RouteNetwork* net = RouteNet_Of(map);
  const RouteRegion* rp = RouteNet_Region(map, region);
  if (!net || !rp || !rp->nodes || !net->turns || net->turnsRead != 1) return 1;
  const RouteRegion& r = *rp;
  const TurnIndexEntry& t = net->turns[region];
  if (!t.nodeTable) return 1;
  const int32_t slots = RouteRegion_Slots(r);
  if (next < 0 || next >= slots || node < 0 || node >= slots) return 1;
  if (IsEndSlot(r, next)) {
    const RouteNode& temp = r.nodes[next];
    const int32_t f = temp.next[0], g = temp.next[1];
    if (f < 0 || g < 0) return 1;
    const int16_t j = JunctionOf(r, node);
    if (j >= 0)
      next = IsMemberOf(r, j, f) ? g : f;
    else if (g != node)
      next = f == node ? g : -1;
    else
      next = f;
    if (next < 0) return 1;
  }
  int32_t record = kTurnNone;
  const int16_t j = JunctionOf(r, next);
  if (j >= 0 && j < r.junctionCount) {
    const RouteJunction& jn = r.junctions[j];
    for (int m = 0; m < jn.memberCount && record < 0; ++m)
      record = RecordAt(work, r, t, region, jn.member[m], node, arc);
  } else {
    record = RecordAt(work, r, t, region, next, node, arc);
  }
  if (record < 0 || record >= t.recordCount) return 1;
  return PathMatches(work, r, region, t.records[record], node, arc) ? 0 : 1;
}
