#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

HANDLE OpenRead(const char16_t* path) {
  return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(Files, DevicePathsMapUnderTheRootWithoutCase) {
  test::DeviceRoot root;
  std::filesystem::create_directories(root.Host("Maps/Sub"));
  test::WriteHostFile(root.Host("Maps/Sub/Data.BIN"), "hello");
  struct Case {
    const char16_t* device;
    bool found;
  } cases[] = {
      {u"\\Maps\\Sub\\Data.BIN", true}, {u"\\maps\\SUB\\data.bin", true},
      {u"/MAPS/sub/DATA.bin", true},    {u"\\Maps\\.\\Sub\\..\\Sub\\Data.BIN", true},
      {u"\\..\\..\\Maps\\Sub\\Data.BIN", true},  // ".." never leaves the root
      {u"\\Maps\\Data.BIN", false},     {u"\\Maps\\Sub", false},  // a folder is no file
  };
  for (const Case& c : cases) {
    HANDLE h = OpenRead(c.device);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.found) << std::u16string(c.device).size();
    if (h != INVALID_HANDLE_VALUE) {
      char buf[8] = {};
      DWORD n = 0;
      EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
      EXPECT_EQ(std::string(buf, n), "hello");
      EXPECT_TRUE(CloseHandle(h));
    }
  }
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

}  // namespace
