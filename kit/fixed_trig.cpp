/*
 * Answers sines, cosines and angles from tables built on the first lookup and only read
 * afterwards; distances and roots are computed directly. Trig_Atan256 folds a vector into an
 * eighth of a turn for its table, then unfolds the result by the signs.
 */
#include "kit/fixed_trig.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace kit {

namespace {

struct Tables {
  std::array<int16_t, 256> cos{};
  std::array<int16_t, 256> sin{};
  // The 129th entry serves equal sides, ratio 128 of 128; values run from 0 to 32.
  std::array<uint8_t, 129> atan{};
};

int16_t Fixed(double v) {
  auto t = static_cast<int32_t>(std::trunc(4096.0 * v));
  return static_cast<int16_t>(std::max(t, -4095));
}

Tables MakeTables() {
  Tables t;
  for (int i = 0; i < 256; ++i) {
    const double a = 2.0 * std::numbers::pi * i / 256.0;
    t.cos[i] = Fixed(std::cos(a));
    t.sin[i] = Fixed(std::sin(a));
  }
  for (int k = 0; k <= 128; ++k) {
    t.atan[k] = static_cast<uint8_t>(std::lround(std::atan(k / 128.0) * 256.0 / (2.0 * std::numbers::pi)));
  }
  return t;
}

const Tables& TheTables() {
  static const Tables tables = MakeTables();
  return tables;
}

int64_t Magnitude(int32_t v) { return v == INT32_MIN ? 0 : std::abs(int64_t{v}); }

}  // namespace

int32_t Trig_Cos256(int32_t angle) { return TheTables().cos[angle & 255]; }

int32_t Trig_Sin256(int32_t angle) { return TheTables().sin[angle & 255]; }

int32_t Trig_Atan256(int32_t a, int32_t b) {
  const int64_t c = Magnitude(a);
  const int64_t m = Magnitude(b);
  if (c == 0 && m == 0) return 0;
  // Dividing the smaller side by the larger keeps the index within 0..128 and the divisor above 0.
  const auto& table = TheTables().atan;
  // t: the angle from the y axis, 0..64.
  const int32_t t = c < m ? table[(c * 128) / m] : 64 - table[(m * 128) / c];
  // (100, 100) has t = 64 - 32 = 32 and gives 32; (0, -5) has t = 0 and gives -64, which the mask
  // turns into 192.
  int32_t angle;
  if (b >= 0) {
    angle = a >= 0 ? 64 - t : 64 + t;
  } else {
    angle = a >= 0 ? t - 64 : -t - 64;
  }
  return angle & 255;
}

int64_t Gfx_ApproxDistance(int32_t dx, int32_t dy) {
  const int64_t a = std::abs(int64_t{dx});
  const int64_t b = std::abs(int64_t{dy});
  // For (30, 40): 70 - 15 - 7 + 1 = 49, where the true length is 50.
  const int64_t m = std::min(a, b);
  return a + b - (m >> 1) - (m >> 2) + (m >> 4);
}

int64_t Gfx_ISqrt(int64_t n) {
  if (n <= 0) return 0;
  return static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
}

float Gfx_InvSqrt(int64_t n) {
  const int64_t root = Gfx_ISqrt(n);
  return root == 0 ? 0.0f : static_cast<float>(1.0 / static_cast<double>(root));
}

}  // namespace kit
