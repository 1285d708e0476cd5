/*
 * Loads camera tables that the tests write to disk and checks which positions, speeds and courses
 * raise an alert. A test stores a table with Package, loads it into state_ and then drives by
 * calling Camera_Check or Camera_CheckA. These return the index of the camera found or -1, while
 * alerts arrive through the route's callback, where Record collects them in events_. The camera
 * state remembers the active alert from one check to the next, so the order of the checks matters.
 */
#include "core/guide/speed_camera.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/lib/camera_table.h"
#include "tools/lib/pkg_writer.h"

namespace {

using guide::CameraMap;

constexpr char kFolder[] = "\\maps\\";

// Map units: metres east and north of (lon 1.5, lat 42.5), one degree 100 km.
bool ToMap(void*, float lon, float lat, float* x, float* y) {
  *x = (lon - 1.5f) * 100000.0f;
  *y = (lat - 42.5f) * 100000.0f;
  return true;
}
const CameraMap kMap{ToMap, nullptr, 1.0f};

struct Posted {
  int32_t code;
  intptr_t a, b;
};
// The context is the second value of eventPair, which SetUp points at events_; a pointer to
// anything else would make this cast invalid.
intptr_t Record(CallbackPair* pair, int32_t code, intptr_t a, intptr_t b) {
  static_cast<std::vector<Posted>*>(pair->context)->push_back({code, a, b});
  return 0;
}

class Cameras : public testing::Test {
 protected:
  void SetUp() override {
    route_->eventFn = Record;
    route_->eventPair = {5003, &events_};
    state_ = guide::Camera_Create(nullptr);
    std::filesystem::create_directories(root_.Host("maps"));
  }
  void TearDown() override {
    guide::Camera_Destroy(state_);
    delete route_;
  }
  // Writes the same package file on each call, so after a second call only the last region is in
  // it. Camera_Load finds the entry by the region text given here.
  void Package(const std::string& region, const std::string& table) {
    tools::PkgWriter w;
    w.SetHeaderText("cameras");
    w.Add(region + ".plm", table);
    w.Save(root_.Host("maps/ROAVEL_PLM_A_2.PKG"));
  }
  test::DeviceRoot root_;
  RouteRecord* route_ = new RouteRecord{};
  std::vector<Posted> events_;
  guide::CameraState* state_ = nullptr;
};

TEST_F(Cameras, TheOlderFormAlertsWithinItsRadiusAboveItsLimitAndInItsDirection) {
  // One camera at (1000, 0) watching northbound (0 degrees), limit 60.
  Package("00000002", tools::CameraTableOld({{1000, 0, 60, 0, false}}));
  ASSERT_EQ(guide::Camera_Load(state_, 2, kFolder, "00000002", kMap), 1);
  ASSERT_EQ(state_->cameraCount, 1);
  struct Case {
    const char* what;
    float x, y, speed;
    int course;
    int found;
  } cases[] = {
      {"59 km/h: under the limit", 1000, -300, 59, 0, -1},
      {"60 km/h, 300 m before", 1000, -300, 60, 0, 0},
      {"60 km/h, 366 m before: inside 366.7", 1000, -366, 60, 0, 0},
      {"60 km/h, 367 m before", 1000, -367, 60, 0, -1},
      {"course 45 from its direction", 1000, -300, 60, 45, 0},
      {"course 315", 1000, -300, 60, 315, 0},
      {"course 60 from it", 1000, -300, 60, 60, -1},
      {"course 100 from it", 1000, -300, 60, 100, -1},
      {"driving against it", 1000, 300, 60, 180, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(guide::Camera_Check(state_, route_, kMap, c.x, c.y, c.speed, c.course, false, 0),
              c.found)
        << c.what;
    // Far from the camera the active alert ends, so the next case starts without one.
    guide::Camera_Check(state_, route_, kMap, 1e6f, 1e6f, 60, 0, false, 0);  // clear
  }
  events_.clear();
  guide::Camera_Check(state_, route_, kMap, 1000, -300, 60, 0, false, 0);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].code, NAVEV_ALERT);
  EXPECT_EQ(events_[0].a, 101);
  // The limit sits above the low 16 bits, which hold 1: 60 * 65536 + 1 = 3932161.
  EXPECT_EQ(events_[0].b, 60 * 65536 + 1);
}

// Angles are taken round the circle: 350 against 10 is 20 degrees apart, not 340, and 725 counts
// as 5. A camera for both ways is also measured from its opposite direction, so 135 passes, being
// 45 from 180, while 100 is 80 from it and fails.
TEST(CameraDirection, TheSmallerAngleBetweenCourseAndCameraPassesAt45DegreesOrLess) {
  struct Case {
    int course, direction;
    bool bothWays, passes;
  } cases[] = {
      {100, 0, false, false}, {60, 0, false, false}, {45, 0, false, true},  {30, 0, false, true},
      {350, 10, false, true}, {10, 350, false, true}, {180, 0, false, false}, {225, 0, false, false},
      {180, 0, true, true},   {170, 0, true, true},   {100, 0, true, false}, {135, 0, true, true},
      {90, 0, true, false},   {-30, 0, false, true},  {725, 0, false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(guide::Camera_DirectionPasses(c.course, c.direction, c.bothWays), c.passes)
        << c.course << " against " << c.direction << (c.bothWays ? " both ways" : "");
}

TEST_F(Cameras, TheVersionedFormAlertsFrom13KmhAndMovingOnKeepsTheFirstAlert) {
  // Two cameras 100 m apart, types 1 and 2.
  Package("00000003", tools::CameraTableA({{1, 1.51f, 42.5f}, {2, 1.511f, 42.5f}}));
  ASSERT_EQ(guide::Camera_Load(state_, 3, kFolder, "00000003", kMap), 1);
  ASSERT_EQ(state_->cameraCount, 2);
  // Computed as ToMap does it, so the rounding of 1.51f moves car and camera alike and the offsets
  // below are true distances.
  const float x0 = (1.51f - 1.5f) * 100000.0f;
  EXPECT_EQ(guide::Camera_CheckA(state_, route_, kMap, x0 - 30, 0, 12), -1) << "12 km/h";
  // The reach does not shrink in proportion to speed: 133.3 m at 60 km/h would leave about 29 m at
  // 13 km/h, yet 68 m still alerts.
  EXPECT_EQ(guide::Camera_CheckA(state_, route_, kMap, x0 - 68, 0, 13), 0) << "13 km/h, 68 m";
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].a, 101);
  // 1966081 is 30 * 65536 + 1, so the upper half holds 30.
  EXPECT_EQ(events_[0].b, 1966081);
  EXPECT_EQ(guide::Camera_CheckA(state_, route_, kMap, x0 + 100, 0, 13), 1) << "the second";
  EXPECT_EQ(events_.size(), 1u) << "the first alert stays";
  EXPECT_EQ(guide::Camera_CheckA(state_, route_, kMap, x0 + 300, 0, 60), -1);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1].a, 101) << "cleared by the type of the camera that was active";
  EXPECT_EQ(events_[1].b, 0);
  EXPECT_EQ(guide::Camera_CheckA(state_, route_, kMap, x0 + 100 + 133, 0, 60), 1)
      << "60 km/h: within 133.3 m";
  EXPECT_EQ(events_.back().a, 102);
}

// An older record takes 48 bytes: 47 give no camera, and 72 give one, with the last 24 ignored.
// Loading returns 1 whenever a table is found, even if it holds nothing usable.
TEST_F(Cameras, DamagedOrMissingTablesLeaveTheRegionWithoutCameras) {
  struct Case {
    const char* what;
    std::string table;
    int32_t loaded, count;
  } cases[] = {
      {"empty", "", 1, 0},
      {"a versioned header alone", "ver02001", 1, 0},
      {"a versioned record cut short", "ver02001" + std::string(11, '\1'), 1, 0},
      {"older records cut short", std::string(47, '\0'), 1, 0},
      {"one older record and a half", std::string(72, '\0'), 1, 1},
  };
  for (const Case& c : cases) {
    Package("00000004", c.table);
    EXPECT_EQ(guide::Camera_Load(state_, 4, kFolder, "00000004", kMap), c.loaded) << c.what;
    EXPECT_EQ(state_->cameraCount, c.count) << c.what;
  }
  EXPECT_EQ(guide::Camera_Load(state_, 5, kFolder, "00000005", kMap), 0) << "no table";
  // The region is noted although its table was not found.
  EXPECT_EQ(state_->loadedRegion, 5);
  for (const char* name : {"..\\x", "a,b", "a/b", ""})
    EXPECT_EQ(guide::Camera_Load(state_, 6, kFolder, name, kMap), 0) << name;
  // A loose table beside the package.
  test::WriteHostFile(root_.Host("maps/00000007.plm"), tools::CameraTableOld({{5, 5, 0, 0, false}}));
  // The package holds just 00000004 by now, so the loader has to go on to the loose file.
  EXPECT_EQ(guide::Camera_Load(state_, 7, kFolder, "00000007", kMap), 1);
  EXPECT_EQ(state_->cameraCount, 1);
  // Without a limit: 30 above 30 km/h, 60 in simulation.
  events_.clear();
  // Here 0 is the index of the camera found, not a failure.
  EXPECT_EQ(guide::Camera_Check(state_, route_, kMap, 5, 5, 20, 0, false, 0), 0);
  EXPECT_TRUE(events_.empty()) << "value 0 at 20 km/h";
  guide::Camera_Check(state_, route_, kMap, 5, 5, 40, 0, true, 0);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].b, 60 * 65536 + 1);
}

}  // namespace
