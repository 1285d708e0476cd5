#include "core/route/route_work.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/map/map_engine.h"
#include "core/map/fast_map.h"
#include "core/map/map_table.h"
#include "core/map/mem_pool.h"
#include "core/route/route_engine.h"

namespace {

void InitEntries(int32_t entries, RouteWorkArea* work) {
  entries = std::clamp(entries, 0, kWorkEntries);
  std::fill(work->cost, work->cost + entries, kNoCost);
  std::fill(work->state, work->state + entries, kEntryNew);
  std::fill(work->predecessor, work->predecessor + entries, -1);
  std::fill(work->arc, work->arc + entries, kNoArcByte);
  work->openCount = 0;
}

float CostAt(const RouteWorkArea* work, int32_t position, int32_t stride) {
  const int32_t e = WorkEntry(work->openNode[position], work->openArc[position], stride);
  return e >= 0 ? work->cost[e] : kNoCost;
}

// Puts (node, arc) at `position`, moving the later positions up by one.
void StoreAt(RouteWorkArea* work, int32_t position, int32_t node, int32_t arc) {
  const int32_t count = work->openCount;
  if (count >= kWorkEntries) return;
  position = std::clamp(position, 0, count);
  const auto tail = static_cast<size_t>(count - position);
  std::memmove(work->openArc + position + 1, work->openArc + position, tail);
  std::memmove(work->openNode + position + 1, work->openNode + position, tail * sizeof(int32_t));
  work->openArc[position] = static_cast<uint8_t>(arc);
  work->openNode[position] = node;
  work->openCount = count + 1;
}

// Erases position p, moving the later positions down by one.
void EraseAt(RouteWorkArea* work, int32_t p) {
  const auto tail = static_cast<size_t>(work->openCount - p - 1);
  std::memmove(work->openArc + p, work->openArc + p + 1, tail);
  std::memmove(work->openNode + p, work->openNode + p + 1, tail * sizeof(int32_t));
  --work->openCount;
}

// Removes the old position of (node, arc). The entry still holds its old
// cost and the positions from `lo` on are sorted by cost, so it lies among
// the positions of that cost: found by binary search, not by walking the
// list (a search's open list holds its whole frontier). Should the order
// not hold, the positions are searched from the last one down to `lo`.
void RemoveOld(RouteWorkArea* work, int32_t lo, int32_t node, int32_t arc, int32_t stride) {
  const int32_t count = work->openCount;
  const float old = work->cost[WorkEntry(node, arc, stride)];
  int32_t a = std::max(lo, 0), b = count;
  while (a < b) {
    const int32_t mid = a + (b - a) / 2;
    if (CostAt(work, mid, stride) < old)
      a = mid + 1;
    else
      b = mid;
  }
  for (int32_t p = a; p < count && !(old < CostAt(work, p, stride)); ++p)
    if (work->openNode[p] == node && work->openArc[p] == arc) return EraseAt(work, p);
  for (int32_t p = count - 1; p >= lo && p >= 0; --p)
    if (work->openNode[p] == node && work->openArc[p] == arc) return EraseAt(work, p);
}

bool SavingMemory(const MapEngine* engine) {
  return engine->fastMap && engine->fastMap->mode == kFastMapRouteMode;
}

}  // namespace

RouteWorkArea* RouteWork_Get(MapEngine* engine) {
  RouteEngine* re = engine ? engine->routeEngine : nullptr;
  if (!re) return nullptr;
  if (SavingMemory(engine) && re->workHolds == 0 && re->fastMapLoan.size == 0) {
    MapEngine_ActivateMap(engine, nullptr);
    MapEngine_LendFastMap(engine, &re->fastMapLoan);
  }
  ++re->workHolds;  // given back by RouteWork_Release, found or not
  if (!re->work) {
    // A new area comes zero-filled, and from a fresh mapping without a page
    // touched: a planning touches only the entries it uses.
    re->work = static_cast<RouteWorkArea*>(MemPool_AllocZeroed(engine->pool, sizeof(RouteWorkArea)));
    re->workCopy = re->work;
    return re->work;
  }
  std::memset(re->work, 0, sizeof(RouteWorkArea));
  return re->work;
}

void RouteWork_Release(MapEngine* engine) {
  RouteEngine* re = engine ? engine->routeEngine : nullptr;
  if (!re || re->workHolds <= 0 || --re->workHolds > 0 || !SavingMemory(engine)) return;
  if (re->work) {
    void* block = re->work;
    MemPool_Free(engine->pool, &block);
    re->work = re->workCopy = nullptr;
  }
  MapEngine_ReturnFastMap(engine, &re->fastMapLoan);
}

void RouteWork_InitNodes(int32_t n, RouteWorkArea* work) {
  InitEntries(static_cast<int32_t>(std::min<int64_t>(4 * static_cast<int64_t>(n), kWorkEntries)),
              work);
}

void RouteWork_InitBorderNodes(int32_t n, RouteWorkArea* work) {
  InitEntries(static_cast<int32_t>(std::min<int64_t>(2 * static_cast<int64_t>(n), kWorkEntries)),
              work);
}

void OpenList_InsertStride(RouteWorkArea* work, int32_t lo, int32_t node, int32_t arc, float cost,
                           int32_t stride) {
  const int32_t e = WorkEntry(node, arc, stride);
  if (e < 0 || std::isnan(cost)) return;
  lo = std::max(lo, 0);
  if (work->state[e] == kEntryOpen) RemoveOld(work, lo, node, arc, stride);
  const int32_t count = work->openCount;
  if (count == 0 || lo >= count) {
    StoreAt(work, count, node, arc);
    return;
  }
  if (count == 1) {
    StoreAt(work, CostAt(work, 0, stride) > cost ? 0 : 1, node, arc);
    return;
  }
  int32_t hi = count - 1;
  while (hi - lo > 1) {
    const int32_t mid = (lo + hi) / 2;
    if (CostAt(work, mid, stride) >= cost)
      hi = mid;
    else
      lo = mid;
  }
  if (cost < CostAt(work, lo, stride))
    StoreAt(work, lo, node, arc);
  else if (cost < CostAt(work, hi, stride))
    StoreAt(work, hi, node, arc);
  else
    StoreAt(work, hi + 1, node, arc);
}
