#include "tools/lib/pkg_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "tests/support/test_support.h"

namespace {

using tools::PkgWriter;

uint32_t U32At(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

TEST(PkgWriter, LaysOutHeaderGroupIndexTableAndData) {
  PkgWriter w;
  w.SetGroupIndex("2.0.0.1");
  w.BeginGroup();
  w.Add("One", "1");
  w.Add("Two", "22");
  w.BeginGroup();
  w.Add("Three", "333");
  const std::string b = w.Build().bytes();
  EXPECT_EQ(b.substr(0, 23), std::string("ROAVEL_MAP_PKG 2.0.0.1") + '\0');
  EXPECT_EQ(U32At(b, 320), 3u);
  EXPECT_EQ(U32At(b, 336), 2u);  // groups
  EXPECT_EQ(U32At(b, 344), 0u);
  EXPECT_EQ(U32At(b, 348), 2u);
  const size_t table = 352, data = table + 3 * 76;
  EXPECT_EQ(w.EntryAt(0), table);
  struct Row {
    const char* name;
    size_t offset, size;
  } rows[] = {{"Two", data + 1, 2}, {"Three", data + 3, 3}};
  for (size_t i = 0; i < 2; ++i) {
    size_t at = table + 76 * (i + 1);
    EXPECT_EQ(std::string(b.c_str() + at), rows[i].name);
    EXPECT_EQ(U32At(b, at + 64), rows[i].offset);
    EXPECT_EQ(U32At(b, at + 68), rows[i].size);
    EXPECT_EQ(U32At(b, at + 72), 0u);
  }
  EXPECT_EQ(b.substr(data), "122333");
  EXPECT_EQ(b.size(), data + 6);
}

TEST(PkgWriter, WithoutGroupsTheTableFollowsTheHeader) {
  PkgWriter w;
  w.SetHeaderText("PLAIN");
  w.Add("a", "x");
  const std::string b = w.Build().bytes();
  EXPECT_EQ(b.size(), 336u + 76 + 1);
  EXPECT_EQ(U32At(b, 336 + 64), 336u + 76);
  EXPECT_THROW(w.BeginGroup(), std::logic_error);
  EXPECT_THROW(w.Add(std::string(64, 'n'), ""), std::invalid_argument);
}

// A save replaces the file whole or not at all: a reader that had the old
// package open reads it to its end unchanged, a save that cannot be written
// leaves the old file and says so, and a link to a package stays a link to
// the package saved.
TEST(PkgWriter, ASaveReplacesTheFileWholeOrLeavesItAsItWas) {
  namespace fs = std::filesystem;
  test::DeviceRoot scratch;
  const std::string path = scratch.Host("map.pkg");
  const auto read = [](const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  PkgWriter first, second;
  first.Add("One", std::string(5000, 'a'));
  second.Add("Two", "b");
  first.Save(path);
  const std::string old = read(path);
  {
    std::ifstream reader(path, std::ios::binary);
    second.Save(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), old) << "the open reader's package";
  }
  EXPECT_EQ(read(path), second.Build().bytes());
  // The temporary file's place taken by a folder: nothing can be written.
  fs::create_directory(path + ".saving");
  EXPECT_THROW(first.Save(path), std::runtime_error);
  EXPECT_THROW(tools::SaveBytes(path, old), std::runtime_error);
  EXPECT_EQ(read(path), second.Build().bytes());
  fs::remove(path + ".saving");
  const std::string link = scratch.Host("link.pkg");
  fs::create_symlink(path, link);
  first.Save(link);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read(path), old);
}

}  // namespace
