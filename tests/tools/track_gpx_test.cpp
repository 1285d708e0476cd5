// Track logs against a real drive: the GPS track of ../shared/data fed to
// the navigator as fixes while it records, the recorded log converted to
// GPX by roavel_track, and the result held against the input: every fix the
// recording threshold keeps comes back within 1e-5 degrees. Skipped when
// the data is missing. And the converter itself on small files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/api/nav_engine.h"
#include "core/nav/track_log.h"
#include "tests/support/test_support.h"
#include "tools/lib/track_file.h"

namespace {

namespace fs = std::filesystem;
using tools::TrackPoint;

const std::string kTrack = std::string(ROAVEL_SHARED_DATA) + "/gps/andorra_for_map_matching.gpx";

std::string Converter() {
  return (fs::read_symlink("/proc/self/exe").parent_path() / "roavel_track").string();
}

int Shell(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()); }

// The fixes a recording keeps: the first, then each that moved at least
// 0.0003 degrees (|dlon| + |dlat|) from the last kept one.
std::vector<TrackPoint> Kept(const std::vector<TrackPoint>& fixes) {
  std::vector<TrackPoint> kept;
  double lastLon = 0, lastLat = 0;
  for (const TrackPoint& p : fixes) {
    const float lon = static_cast<float>(p.lon), lat = static_cast<float>(p.lat);
    if (std::fabs(lon - lastLon) + std::fabs(lat - lastLat) < 0.0003) continue;
    kept.push_back(p);
    lastLon = lon;
    lastLat = lat;
  }
  return kept;
}

TEST(TrackGpx, ARecordedRealDriveComesBackAsTheFixesItKept) {
  if (!fs::exists(kTrack)) GTEST_SKIP() << kTrack << " is missing";
  std::vector<TrackPoint> fixes;
  ASSERT_TRUE(tools::Track_ReadGpx(test::ReadHostFile(kTrack), &fixes));
  ASSERT_GT(fixes.size(), 10u);

  test::DeviceRoot root;
  NavContext* nav = NavEngine_Create();
  std::strcpy(nav->track->folder, "\\");
  ASSERT_EQ(Track_Record(nav, 1), 1);
  for (const TrackPoint& p : fixes) {
    nav->gps->carLon = static_cast<float>(p.lon);
    nav->gps->carLat = static_cast<float>(p.lat);
    nav->gps->status = 'A';
    TrackLog_Append(nav);
  }
  Track_Record(nav, 0);
  NavEngine_Destroy(nav);

  std::string log;
  for (const auto& e : fs::directory_iterator(root.dir()))
    if (e.path().extension() == ".tce") log = e.path().string();
  ASSERT_FALSE(log.empty()) << "no track log recorded";
  const std::string gpx = root.Host("drive.gpx");
  ASSERT_EQ(Shell(Converter() + " to-gpx " + log + " " + gpx), 0);
  std::vector<TrackPoint> back;
  ASSERT_TRUE(tools::Track_ReadGpx(test::ReadHostFile(gpx), &back));

  const std::vector<TrackPoint> kept = Kept(fixes);
  ASSERT_EQ(back.size(), kept.size());
  double worst = 0;
  for (size_t i = 0; i < kept.size(); ++i) {
    worst = std::max({worst, std::fabs(back[i].lon - kept[i].lon),
                      std::fabs(back[i].lat - kept[i].lat)});
    EXPECT_NEAR(back[i].lon, kept[i].lon, 1e-5) << "point " << i;
    EXPECT_NEAR(back[i].lat, kept[i].lat, 1e-5) << "point " << i;
  }
  std::printf("%zu fixes, %zu recorded, largest difference %.3g degrees\n", fixes.size(),
              back.size(), worst);
}

TEST(TrackGpx, TheConverterTakesGpxToTrackLogsAndBackAndRefusesBrokenLogs) {
  test::DeviceRoot root;
  const std::vector<TrackPoint> points = {{1.5, 42.5}, {-0.125, 51.25}, {179.5, -89.5}};
  test::WriteHostFile(root.Host("in.gpx"), tools::Track_WriteGpx(points, "in"));
  ASSERT_EQ(Shell(Converter() + " from-gpx " + root.Host("in.gpx") + " " + root.Host("t.tce")), 0);
  EXPECT_EQ(test::ReadHostFile(root.Host("t.tce")), tools::Track_WriteTce(points));
  ASSERT_EQ(Shell(Converter() + " to-gpx " + root.Host("t.tce") + " " + root.Host("out.gpx")), 0);
  std::vector<TrackPoint> back;
  ASSERT_TRUE(tools::Track_ReadGpx(test::ReadHostFile(root.Host("out.gpx")), &back));
  ASSERT_EQ(back.size(), points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(back[i].lon, points[i].lon);
    EXPECT_EQ(back[i].lat, points[i].lat);
  }
  test::WriteHostFile(root.Host("cut.tce"), test::ReadHostFile(root.Host("t.tce")).substr(0, 13));
  EXPECT_NE(Shell(Converter() + " to-gpx " + root.Host("cut.tce") + " " + root.Host("x.gpx")), 0);
  EXPECT_FALSE(fs::exists(root.Host("x.gpx")));
  EXPECT_EQ(Shell(Converter() + " --help"), 0);
  EXPECT_NE(Shell(Converter() + " to-kml a b"), 0);
}

// Positions off the earth are refused both ways, naming the record or
// point, and nothing is written; the edges of the earth are positions.
TEST(TrackGpx, PositionsOffTheEarthAreRefusedBothWays) {
  test::DeviceRoot root;
  const float kNan = std::nanf(""), kInf = INFINITY;
  struct Case {
    float lon, lat;
    bool onEarth;
  } cases[] = {
      {1.5f, 91.0f, false},   {1.5f, -90.5f, false}, {180.5f, 42.5f, false}, {3e38f, 42.5f, false},
      {kNan, 42.5f, false},   {1.5f, kInf, false},   {-kInf, 0.0f, false},   {180.0f, 90.0f, true},
      {-180.0f, -90.0f, true}, {0.0f, 0.0f, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lon) + ", " + std::to_string(c.lat));
    // The damaged record is the second of a log, its position's bytes as a
    // float the log holds.
    std::string log = tools::Track_WriteTce({{1.5, 42.5}});
    char record[12] = {};
    std::memcpy(record, &c.lon, 4);
    std::memcpy(record + 4, &c.lat, 4);
    log.append(record, sizeof record);
    const std::string tce = root.Host("d" + std::to_string(n) + ".tce");
    const std::string gpx = root.Host("d" + std::to_string(n) + ".gpx");
    const std::string back = root.Host("b" + std::to_string(n++) + ".tce");
    test::WriteHostFile(tce, log);
    EXPECT_EQ(Shell(Converter() + " to-gpx " + tce + " " + gpx) == 0, c.onEarth);
    EXPECT_EQ(fs::exists(gpx), c.onEarth);
    std::vector<TrackPoint> points;
    std::string error;
    EXPECT_EQ(tools::Track_ReadTce(log, &points, &error), c.onEarth);
    if (!c.onEarth) {
      EXPECT_NE(error.find("record 2 lies off the earth"), std::string::npos) << error;
      EXPECT_TRUE(points.empty());
    }
    // And as a GPX point.
    char text[200];
    std::snprintf(text, sizeof text,
                  "<gpx><trk><trkseg><trkpt lat=\"42.5\" lon=\"1.5\"/><trkpt lat=\"%.9g\" "
                  "lon=\"%.9g\"/></trkseg></trk></gpx>\n",
                  c.lat, c.lon);
    test::WriteHostFile(gpx, text);
    EXPECT_EQ(Shell(Converter() + " from-gpx " + gpx + " " + back) == 0, c.onEarth) << text;
    EXPECT_EQ(fs::exists(back), c.onEarth);
  }
}

}  // namespace
