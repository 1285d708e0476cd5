// roavel_traffic as a user meets it: its help, a city code that would name
// files elsewhere refused before anything is read, and Andorra's roads
// written as a link index and a traffic state (skipped without
// ../shared/data).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "kit/le_bytes.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string Command() { return (fs::read_symlink("/proc/self/exe").parent_path() / "roavel_traffic").string(); }

std::pair<int, std::string> Shell(const std::string& line) {
  std::string out;
  FILE* p = popen((line + " 2>&1").c_str(), "r");
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  const int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(TrafficCommand, ExplainsItselfAndRefusesACityCodeThatLeavesTheFolder) {
  test::DeviceRoot root;
  auto [status, out] = Shell(Command() + " --help");
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("usage: roavel_traffic"), std::string::npos);
  EXPECT_NE(out.find("link id"), std::string::npos);
  std::tie(status, out) = Shell(Command() + " missing.osm.pbf ../x " + root.Host("out"));
  EXPECT_EQ(status, 2) << out;
  EXPECT_FALSE(fs::exists(root.Host("out")));
  std::tie(status, out) = Shell(Command() + " missing.osm.pbf andorra " + root.Host("out"));
  EXPECT_EQ(status, 1) << out;
}

TEST(TrafficCommand, AndorrasRoadsBecomeLinksInReadingOrder) {
  const std::string extract = std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf";
  if (!fs::exists(extract)) GTEST_SKIP() << "../shared/data is absent";
  test::DeviceRoot root;
  auto [status, out] = Shell(Command() + " " + extract + " andorra " + root.Host("Tflow"));
  ASSERT_EQ(status, 0) << out;
  const std::string bin = test::ReadHostFile(root.Host("Tflow/andorra.bin"));
  ASSERT_GE(bin.size(), 16u);
  const auto* b = reinterpret_cast<const uint8_t*>(bin.data());
  const int32_t n = kit::LoadLeI32(b);
  EXPECT_GT(n, 500);
  EXPECT_EQ(kit::LoadLeI32(b + 8), 16 + 16 * n);
  EXPECT_EQ(kit::LoadLeI32(b + 12), static_cast<int32_t>(bin.size()));
  // Link ids count from 0; Andorra lies near 1.5 E, 42.5 N.
  EXPECT_EQ(kit::LoadLeI32(b + 16 + 16 * (n - 1)), n - 1);
  EXPECT_NEAR(kit::LoadLeF32(b + 16 + 16 * n), 1.5f, 0.4f);
  EXPECT_NEAR(kit::LoadLeF32(b + 20 + 16 * n), 42.5f, 0.3f);
  EXPECT_GT(test::ReadHostFile(root.Host("Tflow/andorra.com")).size(), 518u);
}

}  // namespace
