/*
 * Checks the corner lists that kit's geometry functions produce for arrows, arrow heads and
 * callout boxes against fixed coordinates. The parameterized tests run one body over a table of
 * cases, while plain tests cover refused input, rotation and coordinates near the int32 limit.
 * Points are compared by index, so the tables fix the order in which an outline is drawn as well
 * as its shape.
 */
#include "kit/geom_outlines.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kit::PointF;

// got carries no length of its own, so it must hold at least want.size() points. Entries after
// that are not looked at.
void ExpectPoints(const PointF* got, const std::vector<PointF>& want) {
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_FLOAT_EQ(got[i].x, want[i].x) << "point " << i;
    EXPECT_FLOAT_EQ(got[i].y, want[i].y) << "point " << i;
  }
}

struct ArrowCase {
  // Becomes the suffix of the gtest test name, so it has to be unique within the table and free of
  // spaces.
  const char* name;
  PointF tip, tail;
  // length is supplied by the caller and equals the tip-to-tail distance: Diagonal passes 10 for
  // (0,0) to (6,8). head sets both the depth of the head and the reach of its wings, so head 5
  // puts the base at (3,4) and the first wing at (3,4) + 5 * (0.8,-0.6) = (7,1).
  float head, length, half;
  std::vector<PointF> points;
};

class ArrowOutline : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(ArrowOutline, RunsTailHeadTipHeadTail) {
  const ArrowCase& c = GetParam();
  PointF out[kit::kArrowOutlinePoints];
  ASSERT_EQ(kit::Geom_ArrowOutline(c.tip.x, c.tip.y, c.tail.x, c.tail.y, out, c.head, c.length,
                                   c.half),
            1);
  ExpectPoints(out, c.points);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArrowOutline,
    ::testing::Values(
        ArrowCase{"Horizontal", {0, 0}, {10, 0}, 2, 10, 1,
                  {{10, 1}, {2, 1}, {2, 2}, {0, 0}, {2, -2}, {2, -1}, {10, -1}}},
        // The normal keeps a positive x: (1, 0) for a segment pointing up or down.
        ArrowCase{"Up", {0, 0}, {0, 10}, 2, 10, 1,
                  {{1, 10}, {1, 2}, {2, 2}, {0, 0}, {-2, 2}, {-1, 2}, {-1, 10}}},
        ArrowCase{"Down", {0, 10}, {0, 0}, 2, 10, 1,
                  {{1, 0}, {1, 8}, {2, 8}, {0, 10}, {-2, 8}, {-1, 8}, {-1, 0}}},
        ArrowCase{"Diagonal", {0, 0}, {6, 8}, 5, 10, 0.5f,
                  {{6.4f, 7.7f}, {3.4f, 3.7f}, {7, 1}, {0, 0}, {-1, 7}, {2.6f, 4.3f},
                   {5.6f, 8.3f}}}),
    [](const auto& info) { return info.param.name; });

TEST(ArrowOutline, NeedsASegmentLength) {
  PointF out[kit::kArrowOutlinePoints];
  EXPECT_EQ(kit::Geom_ArrowOutline(0, 0, 10, 0, out, 2, 0, 1), 0);
}

TEST(ArrowHeadCorners, TurnsTheLocalPointsAboutTheCentre) {
  PointF out[kit::kArrowHeadPoints];
  // Upright: notch, right wing, tip, left wing.
  ASSERT_EQ(kit::Geom_ArrowHeadCorners(10, 20, out, 5, 1, 2, 3, 0, 1), 1);
  ExpectPoints(out, {{10, 19}, {13, 17}, {10, 25}, {7, 17}});
  // A quarter turn: (x, y) lands at (cx + y, cy - x).
  ASSERT_EQ(kit::Geom_ArrowHeadCorners(10, 20, out, 5, 1, 2, 3, 1, 0), 1);
  // The right wing is (3,-3) in local terms, so it lands at (10 - 3, 20 - 3) = (7,17).
  ExpectPoints(out, {{9, 20}, {7, 17}, {15, 20}, {7, 23}});
}

struct CalloutCase {
  const char* name;
  POINT anchor;
  // 6 when the anchor is diagonal to the box: the nearest corner gives way to two points, 2 units
  // along each side. 7 when it faces a side: all corners stay and the pointer opens around that
  // side's midpoint. -1 when it is inside or on the border.
  int32_t count;
  std::vector<POINT> points;  // after the anchor
};

class CalloutOutline : public ::testing::TestWithParam<CalloutCase> {};

TEST_P(CalloutOutline, PointsItsPointerAtTheAnchor) {
  const CalloutCase& c = GetParam();
  const RECT rect{10, 10, 30, 20};  // midpoints (20, 15)
  POINT out[kit::kCalloutMaxPoints] = {};
  ASSERT_EQ(kit::Geom_CalloutOutline(c.anchor.x, c.anchor.y, rect, 2, out), c.count);
  // The anchor is expected in out[0] even in the cases that return -1.
  EXPECT_EQ(out[0].x, c.anchor.x);
  EXPECT_EQ(out[0].y, c.anchor.y);
  for (size_t i = 0; i < c.points.size(); ++i) {
    EXPECT_EQ(out[i + 1].x, c.points[i].x) << "point " << i + 1;
    EXPECT_EQ(out[i + 1].y, c.points[i].y) << "point " << i + 1;
  }
  // The -1 cases list no points, so the size comparison would fail for them.
  if (c.count > 0) {
    EXPECT_EQ(c.points.size() + 1, static_cast<size_t>(c.count));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalloutOutline,
    ::testing::Values(
        CalloutCase{"UpLeft", {0, 0}, 6, {{12, 10}, {30, 10}, {30, 20}, {10, 20}, {10, 12}}},
        CalloutCase{"DownLeft", {0, 30}, 6, {{10, 18}, {10, 10}, {30, 10}, {30, 20}, {12, 20}}},
        CalloutCase{"Left", {0, 15}, 7,
                    {{10, 13}, {10, 10}, {30, 10}, {30, 20}, {10, 20}, {10, 17}}},
        CalloutCase{"Above", {20, 0}, 7,
                    {{22, 10}, {30, 10}, {30, 20}, {10, 20}, {10, 10}, {18, 10}}},
        CalloutCase{"AboveOnTheLeftEdge", {10, 0}, 7,
                    {{22, 10}, {30, 10}, {30, 20}, {10, 20}, {10, 10}, {18, 10}}},
        CalloutCase{"Below", {20, 30}, 7,
                    {{18, 20}, {10, 20}, {10, 10}, {30, 10}, {30, 20}, {22, 20}}},
        CalloutCase{"Inside", {20, 15}, -1, {}},
        CalloutCase{"OnTheBorder", {30, 20}, -1, {}},
        CalloutCase{"UpRight", {40, 0}, 6, {{30, 12}, {30, 20}, {10, 20}, {10, 10}, {28, 10}}},
        CalloutCase{"DownRight", {40, 30}, 6, {{28, 20}, {10, 20}, {10, 10}, {30, 10}, {30, 18}}},
        CalloutCase{"Right", {40, 15}, 7,
                    {{30, 17}, {30, 20}, {10, 20}, {10, 10}, {30, 10}, {30, 13}}}),
    [](const auto& info) { return info.param.name; });

TEST(CalloutOutline, ExtremeRectanglesDoNotOverflow) {
  const RECT rect{INT32_MAX - 10, 0, INT32_MAX, 10};
  POINT out[kit::kCalloutMaxPoints];
  EXPECT_EQ(kit::Geom_CalloutOutline(0, -5, rect, INT32_MAX, out), 6);
  // top + size is 0 + INT32_MAX here, which still just fits; left + size does not.
  EXPECT_EQ(out[2].x, INT32_MAX);
  EXPECT_EQ(out[5].y, INT32_MAX);
  EXPECT_EQ(kit::Geom_CalloutOutline(INT32_MAX - 5, 20, rect, 1, out), 7);
  // left + right exceeds int32, yet the midpoint must come out as INT32_MAX - 5.
  EXPECT_EQ(out[1].x, INT32_MAX - 6);  // the midpoint less the pointer's half-width
}

}  // namespace
