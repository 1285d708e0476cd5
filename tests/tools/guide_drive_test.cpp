// Drives as the navigator guides them: the prompts said along a route (the
// spoken distances and stages in order, the WAV of the sound sink holding
// exactly the clips played, counted by soxi from sox), and the demo city's
// speed cameras of both table forms passed in and against their direction.
#include "tools/guide/guide_drive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/guide/speed_camera.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tools/lib/camera_table.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/voice_table.h"
#include "tools/lib/wave_file.h"
#include "tools/mapmake/demo_city.h"
#include "tools/render/map_session.h"

namespace {

double Middle(double x) { return 1200 + 500 * std::sin(x / 4000); }

// A leg through the given points, one road a stretch: stretch i runs from
// its first point to the next stretch's first point.
struct Leg {
  std::vector<MapPointF> points;
  std::vector<RouteStep> steps;
  RouteResult result{};
  void Stretch(const char* name, const std::vector<MapPointF>& line) {
    RouteStep s{};
    s.firstPoint = static_cast<int32_t>(points.size());
    std::snprintf(s.roadName, sizeof s.roadName, "%s", name);
    s.roadClass = 200;
    steps.push_back(s);
    points.insert(points.end(), line.begin(), line.end());
  }
  const RouteResult& Finish(MapPointF end) {
    points.push_back(end);
    RouteStep arrival{};
    arrival.firstPoint = static_cast<int32_t>(points.size() - 1);
    steps.push_back(arrival);
    result = {0, 1, 0, static_cast<int32_t>(points.size()), points.data(),
              static_cast<int32_t>(steps.size()), steps.data()};
    return result;
  }
};

std::vector<MapPointF> Line(double x0, double y0, double x1, double y1, double every) {
  std::vector<MapPointF> l;
  const double d = std::hypot(x1 - x0, y1 - y0);
  for (double t = 0; t < d; t += every)
    l.push_back({static_cast<float>(x0 + (x1 - x0) * t / d), static_cast<float>(y0 + (y1 - y0) * t / d)});
  return l;
}

std::vector<MapPointF> Motorway(double x0, double x1, double side) {
  std::vector<MapPointF> l;
  const double dir = x1 > x0 ? 1 : -1;
  for (double x = x0; dir * (x1 - x) > 0; x += dir * 50)
    l.push_back({static_cast<float>(x), static_cast<float>(Middle(x) + side)});
  return l;
}

// The demo city with its cameras and a voice package of short synthetic
// clips, each of its own length, under one session.
class Drives : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new test::DeviceRoot;
    const std::string city = root_->Host("city");
    std::filesystem::create_directories(city);
    mapmake::DemoCityReport report;
    tools::SaveMapPackage(mapmake::DemoCityPackage({}, &report), city + "/ROAVEL_MAP_A_2.PKG");
    tools::SaveBytes(city + "/ROAVEL_PLM_A_2.PKG", tools::CameraPackage(mapmake::DemoCityCameras()));
    std::filesystem::create_directories(root_->Host("voice"));
    tools::PkgWriter voice;
    voice.SetHeaderText("voice");
    int i = 0;
    for (const tools::VoiceClipText& c : tools::VoiceTable(tools::VoiceLanguage::English, false)) {
      const uint32_t frames = 1000 + 37 * static_cast<uint32_t>(i++);
      (*frames_)[c.name] = frames;
      tools::PcmSamples s{1, 22050, 16, std::string(frames * 2, '\x10')};
      voice.Add(c.name + ".wav", tools::VoiceClip_File(s, c.name, "test"));
    }
    voice.Save(root_->Host("voice/ROAVEL_SND.PKG"));
    render::SessionOptions o;
    o.dataFolder = city;
    o.fonts = false;
    session_ = new render::MapSession(o);
  }
  static void TearDownTestSuite() {
    delete session_;
    delete root_;
  }
  static uint32_t FramesOf(const std::string& clips) {
    uint32_t n = 0;
    for (size_t at = 0; at < clips.size();) {
      const size_t end = clips.find('`', at);
      const auto it = frames_->find(clips.substr(at, end - at));
      if (it != frames_->end()) n += it->second;
      at = end + 1;
    }
    return n;
  }
  static inline test::DeviceRoot* root_ = nullptr;
  static inline render::MapSession* session_ = nullptr;
  static inline std::map<std::string, uint32_t>* frames_ = new std::map<std::string, uint32_t>;
};

TEST_F(Drives, APromptIsSaidAtEachSpokenDistanceAndTheWavHoldsEveryClipPlayed) {
  // 1.5 km east along one road, a left turn onto another, 1 km north.
  Leg leg;
  leg.Stretch("A", Line(2000, 8000, 3500, 8000, 50));
  leg.Stretch("B", Line(3500, 8000, 3500, 9000, 50));
  const RouteResult& r = leg.Finish({3500, 9000});
  guidedrive::DriveOptions o;
  o.speedKmh = 36;  // 10 m a tick
  o.leadSeconds = 0;
  o.voiceFolder = "\\voice\\";
  Platform_ClearSounds();
  const guidedrive::DriveResult d = guidedrive::Drive(r, session_->OpenMap("00000002"), o);
  struct Said {
    int32_t code, stage;
    double from, to;  // where the distance to the maneuver lies
    const char* clips;
  } said[] = {
      {16, 3, 400, 410, "4`100`Meter`zw3`"},  // far (410 m on ordinary roads)
      {16, 2, 200, 210, "2`100`Meter`zw3`"},  // middle (210)
      {16, -1, 100, 110, "1`100`Meter`zw3`"},  // near (110)
      {14, 3, 400, 410, "4`100`Meter`zw000`"},
      {14, 2, 200, 210, "2`100`Meter`zw000`"},
      {14, -1, 100, 110, "1`100`Meter`zw000`"},
      {15, -1, 40, 50, "zw000`"},  // reached
  };
  ASSERT_EQ(d.prompts.size(), std::size(said));
  uint64_t frames = 0;
  for (size_t i = 0; i < std::size(said); ++i) {
    const guidedrive::Prompt& p = d.prompts[i];
    EXPECT_EQ(p.code, said[i].code) << i;
    EXPECT_EQ(p.stage, said[i].stage) << i;
    EXPECT_GE(p.toManeuver, said[i].from) << i;
    EXPECT_LT(p.toManeuver, said[i].to) << i;
    EXPECT_EQ(p.clips, said[i].clips) << i;
    EXPECT_EQ(p.frames, FramesOf(p.clips)) << i;
    frames += p.frames;
  }
  EXPECT_EQ(d.framesPlayed, frames);
  EXPECT_EQ(Platform_SoundSamples(), frames);
  const std::string wav = root_->Host("drive.wav");
  ASSERT_TRUE(Platform_WriteSoundWav(wav.c_str()));
  if (!test::HaveProgram("soxi")) GTEST_SKIP() << "soxi (sox) is missing";
  EXPECT_EQ(test::CommandOutput("soxi -s " + wav), std::to_string(frames))
      << "the sink's WAV holds the clips played, no more";
}

struct AlertsSeen {
  std::vector<guidedrive::Alert> alerts;
  int32_t table;
};

AlertsSeen Pass(render::MapSession* session, const char* region, const std::vector<MapPointF>& line,
                double kmh) {
  Leg leg;
  leg.Stretch("M", line);
  const RouteResult& r = leg.Finish(line.back());
  guidedrive::DriveOptions o;
  o.speedKmh = kmh;
  o.cameraFolder = "\\RoavelMaps\\";
  o.regionName = region;
  const guidedrive::DriveResult d = guidedrive::Drive(r, session->OpenMap(region), o);
  return {d.alerts, d.cameraTable};
}

TEST_F(Drives, OlderFormCamerasAlertOnlyTheTrafficTheyWatch) {
  // Eastbound past the eastbound camera (x 9000, limit 100, 90 degrees),
  // having passed the westbound one (x 7000) 30 m away, against it.
  AlertsSeen east = Pass(session_, "00000002", Motorway(5000, 11500, -15), 110);
  EXPECT_EQ(east.table, 1);
  ASSERT_EQ(east.alerts.size(), 2u);
  EXPECT_EQ(east.alerts[0].camera, 0);
  EXPECT_EQ(east.alerts[0].a, guide::kCameraAlertWord);
  EXPECT_EQ(east.alerts[0].b, 100 * 65536 + 1);
  EXPECT_NEAR(east.alerts[0].along, 9000 - 505.6 - 5000, 40) << "within 505.6 m at 110 km/h";
  EXPECT_EQ(east.alerts[1].b, 0);
  // Westbound: the westbound camera, and not the eastbound one.
  AlertsSeen west = Pass(session_, "00000002", Motorway(11500, 5000, 15), 110);
  ASSERT_EQ(west.alerts.size(), 2u);
  EXPECT_EQ(west.alerts[0].camera, 1);
  EXPECT_EQ(west.alerts[1].b, 0);
  // Under the limit nothing is said.
  EXPECT_TRUE(Pass(session_, "00000002", Motorway(5000, 11500, -15), 90).alerts.empty());
  // The ring road's camera watches both ways and has no limit: 30 above 30 km/h.
  const double ringX = mapmake::kDemoCentreX - 9000, ringY = mapmake::kDemoCentreY;
  for (double dir : {1.0, -1.0}) {
    AlertsSeen ring = Pass(session_, "00000002",
                           Line(ringX, ringY - dir * 1500, ringX, ringY + dir * 1500, 50), 50);
    ASSERT_EQ(ring.alerts.size(), 2u) << dir;
    EXPECT_EQ(ring.alerts[0].b, 30 * 65536 + 1) << dir;
  }
}

TEST_F(Drives, VersionedFormCamerasAlertEitherWayByTheirType) {
  for (double side : {-15.0, 15.0}) {
    const std::vector<MapPointF> line =
        side < 0 ? Motorway(12500, 19000, side) : Motorway(19000, 12500, side);
    AlertsSeen a = Pass(session_, "00000003", line, 90);
    EXPECT_EQ(a.table, 2);
    ASSERT_EQ(a.alerts.size(), 2u) << side;
    EXPECT_EQ(a.alerts[0].a, 101) << side;
    EXPECT_EQ(a.alerts[0].b, 1966081) << side;
    EXPECT_EQ(a.alerts[1].a, 101) << side;
    EXPECT_EQ(a.alerts[1].b, 0) << side;
  }
  // The traffic camera on the inner ring.
  const double x = mapmake::kDemoCentreX + 3800, y = mapmake::kDemoCentreY;
  AlertsSeen ring = Pass(session_, "00000003", Line(x, y - 1000, x, y + 1000, 50), 40);
  ASSERT_EQ(ring.alerts.size(), 2u);
  EXPECT_EQ(ring.alerts[0].a, 102);
  EXPECT_EQ(ring.alerts[1].a, 102);
  // Slower than 13 km/h nothing is checked.
  EXPECT_TRUE(Pass(session_, "00000003", Line(x, y - 1000, x, y + 1000, 50), 12).alerts.empty());
}

}  // namespace
