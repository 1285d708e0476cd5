// Track logs: what a recording writes per fix, the file it writes to, and
// what loading a track file makes of whole, cut, empty and missing files.
// The map converts in plane mode (map units = degrees), so the loaded
// points can be compared with the file's.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>

#include "core/map/map_context.h"
#include "core/nav/nav_busy.h"
#include "core/nav/track_log.h"
#include "platform/platform.h"
#include "tests/core/nav/nav_test_support.h"
#include "tools/lib/track_file.h"

namespace {

using tools::TrackPoint;

// The fixture stops the clock at a known second and runs the track recorder and loader against a
// test navigator. Recording tests switch Track_Record on, push positions through the shared GPS
// state one append at a time, switch it off and parse the file that was written. Loading tests go
// the other way: they write a file on the host, call Track_Load and look at the track, view, route
// and events it leaves. Flags such as the leg count are set beforehand where a load must clear
// them. The last test holds the navigation word while a second thread loads, stepping the clock by
// hand.
class Tracks : public testing::Test {
 protected:
  void SetUp() override {
    Platform_UseVirtualClock(FALSE);
    SYSTEMTIME t{};
    t.wYear = 2008;
    t.wMonth = 2;
    t.wDay = 29;
    t.wHour = 23;
    t.wMinute = 59;
    t.wSecond = 58;
    SetSystemTime(&t);
    MapEngine* e = n_.engine();
    e->mode = 1;  // plane mode: map units are degrees
    e->maps[0] = MapContext_Create(e);
    // Track_Load converts positions through the catalogue's current map. With none set it returns
    // 0 and keeps no points, so the loading tests rely on this.
    e->catalog->currentMap = &e->maps[0];
  }
  void TearDown() override { Platform_UseRealClock(); }
  NavContext* nav() { return n_.nav(); }
  // Each call stands for one GPS fix. Whether the fix was logged shows only later, in the file.
  void Fix(float lon, float lat, char status = 'A') {
    nav()->gps->carLon = lon;
    nav()->gps->carLat = lat;
    nav()->gps->status = status;
    TrackLog_Append(nav());
  }
  std::vector<TrackPoint> Recorded(const std::string& name) {
    std::vector<TrackPoint> points;
    // EXPECT and not ASSERT, because gtest's fatal assertions cannot be used in a function that
    // returns a value. An unreadable file therefore fails the test but still returns a vector, so
    // callers check its size before indexing.
    EXPECT_TRUE(tools::Track_ReadTce(test::ReadHostFile(n_.Host(name)), &points));
    return points;
  }
  std::vector<int32_t> EventCodes() {
    std::vector<int32_t> codes;
    for (const navtest::Event& e : n_.Events()) codes.push_back(e.code);
    return codes;
  }

  navtest::Navigator n_;
};

// The time set in SetUp, 2008-02-29 23:59:58, written as digits without separators.
constexpr char kFirstName[] = "T20080229235958.tce";

TEST_F(Tracks, ARecordingIsNamedAfterItsStartInUtcAndHidesAShownTrack) {
  nav()->track->shown = 1;
  EXPECT_EQ(Track_Record(nav(), 1), 1);
  EXPECT_EQ(nav()->track->recording, 1);
  EXPECT_EQ(nav()->track->shown, 0);
  // The file is there as soon as recording starts, before any fix has come in.
  EXPECT_TRUE(std::filesystem::exists(n_.Host(kFirstName)));
  // The result is the state reached, not success: 0 here means recording is now off.
  EXPECT_EQ(Track_Record(nav(), 0), 0);
  EXPECT_EQ(nav()->track->file, nullptr);
  EXPECT_EQ(nav()->track->recording, 0);
}

TEST_F(Tracks, OnlyFixesThatMovedFarEnoughAreLogged) {
  ASSERT_EQ(Track_Record(nav(), 1), 1);
  Fix(1.5f, 42.5f);
  Fix(1.5f, 42.5f);            // standing still
  Fix(1.5001f, 42.5001f);      // 0.0002 in all
  // Distance counts from the last logged point, not from the last fix. This fix is again only
  // 0.0002 from the one before, but 0.0002 + 0.0002 = 0.0004 from (1.5, 42.5). If skipped fixes
  // moved the reference, a slow drive would never be logged.
  Fix(1.5002f, 42.5002f);      // 0.0004 from the last logged
  Fix(1.6f, 42.6f, 'V');       // no fix
  nav()->settings->simulation = 1;
  Fix(1.7f, 42.7f);            // a simulated drive is not logged
  nav()->settings->simulation = 0;
  Track_Record(nav(), 0);
  Fix(1.8f, 42.8f);            // recording off
  const std::vector<TrackPoint> points = Recorded(kFirstName);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].lon, 1.5f);
  EXPECT_EQ(points[1].lat, 42.5002f);
  // A record is three four-byte words, longitude, latitude and a zero, so the third word of the
  // first record is bytes 8 to 11.
  EXPECT_EQ(test::ReadHostFile(n_.Host(kFirstName)).substr(8, 4), std::string(4, '\0'))
      << "the third word of a record is 0";
}

TEST_F(Tracks, PositionsThatAreNotRealAreNeverLogged) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  ASSERT_EQ(Track_Record(nav(), 1), 1);
  // NaN compares false with everything, so a check that only asks whether a value is too small or
  // too large would let it through.
  const float bad[][2] = {{nan, 42.5f}, {1.5f, nan}, {inf, 0}, {-inf, 0},
                          {180.5f, 0},  {0, 90.5f},  {0, -91}};
  for (const auto& p : bad) Fix(p[0], p[1]);
  Fix(180.0f, -90.0f);  // the edges are real
  Track_Record(nav(), 0);
  const std::vector<TrackPoint> points = Recorded(kFirstName);
  // One point proves both sides: the seven bad positions left no record and the limits themselves
  // count as inside.
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].lon, 180.0f);
}

TEST_F(Tracks, TwoRecordingsStartedInOneSecondBothSurvive) {
  ASSERT_EQ(Track_Record(nav(), 1), 1);
  Fix(1.5f, 42.5f);
  // Started again without stopping first. The same second gives the same name, so the file must be
  // opened without losing what it holds.
  ASSERT_EQ(Track_Record(nav(), 1), 1) << "the clock stands: the same second";
  Fix(1.6f, 42.6f);
  Track_Record(nav(), 0);
  const std::vector<TrackPoint> points = Recorded(kFirstName);
  ASSERT_EQ(points.size(), 2u) << "the second appended to the first";
  EXPECT_EQ(points[0].lon, 1.5f);
  EXPECT_EQ(points[1].lon, 1.6f);

  Platform_AdvanceClock(1000);
  ASSERT_EQ(Track_Record(nav(), 1), 1);
  Fix(1.7f, 42.7f);
  Track_Record(nav(), 0);
  EXPECT_EQ(Recorded("T20080229235959.tce").size(), 1u) << "a new second, a new file";
}

TEST_F(Tracks, AFolderThatCannotBeWrittenLeavesRecordingOff) {
  std::strcpy(nav()->track->folder, "\\missing\\");
  EXPECT_EQ(Track_Record(nav(), 1), 0);
  EXPECT_EQ(nav()->track->recording, 0);
  EXPECT_EQ(nav()->track->file, nullptr);
}

TEST_F(Tracks, TwentyFourBytesLoadTwoPointsAndCentreTheViewOnTheFirst) {
  test::WriteHostFile(n_.Host("two.tce"), tools::Track_WriteTce({{1.5, 42.5}, {1.25, 42.75}}));
  // Set so that the load has something to clear.
  nav()->route->legCount = 2;
  nav()->track->recording = 1;
  EXPECT_EQ(Track_Load(nav(), "\\two.tce"), 1);
  const TrackState* t = nav()->track;
  ASSERT_EQ(t->count, 2);
  EXPECT_EQ(t->points[0].x, 1.5f);
  EXPECT_EQ(t->points[0].y, 42.5f);
  EXPECT_EQ(t->points[1].x, 1.25f);
  EXPECT_EQ(t->points[1].y, 42.75f);
  EXPECT_EQ(nav()->view->centreLon, 1.5f);
  EXPECT_EQ(nav()->view->centreLat, 42.5f);
  EXPECT_EQ(nav()->view->centreX, 1.5f);
  // The order is west, south, east, north. The smallest longitude comes from the second point and
  // the smallest latitude from the first, so the box cannot be a copy of either.
  const float* b = nav()->route->bounds;
  EXPECT_EQ(b[0], 1.25f);
  EXPECT_EQ(b[1], 42.5f);
  EXPECT_EQ(b[2], 1.5f);
  EXPECT_EQ(b[3], 42.75f);
  EXPECT_EQ(nav()->route->legCount, 0) << "the planned route is dropped";
  EXPECT_EQ(nav()->track->recording, 0);
  EXPECT_EQ(nav()->view->redrawFlag, 1);
  EXPECT_EQ(EventCodes(), (std::vector<int32_t>{NAVEV_TRACK_LOAD_BEGIN, NAVEV_TRACK_LOAD_END}));
  // The negated code shows that the load took the navigation word and has let it go again.
  EXPECT_EQ(NavBusy_Read(nav()), -kNavBusyTrackLoad);
}

TEST_F(Tracks, FilesThatAreNotWholeRecordsLoadNothingAndSaySo) {
  test::WriteHostFile(n_.Host("two.tce"), tools::Track_WriteTce({{1.5, 42.5}, {1.25, 42.75}}));
  const std::string two = test::ReadHostFile(n_.Host("two.tce"));
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"13 bytes", two.substr(0, 13)},
      {"an empty file", ""},
      {"23 bytes", two.substr(0, 23)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Track_Load(nav(), "\\two.tce"), 1);  // a track is shown
    ASSERT_EQ(nav()->track->count, 2);
    n_.ClearEvents();
    test::WriteHostFile(n_.Host("bad.tce"), c.bytes);
    EXPECT_EQ(Track_Load(nav(), "\\bad.tce"), 0);
    EXPECT_EQ(nav()->track->count, 0) << "no stale track";
    // The end event comes even when the load fails, so a listener that saw the begin is not left
    // waiting.
    EXPECT_EQ(EventCodes(), (std::vector<int32_t>{NAVEV_TRACK_LOAD_BEGIN, NAVEV_TRACK_LOAD_END}));
  }
  EXPECT_EQ(Track_Load(nav(), "\\missing.tce"), 0);
  EXPECT_EQ(nav()->track->count, 0);
}

TEST_F(Tracks, APathLongerThanAPathMayBeOpensNothing) {
  // 1 + 300 + 4 = 305 characters, beyond the 260 of Windows' MAX_PATH.
  const std::string path = "\\" + std::string(300, 'a') + ".tce";
  EXPECT_EQ(Track_Load(nav(), path.c_str()), 0);
  EXPECT_EQ(Track_Load(nav(), nullptr), 0);
  EXPECT_EQ(nav()->track->count, 0);
}

TEST_F(Tracks, RecordsWithoutARealPositionAreLeftOutOfALoadedTrack) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  test::WriteHostFile(n_.Host("mixed.tce"),
                      tools::Track_WriteTce({{nan, 1}, {1.5, 42.5}, {500, 1}, {1.75, 42.25}}));
  EXPECT_EQ(Track_Load(nav(), "\\mixed.tce"), 1);
  ASSERT_EQ(nav()->track->count, 2);
  EXPECT_EQ(nav()->track->points[0].x, 1.5f);
  // Kept points close up: the file's fourth record becomes the second point.
  EXPECT_EQ(nav()->track->points[1].x, 1.75f);
  EXPECT_EQ(nav()->view->centreLon, 1.5f) << "centred on the first real one";

  nav()->engine->catalog->currentMap = nullptr;  // nothing to convert with
  EXPECT_EQ(Track_Load(nav(), "\\mixed.tce"), 0);
  EXPECT_EQ(nav()->track->count, 0);
}

TEST_F(Tracks, ALongFileIsCutAtTheRoutesPointArea) {
  std::vector<TrackPoint> many(kTrackMaxRecords + 100);
  // Longitude grows with the index, so the value in the last slot shows that the front of the file
  // is kept and the tail dropped.
  for (size_t i = 0; i < many.size(); ++i) many[i] = {1.0 + i * 1e-5, 42.0};
  test::WriteHostFile(n_.Host("long.tce"), tools::Track_WriteTce(many));
  EXPECT_EQ(Track_Load(nav(), "\\long.tce"), 1);
  ASSERT_EQ(nav()->track->count, kTrackMaxRecords);
  EXPECT_EQ(nav()->track->points[kTrackMaxRecords - 1].x,
            static_cast<float>(1.0 + (kTrackMaxRecords - 1) * 1e-5));
}

TEST_F(Tracks, LoadingIsRefusedDuringASimulatedDriveAndWaitsForTheNavigationWord) {
  test::WriteHostFile(n_.Host("two.tce"), tools::Track_WriteTce({{1.5, 42.5}, {1.25, 42.75}}));
  nav()->route->legCount = 1;
  nav()->settings->simulation = 1;
  EXPECT_EQ(Track_Load(nav(), "\\two.tce"), 0);
  EXPECT_EQ(nav()->route->legCount, 1) << "nothing changes";
  EXPECT_TRUE(n_.Events().empty());
  nav()->settings->simulation = 0;

  NavBusy_Enter(nav(), kNavBusyFollow, 10);  // the per-fix update holds the word
  // -1 stands for "not returned yet", since the load answers 0 or 1 here.
  std::atomic<int32_t> result{-1};
  std::thread loader([&] { result = Track_Load(nav(), "\\two.tce"); });
  // Time may move only once the loader sleeps on the clock, or the step could pass before its wait
  // begins.
  ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000));
  Platform_AdvanceClock(300);
  // After 300 ms the loader has woken, found the word still held and gone back to sleep.
  ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000));
  EXPECT_EQ(result.load(), -1) << "the load waits";
  EXPECT_EQ(nav()->route->legCount, 1);
  NavBusy_Leave(nav(), kNavBusyFollow);
  // The clock moves only by hand, so without this step the loader would sleep on and the join
  // would never return.
  Platform_AdvanceClock(100);
  loader.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(nav()->route->legCount, 0);
}

}  // namespace
