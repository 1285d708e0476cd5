// The sound-control library the shell binds by name, through the recording
// test library: the view setup's set-up codes (5 the shell's instance and
// window, 8 the service function, 7 the panel's day-and-night switch), the
// maneuver message with the record's words passed as they lie, and its
// clearing by the quit request and the shutdown.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "outside/sound_control/sound_control_api.h"
#include "shell/events/quit_request.h"
#include "shell/links/outside_bindings.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"

namespace {

using namespace shelltest;

// The log line of a cleared message: -1 in the first word, zeros in the five after it, and an
// empty road name, which leaves the space before the line end.
constexpr char kClear[] = "Open_Navi_Snd_Ctl_With_NaviMsg -1 0 0 0 0 0 \n";

// The library's record of calls, through a handle of the test's own (so it
// outlives the shell's).
struct Recorder {
  HMODULE module = LoadLibraryW(u"RoavelSndCtl");
  ~Recorder() {
    // Gives back only this handle's reference; a load that failed has none to give back.
    if (module) FreeLibrary(module);
  }
  std::string Log() const {
    // Starts as an empty string, so a library without the log export reads as an empty log.
    char text[8192] = "";
    if (auto log = reinterpret_cast<OutsideLogFn>(GetProcAddress(module, "RoavelSndCtl_Log"))) log(text, sizeof text);
    return text;
  }
  void Clear() const {
    if (auto clear = reinterpret_cast<OutsideClearFn>(GetProcAddress(module, "RoavelSndCtl_Clear"))) clear();
  }
};

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search resumes one character past each match, so overlapping matches would count too;
  // kClear cannot overlap itself, so here the result is the number of clearing lines.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class SoundControl : public testing::Test {
 protected:
  void SetUp() override { Platform_UseQuietClock(1); }
  void TearDown() override { Platform_UseRealClock(); }
};

TEST_F(SoundControl, TheViewSetupHandsTheLibraryItsWindowTheServiceFunctionAndTheDayNightSwitch) {
  Device d({kCore, kPanel, "RoavelSndCtl"});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  // Loading a library that is already loaded yields the same module, so the calls made during the
  // shell's start are still in its log. Clearing it here would lose them.
  Recorder recorder;
  ASSERT_NE(recorder.module, nullptr);
  const std::string log = recorder.Log();
  // One search over the joined lines requires all four to follow each other directly in this
  // order: the init, then codes 5, 8 and 7.
  EXPECT_NE(log.find("InitRoavelSndDll\nSmartRoavel_Snd_Func 5 set\nSmartRoavel_Snd_Func 8 set\n"
                     "SmartRoavel_Snd_Func 7 set\n"),
            std::string::npos)
      << log;
  const auto* sound = static_cast<const SoundCtlBinding*>(s.c->soundControl);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->windowWords.instance, s.c->state->moduleInstance);
  EXPECT_EQ(sound->windowWords.window, s.windows.main()) << "the main window, the map window only without it";
}

TEST_F(SoundControl, WithoutThePanelTheDayNightSwitchIsNotHandedOver) {
  Device d({kCore, "RoavelSndCtl"});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  Recorder recorder;
  const std::string log = recorder.Log();
  EXPECT_NE(log.find("SmartRoavel_Snd_Func 5 set\nSmartRoavel_Snd_Func 8 set\n"), std::string::npos) << log;
  // Searched without the word after the code, so that any line for code 7 fails the test. The
  // check before it has already shown that the log is not empty.
  EXPECT_EQ(log.find("SmartRoavel_Snd_Func 7"), std::string::npos) << log;
}

TEST_F(SoundControl, TheManeuverMessageCarriesTheRecordsWordsAndARoundaboutsExitAngle) {
  Device d({kCore, kPanel, "RoavelSndCtl"});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  Recorder recorder;
  const auto* sound = static_cast<const SoundCtlBinding*>(s.c->soundControl);
  struct Case {
    const char* what;
    int32_t kind, nextKind;
    const char* heard;
  } cases[] = {
      {"a turn", 3, 0, "Open_Navi_Snd_Ctl_With_NaviMsg 1 80.5 30.25 95.75 4 3 Ronda\n"},
      {"a roundabout entered before its exit: the exit's angle out", 9, -9,
       "Open_Navi_Snd_Ctl_With_NaviMsg 1 80.5 30.25 200.5 4 9 Ronda\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ManeuverEntry m[4] = {};
    m[0].valid = 1;
    // These fractions are exact in binary floating point, so the logged text can be compared digit
    // for digit.
    m[0].maneuverDistance = 80.5f;
    m[0].angleIn = 30.25f;
    m[0].angleOut = 95.75f;
    m[0].turnClass = 4;
    m[0].roadKind = k.kind;
    std::strcpy(m[0].roadName, "Ronda");
    m[1].roadKind = k.nextKind;
    // Set in both cases, but expected only in the second: kind 9 followed by -9 logs 200.5 from
    // this entry in place of 95.75, while kinds 3 and 0 keep the first entry's own angle.
    m[1].angleOut = 200.5f;
    recorder.Clear();
    EXPECT_EQ(SoundCtl_NaviMsg(sound, m), 0);
    EXPECT_EQ(recorder.Log(), k.heard);
  }
  recorder.Clear();
  SoundCtl_NaviMsg(sound, nullptr);
  EXPECT_EQ(recorder.Log(), kClear);
}

TEST_F(SoundControl, TheQuitRequestAndTheShutdownClearTheManeuverMessage) {
  Device d({kCore, kPanel, "RoavelSndCtl"});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  // Declared outside the shell's block, so the library and its log remain after the shell is
  // destroyed.
  Recorder recorder;
  {
    StaticShell s;
    ASSERT_GE(s.readyMs, 0);
    // A load that failed before the shell started is tried again now; the destructor frees
    // whichever handle was obtained.
    if (!recorder.module) recorder.module = LoadLibraryW(u"RoavelSndCtl");
    ASSERT_NE(recorder.module, nullptr);
    recorder.Clear();
    EXPECT_EQ(NavCore_RequestQuit(), 1);
    EXPECT_EQ(Count(recorder.Log(), kClear), 1u) << recorder.Log();
    // Drops the line the quit request caused, so the last check can only be met by the exit.
    recorder.Clear();
    EXPECT_EQ(s.Exit(), 1);
  }
  EXPECT_GE(Count(recorder.Log(), kClear), 1u) << recorder.Log();
}

}  // namespace
