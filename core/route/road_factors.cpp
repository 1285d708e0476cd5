/*
 * Keeps speeds that differ from a road's class speed, keyed by map and road; setting the class
 * speed itself removes the entry, and RoadFactors_Speed returns 0 for a road without one.
 */
#include "core/route/road_factors.h"

#include <cmath>
#include <cstring>

#include "kit/busy.h"

namespace {

constexpr DWORD kFlagPollMs = 5;

int32_t Find(const RoadFactorTable& t, int32_t mapId, kit::ObjId road) {
  for (int32_t i = 0; i < t.count && i < kRoadFactors; ++i)
    if (t.entries[i].mapId == mapId && t.entries[i].roadId == road) return i;
  return -1;
}

}  // namespace

bool RoadFactors_Set(RoadFactorTable* t, int32_t mapId, kit::ObjId road, float speed, float classSpeed) {
  // The negated comparison also refuses NaN.
  if (!t || !(speed > 0) || !std::isfinite(speed)) return false;
  kit::BusyGuard hold(&t->busy, kFlagPollMs);
  const int32_t at = Find(*t, mapId, road);
  if (speed == classSpeed) {
    // The last entry fills the gap, so the order of entries is not kept.
    if (at >= 0) t->entries[at] = t->entries[--t->count];
    return true;
  }
  if (at >= 0) {
    t->entries[at].speed = speed;
    return true;
  }
  if (t->count >= kRoadFactors) return false;
  t->entries[t->count++] = RoadFactor{mapId, road, speed};
  return true;
}

float RoadFactors_Speed(const RoadFactorTable& t, int32_t mapId, kit::ObjId road) {
  if (t.count <= 0) return 0.0f;
  const int32_t at = Find(t, mapId, road);
  return at >= 0 ? t.entries[at].speed : 0.0f;
}

void RoadFactors_Copy(RoadFactorTable* to, RoadFactorTable* from) {
  if (!to) return;
  if (!from) {
    to->count = 0;
    return;
  }
  // Only the source is held, so the caller must keep others off the destination during the copy.
  kit::BusyGuard hold(&from->busy, kFlagPollMs);
  to->count = from->count;
  std::memcpy(to->entries, from->entries, sizeof to->entries);
}
