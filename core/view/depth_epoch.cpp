/*
 * Lets flat frames share one depth plane by raising a base depth from frame to frame, so the plane
 * is seldom cleared.
 */
#include "core/view/depth_epoch.h"

#include <algorithm>
#include <atomic>

namespace {

int32_t Load(const DepthEpoch* epoch) {
  return std::atomic_ref<const int32_t>(epoch->base).load(std::memory_order_relaxed);
}

void Store(DepthEpoch* epoch, int32_t base) {
  std::atomic_ref<int32_t>(epoch->base).store(base, std::memory_order_relaxed);
}

}  // namespace

void DepthEpoch_Forget(DepthEpoch* epoch) { Store(epoch, kDepthEpochNone); }

bool DepthEpoch_BeginFrame(DepthEpoch* epoch, bool perspective, bool clears) {
  const int32_t base = Load(epoch);
  if (perspective) {
    Store(epoch, kDepthEpochNone);
    return clears;
  }
  if (!clears) return false;
  // Bases run 128, 384 and so on, giving depths 0 to 255, then 256 to 511. After 32384 another
  // step would pass the last base, so the plane is cleared and the base returns to 128.
  if (base < kDepthEpochFirstBase || base > kDepthEpochLastBase - kDepthEpochStep) {
    Store(epoch, kDepthEpochFirstBase);
    return true;
  }
  Store(epoch, base + kDepthEpochStep);
  return false;
}

int16_t DepthEpoch_Depth(const DepthEpoch* epoch, int32_t depth) {
  const int32_t base = Load(epoch);
  if (base == kDepthEpochNone) return static_cast<int16_t>(depth);
  return static_cast<int16_t>(base + std::clamp(depth, -kDepthEpochBelow, kDepthEpochAbove));
}
