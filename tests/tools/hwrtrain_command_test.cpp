// roavel_hwrtrain run as a command: a dictionary learnt from stroke data
// goes out with the data's licence text beside it (and data without one is
// refused); a dictionary of our own drawings alone says, last, that it is a
// toy. The stroke data is a small folder in the format of the npm package
// hanzi-writer-data, written here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

test::CommandRun Train(const std::string& arguments) {
  return test::RunCommand("ASAN_OPTIONS=detect_leaks=0 '" + test::ProgramFolder() + "/roavel_hwrtrain' " + arguments);
}

std::string LastLine(const std::string& text) {
  const size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return {};
  const size_t start = text.find_last_of('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Three characters' stroke medians (一, 二, 十), as hanzi-writer-data keeps
// them, with or without the data's licence text.
void WriteStrokeData(const test::DeviceRoot& root, bool licence) {
  fs::create_directories(root.Host("data"));
  test::WriteHostFile(root.Host("data/一.json"), R"({"strokes":[],"medians":[[[120,400],[500,410],[880,400]]]})");
  test::WriteHostFile(root.Host("data/二.json"),
                      R"({"strokes":[],"medians":[[[250,600],[750,600]],[[120,250],[880,250]]]})");
  test::WriteHostFile(root.Host("data/十.json"),
                      R"({"strokes":[],"medians":[[[120,450],[880,450]],[[500,850],[500,20]]]})");
  if (licence) test::WriteHostFile(root.Host("data/ARPHICPL.TXT"), "ARPHIC PUBLIC LICENSE\nthe text of the licence\n");
}

TEST(HwrTrainCommand, ADictionaryLearntFromStrokeDataShipsTheDatasLicenceBesideIt) {
  test::DeviceRoot root;
  WriteStrokeData(root, true);
  const std::string dictionary = root.Host("RoavelHwr.dic");
  const test::CommandRun r = Train("'" + dictionary + "' --data '" + root.Host("data") + "' --samples 2");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(dictionary));
  EXPECT_EQ(test::ReadHostFile(dictionary + ".LICENCE.txt"), test::ReadHostFile(root.Host("data/ARPHICPL.TXT")));
  EXPECT_EQ(r.out.find("TOY"), std::string::npos) << r.out;
}

TEST(HwrTrainCommand, StrokeDataWithoutItsLicenceIsRefused) {
  test::DeviceRoot root;
  WriteStrokeData(root, false);
  const std::string dictionary = root.Host("RoavelHwr.dic");
  const test::CommandRun r = Train("'" + dictionary + "' --data '" + root.Host("data") + "' --samples 2");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("no licence text"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dictionary));
}

TEST(HwrTrainCommand, WithoutStrokeDataTheLastLineSaysTheDictionaryIsAToy) {
  test::DeviceRoot root;
  const std::string dictionary = root.Host("RoavelHwr.dic");
  // A licence left from a dictionary learnt before is not this one's.
  test::WriteHostFile(dictionary + ".LICENCE.txt", "an older licence\n");
  const test::CommandRun r = Train("'" + dictionary + "' --samples 2");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(dictionary));
  EXPECT_FALSE(fs::exists(dictionary + ".LICENCE.txt"));
  EXPECT_NE(LastLine(r.out).find("handwriting is a TOY"), std::string::npos) << r.out;
}

}  // namespace
