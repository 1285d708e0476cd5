// The dealer directory's files as our writer makes them, read back in both
// text forms, and damaged: counts past the body cut to whole records,
// negative counts and length bytes the body cannot hold give no records,
// full fixed records read without a terminator, positions cut likewise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/records/dealer_files.h"
#include "tools/lib/byte_writer.h"
#include "tools/lib/dealer_writer.h"
#include "tools/lib/map_layer_plan.h"

namespace {

using tools::DealerTextForm;

// Builds dealer files with the writer, spoils chosen bytes and checks what the parsers still give.
// Text files have a 72-byte header with the record size at 64 and the count at 68, position files
// have their count at 32, and WithCount overwrites such a field. A damaged count or body still
// parses but yields fewer records or none, while a header cut short is refused. The last test
// covers the step before the files: how dealers are picked from a map package.
std::vector<std::string> Records(const DealerText& t) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < t.count; ++i) out.push_back(DealerText_Record(t, i));
  return out;
}

// Works on its own copy, so one sound file can serve several cases. It replaces any 4-byte field,
// and is also used for the record size at 64.
std::string WithCount(std::string file, int32_t at, int32_t count) {
  tools::ByteWriter w;
  w.I32(count);
  file.replace(static_cast<size_t>(at), 4, w.bytes());
  return file;
}

TEST(DealerFiles, BothTextFormsReadBackWhatTheWriterWrote) {
  // The empty name in the middle checks that a blank record keeps its place and does not shift
  // those after it.
  const std::vector<std::string> names = {"abc", "defgh", "", "a much longer dealer name"};
  for (DealerTextForm form : {DealerTextForm::kFixed, DealerTextForm::kLengthPrefixed}) {
    DealerText t;
    ASSERT_TRUE(DealerText_Parse(tools::DealerTextFile(names, form), &t));
    EXPECT_EQ(Records(t), names);
  }
  // Two records of 3 and 5 bytes right after the two length bytes.
  const std::string file = tools::DealerTextFile({"abc", "defgh"}, DealerTextForm::kLengthPrefixed);
  // The literal is split because a hex escape takes in every hex digit that follows, so the a to f
  // of the text would join \x05. The length 10 is 2 length bytes and 3 + 5 letters, and comparing
  // to the end shows that nothing follows them.
  EXPECT_EQ(file.substr(72), std::string("\x03\x05" "abcdefgh", 10));
}

TEST(DealerFiles, DamagedCountsAndSizesNeverReadPastTheBody) {
  const std::string fixed = tools::DealerTextFile({"one", "two", "three"}, DealerTextForm::kFixed);
  const std::string prefixed = tools::DealerTextFile({"one", "two", "three"}, DealerTextForm::kLengthPrefixed);
  // The two forms treat a count of 1000 differently: fixed records are cut to the three that fit,
  // but the prefixed form needs 1000 length bytes before its first text and gives none. With 2
  // bytes cut from the prefixed file, "three" has 3 of its 5 letters left and is dropped.
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> records;
  } const cases[] = {
      {"a count past the fixed body is cut to whole records", WithCount(fixed, 68, 1000), {"one", "two", "three"}},
      {"a cut last record is dropped", fixed.substr(0, fixed.size() - 1), {"one", "two"}},
      {"a negative count gives none", WithCount(fixed, 68, -5), {}},
      {"a huge record size gives none", WithCount(fixed, 64, 0x7FFFFFFF), {}},
      {"a count past the length bytes gives none", WithCount(prefixed, 68, 1000), {}},
      {"texts past the body are cut to the whole ones", prefixed.substr(0, prefixed.size() - 2), {"one", "two"}},
      {"a fixed record full to its end reads without a terminator",
       tools::DealerTextFile({"12345"}, DealerTextForm::kFixed, 5), {"12345"}},
  };
  for (const Case& c : cases) {
    DealerText t;
    ASSERT_TRUE(DealerText_Parse(c.bytes, &t)) << c.what;
    EXPECT_EQ(Records(t), c.records) << c.what;
    // The index just past the last record gives an empty text, also when the count is 0.
    EXPECT_EQ(DealerText_Record(t, t.count), "") << c.what;
  }
  DealerText t;
  // One byte less than the 72-byte header, the one kind of damage here that makes the parse itself
  // fail.
  EXPECT_FALSE(DealerText_Parse(fixed.substr(0, 71), &t)) << "a short header";
}

TEST(DealerFiles, PositionsReadBackAndADamagedCountIsCut) {
  const std::string file = tools::DealerPositionFile({{1.5f, 2.5f}, {3.0f, 4.0f}});
  // A record is two 4-byte floats. Cutting 3 bytes leaves 13 of 16, which is one whole record.
  struct Case {
    const char* what;
    std::string bytes;
    int32_t count;
  } const cases[] = {{"as written", file, 2},
                     {"a count past the body", WithCount(file, 32, 9), 2},
                     {"a negative count", WithCount(file, 32, -1), 0},
                     {"a cut record", file.substr(0, file.size() - 3), 1}};
  for (const Case& c : cases) {
    DealerPositions p;
    ASSERT_TRUE(DealerPositions_Parse(c.bytes, &p)) << c.what;
    EXPECT_EQ(p.count, c.count) << c.what;
  }
  DealerPositions p;
  ASSERT_TRUE(DealerPositions_Parse(file, &p));
  float x = 0, y = 0;
  ASSERT_TRUE(DealerPositions_At(p, 1, &x, &y));
  EXPECT_EQ(x, 3.0f);
  EXPECT_EQ(y, 4.0f);
  // Index 2 equals the count, so it is the first one refused.
  EXPECT_FALSE(DealerPositions_At(p, 2, &x, &y));
}

// 26 letters take 0 to 25 and ten digits take 26 to 35; 36 is the first category without a suffix.
TEST(DealerFiles, CategorySuffixesAreLettersThenDigits) {
  EXPECT_EQ(Dealer_CategorySuffix(0), "_A");
  EXPECT_EQ(Dealer_CategorySuffix(25), "_Z");
  EXPECT_EQ(Dealer_CategorySuffix(26), "_0");
  EXPECT_EQ(Dealer_CategorySuffix(35), "_9");
  EXPECT_EQ(Dealer_CategorySuffix(36), "");
  const auto files = tools::DealerFiles({{"n", "t", "f", "p", "c", "a", 1, 2}}, "_0", DealerTextForm::kFixed);
  // The order matters: the name file comes first and the position file last, and the dialog tests
  // take the last entry as the positions.
  EXPECT_EQ(files.front().first, "Vek_Nam_0.chr");
  EXPECT_EQ(files.back().first, "Vek_FP_0.fp");
}

}  // namespace

namespace {

// Four places are set up and one is expected for fuel: one is on the overview map, one has no name
// and one is in another layer.
TEST(DealerWriter, TheCategoriesTakeTheNamedPlacesOfTheirLayerFromTheRegionMaps) {
  tools::MapPackage package;
  tools::RegionMap overview("base");
  overview.overview = true;
  overview.Add(0, tools::LayerCode(tools::FeatureKind::kPoint, tools::point_layer::kFuel),
               tools::MapFeature{1, "overview fuel", {{1, 1}}, {}});
  tools::RegionMap region("00000002");
  // Eight letters and 13 zero bytes. The address is expected as "Old Town", without the zeros.
  region.shellPart = std::string("Old Town") + std::string(13, '\0');
  region.Add(0, tools::LayerCode(tools::FeatureKind::kPoint, tools::point_layer::kFuel),
             tools::MapFeature{2, "North fuel", {{10, 20}}, {}});
  region.Add(0, tools::LayerCode(tools::FeatureKind::kPoint, tools::point_layer::kFuel),
             tools::MapFeature{3, "", {{11, 21}}, {}});
  region.Add(0, tools::LayerCode(tools::FeatureKind::kPoint, tools::point_layer::kCarService),
             tools::MapFeature{4, "Garage", {{30, 40}}, {}});
  package.maps = {overview, region};
  const std::vector<tools::Dealer> fuel = tools::DealersOfLayer(package, tools::point_layer::kFuel);
  ASSERT_EQ(fuel.size(), 1u) << "the overview map's and an unnamed place left out";
  EXPECT_EQ(fuel[0].name, "North fuel");
  EXPECT_EQ(fuel[0].address, "Old Town");
  EXPECT_EQ(fuel[0].x, 10.0f);
  const std::vector<tools::DealerCategory> categories = tools::DealerCategories();
  ASSERT_EQ(categories.size(), 2u);
  EXPECT_EQ(categories[0].suffix, "_A");
  // "Garage" is the car service place, so the first category has to point at that layer and not at
  // fuel.
  EXPECT_EQ(tools::DealersOfLayer(package, categories[0].pointLayer).front().name, "Garage");
}

}  // namespace
