// The recording test libraries bound by file name: what they were asked
// comes back line by line.
#include <gtest/gtest.h>

#include <string>

#include "outside/camera/camera_api.h"
#include "outside/sound_control/sound_control_api.h"
#include "tests/outside/outside_rig.h"

namespace {

std::string LogOf(OutsideLogFn log) {
  char text[4096];
  log(text, sizeof text);
  return text;
}

TEST(SoundControlLibrary, RecordsEveryCallWithItsArguments) {
  test::Library lib(u"RoavelSndCtl.dll");
  ASSERT_TRUE(lib.ok());
  auto log = lib.Get<OutsideLogFn>("RoavelSndCtl_Log");
  lib.Get<OutsideClearFn>("RoavelSndCtl_Clear")();
  EXPECT_EQ(lib.Get<SndInitFn>("InitRoavelSndDll")(), 1);
  lib.Get<SndOpen2Fn>("Open_Navi_Snd_Ctl_2")("zw000`");
  lib.Get<SndNaviMsgFn>("Open_Navi_Snd_Ctl_With_NaviMsg")(-1, 0, 0, 0, 0, 0, nullptr);
  lib.Get<SndFuncFn>("SmartRoavel_Snd_Func")(6, reinterpret_cast<intptr_t>("Snd_Exit_Navi"));
  lib.Get<SndCloseFn>("Close_Navi_Snd_Ctl")();
  EXPECT_EQ(LogOf(log),
            "InitRoavelSndDll\nOpen_Navi_Snd_Ctl_2 zw000`\n"
            "Open_Navi_Snd_Ctl_With_NaviMsg -1 0 0 0 0 0 \n"
            "SmartRoavel_Snd_Func 6 Snd_Exit_Navi\nClose_Navi_Snd_Ctl\n");
}

int32_t FixForTest(float* lon, float* lat, float* alt, uint8_t* valid) {
  *lon = 1.5f;
  *lat = 42.5f;
  *alt = 1000.0f;
  *valid = 1;
  return 1;
}

TEST(CameraLibrary, RecordsItsCodesAndCallsTheShellBack) {
  test::Library lib(u"RoavelCamer_A_Dll");
  ASSERT_TRUE(lib.ok());
  lib.Get<OutsideClearFn>("RoavelCamer_Clear")();
  auto set = lib.Get<CameraSetFuncFn>("SmartRoavel_Set_Camera_Func");
  set(kCameraStart, 0);
  set(kCameraGetFix, reinterpret_cast<intptr_t>(&FixForTest));
  float lon = 0, lat = 0, alt = 0;
  uint8_t valid = 0;
  EXPECT_EQ(lib.Get<CameraGetFixFn>("RoavelCamer_GetFix")(&lon, &lat, &alt, &valid), 1);
  EXPECT_EQ(lat, 42.5f);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(LogOf(lib.Get<OutsideLogFn>("RoavelCamer_Log")), "1 0\n2 function\n");
}

}  // namespace
