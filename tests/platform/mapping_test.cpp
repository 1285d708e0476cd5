#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

constexpr DWORD kRw = GENERIC_READ | GENERIC_WRITE;

HANDLE PageFileMapping(DWORD size, DWORD protect = PAGE_READWRITE) {
  return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, protect, 0, size, nullptr);
}

TEST(Mapping, PageFileViewsShareBytesAndOutliveTheirHandle) {
  HANDLE m = PageFileMapping(2 * MAPPING_GRANULARITY);
  ASSERT_NE(m, nullptr);
  auto* a = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
  auto* b = static_cast<char*>(MapViewOfFile(m, FILE_MAP_READ, 0, MAPPING_GRANULARITY, 0));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a[0], 0);  // fresh memory reads as zero
  EXPECT_TRUE(CloseHandle(m));
  std::strcpy(a + MAPPING_GRANULARITY, "shared");
  EXPECT_STREQ(b, "shared");
  EXPECT_TRUE(UnmapViewOfFile(a));
  EXPECT_TRUE(UnmapViewOfFile(b));
  EXPECT_FALSE(UnmapViewOfFile(a));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
}

TEST(Mapping, RefusedRequests) {
  HANDLE rw = PageFileMapping(MAPPING_GRANULARITY);
  HANDLE ro = PageFileMapping(MAPPING_GRANULARITY, PAGE_READONLY);
  ASSERT_NE(rw, nullptr);
  ASSERT_NE(ro, nullptr);
  struct Case {
    const char* what;
    std::function<void*()> call;
    DWORD error;
  } cases[] = {
      {"offset off the granularity", [&] { return MapViewOfFile(rw, FILE_MAP_READ, 0, 4096, 0); },
       ERROR_MAPPED_ALIGNMENT},
      {"view past the end",
       [&] { return MapViewOfFile(rw, FILE_MAP_READ, 0, 0, MAPPING_GRANULARITY + 1); },
       ERROR_ACCESS_DENIED},
      {"offset at the end",
       [&] { return MapViewOfFile(rw, FILE_MAP_READ, 0, MAPPING_GRANULARITY, 0); },
       ERROR_ACCESS_DENIED},
      {"write view of a read-only mapping",
       [&] { return MapViewOfFile(ro, FILE_MAP_WRITE, 0, 0, 0); }, ERROR_ACCESS_DENIED},
      {"no mapping", [&] { return MapViewOfFile(nullptr, FILE_MAP_READ, 0, 0, 0); },
       ERROR_INVALID_HANDLE},
      {"empty page-file mapping", [&] { return PageFileMapping(0); }, ERROR_INVALID_PARAMETER},
      {"unknown protection", [&] { return PageFileMapping(16, 0x40); }, ERROR_INVALID_PARAMETER},
      {"a name",
       [&] {
         return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, u"M");
       },
       ERROR_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  CloseHandle(rw);
  CloseHandle(ro);
}

TEST(Mapping, FileMappingGrowsTheFileAndWritesThrough) {
  test::DeviceRoot root;
  HANDLE f = CreateFileForMappingW(u"\\m.bin", kRw, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  struct stat st;
  ASSERT_EQ(::stat(root.Host("m.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // no sharing: the owner's alone

  HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 100, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetFileSize(f, nullptr), 100u);
  auto* v = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  // The mapping holds the file: handle closed and name deleted, the view works.
  EXPECT_TRUE(CloseHandle(f));
  EXPECT_TRUE(CloseHandle(m));
  std::memcpy(v, "through", 7);
  EXPECT_TRUE(UnmapViewOfFile(v));

  f = CreateFileW(u"\\m.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  char buf[8] = {};
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(f, buf, 7, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "through");
  // A read-only file gives a read-only mapping of its own size, never a writable one.
  EXPECT_EQ(CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  m = CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  v = static_cast<char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::string(v, 7), "through");
  EXPECT_TRUE(UnmapViewOfFile(v));
  CloseHandle(m);
  CloseHandle(f);
}

TEST(Mapping, EmptyFileHasNothingToMap) {
  test::DeviceRoot root;
  HANDLE f = CreateFileForMappingW(u"\\e.bin", kRw, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
  CloseHandle(f);
}

TEST(Mapping, FilesForMappingNeverFollowAPlantedLink) {
  test::DeviceRoot root;
  test::WriteHostFile(root.Host("target"), "keep");
  std::filesystem::create_symlink(root.Host("target"), root.Host("link.tmp"));
  std::filesystem::create_symlink(root.Host("absent"), root.Host("dangling.tmp"));
  for (DWORD creation : {CREATE_NEW, CREATE_ALWAYS, OPEN_ALWAYS, OPEN_EXISTING}) {
    for (const char16_t* path : {u"\\link.tmp", u"\\dangling.tmp"}) {
      EXPECT_EQ(CreateFileForMappingW(path, kRw, 0, nullptr, creation, 0, nullptr),
                INVALID_HANDLE_VALUE)
          << creation;
    }
  }
  EXPECT_EQ(test::ReadHostFile(root.Host("target")), "keep");
  EXPECT_FALSE(std::filesystem::exists(root.Host("absent")));
}

}  // namespace
