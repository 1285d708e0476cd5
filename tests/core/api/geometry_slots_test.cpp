/*
 * Checks two geometry functions through the table of a loaded core, comparing each slot with the
 * function's own address before calling through it. The fixture loads the core before each test
 * and exits it afterwards. The thread test calls the outline function directly, two threads taking
 * turns by a shared stage number.
 */
#include "core/api/geometry_slots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/base_api.h"
#include "platform/platform.h"

namespace {

class GeometrySlots : public ::testing::Test {
 protected:
  void SetUp() override { record_ = BaseApi_Load(); }
  void TearDown() override {
    if (record_) BaseApi_Exit();
  }
  BaseApiRecord* record_ = nullptr;
};

TEST_F(GeometrySlots, CalloutOutlineIsSlot43) {
  ASSERT_EQ(record_->api->Geom_CalloutOutline, &Geom_CalloutOutline);
  const RECT rect{10, 10, 30, 20};
  POINT* points = nullptr;
  // The point (0, 0) lies outside the rectangle and gives six points; 12 is the edge at 10 plus
  // the 2 passed in. The point (20, 15) below lies inside and gives -1.
  ASSERT_EQ(record_->api->Geom_CalloutOutline(record_->engine, 0, 0, &rect, 2, &points), 6);
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points[0].x, 0);
  EXPECT_EQ(points[1].x, 12);
  EXPECT_EQ(points[5].y, 12);
  EXPECT_EQ(record_->api->Geom_CalloutOutline(record_->engine, 20, 15, &rect, 2, &points), -1);
  EXPECT_EQ(record_->api->Geom_CalloutOutline(record_->engine, 20, 15, nullptr, 2, &points), -1);
}

// A render thread's outline is not overwritten by the window thread's call.
TEST_F(GeometrySlots, CalloutOutlinesArePerThread) {
  const RECT rect{10, 10, 30, 20};
  // 1 means the render thread has copied its outline, 2 that this thread's call is done and the
  // first pointer may be read again.
  std::atomic<int> stage{0};
  POINT first[8] = {}, held[8] = {};
  int32_t count = 0;
  std::thread render([&] {
    POINT* mine = nullptr;
    count = Geom_CalloutOutline(nullptr, 0, 0, &rect, 2, &mine);
    for (int i = 0; i < 8; ++i) first[i] = mine[i];
    stage = 1;
    while (stage.load() != 2) Sleep(1);
    for (int i = 0; i < 8; ++i) held[i] = mine[i];
  });
  while (stage.load() != 1) Sleep(1);
  POINT* other = nullptr;
  EXPECT_EQ(Geom_CalloutOutline(nullptr, 40, 30, &rect, 2, &other), 6);
  stage = 2;
  render.join();
  ASSERT_EQ(count, 6);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(held[i].x, first[i].x) << i;
    EXPECT_EQ(held[i].y, first[i].y) << i;
  }
  EXPECT_EQ(other[0].x, 40);
}

TEST_F(GeometrySlots, ArrowHeadCornersIsSlot121) {
  ASSERT_EQ(record_->api->Geo_ArrowHeadCorners, &Geo_ArrowHeadCorners);
  MapPointF corners[4] = {};
  ASSERT_EQ(record_->api->Geo_ArrowHeadCorners(nullptr, 10, 20, corners, 5, 1, 2, 3, 1, 0), 1);
  // Along the direction (1, 0), 15 is 10 + 5, 9 is 10 - 1 and 7 is 9 - 2; 17 and 23 are 20 less
  // and plus 3.
  const MapPointF want[4] = {{9, 20}, {7, 17}, {15, 20}, {7, 23}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(corners[i].x, want[i].x) << i;
    EXPECT_FLOAT_EQ(corners[i].y, want[i].y) << i;
  }
}

}  // namespace
