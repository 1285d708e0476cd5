/*
 * Pins the integer results of the 256-step sine and cosine, the arctangent and the distance and
 * root helpers. A full turn is 256 steps and 4096 stands for 1.0. Hand-picked values come first,
 * then comparisons with the standard maths functions tie the same code to the real curves.
 */
#include "kit/fixed_trig.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <random>

namespace {

struct TableCase {
  int32_t (*fn)(int32_t);
  const char* name;
  int32_t angle;
  int32_t value;
};

TEST(FixedTrig, TableSpotValues) {
  const TableCase cases[] = {
      {kit::Trig_Cos256, "cos", 0, 4096},
      {kit::Trig_Cos256, "cos", 1, 4094},
      {kit::Trig_Cos256, "cos", 2, 4091},
      {kit::Trig_Cos256, "cos", 64, 0},
      {kit::Trig_Cos256, "cos", 128, -4095},
      {kit::Trig_Cos256, "cos", 192, 0},
      {kit::Trig_Sin256, "sin", 1, 100},
      {kit::Trig_Sin256, "sin", 2, 200},
      {kit::Trig_Sin256, "sin", 3, 301},
      {kit::Trig_Sin256, "sin", 32, 2896},
      {kit::Trig_Sin256, "sin", 64, 4096},
      {kit::Trig_Sin256, "sin", 192, -4095},
      {kit::Trig_Sin256, "sin", 128, 0},
      {kit::Trig_Cos256, "cos", 256 + 1, 4094},  // angles wrap
      {kit::Trig_Sin256, "sin", -255, 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.fn(c.angle), c.value) << c.name << "(" << c.angle << ")";
  }
}

TEST(FixedTrig, TablesTruncateTowardZero) {
  for (int i = 0; i < 256; ++i) {
    const double a = 2.0 * std::numbers::pi * i / 256.0;
    const auto c = static_cast<int32_t>(std::trunc(4096.0 * std::cos(a)));
    const auto s = static_cast<int32_t>(std::trunc(4096.0 * std::sin(a)));
    // The product for cosine 1 is 4094.8, cut to 4094. An exact -1 is held as -4095, so the two
    // extremes are not symmetric.
    EXPECT_EQ(kit::Trig_Cos256(i), c == -4096 ? -4095 : c) << i;
    EXPECT_EQ(kit::Trig_Sin256(i), s == -4096 ? -4095 : s) << i;
  }
}

TEST(FixedTrig, AtanSpotValues) {
  struct Case {
    int32_t a, b, angle;
  };
  // The first argument points along angle 0 and the second along 64, so (1, 2) is 63.4 degrees or
  // 45 steps. INT_MIN gives what 0 would: (INT_MIN, 7) is 64.
  const Case cases[] = {{0, 0, 0},     {1, 0, 0},     {0, 1, 64},      {-1, 0, 128},   {0, -1, 192},
                        {1, 1, 32},    {1, 2, 45},    {-5, 0, 128},    {3, -3, 224},   {-3, 3, 96},
                        {-3, -3, 160}, {INT_MIN, 0, 0}, {0, INT_MIN, 0}, {INT_MAX, INT_MAX, 32},
                        {INT_MIN, 7, 64}};
  for (const auto& c : cases) {
    EXPECT_EQ(kit::Trig_Atan256(c.a, c.b), c.angle) << c.a << ", " << c.b;
  }
}

// Within one step of the exact angle in every direction.
TEST(FixedTrig, AtanFollowsAtan2) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> v(-100000, 100000);
  for (int i = 0; i < 5000; ++i) {
    const int32_t a = v(rng), b = v(rng);
    if (a == 0 && b == 0) continue;
    const double exact = std::atan2(b, a) * 128.0 / std::numbers::pi;
    // Adding 512 keeps fmod's argument positive, and the next line makes the gap signed: 255
    // against exact -0.5 gives 255.5, then -0.5.
    double diff = std::fmod(kit::Trig_Atan256(a, b) - exact + 512.0, 256.0);
    if (diff > 128.0) diff -= 256.0;
    EXPECT_LE(std::abs(diff), 1.0) << a << ", " << b;
  }
}

TEST(FixedTrig, Measures) {
  // The sum loses half and a quarter of the smaller side and regains a sixteenth, each rounded
  // down: 7 - 1 - 0 + 0.
  EXPECT_EQ(kit::Gfx_ApproxDistance(3, 4), 6);
  EXPECT_EQ(kit::Gfx_ApproxDistance(10, 0), 10);
  EXPECT_EQ(kit::Gfx_ApproxDistance(-4, -3), 6);
  // The magnitude of INT_MIN does not fit int32_t, so this needs 64 bits: 2818572288.
  EXPECT_EQ(kit::Gfx_ApproxDistance(INT_MIN, INT_MIN),
            2147483648ll * 2 - (2147483648ll >> 1) - (2147483648ll >> 2) + (2147483648ll >> 4));
  EXPECT_EQ(kit::Gfx_ISqrt(0), 0);
  EXPECT_EQ(kit::Gfx_ISqrt(-5), 0);
  EXPECT_EQ(kit::Gfx_ISqrt(10), 3);
  EXPECT_EQ(kit::Gfx_ISqrt(16), 4);
  EXPECT_EQ(kit::Gfx_ISqrt(int64_t{1} << 62), int64_t{1} << 31);
  EXPECT_EQ(kit::Gfx_InvSqrt(0), 0.0f);
  // The divisor is the whole-number root, 3 for 10.
  EXPECT_EQ(kit::Gfx_InvSqrt(10), 1.0f / 3.0f);
  EXPECT_EQ(kit::Gfx_InvSqrt(1), 1.0f);
}

}  // namespace
