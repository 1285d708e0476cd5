#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

// The core library lands beside the test program, in the install folder.
TEST(Modules, NamesResolveWithOrWithoutDllInAnyCase) {
  for (const char16_t* name : {u"RoavelBaseDll.dll", u"RoavelBaseDll", u"ROAVELBASEDLL.DLL"}) {
    HMODULE m = LoadLibraryW(name);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(GetProcAddress(m, "Load_RoavelBase"), nullptr);
    EXPECT_EQ(GetProcAddress(m, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(m));
  }
  EXPECT_EQ(LoadLibraryW(u"NoSuchLibrary.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(Modules, ModuleFileNamesAreDevicePathsInTheInstallFolder) {
  WCHAR buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  ASSERT_GT(n, 0u);
  std::u16string self(buf, n);
  EXPECT_EQ(self.rfind(u"\\Roavel\\", 0), 0u);
  // The path maps back to the running program.
  HANDLE h = CreateFileW(buf, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  HMODULE m = LoadLibraryW(u"RoavelBaseDll");
  ASSERT_NE(m, nullptr);
  n = GetModuleFileNameW(m, buf, MAX_PATH);
  EXPECT_EQ(std::u16string(buf, n), u"\\Roavel\\RoavelBaseDll.so");
  n = GetModuleFileNameW(m, buf, 8);  // cut to fit, zero-terminated
  EXPECT_EQ(n, 7u);
  EXPECT_EQ(std::u16string(buf), u"\\Roavel");
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  FreeLibrary(m);
}

}  // namespace
