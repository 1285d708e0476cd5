// RoavelWakeUp: a second of quiet, then one question beep, and exit code 0;
// in process on the virtual clock (the sound sink records the beep), and as
// the program itself.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "programs/wakeup/wakeup.h"
#include "tests/support/test_support.h"

namespace {

// On the virtual clock the second of quiet can be checked by tick count. The sound list is emptied
// first because the count of exactly one would also take in beeps left by earlier tests in this
// process.
TEST(WakeUp, ItBeepsTheQuestionSoundOnceAfterASecond) {
  Platform_UseVirtualClock(TRUE);
  Platform_ClearSounds();
  const DWORD start = GetTickCount();
  EXPECT_EQ(wakeup::WakeUp_Main(), 0);
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x300 gives
  // 0x400, which is 1024 ms.
  EXPECT_GE(GetTickCount() - start, 1000u);
  ASSERT_EQ(Platform_SoundCount(), 1);
  DWORD type = 0;
  BOOL played = FALSE;
  ASSERT_TRUE(Platform_GetSound(0, nullptr, nullptr, 0, &type, &played));
  EXPECT_EQ(type, MB_ICONQUESTION);
  EXPECT_TRUE(played);
  Platform_UseRealClock();
}

TEST(WakeUp, StartedByHandTheProgramEndsWithZeroAfterASecond) {
  test::DeviceRoot root;
  std::filesystem::create_directories(root.Host("Windows"));
  std::filesystem::create_symlink(std::string(ROAVEL_BIN_DIR) + "/RoavelWakeUp", root.Host("Windows/RoavelWakeUp"));
  PROCESS_INFORMATION info{};
  // Taken before the process is created, so its start-up counts too; the check below is therefore
  // only a lower bound.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(CreateProcessW(u"\\Windows\\RoavelWakeUp.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             nullptr, &info));
  ASSERT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  // Starts at a value other than 0, so an exit code that was never filled in cannot pass for
  // success.
  DWORD code = 99;
  GetExitCodeProcess(info.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(info.hProcess);
}

TEST(WakeUp, AskedForHelpTheProgramSaysWhatItIsAndEnds) {
  test::DeviceRoot root;
  const std::string out = root.Host("help.txt");
  // If the program hangs, timeout ends it and returns 124, which fails the exit code check instead
  // of stalling the run.
  const int status =
      std::system(("timeout 20 '" + std::string(ROAVEL_BIN_DIR) + "/RoavelWakeUp' --help > '" + out + "' 2>&1").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(test::ReadHostFile(out).find("usage: RoavelWakeUp"), std::string::npos) << test::ReadHostFile(out);
}

}  // namespace
