// Feature drawing of a view: road polylines cut into visible pieces and
// polygons clipped against a rotated window, checked against GEOS on random
// cases; the Part's edge cases; buffers that a clipped polygon or a long
// road could overrun; icons and names of point features.
#include <gtest/gtest.h>

#include <geos_c.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/draw/feature_draw.h"
#include "core/draw/layer_draw.h"
#include "core/view/map_view.h"
#include "core/view/view_frame.h"
#include "core/view/view_labels.h"
#include "core/view/view_motion.h"
#include "kit/bitmap_file.h"
#include "kit/code_page.h"
#include "kit/font_engine.h"
#include "tests/kit/font_support.h"
#include "tests/core/view/style_test_support.h"
#include "tests/core/view/view_test_support.h"
#include "tools/lib/style_writer.h"

namespace {

using kit::DrawStyle;
using kit::PointF;
using viewtest::World;

struct Recorded {
  std::vector<std::vector<PointF>> pieces;
};

void Record(void* context, const RoadPiece& piece) {
  std::vector<PointF> p{piece.start};
  p.insert(p.end(), piece.interior, piece.interior + piece.interiorCount);
  p.push_back(piece.end);
  static_cast<Recorded*>(context)->pieces.push_back(p);
}

// A map point `v` units from the view's origin along the view's axes
// (exact when the view is unrotated and v is whole).
PointF MapAt(const MapView* view, float vx, float vy) {
  return MapView_RotateRequested(view, vx, vy);
}

class Geos {
 public:
  Geos() : h_(GEOS_init_r()) {}
  ~Geos() { GEOS_finish_r(h_); }
  GEOSContextHandle_t h() const { return h_; }

  GEOSGeometry* Line(const std::vector<PointF>& p) const {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h_, static_cast<unsigned>(p.size()), 2);
    for (size_t i = 0; i < p.size(); ++i) GEOSCoordSeq_setXY_r(h_, s, static_cast<unsigned>(i), p[i].x, p[i].y);
    return GEOSGeom_createLineString_r(h_, s);
  }
  GEOSGeometry* Lines(const std::vector<std::vector<PointF>>& pieces) const {
    std::vector<GEOSGeometry*> g;
    for (const auto& p : pieces) g.push_back(Line(p));
    return GEOSGeom_createCollection_r(h_, GEOS_MULTILINESTRING, g.data(), static_cast<unsigned>(g.size()));
  }
  // A closed ring's polygon.
  GEOSGeometry* Polygon(const std::vector<PointF>& ring) const {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h_, static_cast<unsigned>(ring.size()), 2);
    for (size_t i = 0; i < ring.size(); ++i) GEOSCoordSeq_setXY_r(h_, s, static_cast<unsigned>(i), ring[i].x, ring[i].y);
    return GEOSGeom_createPolygon_r(h_, GEOSGeom_createLinearRing_r(h_, s), nullptr, 0);
  }
  GEOSGeometry* Window(const PointF* c) const { return Polygon({c[0], c[1], c[2], c[3], c[0]}); }

 private:
  GEOSContextHandle_t h_;
};

double Length(const std::vector<PointF>& p) {
  double s = 0;
  for (size_t i = 1; i < p.size(); ++i) s += std::hypot(double{p[i].x} - p[i - 1].x, double{p[i].y} - p[i - 1].y);
  return s;
}

double Area(const std::vector<PointF>& ring) {
  double a = 0;
  for (size_t i = 0; i + 1 < ring.size(); ++i) a += double{ring[i].x} * ring[i + 1].y - double{ring[i + 1].x} * ring[i].y;
  return std::fabs(a) / 2;
}

// Whether any point lies on a window edge line or within `margin` of it.
bool NearEdgeLines(const std::vector<PointF>& p, const PointF* c, double margin) {
  for (const PointF& q : p)
    if (std::fabs(q.x) <= margin || std::fabs(q.y) <= margin || std::fabs(q.x - c[1].x) <= margin ||
        std::fabs(q.y - c[2].y) <= margin)
      return true;
  return false;
}

// A frame of random rotation, anchor and an integer-path scale (whole
// view-space coordinates); the window's far edges are not whole numbers.
void RandomFrame(World& w, std::mt19937& rng) {
  std::uniform_real_distribution<double> angle(-M_PI, M_PI);
  std::uniform_int_distribution<int> anchor(0, 300);
  const double scales[] = {0.5123, 0.8877, 1.2345};
  // One draw after another (a call's arguments are drawn in an order each
  // compiler picks): the same frames whatever compiles the test.
  const double scale = scales[rng() % 3], rotation = angle(rng);
  const int x = anchor(rng), y = anchor(rng);
  ASSERT_EQ(w.Frame(5e5f, 5e5f, scale, rotation, x, y), 1);
}

TEST(ClipCheck, PolylinePiecesMatchGeosOnAThousandRandomCases) {
  World w(400, 300);
  Geos g;
  std::mt19937 rng(20240611);
  int checked = 0, visible = 0;
  while (checked < 1000) {
    RandomFrame(w, rng);
    MapView* view = w.view();
    const float span = 1.4f * static_cast<float>(view->requested.frameCorners[1].x);
    std::uniform_real_distribution<float> coord(5e5f - span, 5e5f + span);
    std::vector<PointF> line(2 + rng() % 30);
    for (PointF& p : line) p = {coord(rng), coord(rng)};
    Recorded rec;
    const int32_t result = Render_SplitPolyline(view, static_cast<int32_t>(line.size()), line.data(), Record, &rec);
    const ViewDrawBuffers* b = MapView_DrawBuffers(view);
    std::vector<PointF> rotated(line.size());
    MapView_RotatePoints(view, line.data(), static_cast<int32_t>(line.size()), rotated.data());
    const PointF* c = view->requested.frameCorners;
    if (NearEdgeLines(rotated, c, 0.5)) continue;  // vertices on an edge line: not a fair case
    if (result) {
      rotated.assign(b->polyline, b->polyline + b->polylineCount);  // thinned as drawn
      ++visible;
    }
    GEOSGeometry* window = g.Window(c);
    GEOSGeometry* path = g.Line(rotated);
    GEOSGeometry* inside = GEOSIntersection_r(g.h(), path, window);
    // The length inside, segment by segment: GEOS's intersection of the
    // whole line merges a stretch the line runs twice (down and back along
    // one line), which the pieces drawn hold twice.
    double geosLength = 0;
    for (size_t i = 1; i < rotated.size(); ++i) {
      GEOSGeometry* segment = g.Line({rotated[i - 1], rotated[i]});
      GEOSGeometry* part = GEOSIntersection_r(g.h(), segment, window);
      double length = 0;
      GEOSLength_r(g.h(), part, &length);
      geosLength += length;
      GEOSGeom_destroy_r(g.h(), part);
      GEOSGeom_destroy_r(g.h(), segment);
    }
    double mine = 0;
    for (const auto& p : rec.pieces) mine += Length(p);
    EXPECT_NEAR(mine, geosLength, 1e-3) << "case " << checked;
    if (!rec.pieces.empty() && geosLength > 0) {
      GEOSGeometry* pieces = g.Lines(rec.pieces);
      double hausdorff = 0;
      GEOSHausdorffDistance_r(g.h(), pieces, inside, &hausdorff);
      EXPECT_LT(hausdorff, 1e-3) << "case " << checked;
      GEOSGeom_destroy_r(g.h(), pieces);
    }
    GEOSGeom_destroy_r(g.h(), inside);
    GEOSGeom_destroy_r(g.h(), path);
    GEOSGeom_destroy_r(g.h(), window);
    ++checked;
  }
  EXPECT_GT(visible, 300);
}

// Random star-shaped (simple) polygons around a centre.
std::vector<PointF> Star(std::mt19937& rng, PointF centre, float radius) {
  std::uniform_real_distribution<double> unit(0, 1);
  const int n = 3 + static_cast<int>(rng() % 40);
  std::vector<double> angles(n);
  for (double& a : angles) a = unit(rng) * 2 * M_PI;
  std::sort(angles.begin(), angles.end());
  std::vector<PointF> ring;
  for (double a : angles) {
    const double r = radius * (0.2 + 0.8 * unit(rng));
    ring.push_back({centre.x + static_cast<float>(r * std::cos(a)), centre.y + static_cast<float>(r * std::sin(a))});
  }
  ring.push_back(ring.front());
  return ring;
}

TEST(ClipCheck, PolygonClippingMatchesGeosOnAThousandRandomCases) {
  World w(400, 300);
  Geos g;
  std::mt19937 rng(77);
  int checked = 0;
  while (checked < 1000) {
    RandomFrame(w, rng);
    MapView* view = w.view();
    const PointF* c = view->requested.frameCorners;
    const float size = static_cast<float>(c[1].x);
    std::uniform_real_distribution<float> offset(-0.8f * size, 0.8f * size);
    const PointF centre = MapAt(view, 0.5f * size + offset(rng), -0.5f * size + offset(rng));
    const std::vector<PointF> ring = Star(rng, centre, size * (0.2f + static_cast<float>(rng() % 100) / 100.0f));
    std::vector<PointF> v(ring.size());
    MapView_RotatePoints(view, ring.data(), static_cast<int32_t>(ring.size()), v.data());
    v.back() = v.front();
    GEOSGeometry* polygon = g.Polygon(v);
    if (NearEdgeLines(v, c, 0.5) || GEOSisValid_r(g.h(), polygon) != 1) {
      GEOSGeom_destroy_r(g.h(), polygon);
      continue;
    }
    std::vector<PointF> clipped(v);
    clipped.resize(v.size() * 4 + 8);
    int32_t count = static_cast<int32_t>(v.size());
    ASSERT_EQ(Render_ClipPolygon(c, &count, clipped.data(), static_cast<int32_t>(clipped.size())), 1);
    clipped.resize(count);
    GEOSGeometry* window = g.Window(c);
    GEOSGeometry* inside = GEOSIntersection_r(g.h(), polygon, window);
    double geosArea = 0;
    GEOSArea_r(g.h(), inside, &geosArea);
    const double mine = count > 0 ? Area(clipped) : 0;
    EXPECT_NEAR(mine, geosArea, 1e-3 * std::max(1.0, geosArea) + 1e-3) << "case " << checked;
    // The clipped ring may run along window edges in zero-area bridges
    // between its parts: as a set it equals GEOS's intersection.
    for (const PointF& p : clipped) {
      EXPECT_GE(p.x, c[0].x - 1e-3f);
      EXPECT_LE(p.x, c[1].x + 1e-3f);
      EXPECT_LE(p.y, c[0].y + 1e-3f);
      EXPECT_GE(p.y, c[2].y - 1e-3f);
    }
    if (count > 3) {
      GEOSGeometry* raw = g.Polygon(clipped);
      GEOSGeometry* valid = GEOSMakeValid_r(g.h(), raw);
      GEOSGeometry* diff = GEOSSymDifference_r(g.h(), valid, inside);
      double diffArea = 0;
      GEOSArea_r(g.h(), diff, &diffArea);
      EXPECT_LT(diffArea, 1e-3 * std::max(1.0, geosArea)) << "case " << checked;
      GEOSGeom_destroy_r(g.h(), diff);
      GEOSGeom_destroy_r(g.h(), valid);
      GEOSGeom_destroy_r(g.h(), raw);
    }
    if (count > 0) {
      EXPECT_EQ(clipped.front().x, clipped.back().x);
    }
    GEOSGeom_destroy_r(g.h(), inside);
    GEOSGeom_destroy_r(g.h(), window);
    GEOSGeom_destroy_r(g.h(), polygon);
    ++checked;
  }
}

// An unrotated frame; map points are the origin plus view offsets.
class Feature : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(w.Frame(5e5f, 5e5f, 0.5, 0, 200, 150), 1);
    c = w.view()->requested.frameCorners;
    width = c[1].x;
    height = -c[2].y;
  }
  std::vector<PointF> Map(std::initializer_list<PointF> viewPoints) {
    std::vector<PointF> out;
    for (const PointF& p : viewPoints) out.push_back(MapAt(w.view(), p.x, p.y));
    return out;
  }
  Recorded Split(const std::vector<PointF>& points, int32_t* result = nullptr) {
    Recorded rec;
    int32_t r = Render_SplitPolyline(w.view(), static_cast<int32_t>(points.size()), points.data(), Record, &rec);
    if (result) *result = r;
    return rec;
  }
  World w{400, 300};
  const PointF* c = nullptr;
  float width = 0, height = 0;
};

TEST_F(Feature, APolylineInsideIsOnePieceWithItsOwnEnds) {
  const auto line = Map({{10, -10}, {50, -60}, {90, -20}});
  int32_t result = 0;
  Recorded rec = Split(line, &result);
  EXPECT_EQ(result, 1);
  ASSERT_EQ(rec.pieces.size(), 1u);
  ASSERT_EQ(rec.pieces[0].size(), 3u);
  EXPECT_FLOAT_EQ(rec.pieces[0].front().x, 10);
  EXPECT_FLOAT_EQ(rec.pieces[0].back().x, 90);
}

TEST_F(Feature, ADiagonalThroughACornerRegionIsSplitInItsDirection) {
  // From beyond the top-right corner down-left across the window and out on the left.
  const auto line = Map({{width + 20, 30}, {-30, -height + 40}});
  Recorded rec = Split(line);
  ASSERT_EQ(rec.pieces.size(), 1u);
  const auto& p = rec.pieces[0];
  EXPECT_GT(p.front().x, p.back().x);  // runs the polyline's way
  for (const PointF& q : {p.front(), p.back()}) {
    const bool onEdge = std::fabs(q.y) < 1e-3 || std::fabs(q.x - width) < 1e-3 || std::fabs(q.x) < 1e-3;
    EXPECT_TRUE(onEdge) << q.x << "," << q.y;
  }
}

TEST_F(Feature, AnOddCrossingCountDrawsNothing) {
  // Through the top-left corner exactly: edges 0, 3 and the bottom edge.
  const float d = height + 5;
  const auto line = Map({{-5, 5}, {d, -d}});
  int32_t result = 1;
  Recorded rec = Split(line, &result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(rec.pieces.empty());
}

TEST_F(Feature, PolylinesBeyondTheWindowAreRejected) {
  int32_t result = 1;
  Split(Map({{-50, 10}, {-10, 40}}), &result);
  EXPECT_EQ(result, 0);
  Split(Map({{10, -10}}), &result);  // a single point
  EXPECT_EQ(result, 0);
  MapView_SetDrawLevel(w.view(), -11);
  Split(Map({{10, -10}, {20, -20}}), &result);
  EXPECT_EQ(result, 0);
  MapView_SetDrawLevel(w.view(), -10);
  Split(Map({{10, -10}, {20, -20}}), &result);
  EXPECT_EQ(result, 1);
}

TEST_F(Feature, ARoadCrossingTheEdgeMoreThan99TimesIsStillDrawn) {
  std::vector<PointF> zigzag;
  for (int i = 0; i < 300; ++i) zigzag.push_back(MapAt(w.view(), 5.0f + 0.5f * i, i % 2 ? 10.0f : -10.0f));
  int32_t result = 0;
  Recorded rec = Split(zigzag, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(rec.pieces.size(), 150u);
}

TEST_F(Feature, ARoadOf6000PointsIsDrawnInRunsNotDropped) {
  std::vector<PointF> road;
  for (int i = 0; i < 6000; ++i) road.push_back(MapAt(w.view(), 10 + 0.03f * i, -10.0f - (i % 7)));
  const COLORREF fill = 0x0000FF;
  DrawStyle style{};
  style.fillColour = &fill;
  style.width = 2;
  RoadPieceArgs args{};
  EXPECT_EQ(Render_Polyline(w.view(), &style, static_cast<int32_t>(road.size()), road.data(), "", 0, &args), 1);
  EXPECT_EQ(Render_Polyline(w.view(), &style, 4000, road.data(), "", 0, &args), 1);
}

// Thinning compares truncated coordinates: points of opposite sign at the
// ends of the float range are far apart, never an overflow or a point
// dropped as near.
TEST_F(Feature, PointsAtTheEndsOfTheFloatRangeAreThinnedAsFarApart) {
  ASSERT_EQ(w.Frame(5e5f, 5e5f, 4.0, 0, 200, 150), 1);
  ASSERT_GT(w.view()->scaleQuarter, 2);
  const float big = 3e38f;
  const std::vector<PointF> points = {{big, big}, {-big, -big}, {big, -big}, {0, 0}};
  const ViewDrawBuffers* buffers = MapView_DrawBuffers(w.view());
  Split(points);
  EXPECT_EQ(buffers->polylineCount, 4);
  const COLORREF fill = 0x0000FF;
  DrawStyle style{};
  style.fillColour = &fill;
  // A polygon thinned to its two ends is refused before it is transformed,
  // leaving them in the buffer.
  Render_Polygon(w.view(), &style, static_cast<int32_t>(points.size()), points.data(), 0);
  EXPECT_FALSE(buffers->polyline[1].x == 0 && buffers->polyline[1].y == 0)
      << "far points dropped as near";
}

TEST(ClipPolygon, AClippedPolygonThatDoesNotFitItsBufferIsRefused) {
  // A comb whose every tooth crosses the top edge: clipping adds points.
  const PointF corners[5] = {{0, 0}, {1000, 0}, {1000, -500}, {0, -500}, {0, 0}};
  std::vector<PointF> comb;
  for (int i = 0; i < 200; ++i) {
    comb.push_back({1.0f + 2 * i, -50});
    comb.push_back({2.0f + 2 * i, 50});
  }
  comb.push_back({900, -400});
  comb.push_back(comb.front());
  const int32_t n = static_cast<int32_t>(comb.size());
  std::vector<PointF> room(comb);
  int32_t count = n;
  EXPECT_EQ(Render_ClipPolygon(corners, &count, room.data(), n), 0);  // would need more room
  EXPECT_EQ(count, n);
  EXPECT_EQ(std::memcmp(room.data(), comb.data(), sizeof(PointF) * n), 0);
  room.resize(4 * n);
  EXPECT_EQ(Render_ClipPolygon(corners, &count, room.data(), 4 * n), 1);
  EXPECT_GT(count, n);
  for (int32_t i = 0; i < count; ++i) EXPECT_LE(room[i].y, 0.0f);
}

TEST_F(Feature, APolygonThatGrowsPastItsBuffersWhenClippedIsNotDrawn) {
  std::vector<PointF> comb;
  for (int i = 0; comb.size() < 5115; ++i) {
    const float x = 2 + 0.07f * i;
    comb.push_back(MapAt(w.view(), x, i % 2 ? 40.0f : -40.0f));
  }
  comb.push_back(MapAt(w.view(), 100, -100));
  comb.push_back(comb.front());
  w.view()->scaleQuarter = 0;  // keep every point
  const COLORREF fill = 0xFF;
  DrawStyle style{};
  style.fillColour = &fill;
  EXPECT_EQ(Render_Polygon(w.view(), &style, static_cast<int32_t>(comb.size()), comb.data(), 0), 0);
}

TEST_F(Feature, PolygonCountsAndModes) {
  const COLORREF fill = 0xFF;
  DrawStyle style{};
  style.fillColour = &fill;
  const auto square = Map({{10, -10}, {60, -10}, {60, -60}, {10, -60}});
  EXPECT_EQ(Render_Polygon(w.view(), &style, 4, square.data(), 0), 1);
  std::vector<PointF> many(5120, square[0]);
  EXPECT_EQ(Render_Polygon(w.view(), &style, 5120, many.data(), 0), 0);  // refused before thinning
  const auto outside = Map({{-100, 10}, {-60, 10}, {-60, 40}});
  EXPECT_EQ(Render_Polygon(w.view(), &style, 3, outside.data(), 0), 0);
  const auto two = Map({{10, -10}, {60, -10}});
  EXPECT_EQ(Render_Polygon(w.view(), &style, 2, two.data(), 0), 0);
  EXPECT_EQ(Render_Polygon(w.view(), nullptr, 4, square.data(), 0), 1);  // drawn with no style
}

TEST_F(Feature, InPerspectiveTheTensDigitChoosesTheDrawing) {
  const COLORREF fill = 0x00FF00;
  DrawStyle style{};
  style.fillColour = &fill;
  ASSERT_EQ(w.Frame(5e5f, 5e5f, 0.5, 0, 200, 150, true), 1);
  const auto square = Map({{10, -10}, {60, -10}, {60, -60}, {10, -60}});
  HBRUSH brush = CreateSolidBrush(0x0000FF);
  HGDIOBJ old = SelectObject(w.view()->backDC, brush);
  kit::Gfx_ClearSurface(&w.view()->back, 0, 0xFFFFFF);
  const POINT inside = MapView_ProjectPoint(w.view(), 35, -35);
  const COLORREF white = GetPixel(w.view()->backDC, inside.x, inside.y);
  EXPECT_EQ(Render_Polygon(w.view(), &style, 4, square.data(), 25), 1);  // skipped
  EXPECT_EQ(GetPixel(w.view()->backDC, inside.x, inside.y), white);
  EXPECT_EQ(Render_Polygon(w.view(), &style, 4, square.data(), 15), 1);  // the system polygon
  EXPECT_EQ(GetPixel(w.view()->backDC, inside.x, inside.y), 0x0000F8u);
  SelectObject(w.view()->backDC, old);
  DeleteObject(brush);
}

TEST(EdgeInside, StrictComparisons) {
  const PointF c[5] = {{0, 0}, {10, 0}, {10, -5}, {0, -5}, {0, 0}};
  struct Case {
    int edge;
    PointF p;
    int inside;
  };
  const std::vector<Case> cases = {{0, {5, -1}, 1}, {0, {5, 0}, 0}, {1, {9.9f, -1}, 1}, {1, {10, -1}, 0},
                                   {2, {5, -4.9f}, 1}, {2, {5, -5}, 0}, {3, {0.1f, -1}, 1}, {3, {0, -1}, 0},
                                   {4, {5, -1}, 0}};
  for (const Case& k : cases) EXPECT_EQ(Render_EdgeInside(c, k.edge, k.p), k.inside) << k.edge;
}

TEST(IconCell, CodesNameCellsOfTheirStrips) {
  struct Case {
    const char* code;
    int32_t cell, set;
  };
  const std::vector<Case> cases = {{"07", 7, kIconsM3},  {"19", 19, kIconsM3}, {"IA", 0, kIconsM3I},
                                   {"I0", 0, kIconsM3I}, {"I9", 9, kIconsM3I}, {"IZ", 25, kIconsM3I},
                                   {"Ic", 2, kIconsM3I}, {"7", -1, 0},         {"", -1, 0},
                                   {"A1", -1, 0},        {"I!", -1, 0}};
  for (const Case& k : cases) {
    int32_t set = 0;
    EXPECT_EQ(Render_IconCell(k.code, &set), k.cell) << k.code;
    if (k.cell >= 0) {
      EXPECT_EQ(set, k.set) << k.code;
    }
  }
  EXPECT_EQ(Render_IconCell(nullptr, nullptr), -1);
}

class IconLabel : public Feature {
 protected:
  void SetUp() override {
    Feature::SetUp();
    const tools::MapStyleSet day = styletest::TestStyle();
    ASSERT_EQ(kit::Bitmap_FromBmp(reinterpret_cast<const uint8_t*>(day.icons[kIconsM3].data()),
                                  static_cast<int32_t>(day.icons[kIconsM3].size()), nullptr,
                                  &m3().header, &m3().bitmap, &m3().width, &m3().height),
              1);
    m3().cellSize = m3().height;
    Labels_BeginFrame(w.view()->labels);
    MapView_SetDrawLevel(w.view(), 1);
  }
  IconSet& m3() { return w.view()->iconSets->sets[kIconsM3]; }
};

TEST_F(IconLabel, AnIconIsDrawnAndReservedAndItsNameBesideIt) {
  kit::Gfx_ClearSurface(&w.view()->back, 0, 0xFFFFFF);
  const PointF at = MapAt(w.view(), 100, -100);
  EXPECT_EQ(Render_IconLabel(w.view(), 0, at.x, at.y, "02", "Clinic", 6, 16, 0, 1), 1);
  const POINT s = MapView_ProjectPoint(w.view(), 100, -100);
  const COLORREF white = GetPixel(w.view()->backDC, 0, 0);
  EXPECT_NE(GetPixel(w.view()->backDC, s.x, s.y), white);  // the cell's disc
  EXPECT_EQ(w.view()->labels->reservedCount, 2);                 // icon and name
  // The same place again: the icon's reservation is refused, the name's too.
  EXPECT_EQ(Render_IconLabel(w.view(), 0, at.x, at.y, "02", "Clinic", 6, 16, 0, 1), 1);
  EXPECT_EQ(w.view()->labels->reservedCount, 2);
  // Without a name a refused icon gives 0; kinds 3 and 4 place it unreserved.
  EXPECT_EQ(Render_IconLabel(w.view(), 0, at.x, at.y, "02", "", 0, 16, 0, 1), 0);
  EXPECT_EQ(Render_IconLabel(w.view(), 0, at.x, at.y, "02", "", 0, 16, 0, 3), 1);
  EXPECT_EQ(Render_IconLabel(w.view(), 0, at.x, at.y, "02", "", 0, 9, 0, 3), 0);  // below 10 pixels
}

TEST_F(IconLabel, ANameRightOfItsIconIsPlacedForOddSizesToo) {
  for (int32_t size : {13, 14, 15}) {
    Labels_BeginFrame(w.view()->labels);
    const PointF at = MapAt(w.view(), 150, -100);  // right of the anchor
    EXPECT_EQ(Render_IconLabel(w.view(), 0, at.x, at.y, "02", "Inn", 3, size, 0, 1), 1);
    EXPECT_EQ(w.view()->labels->reservedCount, 2) << size;
  }
}

TEST_F(IconLabel, KindTwoNamesAreDrawnOnlyOnceViewCommandFortyStoredAWord) {
  MotionState* motion = MotionState_Create(w.engine());
  ASSERT_NE(motion, nullptr);
  MotionState* before = w.engine()->motion;
  w.engine()->motion = motion;
  const PointF at = MapAt(w.view(), 100, -100);
  struct Case {
    int32_t word;
    int32_t reserved;  // icon, and name when it runs
  } cases[] = {{0, 1}, {1, 2}, {0, 1}, {7, 2}};
  for (const Case& c : cases) {
    MapView_Command(w.view(), kCmdStoreWord, c.word, 0, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(MapView_CommandWord(w.view()), c.word);
    Labels_BeginFrame(w.view()->labels);
    EXPECT_EQ(Render_IconLabel(w.view(), 0, at.x, at.y, "02", "Clinic", 6, 16, 0, 2), 1);
    EXPECT_EQ(w.view()->labels->reservedCount, c.reserved) << "word " << c.word;
  }
  // Other kinds never wait for it.
  Labels_BeginFrame(w.view()->labels);
  MapView_Command(w.view(), kCmdStoreWord, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Render_IconLabel(w.view(), 0, at.x, at.y, "02", "Clinic", 6, 16, 0, 1), 1);
  EXPECT_EQ(w.view()->labels->reservedCount, 2);
  w.engine()->motion = before;
  MotionState_Free(motion);
}

TEST_F(IconLabel, APointOnTheVisibleBoxEdgeIsStillDrawn) {
  const float* box = w.view()->requested.visibleBox;
  // The unrotated window's left edge is the box's: a point on it is drawn,
  // one a little beyond is not.
  const PointF onEdge = MapAt(w.view(), 0, -50);
  ASSERT_FLOAT_EQ(onEdge.x, box[0]);
  EXPECT_EQ(Render_IconLabel(w.view(), 0, onEdge.x, onEdge.y, "01", "", 0, 12, 0, 3), 1);
  EXPECT_EQ(Render_IconLabel(w.view(), 0, onEdge.x - 1, onEdge.y, "01", "", 0, 12, 0, 3), 0);
}


// Pixels between a point's icon and its name, and what the name reserves
// beyond its text.
constexpr int32_t kNameGap = 3;

// Names measured with Debian's DejaVu Sans (and WenQuanYi Micro Hei for the
// Chinese ones), as the map font and its fallback.
class IconName : public IconLabel {
 protected:
  void SetUp() override {
    IconLabel::SetUp();
    fonttest::InstallFonts(root_);
    fonts_ = kit::Font_Open("\\map.ft");
    ASSERT_NE(fonts_, nullptr);
    w.engine()->draw->fontEngine = fonts_;
  }
  void TearDown() override {
    w.engine()->draw->fontEngine = nullptr;
    kit::Font_Close(fonts_);
  }
  // The back buffer's pixels inside a rectangle.
  std::vector<COLORREF> PixelsIn(const RECT& r) {
    std::vector<COLORREF> out;
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) out.push_back(GetPixel(w.view()->backDC, x, y));
    return out;
  }
  int32_t Measured(const char* name, int32_t size) {
    WCHAR wide[64] = {};
    kit::CodePage_AnsiToWide(w.engine()->codePage, name, static_cast<int32_t>(std::strlen(name)), wide);
    SIZE s{};
    kit::Font_Measure(fonts_, size, 0.0f, wide, -1, &s);
    return s.cx;
  }
  test::DeviceRoot root_;
  kit::FontEngine* fonts_ = nullptr;
};

TEST_F(IconName, ALatinNameGrowsAwayFromItsIconAndReservesWhatItTakes) {
  // Latin letters are wider than the size-per-two-bytes estimate: the name
  // keeps its place at the icon's side and its reservation covers the text.
  const char kName[] = "Aparcament comunal El Trilla";
  const int32_t size = 14, n = static_cast<int32_t>(std::strlen(kName));
  const int32_t width = Measured(kName, size);
  ASSERT_GT(width, size * ((n + 1) / 2)) << "wider than the estimate";
  struct Case {
    const char* side;
    float x;  // view units: left and right of the anchor
  } cases[] = {{"left", 100}, {"right", 150}};
  w.view()->requested.anchorX = 250;  // between the two points' pixels
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    const PointF at = MapAt(w.view(), c.x, -100);
    Labels_BeginFrame(w.view()->labels);
    kit::Gfx_ClearSurface(&w.view()->back, 0, 0xFFFFFF);
    ASSERT_EQ(Render_IconLabel(w.view(), 0, at.x, at.y, "02", "", 0, size, 0x0000FF, 1), 1);
    const RECT icon = w.view()->labels->reserved[0];
    const std::vector<COLORREF> iconAlone = PixelsIn(icon);
    Labels_BeginFrame(w.view()->labels);
    kit::Gfx_ClearSurface(&w.view()->back, 0, 0xFFFFFF);
    ASSERT_EQ(Render_IconLabel(w.view(), 0, at.x, at.y, "02", kName, n, size, 0x0000FF, 1), 1);
    EXPECT_EQ(PixelsIn(icon), iconAlone) << "no letter on the icon";
    ASSERT_EQ(w.view()->labels->reservedCount, 2);
    const RECT name = w.view()->labels->reserved[1];
    EXPECT_EQ(name.right - name.left, width + kNameGap);
    if (c.x < 125)
      EXPECT_EQ(name.right, icon.left - 1);  // sx - size / 2 - 1
    else
      EXPECT_EQ(name.left, icon.right + 1);
  }
}

// Pictograms of 16 pixels beside names of 12 and 14 (as the compiled maps'
// style has them): the name starts clear of the whole cell on either side,
// and what the icon and the name cover is reserved, so the icon of a point
// above never lands on the letters.
TEST_F(IconName, AnIconWiderThanTheTextSizeIsNeverDrawnOverItsNameOrAnother) {
  const char kName[] = "Hostal Pirineus";
  const int32_t n = static_cast<int32_t>(std::strlen(kName));
  const int32_t cell = m3().cellSize;
  ASSERT_EQ(cell, 16);
  w.view()->requested.anchorX = 250;
  const double scale = w.view()->requested.scale;
  for (int32_t size : {12, 14}) {
    for (float x : {100.0f, 150.0f}) {
      SCOPED_TRACE(std::string(x < 125 ? "left" : "right") + " at size " + std::to_string(size));
      const PointF at = MapAt(w.view(), x, -100);
      const POINT s = MapView_ProjectPoint(w.view(), x, -100);
      const RECT drawnCell{s.x - cell / 2, s.y - cell / 2, s.x + cell / 2, s.y + cell / 2};
      Labels_BeginFrame(w.view()->labels);
      kit::Gfx_ClearSurface(&w.view()->back, 0, 0xFFFFFF);
      ASSERT_EQ(Render_IconLabel(w.view(), 0, at.x, at.y, "02", "", 0, size, 0x0000FF, 1), 1);
      const std::vector<COLORREF> iconAlone = PixelsIn(drawnCell);
      Labels_BeginFrame(w.view()->labels);
      kit::Gfx_ClearSurface(&w.view()->back, 0, 0xFFFFFF);
      ASSERT_EQ(Render_IconLabel(w.view(), 0, at.x, at.y, "02", kName, n, size, 0x0000FF, 1), 1);
      EXPECT_EQ(PixelsIn(drawnCell), iconAlone) << "a letter on the icon's cell";
      ASSERT_EQ(w.view()->labels->reservedCount, 2);
      const RECT icon = w.view()->labels->reserved[0], name = w.view()->labels->reserved[1];
      EXPECT_LE(icon.left, drawnCell.left);
      EXPECT_GE(icon.right, drawnCell.right - 1) << "the cell's last column";
      EXPECT_FALSE(name.left < drawnCell.right && drawnCell.left <= name.right) << "the name's box reaches the cell";
      // The letters, all within the name's box.
      const COLORREF white = GetPixel(w.view()->backDC, 0, 0);
      RECT around{name.left - 20, name.top - 20, name.right + 20, name.bottom + 20};
      for (LONG py = around.top; py < around.bottom; ++py)
        for (LONG px = around.left; px < around.right; ++px) {
          const bool inName = px >= name.left && px < name.right && py >= name.top && py < name.bottom;
          const bool inCell = px >= drawnCell.left && px < drawnCell.right && py >= drawnCell.top && py < drawnCell.bottom;
          if (!inName && !inCell) {
            EXPECT_EQ(GetPixel(w.view()->backDC, px, py), white) << px << "," << py;
          }
        }
      // A point just above the name, its size square clear of the icon's
      // box: its icon cell would reach the letters' tops, so it is refused
      // and the letters stay as they are.
      const std::vector<COLORREF> letters = PixelsIn(name);
      const float aboveX = x < 125 ? x - static_cast<float>((name.right - name.left) / 2 * scale) : x + static_cast<float>((name.right - name.left) / 2 * scale);
      const float aboveY = -100 + static_cast<float>((size / 2 + cell / 2 - 1) * scale);
      const PointF above = MapAt(w.view(), aboveX, aboveY);
      EXPECT_EQ(Render_IconLabel(w.view(), 0, above.x, above.y, "02", "", 0, size, 0x0000FF, 1), 0);
      EXPECT_EQ(PixelsIn(name), letters);
    }
  }
}

TEST_F(IconName, AChineseNameKeepsItsEstimatedBox) {
  // Six characters of GBK: twelve bytes, an estimate of six sizes, about
  // what the text measures.
  const char kName[] = "\xD6\xD0\xCA\xAF\xBB\xAF\xBC\xD3\xD3\xCD\xD5\xBE";  // 中石化加油站
  const int32_t size = 14;
  ASSERT_LE(Measured(kName, size), 6 * size);
  const PointF at = MapAt(w.view(), 150, -100);
  ASSERT_EQ(Render_IconLabel(w.view(), 0, at.x, at.y, "02", kName, 12, size, 0, 1), 1);
  ASSERT_EQ(w.view()->labels->reservedCount, 2);
  const RECT name = w.view()->labels->reserved[1];
  EXPECT_EQ(name.right - name.left, 6 * size + kNameGap);
}

// A name on either side of its icon keeps clear of the badge's edge: its
// first or last letter, in a colour near the edge's, would otherwise run
// into the badge and read as covered by it. Names wider and narrower than
// their estimate, at the compiled maps' two point sizes.
TEST_F(IconName, ANameKeepsAGapOfPixelsFromItsIconOnEitherSide) {
  const int32_t cell = m3().cellSize;
  w.view()->requested.anchorX = 250;
  for (const char* text : {"Pyrenees", "Aparcament comunal El Trilla", "Inn", "Parking Sud"}) {
    const int32_t n = static_cast<int32_t>(std::strlen(text));
    for (int32_t size : {12, 14}) {
      for (float x : {100.0f, 150.0f}) {
        const bool left = x < 125;
        SCOPED_TRACE(std::string(text) + (left ? " left" : " right") + " at size " + std::to_string(size));
        const PointF at = MapAt(w.view(), x, -100);
        const POINT s = MapView_ProjectPoint(w.view(), x, -100);
        const RECT drawnCell{s.x - cell / 2, s.y - cell / 2, s.x + cell / 2, s.y + cell / 2};
        Labels_BeginFrame(w.view()->labels);
        kit::Gfx_ClearSurface(&w.view()->back, 0, 0xFFFFFF);
        ASSERT_EQ(Render_IconLabel(w.view(), 0, at.x, at.y, "02", text, n, size, 0x0000FF, 1), 1);
        ASSERT_EQ(w.view()->labels->reservedCount, 2) << "the name is drawn";
        // The columns between the cell and the name hold no ink.
        const COLORREF white = GetPixel(w.view()->backDC, 0, 0);
        const RECT name = w.view()->labels->reserved[1];
        int32_t inked = 0;
        for (int32_t k = 1; k <= kNameGap - 1; ++k) {
          const LONG px = left ? drawnCell.left - k : drawnCell.right - 1 + k;
          for (LONG py = name.top; py < name.bottom; ++py) inked += GetPixel(w.view()->backDC, px, py) != white;
        }
        EXPECT_EQ(inked, 0) << "ink within " << kNameGap - 1 << " pixels of the icon";
      }
    }
  }
}

}  // namespace
