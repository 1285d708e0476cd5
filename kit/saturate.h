// Conversions to a narrower integer that saturate instead of overflowing:
// a wider integer held to the target's range, and a double truncated toward
// zero and held likewise (NaN gives 0).
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace kit {

template <std::signed_integral T>
constexpr T Saturate(int64_t v) {
  return static_cast<T>(
      std::clamp<int64_t>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

template <std::signed_integral T>
T SaturateTrunc(double v) {
  constexpr T kMin = std::numeric_limits<T>::min(), kMax = std::numeric_limits<T>::max();
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(kMax)) return kMax;
  if (v <= static_cast<double>(kMin)) return kMin;
  return static_cast<T>(v);
}

constexpr int16_t ClampI16(int64_t v) { return Saturate<int16_t>(v); }
constexpr int32_t ClampI32(int64_t v) { return Saturate<int32_t>(v); }
inline int32_t TruncI32(double v) { return SaturateTrunc<int32_t>(v); }
inline int64_t TruncI64(double v) { return SaturateTrunc<int64_t>(v); }

}  // namespace kit
