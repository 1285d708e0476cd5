#include "kit/raster3d.h"
#include "kit/line_depth.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <vector>

#include "tests/kit/draw_support.h"

namespace {

using drawtest::Px;
using drawtest::Surface;
using kit::Building;
using kit::BuildingPoint;
using kit::PixelOps;

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kWall = 0x004080C0;
constexpr COLORREF kEdge = 0x00202020;

PixelOps OpsOf(Surface& s, int32_t alpha) {
  PixelOps ops{};
  kit::Gfx_PixelOps(s.section()->dsBitfields, &ops.fromColour, &ops.toColour, &ops.blend, alpha);
  return ops;
}

TEST(DepthColumn, InterpolatesDepthAndSparesTheTopRows) {
  Surface s(10, 30, true);
  s.Fill(kWhite);
  kit::Gfx3D_DepthColumn(s.get(), 5, -20, -20, -10, 100, Px(kEdge));
  for (int row = 10; row <= 20; ++row) {
    EXPECT_EQ(s.At(5, row), Px(kEdge)) << row;
    EXPECT_EQ(s.Depth(5, row), (20 - row) * 10) << row;
  }
  EXPECT_EQ(s.CountNot(Px(kWhite)), 11);
  kit::Gfx3D_DepthColumn(s.get(), 2, -5, -5, 3, 80, Px(kEdge));
  EXPECT_EQ(s.At(2, 1), Px(kWhite));
  EXPECT_EQ(s.At(2, 0), Px(kWhite));
  EXPECT_EQ(s.At(2, 2), Px(kEdge));
  kit::Gfx3D_DepthColumn(s.get(), 3, -5, -5, -5, 80, Px(kEdge));
  kit::Gfx3D_DepthColumn(s.get(), -1, -5, -5, -9, 80, Px(kEdge));
  kit::Gfx3D_DepthColumn(s.get(), 10, -5, -5, -9, 80, Px(kEdge));
  kit::Gfx3D_DepthColumn(s.get(), 3, INT_MIN, INT_MAX, INT_MIN + 1, 32767, Px(kEdge));
  EXPECT_EQ(s.CountNot(Px(kWhite)), 11 + 4 + 28) << "the last column covers rows 2..29 with clamped depths";
}

TEST(StripedColumn, BandsFollowTheWrittenDepth) {
  Surface s(10, 60, true);
  s.Fill(kWhite);
  PixelOps ops = OpsOf(s, 2);
  // Depth 2 per row; bands of 10 depth units.
  kit::Gfx3D_StripedColumn(s.get(), 4, -55, -55, -5, 100, Px(kWall), 10, Px(kEdge), nullptr, 2);
  EXPECT_EQ(s.At(4, 55), Px(kWall)) << "the first written pixel takes the first colour";
  int changes = 0;
  for (int row = 54; row >= 5; --row) changes += s.At(4, row) != s.At(4, row + 1);
  EXPECT_GE(changes, 8);
  EXPECT_LE(changes, 11);
  Surface flat(10, 60);
  flat.Fill(kWhite);
  kit::Gfx3D_StripedColumn(flat.get(), 4, -55, -55, -5, 100, Px(kWall), 10, Px(kEdge), &ops, 2);
  for (int row = 5; row <= 55; ++row) EXPECT_EQ(flat.At(4, row), Px(kWall)) << "no depth buffer: plain";
  Surface none(10, 60, true);
  none.Fill(kWhite);
  kit::Gfx3D_StripedColumn(none.get(), 4, -55, -55, -5, 100, Px(kWall), 0, Px(kEdge), &ops, 2);
  EXPECT_EQ(none.CountNot(Px(kWhite)), 0) << "stripe 0";
}

TEST(Wall, ExactAtTheSecondEnd) {
  Surface s(40, 40, true);
  s.Fill(kWhite);
  PixelOps ops = OpsOf(s, 2);
  kit::Gfx3D_Wall(s.get(), 5, -30, 10, 25, -25, 12, 50, Px(kWall), 20, Px(kEdge), nullptr, 2);
  // Column 25 runs from row 25 up to row 13.
  EXPECT_NE(s.At(25, 25), Px(kWhite));
  EXPECT_NE(s.At(25, 13), Px(kWhite));
  EXPECT_EQ(s.At(25, 12), Px(kWhite));
  EXPECT_EQ(s.At(25, 26), Px(kWhite));
  EXPECT_EQ(s.At(26, 20), Px(kWhite));
  const uint64_t before = s.Hash();
  kit::Gfx3D_Wall(s.get(), 7, -30, 10, 7, -10, 12, 50, Px(kWall), 20, Px(kEdge), &ops, 2);
  EXPECT_EQ(s.Hash(), before) << "x0 = x1";
  kit::Gfx3D_Wall(s.get(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 50, Px(kWall), 20,
                  Px(kEdge), &ops, 2);
}

TEST(EdgeSide, Directions) {
  struct Case {
    POINT a, b;
    int32_t side, direction;
  };
  const Case cases[] = {
      {{0, 0}, {2, 10}, 1, 4}, {{0, 0}, {2, 10}, 2, 2},   {{0, 0}, {5, 5}, 1, 4},
      {{0, 0}, {10, 2}, 1, 1}, {{0, 0}, {10, 2}, 2, 3},   {{0, 0}, {-10, -2}, 1, 1},
      {{0, 0}, {10, -2}, 1, 3}, {{0, 0}, {10, -2}, 2, 1}, {{0, 0}, {-10, 2}, 1, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kit::Gfx3D_EdgeSide(c.a, c.b, c.side), c.direction)
        << c.b.x << "," << c.b.y << " side " << c.side;
  }
}

Building BuildingOf(const std::vector<BuildingPoint>& pts, int16_t roofDepth, int16_t stripe, COLORREF wall) {
  return Building{pts.data(), static_cast<int16_t>(pts.size()), roofDepth, stripe, wall, kEdge};
}

// A square footprint from (10, 40) to (30, 50) raised 15 rows.
std::vector<BuildingPoint> Square(int32_t h) {
  return {{10, 50, h}, {30, 50, h}, {30, 40, h}, {10, 40, h}, {10, 50, h}};
}

TEST(ExtrudedPolygon, HigherRoofStaysInFront) {
  Surface s(50, 60, true);
  s.Fill(kWhite);
  const auto pts = Square(15);
  const Building high = BuildingOf(pts, 200, 10, kWall);
  kit::Gfx_ExtrudedPolygon(s.get(), &high, 128);
  const uint16_t roof = s.At(20, 30);
  EXPECT_NE(roof, Px(kWhite));
  EXPECT_EQ(s.Depth(20, 30), 200);
  const Building low = BuildingOf(pts, 100, 10, 0x00FF0000);
  kit::Gfx_ExtrudedPolygon(s.get(), &low, 128);
  EXPECT_EQ(s.At(20, 30), roof) << "the lower roof is behind";
  EXPECT_EQ(s.Depth(20, 30), 200);
}

TEST(ExtrudedPolygon, WallsSpareTheTwoTopRows) {
  Surface s(50, 60, true);
  s.Fill(kWhite);
  const std::vector<BuildingPoint> pts = {{10, 20, 40}, {30, 22, 40}};
  const Building b = BuildingOf(pts, 300, 10, kWall);
  kit::Gfx_ExtrudedPolygon(s.get(), &b, 128);
  EXPECT_EQ(s.CountRowNot(0, Px(kWhite)), 0);
  EXPECT_EQ(s.CountRowNot(1, Px(kWhite)), 0);
  EXPECT_GT(s.CountRowNot(2, Px(kWhite)), 15);
}

TEST(ExtrudedPolygon, StripeZeroLeavesOutTheWalls) {
  Surface striped(50, 60, true), plain(50, 60, true);
  striped.Fill(kWhite);
  plain.Fill(kWhite);
  const auto pts = Square(15);
  const Building a = BuildingOf(pts, 200, 10, kWall), b = BuildingOf(pts, 200, 0, kWall);
  kit::Gfx_ExtrudedPolygon(striped.get(), &a, 128);
  kit::Gfx_ExtrudedPolygon(plain.get(), &b, 128);
  // Below the roof on the front wall: wall bands, or nothing but white.
  EXPECT_NE(striped.At(20, 45), Px(kWhite));
  EXPECT_EQ(plain.At(20, 45), Px(kWhite));
  EXPECT_EQ(plain.At(10, 45), Px(kEdge)) << "vertical edges are still drawn";
  EXPECT_EQ(plain.At(20, 50), Px(kEdge)) << "the base outline too";
  EXPECT_NE(plain.At(20, 30), Px(kWhite)) << "and the roof";
}

TEST(ExtrudedPolygon, TwoPointsMakeOneWallWithoutRoof) {
  Surface s(50, 60, true);
  s.Fill(kWhite);
  const std::vector<BuildingPoint> pts = {{10, 50, 20}, {30, 50, 20}};
  const Building b = BuildingOf(pts, 200, 10, kWall);
  kit::Gfx_ExtrudedPolygon(s.get(), &b, 2);
  EXPECT_EQ(s.At(20, 50), Px(kEdge)) << "base line";
  EXPECT_EQ(s.At(10, 40), Px(kEdge)) << "left edge";
  EXPECT_EQ(s.At(30, 40), Px(kEdge)) << "right edge";
  EXPECT_NE(s.At(20, 40), Px(kWhite)) << "wall";
  EXPECT_EQ(s.CountRowNot(29, Px(kWhite)), 0) << "no roof above the wall";
  EXPECT_EQ(s.CountNot(Px(kWhite)), 21 * 21);
}

TEST(ExtrudedPolygon, NothingWithoutPoints) {
  Surface s(20, 20, true);
  s.Fill(kWhite);
  const std::vector<BuildingPoint> pts = {{5, 5, 5}};
  Building b = BuildingOf(pts, 200, 10, kWall);
  b.count = 0;
  kit::Gfx_ExtrudedPolygon(s.get(), &b, 128);
  b.count = -4;
  kit::Gfx_ExtrudedPolygon(s.get(), &b, 128);
  kit::Gfx_ExtrudedPolygon(s.get(), nullptr, 128);
  EXPECT_EQ(s.CountNot(Px(kWhite)), 0);
  const std::vector<BuildingPoint> far = {{INT_MIN, INT_MIN, INT_MAX}, {INT_MAX, INT_MAX, INT_MIN}, {0, 10, 5}};
  b = BuildingOf(far, 200, 10, kWall);
  kit::Gfx_ExtrudedPolygon(s.get(), &b, 128);
}

TEST(RoofPolygon, OneRowIsOneSpan) {
  Surface s(30, 20, true);
  s.Fill(kWhite);
  const POINT pts[] = {{12, 8}, {4, 8}, {20, 8}};
  const int16_t depth = 7;
  kit::Gfx3D_RoofPolygon(s.get(), 3, pts, &depth, &depth, kWall, kEdge, 0);
  EXPECT_EQ(s.CountRowNot(8, Px(kWhite)), 17);
  EXPECT_EQ(s.At(4, 8), Px(kWall));
  EXPECT_EQ(s.At(20, 8), Px(kWall));
  EXPECT_EQ(s.CountNot(Px(kWhite)), 17);
  kit::Gfx3D_RoofPolygon(s.get(), 2, pts, &depth, &depth, kWall, kEdge, 0);
  EXPECT_EQ(s.CountNot(Px(kWhite)), 17) << "two points draw nothing";
}

// A roof drawn by a thread that drew something else before must look the
// same as one drawn with a fresh span table: rows an edge walk gives only
// one end must not take the other end left over from the earlier drawing.
TEST(RoofPolygon, DoesNotDependOnWhatTheThreadDrewBefore) {
  auto draw = [](bool dirtyFirst) {
    std::vector<uint16_t> pixels;
    std::thread t([&] {
      const int16_t depth = 7;
      if (dirtyFirst) {
        Surface earlier(800, 480, true);
        POINT outline[8];
        int32_t m = 0;
        kit::Gfx_ThickSegmentOutline(3, 100, 296, 120, 296, outline, &m);
        kit::Gfx3D_RoofPolygon(earlier.get(), m, outline, &depth, &depth, kWall, kEdge, 0);
      }
      Surface s(800, 480, true);
      s.Fill(kWhite);
      POINT outline[8];
      int32_t m = 0;
      kit::Gfx_ThickSegmentOutline(3, 400, 273, -560, 293, outline, &m);
      kit::Gfx3D_RoofPolygon(s.get(), m, outline, &depth, &depth, kWall, kEdge, 0);
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 800; ++x) pixels.push_back(s.At(x, y));
    });
    t.join();
    return pixels;
  };
  const std::vector<uint16_t> fresh = draw(false), afterOther = draw(true);
  ASSERT_EQ(fresh.size(), afterOther.size());
  int differing = 0;
  for (size_t i = 0; i < fresh.size(); ++i) differing += fresh[i] != afterOther[i];
  EXPECT_EQ(differing, 0);
}

// Every pixel of `moved` (the drawing shifted by dx, dy) that has its
// counterpart on `inside` keeps that counterpart's colour and depth, and
// part of the drawing stays on the surface.
void ExpectMovedAsDrawnInside(Surface& inside, Surface& moved, int32_t dx, int32_t dy) {
  const int32_t w = inside.width(), h = inside.height();
  int compared = 0, differing = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t fx = x - dx, fy = y - dy;
      if (fx < 0 || fx >= w || fy < 0 || fy >= h) continue;
      ++compared;
      differing += moved.At(x, y) != inside.At(fx, fy) || moved.Depth(x, y) != inside.Depth(fx, fy);
    }
  EXPECT_GT(compared, 0);
  EXPECT_EQ(differing, 0);
  EXPECT_GT(moved.CountNot(Px(kWhite)), 0) << "part of the road stays on the surface";
}

// Edge walks wholly inside the surface skip the per-pixel tests; one that
// crosses a border tests each pixel. A road piece moved across each border
// (and two corners) keeps every pixel that stays on the surface as it was
// drawn wholly inside, edge mixes, depths and fill alike.
TEST(FlatPolygon, PixelsAreTheSameWhetherTheOutlineCrossesTheBorderOrNot) {
  struct Case {
    const char* name;
    int32_t dx, dy;  // the move, in pixels
  };
  const Case cases[] = {{"left", -30, 0},   {"right", 34, 0},       {"top", 0, -25},
                        {"bottom", 0, 27},  {"top left", -31, -24}, {"bottom right", 35, 26}};
  const COLORREF fill = 0x0000C0FF, outline = 0x00404040;
  kit::DrawStyle st{};
  st.fillColour = &fill;
  st.outlineColour = &outline;
  st.depth = 4;
  const int32_t kW = 90, kH = 60;
  // Two pieces of one road: a shallow one and a steep one, so both walks run.
  const int32_t ends[][4] = {{20, 22, 70, 34}, {70, 34, 58, 52}};
  auto draw = [&](Surface& s, int32_t dx, int32_t dy) {
    s.Fill(kWhite);
    for (const auto& e : ends) {
      POINT outline7[8];
      int32_t m = 0;
      kit::Gfx_ThickSegmentOutline(5, e[0] + dx, e[1] + dy, e[2] + dx, e[3] + dy, outline7, &m);
      ASSERT_EQ(m, 7);
      kit::Gfx3D_FillFlatPolygon(s.get(), &st, outline7, m);
    }
  };
  Surface inside(kW, kH, true);
  draw(inside, 0, 0);
  ASSERT_EQ(inside.CountRowNot(0, Px(kWhite)) + inside.CountRowNot(kH - 1, Px(kWhite)), 0)
      << "the road lies wholly inside";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface moved(kW, kH, true);
    draw(moved, c.dx, c.dy);
    ExpectMovedAsDrawnInside(inside, moved, c.dx, c.dy);
  }
}

// Where an edge walk lies wholly inside a surface with a depth buffer it
// takes the unchecked walk; on a surface without one every walk checks each
// pixel. One piece over a fresh depth buffer passes the depth rule at every
// pixel, so the two surfaces must show the same pixels: half widths from one
// to nine, flat, upright, diagonal, shallow and steep pieces both ways, an
// opaque, a half and a weighted fill, each wholly inside and across each
// border.
TEST(FlatPolygon, UncheckedEdgeWalksGiveThePixelsOfCheckedOnes) {
  const int32_t kW = 72, kH = 60;
  const int32_t halfWidths[] = {1, 2, 3, 5, 9};
  struct Direction {
    const char* name;
    int32_t dx, dy;
  };
  const Direction directions[] = {{"flat", 30, 0},          {"upright", 0, 28},    {"diagonal", 20, 20},
                                  {"diagonal back", -20, 20}, {"shallow", 31, 9},   {"shallow back", -31, 9},
                                  {"steep", 7, 26},         {"steep back", -7, 26}, {"shallow up", 29, -4}};
  struct Place {
    const char* name;
    int32_t cx, cy;  // the piece's middle
  };
  const Place places[] = {{"inside", 36, 30},       {"across the left border", 2, 30},
                          {"across the right border", 70, 30}, {"across the top border", 36, 1},
                          {"across the bottom border", 36, 58}, {"across the top left corner", 1, 2}};
  const uint32_t alphas[] = {0, 128, 200};
  const COLORREF fill = 0x0000C0FF, outline = 0x00404040;
  for (int32_t halfWidth : halfWidths) {
    for (const Direction& d : directions) {
      for (const Place& at : places) {
        for (uint32_t alpha : alphas) {
          SCOPED_TRACE(testing::Message() << "half width " << halfWidth << ", " << d.name << ", " << at.name
                                          << ", alpha " << alpha);
          kit::DrawStyle st{};
          st.fillColour = &fill;
          st.outlineColour = &outline;
          st.depth = 4;
          st.alpha = alpha;
          POINT piece[8];
          int32_t m = 0;
          kit::Gfx_ThickSegmentOutline(halfWidth, at.cx - d.dx / 2, at.cy - d.dy / 2, at.cx + d.dx / 2,
                                       at.cy + d.dy / 2, piece, &m);
          ASSERT_EQ(m, 7);
          Surface unchecked(kW, kH, true), checked(kW, kH, false);
          unchecked.Fill(kWhite);
          checked.Fill(kWhite);
          kit::Gfx3D_FillFlatPolygon(unchecked.get(), &st, piece, m);
          kit::Gfx3D_FillFlatPolygon(checked.get(), &st, piece, m);
          int differing = 0;
          for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) differing += unchecked.At(x, y) != checked.At(x, y);
          EXPECT_EQ(differing, 0);
          EXPECT_GT(checked.CountNot(Px(kWhite)), 0) << "the piece shows";
        }
      }
    }
  }
}

// The joins of a road's pieces are where the depth rule decides: the second
// piece's casing hides under the first one's body. Roads of every width and
// fill, bent each way, moved across each border (edges crossing it are
// checked, the rest not) keep every pixel and depth that stays on the
// surface as they were drawn wholly inside.
TEST(FlatPolygon, JoinsAreTheSameWhetherTheRoadCrossesTheBorderOrNot) {
  const int32_t kW = 100, kH = 80;
  const int32_t halfWidths[] = {1, 3, 5, 9};
  const uint32_t alphas[] = {0, 128, 200};
  struct Road {
    const char* name;
    int32_t points[3][2];
  };
  const Road roads[] = {{"bent down", {{22, 28}, {70, 40}, {58, 58}}},
                        {"bent up", {{78, 52}, {30, 40}, {44, 20}}},
                        {"sharp", {{24, 60}, {50, 22}, {76, 58}}}};
  struct Move {
    const char* name;
    int32_t dx, dy;
  };
  const Move moves[] = {{"left", -32, 0}, {"right", 36, 0},        {"top", 0, -30},
                        {"bottom", 0, 32}, {"top left", -33, -29}, {"bottom right", 37, 31}};
  const COLORREF fill = 0x0000C0FF, outline = 0x00404040;
  for (int32_t halfWidth : halfWidths) {
    for (uint32_t alpha : alphas) {
      for (const Road& road : roads) {
        kit::DrawStyle st{};
        st.fillColour = &fill;
        st.outlineColour = &outline;
        st.depth = 4;
        st.alpha = alpha;
        auto draw = [&](Surface& s, int32_t dx, int32_t dy) {
          s.Fill(kWhite);
          for (int i = 0; i < 2; ++i) {
            POINT piece[8];
            int32_t m = 0;
            kit::Gfx_ThickSegmentOutline(halfWidth, road.points[i][0] + dx, road.points[i][1] + dy,
                                         road.points[i + 1][0] + dx, road.points[i + 1][1] + dy, piece, &m);
            ASSERT_EQ(m, 7);
            kit::Gfx3D_FillFlatPolygon(s.get(), &st, piece, m);
          }
        };
        Surface inside(kW, kH, true);
        draw(inside, 0, 0);
        for (const Move& move : moves) {
          SCOPED_TRACE(testing::Message() << "half width " << halfWidth << ", alpha " << alpha << ", "
                                          << road.name << ", moved " << move.name);
          Surface moved(kW, kH, true);
          draw(moved, move.dx, move.dy);
          ExpectMovedAsDrawnInside(inside, moved, move.dx, move.dy);
        }
      }
    }
  }
}

TEST(FlatPolygon, AlphaZeroOpaqueAndHalfMixes) {
  const POINT pts[] = {{5, 5}, {40, 8}, {35, 30}, {8, 26}};
  const COLORREF fill = 0x000000FF, outline = 0x00FF0000;
  struct Case {
    uint32_t alpha;
    uint16_t interior;
  };
  const Case cases[] = {{0, Px(fill)}, {128, kit::Pixel565_Half(Px(kWhite), Px(fill), 0)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alpha);
    Surface s(50, 40, true);
    s.Fill(kWhite);
    kit::DrawStyle st{};
    st.alpha = c.alpha;
    st.fillColour = &fill;
    st.outlineColour = &outline;
    st.depth = 10;
    kit::Gfx3D_FillFlatPolygon(s.get(), &st, pts, 4);
    EXPECT_EQ(s.At(20, 15), c.interior);
    EXPECT_EQ(s.Depth(20, 15), 11);
    // Edge pixels are mixes of edge and fill (or, at 128, half mixes).
    int edges = 0;
    for (int x = 0; x < 50; ++x) edges += s.At(x, 7) != Px(kWhite) && s.At(x, 7) != c.interior;
    EXPECT_GT(edges, 2);
    if (c.alpha == 128) {
      const uint16_t half = kit::Pixel565_Half(Px(outline), Px(fill), 0);
      bool found = false;
      for (int y = 0; y < 40 && !found; ++y) {
        for (int x = 0; x < 50 && !found; ++x) found = s.At(x, y) == half;
      }
      EXPECT_TRUE(found) << "edge pixels are half mixes of edge and fill";
    }
  }
  // Only the outline colour: it fills.
  Surface s(50, 40, true);
  s.Fill(kWhite);
  kit::DrawStyle st{};
  st.outlineColour = &outline;
  kit::Gfx3D_FillFlatPolygon(s.get(), &st, pts, 4);
  EXPECT_EQ(s.At(20, 15), Px(outline));
  st.outlineColour = nullptr;
  kit::Gfx3D_FillFlatPolygon(s.get(), &st, pts, 4);
}

}  // namespace
