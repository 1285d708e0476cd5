/*
 * Checks how the platform layer finds, names and frees libraries, and how device paths under
 * \Roavel map to host files. The tests load a library by name, use its handle for an export or
 * path lookup, then free it. Error codes are read right after the failing call, before another
 * call can replace them. The install folder and the count of frees made to fail outlast the call
 * that sets them, so a test restores the folder or uses up the failures before it ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "tests/support/test_support.h"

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
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(self.rfind(u"\\Roavel\\", 0), 0u);
  // The path maps back to the running program.
  HANDLE h = CreateFileW(buf, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  HMODULE m = LoadLibraryW(u"RoavelBaseDll");
  ASSERT_NE(m, nullptr);
  n = GetModuleFileNameW(m, buf, MAX_PATH);
  EXPECT_EQ(std::u16string(buf, n), u"\\Roavel\\RoavelBaseDll.so");
  // Room for 8 characters leaves 7 plus the terminator, exactly the length of \Roavel; the
  // returned count leaves the terminator out.
  n = GetModuleFileNameW(m, buf, 8);  // cut to fit, zero-terminated
  EXPECT_EQ(n, 7u);
  EXPECT_EQ(std::u16string(buf), u"\\Roavel");
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  FreeLibrary(m);
}

}  // namespace

namespace {

TEST(Modules, CoredllIsThePlatformAndRefusesTheMemoryDivision) {
  HMODULE core = LoadLibraryW(u"coredll.dll");
  ASSERT_NE(core, nullptr);
  using DivisionFn = DWORD (*)(DWORD);
  auto set = reinterpret_cast<DivisionFn>(GetProcAddress(core, "SetSystemMemoryDivision"));
  ASSERT_NE(set, nullptr);
  // Equal addresses show that the export is the function this program links to, not a second copy.
  EXPECT_EQ(reinterpret_cast<void*>(set), reinterpret_cast<void*>(&SetSystemMemoryDivision));
  EXPECT_EQ(set(64), SYSMEM_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // The refused call still records the division asked for, here 64.
  EXPECT_EQ(Platform_LastMemoryDivision(), 64);
  EXPECT_EQ(GetProcAddress(core, "GetSystemMemoryDivision"), nullptr);
  FreeLibrary(core);
  HMODULE again = LoadLibraryW(u"CoreDll");
  EXPECT_NE(again, nullptr);
  FreeLibrary(again);
}

TEST(Modules, AnInstallFolderSetByTheHostHoldsTheLibrariesAndTheProgram) {
  test::DeviceRoot root;
  const std::string install = root.Host("Roavel");
  std::filesystem::create_directories(install);
  WCHAR before[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, before, MAX_PATH), 0u);
  char own[4096];
  // Must come before the folder changes: afterwards \Roavel maps to the new folder, and this host
  // path is needed below to find the library and to restore the setting.
  ASSERT_GT(Platform_MapPath(u"\\Roavel", own, sizeof own), 0);
  ASSERT_TRUE(Platform_SetInstallFolder(install.c_str()));
  // The program reports itself in the install folder, under its own name.
  WCHAR self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  EXPECT_EQ(std::u16string(self, n), std::u16string(before));
  test::WriteHostFile(install + "/roavel_nav.cfg", "x");
  char host[4096];
  ASSERT_GT(Platform_MapPath(u"\\Roavel\\roavel_nav.cfg", host, sizeof host), 0);
  EXPECT_EQ(std::string(host), install + "/roavel_nav.cfg");
  // Libraries are looked for there, then in the folders added, not in the
  // program's own folder.
  EXPECT_EQ(LoadLibraryW(u"RoavelBaseDll"), nullptr);
  Platform_AddLibraryFolder(own);
  HMODULE core = LoadLibraryW(u"RoavelBaseDll");
  EXPECT_NE(core, nullptr);
  FreeLibrary(core);
  EXPECT_FALSE(Platform_SetInstallFolder((install + "/missing").c_str()));
  // Puts the first folder back for tests that run later in the same process.
  ASSERT_TRUE(Platform_SetInstallFolder(own));
}

}  // namespace

namespace {

TEST(Modules, AModuleHandleNamesALoadedLibraryWithoutLoadingIt) {
  EXPECT_EQ(GetModuleHandleW(u"NoSuchLibrary.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  HMODULE loaded = LoadLibraryW(u"RoavelBaseDll.dll");
  ASSERT_NE(loaded, nullptr);
  // Neither case nor a left-out extension matters, and the lookup takes no reference, so the
  // single free below balances the single load.
  EXPECT_EQ(GetModuleHandleW(u"ROAVELBASEDLL"), loaded);
  EXPECT_TRUE(FreeLibrary(loaded));
  EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

namespace {

TEST(Modules, AFreeATestAsksToFailLeavesTheLibraryLoaded) {
  HMODULE m = LoadLibraryW(u"RoavelBaseDll");
  ASSERT_NE(m, nullptr);
  // The next two frees fail and keep the reference; the third succeeds and balances the load.
  Platform_FailFreeLibrary(2);
  EXPECT_FALSE(FreeLibrary(m));
  EXPECT_EQ(GetLastError(), ERROR_BUSY);
  EXPECT_FALSE(FreeLibrary(m));
  EXPECT_NE(GetProcAddress(m, "Load_RoavelBase"), nullptr) << "still loaded";
  EXPECT_TRUE(FreeLibrary(m));
}

}  // namespace
