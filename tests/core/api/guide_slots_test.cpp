// The guidance slots of the base API table, reached through the navigator
// the loaded core made: distances said and shown, clips played from the
// voice folder the navigator composes, the maneuvers of the current leg,
// and the camera check without a region map.
#include "core/api/guide_slots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "core/base_api.h"
#include "core/guide/speed_camera.h"
#include "core/map/map_engine.h"
#include "core/nav/follow.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/wave_file.h"

namespace {

class GuideSlots : public testing::Test {
 protected:
  void SetUp() override {
    record_ = BaseApi_Load();
    ASSERT_NE(record_, nullptr);
  }
  void TearDown() override { BaseApi_Exit(); }
  BaseApiRecord* record_ = nullptr;
  // Built before SetUp and destroyed after TearDown, so the device root exists for as long as the
  // core is loaded.
  test::DeviceRoot root_;
};

TEST_F(GuideSlots, DistancesAreSaidByTheVoiceVariantAndUnitsAndShownAsText) {
  const BaseApiTable* t = record_->api;
  NavContext* nav = record_->nav;
  record_->engine->draw->codePageVariant = 86001;
  // The result is a list of clip names, each ended by a backquote: 1250 becomes 1, 1000, 2, 100
  // and the unit, and the remaining 50 is not said. At 49 nothing is left to say, which gives an
  // empty string, not null.
  EXPECT_STREQ(t->Voice_SpokenDistance(nav, 1250), "1`1000`2`100`Meter`");
  EXPECT_STREQ(t->Voice_SpokenDistance(nav, 49), "");
  nav->view->unitMode = 1;
  // 800 m is 0.497 miles, said as point five.
  EXPECT_STREQ(t->Voice_SpokenDistance(nav, 800), "Point`5`mile`");
  // The unit mode is still 1 here, yet the text is in kilometres. 1234.5 m keeps one decimal,
  // while 12600 m is rounded to whole kilometres.
  EXPECT_STREQ(t->Guide_FormatDistance(nav, 1234.5f), " 1.2km");
  EXPECT_STREQ(t->Guide_FormatDistance(nav, 12600), " 13km");
}

TEST_F(GuideSlots, ClipsPlayFromTheVoiceFolderOfTheInstallFolderAndSkin) {
  std::filesystem::create_directories(root_.Host("cn"));
  tools::PkgWriter w;
  w.SetHeaderText("voice");
  for (const char* name : {"zw000", "zw1", "Meter"}) {
    tools::PcmSamples s{1, 22050, 16, std::string(2000, '\x10')};
    w.Add(std::string(name) + ".wav", tools::VoiceClip_File(s, name, "test"));
  }
  w.Save(root_.Host("cn/ROAVEL_SND.PKG"));
  std::strcpy(record_->engine->catalog->installDir, "\\");
  std::strcpy(record_->engine->draw->skinFolder, "cn\\");
  Platform_ClearSounds();
  Platform_UseVirtualClock(TRUE);
  EXPECT_EQ(record_->api->Voice_Play(record_->nav, 1, "zw1`Meter`"), 1);
  Platform_UseRealClock();
  // The install folder "\" followed by the skin folder "cn\".
  EXPECT_STREQ(record_->nav->settings->voiceFolder, "\\cn\\");
  // Each clip holds 2000 bytes of 16-bit mono sound, which is 1000 samples, and two clips were
  // played.
  EXPECT_EQ(Platform_SoundSamples(), 2000u);
  // A skin folder that would lead out of the install folder gives no voice.
  record_->nav->settings->voiceFolder[0] = 0;
  std::strcpy(record_->engine->draw->skinFolder, "..\\cn\\");
  EXPECT_EQ(record_->api->Voice_Play(record_->nav, 1, "zw1`"), 0);
  Platform_ClearSounds();
}

TEST_F(GuideSlots, Slot2FillsTheManeuversOfTheCurrentLegFromAStep) {
  // East 300 m, then right (south) 300 m, then the arrival.
  std::vector<MapPointF> points = {{0, 0}, {300, 0}, {300, -300}};
  std::vector<RouteStep> steps(3);
  std::strcpy(steps[0].roadName, "A");
  std::strcpy(steps[1].roadName, "B");
  steps[0].firstPoint = 0;
  steps[1].firstPoint = 1;
  steps[2].firstPoint = 2;
  RouteResult leg{0, 600, 0, 3, points.data(), 3, steps.data()};
  NavContext* nav = record_->nav;
  // Starts at a value the call does not give, so the -1 checked below must have been written by
  // it.
  int32_t next = -2;
  EXPECT_EQ(record_->api->Guide_GetManeuver(nav, 0, &next), -1) << "no route";
  EXPECT_EQ(next, -1);
  nav->route->currentResult = &leg;
  auto* follow = static_cast<FollowState*>(nav->follow);
  // Any value but -1 will do: it makes the reset checked after the call visible.
  follow->lastStep = 1;
  EXPECT_EQ(record_->api->Guide_GetManeuver(nav, 0, &next), 0);
  EXPECT_EQ(follow->lastStep, -1) << "the next position fills them afresh";
  EXPECT_EQ(next, 0);
  // Heading east and then south is a right turn, and the road named is the one entered after it,
  // not the one being left.
  EXPECT_EQ(record_->shared->maneuvers[0].turnClass, 1);
  EXPECT_STREQ(record_->shared->maneuvers[0].roadName, "B");
  EXPECT_STREQ(nav->route->nextRoadName, "B");
  EXPECT_EQ(record_->shared->maneuvers[0].spokenDistances[0], 410);
  // The leg and its vectors are locals of this test, so the route must let go of them before
  // TearDown exits the core. The checks above do not end the test when they fail, so this line is
  // still reached.
  nav->route->currentResult = nullptr;
}

TEST_F(GuideSlots, WithoutARegionMapTheCameraCheckFindsNothing) {
  NavContext* nav = record_->nav;
  // -1 stands both for no camera found and, as the last check shows, for a null navigator.
  EXPECT_EQ(Guide_CameraCheck(nav, 0, 0, 80, 0), -1);
  auto* cameras = static_cast<guide::CameraState*>(nav->camera);
  EXPECT_EQ(cameras->loadedRegion, -1);
  EXPECT_EQ(cameras->cameraCount, 0);
  EXPECT_EQ(Guide_CameraCheck(nullptr, 0, 0, 80, 0), -1);
}

}  // namespace
