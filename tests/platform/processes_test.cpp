// Processes over posix_spawn: programs found by their device path (".exe"
// also without the extension), their words and device root, exit codes with
// STILL_ACTIVE while they run, bounded waits on the real clock, and
// TerminateProcess for our own running children only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

// An executable shell script in the device root.
void Script(const test::DeviceRoot& root, const std::string& name, const std::string& body) {
  test::WriteHostFile(root.Host(name), "#!/bin/sh\n" + body);
  ::chmod(root.Host(name).c_str(), 0755);
}

HANDLE Start(const char16_t* program, const char16_t* line = nullptr) {
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info))
    return nullptr;
  EXPECT_EQ(info.hThread, nullptr);
  EXPECT_GT(info.dwProcessId, 0u);
  return info.hProcess;
}

DWORD ExitCode(HANDLE process) {
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(process, &code));
  return code;
}

TEST(Processes, AProgramRunsWithItsWordsAndTheDeviceRootAndEndsWithItsCode) {
  test::DeviceRoot root;
  Script(root, "Companion",
         "for w in \"$@\"; do echo \"[$w]\"; done > \"$ROAVEL_DEVICE_ROOT/words.txt\"\nexit 7\n");
  // The device's name of a program ends in ".exe"; the host's has none.
  HANDLE p = Start(u"\\Companion.exe", u"x \"two words\" z");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(WaitForSingleObject(p, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCode(p), 7u);
  EXPECT_EQ(test::ReadHostFile(root.Host("words.txt")), "[x]\n[two words]\n[z]\n");
  EXPECT_FALSE(TerminateProcess(p, 1)) << "it has ended: nothing to end";
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(CloseHandle(p));
  // The program as the first word of the command line.
  p = Start(nullptr, u"\\Companion.EXE only");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(WaitForSingleObject(p, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(test::ReadHostFile(root.Host("words.txt")), "[only]\n");
  CloseHandle(p);
}

TEST(Processes, ARunningChildReportsStillActiveUntilItsStarterEndsIt) {
  test::DeviceRoot root;
  Script(root, "Waiter", "exec sleep 30\n");
  HANDLE p = Start(u"\\Waiter");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ExitCode(p), STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(p, 20), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(TerminateProcess(p, 0));
  EXPECT_EQ(WaitForSingleObject(p, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCode(p), 0u) << "the code the starter gave";
  CloseHandle(p);
  // A child whose handle is closed while it runs is not ended by that.
  Script(root, "Stays", "sleep 0.2; echo done > \"$ROAVEL_DEVICE_ROOT/stayed.txt\"\n");
  p = Start(u"\\Stays");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(CloseHandle(p));
  for (int i = 0; i < 500 && !std::filesystem::exists(root.Host("stayed.txt")); ++i) Sleep(10);
  EXPECT_TRUE(std::filesystem::exists(root.Host("stayed.txt")));
}

TEST(Processes, OnlyExecutableProgramsStartAndOnlyProcessHandlesAreEnded) {
  test::DeviceRoot root;
  test::WriteHostFile(root.Host("Plain.exe"), "#!/bin/sh\nexit 0\n");  // not executable
  struct Case {
    const char16_t* program;
    DWORD error;
  } cases[] = {
      {u"\\Plain.exe", ERROR_FILE_NOT_FOUND},
      {u"\\NoSuch.exe", ERROR_FILE_NOT_FOUND},
      {u"", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    PROCESS_INFORMATION info{};
    EXPECT_FALSE(CreateProcessW(c.program, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                nullptr, &info));
    EXPECT_EQ(GetLastError(), c.error);
  }
  HANDLE thread = CreateThread(nullptr, 0, [](void*) -> DWORD { return 0; }, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_FALSE(TerminateProcess(thread, 0)) << "a thread is no process";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DWORD code;
  EXPECT_FALSE(GetExitCodeProcess(thread, &code));
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_FALSE(TerminateProcess(reinterpret_cast<HANDLE>(0x4321), 0));
}

}  // namespace
