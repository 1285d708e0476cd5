// The recording test libraries bound by file name: what they were asked
// comes back line by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "outside/call_log/call_log_api.h"
#include "outside/camera/camera_api.h"
#include "outside/sound_control/sound_control_api.h"
#include "tests/outside/outside_rig.h"

namespace {

// Binds two recording libraries by name, calls their exports and compares the text log each one
// keeps. The tests clear the log before the calls they check, since the comparison covers the
// whole text. LogOf reads a log through a fixed buffer of 4096 bytes, which suits the short logs;
// the test with thousands of calls asks for the length first and sizes its own buffer.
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
  // The second argument is an integer that carries a string's address, and for this code the
  // library logs the text behind it. The null last argument of the call before is logged as empty
  // text, which leaves that line's trailing space.
  lib.Get<SndFuncFn>("SmartRoavel_Snd_Func")(6, reinterpret_cast<intptr_t>("Snd_Exit_Navi"));
  lib.Get<SndCloseFn>("Close_Navi_Snd_Ctl")();
  EXPECT_EQ(LogOf(log),
            "InitRoavelSndDll\nOpen_Navi_Snd_Ctl_2 zw000`\n"
            "Open_Navi_Snd_Ctl_With_NaviMsg -1 0 0 0 0 0 \n"
            "SmartRoavel_Snd_Func 6 Snd_Exit_Navi\nClose_Navi_Snd_Ctl\n");
}

// A navigator that runs for hours calls the library with every prompt: the
// record keeps the newest lines only, so it stops growing.
TEST(SoundControlLibrary, KeepsTheNewestLinesOnlyHoweverManyCallsCame) {
  test::Library lib(u"RoavelSndCtl.dll");
  ASSERT_TRUE(lib.ok());
  auto log = lib.Get<OutsideLogFn>("RoavelSndCtl_Log");
  lib.Get<OutsideClearFn>("RoavelSndCtl_Clear")();
  auto open = lib.Get<SndOpen2Fn>("Open_Navi_Snd_Ctl_2");
  constexpr int kCalls = 10000;
  for (int i = 0; i < kCalls; ++i) open(("prompt" + std::to_string(i)).c_str());
  // With no buffer the log function returns the length without the terminator, so the real read
  // gets one byte more, which is cut off again afterwards.
  const int length = log(nullptr, 0);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  log(text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(outside::kCallLogLines));
  // The newest line, prompt9999, must end the text: its last position equals the text's size less
  // the line's own length.
  EXPECT_EQ(text.rfind("Open_Navi_Snd_Ctl_2 prompt" + std::to_string(kCalls - 1) + "\n"),
            text.size() - ("Open_Navi_Snd_Ctl_2 prompt" + std::to_string(kCalls - 1) + "\n").size());
  // The oldest line kept must stand at position 0. The newline in the search text stops a shorter
  // number from matching the start of a longer one.
  EXPECT_EQ(text.find("Open_Navi_Snd_Ctl_2 prompt" + std::to_string(kCalls - static_cast<int>(outside::kCallLogLines)) + "\n"),
            0u);
  lib.Get<OutsideClearFn>("RoavelSndCtl_Clear")();
}

// These values are exact in a float, so the test can compare them with plain equality.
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
  // The callback is logged as the word "function" because its address differs between runs.
  // Fetching the fix adds no line.
  EXPECT_EQ(LogOf(lib.Get<OutsideLogFn>("RoavelCamer_Log")), "1 0\n2 function\n");
}

}  // namespace
