// Layer passes over a map of the writers: buildings and flat areas, road
// layers and their limits, point layers in perspective with landmark boxes,
// the style a pass draws with, and building heights that do not depend on a
// factor another thread may be writing.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/draw/layer_draw.h"
#include "core/map/map_table.h"
#include "core/view/map_view.h"
#include "core/view/view_frame.h"
#include "core/view/view_labels.h"
#include "tests/core/map/map_test_support.h"
#include "tests/core/view/view_test_support.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/style_writer.h"

namespace {

using kit::PointF;
using tools::FeatureKind;
using tools::LayerCode;

// Middle of the 20000 by 20000 tile. The features sit around it and Frame looks at it, so they
// land near the middle of the window.
constexpr float kCentre = 10000;
constexpr uint32_t kBlue = tools::Rgb(0, 0, 255);

tools::MapFeature Feature(uint32_t id, const std::string& name, std::vector<tools::MapPoint> points) {
  tools::MapFeature f;
  f.id = id;
  f.name = name;
  f.points = std::move(points);
  return f;
}

std::vector<tools::MapPoint> Ring(float cx, float cy, float r, int n) {
  std::vector<tools::MapPoint> p;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    p.push_back({std::round(cx + r * static_cast<float>(std::cos(a))),
                 std::round(cy + r * static_cast<float>(std::sin(a)))});
  }
  return p;
}

tools::MapPackage Package() {
  tools::RegionMap m("R9");
  m.box = {0, 0, 200000, 200000};
  m.boxDegrees = {116, 39, 117, 40};
  m.AddTile({0, 0, 20000, 20000});
  // Rings 21 and 23 have 23 points and ring 22 has 24, so the building cases can tell a layer's
  // effect from that of the point count. The four rings do not overlap, which keeps their painted
  // pixels apart.
  m.Add(0, LayerCode(FeatureKind::kArea, 21), Feature(0x00150001, "", Ring(kCentre - 40, kCentre, 25, 23)));
  m.Add(0, LayerCode(FeatureKind::kArea, 22), Feature(0x00160001, "", Ring(kCentre + 40, kCentre, 25, 24)));
  m.Add(0, LayerCode(FeatureKind::kArea, 23), Feature(0x00170001, "", Ring(kCentre, kCentre + 50, 25, 23)));
  m.Add(0, LayerCode(FeatureKind::kArea, 3), Feature(0x00030001, "", Ring(kCentre, kCentre - 60, 20, 12)));
  m.Add(0, LayerCode(FeatureKind::kRoad, 4),
        Feature(0x68000001, "Main", {{kCentre - 300, kCentre - 20}, {kCentre + 300, kCentre - 20}}));
  // This name and the next, 31 and 30 bytes, stand on either side of the length at which a road is
  // skipped.
  m.Add(0, LayerCode(FeatureKind::kRoad, 5),
        Feature(0x69000001, std::string(31, 'n'), {{kCentre - 300, kCentre + 20}, {kCentre + 300, kCentre + 20}}));
  m.Add(0, LayerCode(FeatureKind::kRoad, 5),
        Feature(0x69000002, std::string(30, 'm'), {{kCentre - 300, kCentre + 30}, {kCentre + 300, kCentre + 30}}));
  // The points have no name and share one spot, so a test must pick the layer it draws and clear
  // the surface between layers.
  for (int layer : {5, 10, 45})
    m.Add(0, LayerCode(FeatureKind::kPoint, layer), Feature(0xC8000000u + layer, "", {{kCentre, kCentre}}));
  tools::MapPackage p;
  p.maps = {m};
  return p;
}

std::string Style() {
  tools::StyleBlockBuilder b;
  for (int layer : {3, 21, 22, 23}) b.AreaFill(layer, 0, kBlue, 0).AreaOutline(layer, kBlue).AreaMode(layer, 2).AreaScale(layer, 100);
  // Has to follow the loop, which gave layer 3 mode 2 like the other areas.
  b.AreaMode(3, 0);  // hidden unless a pass hands its own style
  for (int layer : {4, 5}) b.RoadLine(layer, 3, kBlue).RoadColour(layer, kBlue).RoadMode(layer, 1).RoadScale(layer, 100).RoadLabel(layer, 1402);
  for (int layer : {5, 10, 45}) b.PointMode(layer, 1).PointScale(layer, 10).PointTextSize(layer, 14);
  return b.bytes();
}

class LayerDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    map_ = fx_.Open("R9");
    ASSERT_NE(map_, nullptr);
    MapEngine_ActivateMap(fx_.engine(), map_);
    view_ = MapView_Create(fx_.engine(), 400, 300, 80, 80);
    ASSERT_NE(view_, nullptr);
    view_->mapCell = map_;
    // Replaces the view's whole style block. The map's own default style stays as it was, which
    // the overview map test relies on.
    std::memcpy(view_->styleBlock->bytes, Style().data(), kStyleBlockSize);
    viewtest::Bind(view_, &vars_);
    Labels_BeginFrame(view_->labels);
  }
  void TearDown() override { MapView_Free(view_); }

  // Starts a fresh frame on a white surface with the throttle count at zero; call it before each
  // drawing that is to be measured alone. A failed ASSERT in here leaves only Frame, and the
  // calling test runs on.
  void Frame(double scale, bool perspective) {
    view_->requested.perspective = perspective ? 1 : 0;
    vars_.cx = vars_.cy = kCentre;
    vars_.anchorX = 200;
    vars_.anchorY = 150;
    // The width the scale is measured over: the window in perspective, the whole buffer otherwise.
    // Scale 2 in perspective gives 2 * 400 = 800 units, and the check below makes sure the setup
    // arrives at the same scale.
    const int32_t drawWidth = perspective ? 400 : view_->requested.bufferWidth;
    vars_.widthUnits = static_cast<float>(scale * drawWidth);
    RECT client;
    ASSERT_EQ(MapView_SetupFrame(&client, view_, 0, 0, 400, 300), 1);
    ASSERT_NEAR(view_->requested.scale, scale, 1e-6);
    MapView_SetDrawLevel(view_, 1);
    view_->throttleCost = 0;
    view_->throttleLimit = INT32_MAX;
    kit::Gfx_ClearSurface(&view_->back, -30000, 0xFFFFFF);
    Labels_BeginFrame(view_->labels);
  }
  int Count(COLORREF colour) {
    // The wanted colour takes the same 565 rounding as the surface's pixels; without it an exact
    // comparison could miss them.
    const COLORREF want = kit::Pixel565_ToRgb(kit::Pixel565_FromRgb(colour));
    int n = 0;
    // The 400 by 300 window plus the 80 given for each direction to MapView_Create.
    for (int y = 0; y < 380; ++y)
      for (int x = 0; x < 480; ++x) n += GetPixel(view_->backDC, x, y) == want;
    return n;
  }
  // Counts whatever is not white, so anything drawn in white goes unnoticed.
  int Painted() { return 480 * 380 - Count(0xFFFFFF); }
  // Copies the pixels, because the surface is cleared and drawn again before two pictures are
  // compared.
  std::vector<uint8_t> Bits() {
    const auto* bits = static_cast<const uint8_t*>(view_->back.section.dsBm.bmBits);
    return {bits, bits + view_->back.section.dsBm.bmWidthBytes * view_->back.section.dsBm.bmHeight};
  }

  // Owns the engine and the opened map. TearDown frees the view before this member is destroyed,
  // so the engine outlives the view.
  maptest::MapEngineFixture fx_{Package()};
  MapHandle map_ = nullptr;
  MapView* view_ = nullptr;
  viewtest::Vars vars_;
};

TEST_F(LayerDraw, SmallBuildingLayersRiseIn3DBelowScale6) {
  struct Case {
    int layer;
    double scale;
    bool building;
  };
  const std::vector<Case> cases = {{21, 5.9, true}, {21, 6.0, false}, {22, 5.9, false}, {23, 5.9, false}};
  for (const Case& c : cases) {
    Frame(c.scale, true);
    Render_AreaLayer(view_, map_, c.layer, nullptr);
    // A flat area is filled in blue and a raised one shows no blue, so blue pixels tell the two
    // apart. The limit itself counts as flat: 5.9 rises, 6.0 does not.
    EXPECT_EQ(Count(kBlue) == 0, c.building) << c.layer << " at " << c.scale;
    // No blue could also mean that nothing was drawn; this rules that out.
    EXPECT_GT(Painted(), 0) << c.layer;
  }
  view_->show3D = 0;
  Frame(5.9, true);
  Render_AreaLayer(view_, map_, 21, nullptr);
  EXPECT_GT(Count(kBlue), 0);
}

TEST_F(LayerDraw, OutsidePerspectiveSmallBuildingsAreDrawnFlat) {
  Frame(5.9, false);
  Render_AreaLayer(view_, map_, 21, nullptr);
  EXPECT_GT(Count(kBlue), 0);
  // The cost of the layer's single ring, counted from the zero set by Frame.
  EXPECT_EQ(view_->throttleCost, 6);
}

TEST_F(LayerDraw, ABuildingWithAVertexOutsideTheWindowIsNotDrawn) {
  Frame(2.0, true);
  const float* box = view_->requested.visibleBox;
  std::vector<PointF> inside = {{kCentre, kCentre}, {kCentre + 20, kCentre}, {kCentre + 20, kCentre + 20}, {kCentre, kCentre}};
  Render_Building3D(view_, 4, inside.data(), 0);
  EXPECT_GT(Painted(), 0);
  Frame(2.0, true);
  std::vector<PointF> leaving = inside;
  // One unit past the right edge of the box, with the other vertices still inside: a single vertex
  // is enough to drop the building.
  leaving[1].x = box[2] + 1;
  Render_Building3D(view_, 4, leaving.data(), 0);
  EXPECT_EQ(Painted(), 0);
}

TEST_F(LayerDraw, BuildingHeightsComeFromEachPointNotTheSharedFactor) {
  std::vector<PointF> square = {{kCentre, kCentre}, {kCentre + 20, kCentre}, {kCentre + 20, kCentre + 20}, {kCentre, kCentre + 20}, {kCentre, kCentre}};
  Frame(2.0, true);
  // Set after Frame and right before the drawing, so that the drawing meets this value and not one
  // left by the setup.
  view_->requested.depthFactor = 0;
  Render_Building3D(view_, 5, square.data(), 1);
  const std::vector<uint8_t> first = Bits();
  // Two empty pictures would also be equal, so the first must show something.
  EXPECT_GT(Painted(), 0);
  Frame(2.0, true);
  view_->requested.depthFactor = 1e6f;  // as another thread's projection may leave it
  Render_Building3D(view_, 5, square.data(), 1);
  EXPECT_EQ(Bits(), first);
}

TEST_F(LayerDraw, BuildingHeightsHoldWhileAnotherThreadProjects) {
  // The window thread's projections write the view's factor at any time;
  // the heights of a frame's buildings must not take it up.
  std::vector<PointF> square = {{kCentre, kCentre}, {kCentre + 20, kCentre}, {kCentre + 20, kCentre + 20}, {kCentre, kCentre + 20}, {kCentre, kCentre}};
  Frame(2.0, true);
  Render_Building3D(view_, 5, square.data(), 1);
  const std::vector<uint8_t> first = Bits();
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // The field is a plain float; atomic_ref makes these stores atomic without changing its type.
    std::atomic_ref<float> factor(view_->requested.depthFactor);
    while (!stop.load()) factor.store(1e6f);
  });
  int differing = 0;
  for (int i = 0; i < 200; ++i) {
    // Only the surface is cleared. The frame is not set up again, so each round draws from the
    // same one.
    kit::Gfx_ClearSurface(&view_->back, -30000, 0xFFFFFF);
    Render_Building3D(view_, 5, square.data(), 1);
    // Counted rather than asserted: a fatal failure here would leave the test with the thread
    // still joinable, and its destructor would end the program.
    differing += Bits() != first;
  }
  // Must come before the join, as the writer loops until it sees the flag.
  stop = true;
  writer.join();
  EXPECT_EQ(differing, 0);
}

TEST_F(LayerDraw, RoadLimitsAndNames) {
  // Limit 100: drawn at 140 only in perspective (1.5 times the limit).
  Frame(140, false);
  Render_RoadLayer(view_, map_, 4, 1, nullptr, 0);
  EXPECT_EQ(view_->throttleCost, 0);
  EXPECT_EQ(Painted(), 0);
  Frame(140, true);
  Render_RoadLayer(view_, map_, 4, 1, nullptr, 0);
  EXPECT_GT(Painted(), 0);
  Frame(2, false);
  Render_RoadLayer(view_, map_, 4, 0, nullptr, 0);  // pass 0 draws nothing
  EXPECT_EQ(view_->throttleCost, 0);
  // Of two roads the one named with 31 bytes is skipped.
  Render_RoadLayer(view_, map_, 5, 1, nullptr, 0);
  // Pass 0 added nothing, so the 8 comes from the 30-byte road alone.
  EXPECT_EQ(view_->throttleCost, 8);
  EXPECT_GT(Count(kBlue), 0);
  // Only the roads of the filter when one is given.
  Frame(2, false);
  // The layer's one road is 0x68000001, so this filter matches nothing and the cost stays 0.
  kit::ObjId only = 0x68000002;
  view_->requested.roadFilterCount = 1;
  view_->requested.roadFilter = &only;
  Render_RoadLayer(view_, map_, 4, 1, nullptr, 0);
  EXPECT_EQ(view_->throttleCost, 0);
  // The filter points at a local variable, while the view lives on until TearDown.
  view_->requested.roadFilterCount = 0;
  view_->requested.roadFilter = nullptr;
}

TEST_F(LayerDraw, InPerspectiveOnlyLandmarkLayersDrawAndLayer45HasNoBox) {
  view_->show3D = 1;
  // Scales on both sides of the points' limit of 10, so it is not the limit that keeps layer 5
  // out.
  for (double scale : {0.5, 2.0, 50.0}) {
    Frame(scale, true);
    int32_t drawn = 0;
    Render_PoiLayer(view_, map_, 5, &drawn);
    EXPECT_EQ(drawn, 0) << scale;
    EXPECT_EQ(view_->throttleCost, 0) << scale;
  }
  Frame(2.0, true);
  // A running count: the passes add to it and Frame does not reset it, hence 1, 2 and 3 below with
  // one point in each layer.
  int32_t drawn = 0;
  Render_PoiLayer(view_, map_, 45, &drawn);
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(Painted(), 0);  // no icon, no name, no box
  Frame(2.0, true);
  Render_PoiLayer(view_, map_, 10, &drawn);
  EXPECT_EQ(drawn, 2);
  EXPECT_GT(Painted(), 0);  // the landmark box
  Frame(2.0, false);
  Render_PoiLayer(view_, map_, 5, &drawn);  // below its limit outside perspective
  EXPECT_EQ(drawn, 3);
}

TEST_F(LayerDraw, AHandedStyleIsUsedForThatCallOnly) {
  Frame(2.0, false);
  Render_AreaLayer(view_, map_, 3, nullptr);
  EXPECT_EQ(Count(kBlue), 0);  // hidden in the view's style
  StyleBlock frameStyle = *view_->styleBlock;
  // A second copy, left untouched, to show afterwards that the pass did not write the handed style
  // into the view's block.
  const StyleBlock before = *view_->styleBlock;
  Style_SetAreaMode(&frameStyle, 3, 2);
  Render_AreaLayer(view_, map_, 3, &frameStyle);
  EXPECT_GT(Count(kBlue), 0);
  EXPECT_EQ(std::memcmp(&before, view_->styleBlock, sizeof before), 0);
}

TEST_F(LayerDraw, TheOverviewMapDrawsWithItsOwnDefaultStyle) {
  EXPECT_EQ(Render_StyleFor(view_, map_), view_->styleBlock);
  view_->dataMapCell = map_;
  EXPECT_EQ(Render_StyleFor(view_, map_), &(*map_)->defaultStyle);
  Frame(2.0, false);
  // The view's style would paint this layer, so an empty surface shows that the map's style was
  // used.
  Render_AreaLayer(view_, map_, 21, nullptr);  // the map's own style is empty
  EXPECT_EQ(Painted(), 0);
  view_->dataMapCell = nullptr;
}

}  // namespace
