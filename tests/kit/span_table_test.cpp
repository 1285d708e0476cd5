#include "kit/span_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <thread>

#include "tests/kit/draw_support.h"

namespace {

using drawtest::Px;
using drawtest::Surface;
using kit::SpanTable;

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = 0x0000FF;

// The ends of the circle around the origin of radius 3: rows 0, +-1, +-2, +-3.
TEST(Circle, MidpointEnds) {
  Surface s(40, 40);
  kit::Gfx_Circle(s.get(), 3, 20, -20, 20, -20);
  SpanTable& t = kit::Gfx_SpanTable();
  const int16_t half[] = {3, 3, 2, 1};
  for (int d = 0; d < 4; ++d) {
    for (int row : {20 - d, 20 + d}) {
      EXPECT_EQ(t.Row(row)->left, 20 - half[d]) << row;
      EXPECT_EQ(t.Row(row)->right, 20 + half[d]) << row;
    }
  }
}

TEST(Circle, TwoCentresTakeLeftFromAAndRightFromB) {
  Surface s(60, 40);
  kit::Gfx_Circle(s.get(), 3, 10, -20, 40, -22);
  SpanTable& t = kit::Gfx_SpanTable();
  // Rows of both circles.
  EXPECT_EQ(t.Row(20)->left, 7);
  EXPECT_EQ(t.Row(20)->right, 42);  // B's row 20 is its row -2: half width 2
  // Rows of A alone (17) and of B alone (25) take both ends from it.
  EXPECT_EQ(t.Row(17)->left, 9);
  EXPECT_EQ(t.Row(17)->right, 11);
  EXPECT_EQ(t.Row(25)->left, 39);
  EXPECT_EQ(t.Row(25)->right, 41);
}

TEST(Circle, FilledDiscIsSymmetric) {
  Surface s(41, 41);
  s.Fill(kWhite);
  kit::Gfx_Circle(s.get(), 12, 20, -20, 20, -20);
  kit::Gfx_FillSpans(s.get(), 12, -20, -20, nullptr, Px(kRed));
  EXPECT_EQ(s.CountRowNot(8, Px(kWhite)), s.CountRowNot(32, Px(kWhite)));
  EXPECT_EQ(s.CountRowNot(20, Px(kWhite)), 25);
  EXPECT_EQ(s.CountRowNot(7, Px(kWhite)), 0);
  for (int32_t y = 0; y < 41; ++y) {
    for (int32_t x = 0; x < 41; ++x) EXPECT_EQ(s.At(x, y), s.At(y, x)) << x << "," << y;
  }
}

// Circles reaching past every side of the surface write only its rows.
TEST(Circle, ClippedCirclesStayInside) {
  for (int32_t cy : {5, 0, -3, -17, -20, -25, -1000}) {
    for (int32_t r : {0, 1, 4, 30, 32767}) {
      Surface s(20, 20);
      s.Fill(kWhite);
      kit::Gfx_Circle(s.get(), r, 10, cy, 15, cy);
      kit::Gfx_FillSpans(s.get(), r, cy, cy, nullptr, Px(kRed));
    }
  }
  Surface s(20, 20);
  s.Fill(kWhite);
  kit::Gfx_Circle(s.get(), -1, 10, -10, 10, -10);
  kit::Gfx_Circle(s.get(), 40000, 10, -10, 10, -10);
  SUCCEED() << "no write outside the surface";
}

// The table grows past 2,048 rows with the surface.
TEST(SpanTable, GrowsToTheSurfaceHeight) {
  Surface s(16, 3000);
  s.Fill(kWhite);
  kit::Gfx_Circle(s.get(), 4, 8, -2990, 8, -2990);
  kit::Gfx_FillSpans(s.get(), 4, -2990, -2990, nullptr, Px(kRed));
  EXPECT_GE(kit::Gfx_SpanTable().rows(), 3000);
  EXPECT_EQ(s.At(8, 2990), Px(kRed));
  EXPECT_EQ(s.At(8, 2986), Px(kRed));
  EXPECT_EQ(s.At(8, 2994), Px(kRed));
  EXPECT_EQ(s.At(8, 2995), Px(kWhite));
}

// A short surface after a tall one: rows of the grown table below the short
// surface are neither written nor read.
TEST(SpanTable, WritesCheckTheSurfaceNotOnlyTheTable) {
  {
    Surface tall(8, 2500);
    kit::Gfx_Circle(tall.get(), 1, 4, -4, 4, -4);
  }
  SpanTable& t = kit::Gfx_SpanTable();
  ASSERT_GE(t.rows(), 2500);
  t.Row(21)->left = 11;
  t.Row(21)->right = 12;
  Surface s(20, 20);
  kit::Gfx_Circle(s.get(), 5, 10, -18, 10, -18);
  EXPECT_EQ(t.Row(21)->left, 11);
  EXPECT_EQ(t.Row(21)->right, 12);
  EXPECT_EQ(t.Row(18)->left, 5);
  EXPECT_EQ(t.Row(19)->right, 15);
}

// Each thread has its own table: a circle written on another thread between
// this thread's circle and its fill changes nothing here.
TEST(SpanTable, OneTablePerThread) {
  Surface s(40, 40), other(40, 40);
  s.Fill(kWhite);
  kit::Gfx_Circle(s.get(), 5, 20, -20, 20, -20);
  std::thread([&] { kit::Gfx_Circle(other.get(), 15, 3, -20, 35, -20); }).join();
  kit::Gfx_FillSpans(s.get(), 5, -20, -20, nullptr, Px(kRed));
  EXPECT_EQ(s.CountRowNot(20, Px(kWhite)), 11);
  EXPECT_EQ(s.At(3, 20), Px(kWhite));
}

TEST(SpanTable, EndsClampToSixteenBits) {
  SpanTable& t = kit::Gfx_SpanTable();
  t.Reserve(4);
  t.SetLeft(1, 100000);
  t.SetRight(1, -100000);
  EXPECT_EQ(t.Row(1)->left, 32767);
  EXPECT_EQ(t.Row(1)->right, -32768);
  t.SetLeft(-1, 5);
  t.SetLeft(int64_t{1} << 40, 5);
  EXPECT_EQ(t.Row(-1), nullptr);
}

TEST(FillSpans, RowWithRightLeftOfLeftStaysEmpty) {
  Surface s(20, 10);
  s.Fill(kWhite);
  SpanTable& t = kit::Gfx_SpanTable();
  t.Reserve(10);
  for (int r = 0; r < 10; ++r) {
    t.SetLeft(r, 2);
    t.SetRight(r, 30);  // clamped to the last column
  }
  t.SetLeft(4, 9);
  t.SetRight(4, 8);
  kit::Gfx_FillSpans(s.get(), 1, -5, -3, nullptr, Px(kRed));
  EXPECT_EQ(s.CountRowNot(1, Px(kWhite)), 0);
  EXPECT_EQ(s.CountRowNot(2, Px(kWhite)), 18);
  EXPECT_EQ(s.CountRowNot(4, Px(kWhite)), 0);
  EXPECT_EQ(s.CountRowNot(6, Px(kWhite)), 18);
  EXPECT_EQ(s.CountRowNot(7, Px(kWhite)), 0);
}

TEST(SpanWrite, BlendAndDepthRule) {
  struct Case {
    const char* what;
    kit::PixelBlendFn blend;
    int32_t alpha;
    bool depthRow;
    int16_t depth;
    uint16_t expect[3];
    int16_t expectDepth[3];
  };
  // Stored depths 4, 5, 6; current pixels 0xFFFF; new pixel 0.
  const Case cases[] = {
      {"opaque, no depth", nullptr, 0, false, 5, {0, 0, 0}, {4, 5, 6}},
      {"opaque, depth 5", nullptr, 0, true, 5, {0, 0, 0xFFFF}, {5, 5, 6}},
      {"blend 64", kit::Pixel565_Blend, 64, false, 5, {0x39E7, 0x39E7, 0x39E7}, {4, 5, 6}},
      {"blend with alpha 0 is opaque", kit::Pixel565_Blend, 0, true, 6, {0, 0, 0}, {6, 6, 6}},
      {"half, depth 4", kit::Pixel565_Half, 128, true, 4, {0x7BEF, 0xFFFF, 0xFFFF}, {4, 5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint16_t row[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    int16_t depths[3] = {4, 5, 6};
    kit::Gfx_SpanWrite(row, 0, 3, c.depthRow ? depths : nullptr, &c.depth, c.blend, c.alpha);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(row[i], c.expect[i]) << i;
      EXPECT_EQ(depths[i], c.expectDepth[i]) << i;
    }
  }
  uint16_t row[2] = {1, 1};
  kit::Gfx_SpanWrite(row, 0, 0, nullptr, nullptr, nullptr, 0);
  kit::Gfx_SpanWrite(row, 0, -5, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(row[0], 1);
}

// Opaque spans under the depth rule are written several pixels at a time:
// every length and starting offset (whole groups, tails, unaligned rows) and
// stored depths on both sides of the new one, extremes included, must give
// what the rule gives one pixel at a time.
TEST(SpanWrite, OpaqueDepthSpansOfEveryLengthAndOffsetFollowThePixelRule) {
  const int16_t storedCycle[] = {INT16_MIN, -30000, 6, 7, 8, 7, 32767, -1, 0, 7, 6, 100, 8};
  const int16_t newDepths[] = {7, INT16_MIN, 32767, -1};
  constexpr int kRow = 64;
  for (int16_t depth : newDepths) {
    for (int offset = 0; offset < 8; ++offset) {
      for (int count = 0; offset + count <= kRow; ++count) {
        SCOPED_TRACE(testing::Message() << "depth " << depth << " offset " << offset << " count " << count);
        uint16_t row[kRow], expect[kRow];
        int16_t depths[kRow], expectDepths[kRow];
        for (int i = 0; i < kRow; ++i) {
          row[i] = expect[i] = static_cast<uint16_t>(0x1000 + i);
          depths[i] = expectDepths[i] = storedCycle[(i + count) % std::size(storedCycle)];
        }
        for (int i = offset; i < offset + count; ++i) {
          if (expectDepths[i] > depth) continue;
          expectDepths[i] = depth;
          expect[i] = 0xBEEF;
        }
        kit::Gfx_SpanWrite(row + offset, 0xBEEF, count, depths + offset, &depth, nullptr, 0);
        ASSERT_TRUE(std::equal(row, row + kRow, expect));
        ASSERT_TRUE(std::equal(depths, depths + kRow, expectDepths));
      }
    }
  }
}

}  // namespace
