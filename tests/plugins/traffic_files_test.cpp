// The traffic overlay's files as the overlay reads them, made by our writer
// (tools/lib/traffic_writer.h): link indexes and traffic states whole and
// damaged, the ".bin" converted once and kept as ".bi1", and city codes that
// would name files elsewhere.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/le_bytes.h"
#include "plugins/tflow/traffic_files.h"
#include "tests/support/test_support.h"
#include "tools/lib/traffic_writer.h"

namespace {

namespace fs = std::filesystem;

// Five points in all (two, three and none), so ten values: link 8 starts at value 4, after the two
// pairs of link 7, and link 9 has no points yet still counts as a link. The counts of 5 and 10 in
// the tests below rest on this list.
std::vector<tools::TrafficLink> ThreeLinks() {
  return {{7, {{1.5f, 42.5f}, {1.6f, 42.6f}}}, {8, {{1.7f, 42.4f}, {1.8f, 42.3f}, {1.9f, 42.2f}}}, {9, {}}};
}

// Takes its bytes by value, so the caller's good file stays whole for the next case. Four bytes
// are overwritten in little-endian order, -1 giving FF FF FF FF; the caller must keep at + 4
// within the size.
std::string Patched(std::string bytes, size_t at, int32_t value) {
  kit::StoreLeU32(reinterpret_cast<uint8_t*>(bytes.data()) + at, static_cast<uint32_t>(value));
  return bytes;
}

TEST(TrafficIndex, AWrittenIndexReadsBackWithEveryLinkInside) {
  TrafficIndex index;
  ASSERT_TRUE(TrafficIndex_Parse(tools::LinkIndexBytes(ThreeLinks()), &index));
  ASSERT_EQ(index.links.size(), 3u);
  EXPECT_EQ(index.links[1].id, 8);
  EXPECT_EQ(index.links[1].pointCount, 3);
  EXPECT_EQ(index.links[1].firstValue, 4);
  ASSERT_EQ(index.values.size(), 10u);
  EXPECT_FLOAT_EQ(index.values[9], 42.2f);
  for (const TrafficLinkRecord& l : index.links)
    EXPECT_TRUE(TrafficIndex_LinkInside(l, static_cast<int64_t>(index.values.size())));
}

TEST(TrafficIndex, DamagedHeadersGiveNoLinksAndOverflowingLinksStayOutside) {
  const std::string good = tools::LinkIndexBytes(ThreeLinks());
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each case spoils one thing in a good file, so a refusal can be laid to that alone. The count
  // 0x10000000 is 2^28: times a record of 16 bytes it makes 2^32, which is 0 in 32 bits and would
  // seem to fit. 0x7FC00000 is the bit pattern of a float NaN.
  const Case cases[] = {
      {"shorter than the header", good.substr(0, 15)},
      {"a negative link count", Patched(good, 0, -1)},
      {"a link count whose records wrap 32 bits", Patched(good, 0, 0x10000000)},
      {"records past the end", Patched(good, 4, static_cast<int32_t>(good.size()) - 8)},
      {"a negative record offset", Patched(good, 4, INT_MIN)},
      {"point data ending before they start", Patched(good, 12, 20)},
      {"point data past the end", Patched(good, 12, static_cast<int32_t>(good.size()) + 4)},
      {"a point that is no number", Patched(good, good.size() - 4, 0x7FC00000)},
  };
  for (const Case& k : cases) {
    TrafficIndex index;
    EXPECT_FALSE(TrafficIndex_Parse(k.bytes, &index)) << k.name;
    // A refused file must leave no links behind, or a caller could walk records that were not
    // checked.
    EXPECT_TRUE(index.links.empty()) << k.name;
  }
  // With numbers near INT_MAX a sum in 32 bits would turn negative and look as if it lay within
  // the ten values.
  const TrafficLinkRecord outside[] = {
      {1, 0x10, 0x7FFFFFF0, 0}, {1, INT_MAX, 0, 0}, {1, -1, 0, 0}, {1, 2, -2, 0}, {1, 2, 7, 0}};
  for (const TrafficLinkRecord& l : outside) EXPECT_FALSE(TrafficIndex_LinkInside(l, 10)) << l.firstValue;
}

TEST(TrafficState, CellsAndRecordsDecodeAndAnIndexOfNLinksKeepsNMinusOne) {
  const std::vector<tools::TrafficState> states = {{3, 1, 2}, {300, 3, 0}, {9000, 2, 1}, {5, 4, 0}, {6, 6, 1}};
  const std::string bytes = tools::TrafficStateBytes(states);
  std::vector<TrafficTriplet> got;
  ASSERT_TRUE(TrafficState_Decode(bytes, 100, &got));
  ASSERT_EQ(got.size(), 5u);
  // Cells first, group by group: link 3 in group 0, 300 in group 1; then
  // the records in order: 9000 (past the cells), 5 and 6 (status 4 and 6).
  EXPECT_EQ(got[0].link, 3);
  EXPECT_EQ(got[0].status, 1);
  EXPECT_EQ(got[0].direction, 2);
  EXPECT_EQ(got[1].link, 300);
  EXPECT_EQ(got[2].link, 9000);
  EXPECT_EQ(got[3].status, 4);
  EXPECT_EQ(got[4].status, 6);
  // The vector still holds five triplets from the call before. A size of 2 shows that decoding
  // replaces them instead of adding to them, and that the second argument caps what is kept, where
  // 100 let all five through.
  ASSERT_TRUE(TrafficState_Decode(bytes, 2, &got));
  EXPECT_EQ(got.size(), 2u);
  EXPECT_FALSE(TrafficState_Decode(bytes.substr(0, bytes.size() - 1), 100, &got)) << "a record cut short";
  std::string lying = bytes;
  lying[2] = '\x7F';  // far more id bytes than the file holds
  EXPECT_FALSE(TrafficState_Decode(lying, 100, &got));
}

TEST(TrafficCity, OnlyLettersAndDigitsUpToElevenNameFiles) {
  struct Case {
    const char* city;
    bool valid;
  };
  // Eleven characters is the last length allowed: A1b2C3d4E5f has eleven, A1b2C3d4E5f6 twelve.
  const Case cases[] = {{"310000", true},  {"andorra", true}, {"A1b2C3d4E5f", true}, {"../x", false},
                        {"", false},       {"a\\b", false},   {"A1b2C3d4E5f6", false}, {"x.bin", false}};
  for (const Case& k : cases) {
    EXPECT_EQ(Traffic_CityCodeValid(k.city), k.valid) << k.city;
    // An empty path is how a refused code shows here, so it must agree with the check above for
    // every code.
    EXPECT_EQ(Traffic_CityPath("\\Tflow\\", k.city, ".com").empty(), !k.valid) << k.city;
  }
}

class TrafficIndexLoad : public testing::Test {
 protected:
  void SetUp() override { fs::create_directories(root_.Host("Tflow")); }
  // Map units of the test: ten times the degrees.
  TrafficConvertFn Convert() {
    // The function holds this, so it must not outlive the fixture. Its calls are counted, one for
    // each point, which tells a conversion from a plain read.
    return [this](float lon, float lat, float* x, float* y) {
      ++converted_;
      *x = lon * 10;
      *y = lat * 10;
      return true;
    };
  }
  test::DeviceRoot root_;
  int converted_ = 0;
};

TEST_F(TrafficIndexLoad, ABinIsConvertedOnceAndKeptAsABi1OfTheSameLength) {
  const std::string bin = tools::LinkIndexBytes(ThreeLinks());
  test::WriteHostFile(root_.Host("Tflow/andorra.bin"), bin);
  TrafficIndex index;
  ASSERT_TRUE(TrafficIndex_Load("\\Tflow\\", "andorra", Convert(), nullptr, &index));
  EXPECT_EQ(converted_, 5);
  EXPECT_FLOAT_EQ(index.values[0], 15.0f);
  const std::string bi1 = test::ReadHostFile(root_.Host("Tflow/andorra.bi1"));
  // The length stays because each pair of degrees gives way to a pair of map units.
  EXPECT_EQ(bi1.size(), bin.size());
  EXPECT_FALSE(fs::exists(root_.Host("Tflow/andorra.bi1.tmp")));
  // Converting a second time would turn the first value into 150; 15 shows that the kept file
  // already holds map units.
  ASSERT_TRUE(TrafficIndex_Load("\\Tflow\\", "andorra", Convert(), nullptr, &index));
  EXPECT_EQ(converted_, 5) << "the kept .bi1 is read as it stands";
  EXPECT_FLOAT_EQ(index.values[0], 15.0f);
}

TEST_F(TrafficIndexLoad, ADamagedBi1FallsBackToTheBinAndIsWrittenAgain) {
  test::WriteHostFile(root_.Host("Tflow/andorra.bin"), tools::LinkIndexBytes(ThreeLinks()));
  test::WriteHostFile(root_.Host("Tflow/andorra.bi1"), "cut short");
  TrafficIndex index;
  ASSERT_TRUE(TrafficIndex_Load("\\Tflow\\", "andorra", Convert(), nullptr, &index));
  EXPECT_EQ(converted_, 5);
  TrafficIndex again;
  // A good load could come from the .bin alone, so the file on disk is parsed afresh to prove that
  // the damaged bytes were replaced.
  EXPECT_TRUE(TrafficIndex_Parse(test::ReadHostFile(root_.Host("Tflow/andorra.bi1")), &again));
}

TEST_F(TrafficIndexLoad, ACityCodeThatLeavesTheFolderReadsAndWritesNothing) {
  // A good .bin lies just where ../x leads from Tflow, so the load fails because of the code and
  // not for want of a file.
  test::WriteHostFile(root_.Host("x.bin"), tools::LinkIndexBytes(ThreeLinks()));
  TrafficIndex index;
  EXPECT_FALSE(TrafficIndex_Load("\\Tflow\\", "../x", Convert(), nullptr, &index));
  EXPECT_EQ(converted_, 0);
  EXPECT_FALSE(fs::exists(root_.Host("x.bi1")));
}

}  // namespace
