// The favourites, tracks and nearby list rules: the second kind of
// favourite listed only by 294, names and telephones of full fields read
// terminated, the telephone part of a line, a trip path that does not fit
// left empty, the nearby distance texts and the code of a nearby index row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialogs/records/list_rules.h"

namespace {

// Builds a zeroed record with just the name, kind and telephone set. Text longer than its field is
// cut, and text that exactly fills it leaves no terminating zero, so a reader has to stop at the
// field's size.
kit::PointRecord Favourite(const std::string& name, uint8_t kind, const std::string& phone) {
  kit::PointRecord r{};
  std::memcpy(r.data + kFavNameAt, name.data(), std::min<size_t>(name.size(), kFavNameSize));
  r.data[kFavKindAt] = kind;
  std::memcpy(r.data + kFavTelAt, phone.data(), std::min<size_t>(phone.size(), kFavTelSize));
  return r;
}

TEST(FavouriteRules, TheSecondKindIsListedOnlyBy294) {
  const kit::PointRecord second = Favourite("a", kFavKindSecond, ""), plain = Favourite("b", 1, "");
  for (int32_t code : {5, 138, 298, 302}) {
    EXPECT_FALSE(Fav_Listed(second, code)) << code;
    EXPECT_TRUE(Fav_Listed(plain, code)) << code;
  }
  EXPECT_TRUE(Fav_Listed(second, 294));
  // The rule works both ways: 294 also leaves out the plain kind, so no code tried here lists both
  // records.
  EXPECT_FALSE(Fav_Listed(plain, 294));
}

TEST(FavouriteRules, LinesShowATelephoneOnlyWhenThereIsOneAndFullFieldsReadTerminated) {
  struct Case {
    const char* what;
    kit::PointRecord record;
    std::string line;
  } const cases[] = {
      {"a telephone", Favourite("Home", 0, "0712-88"), "Home -- 0712-88"},
      {"a single space", Favourite("Home", 1, " "), "Home"},
      {"no telephone", Favourite("Home", 1, ""), "Home"},
      {"the second kind shows none", Favourite("Home", kFavKindSecond, "0712"), "Home"},
      {"a name filling its 31 bytes and a telephone its 20, both unterminated",
       Favourite(std::string(31, 'N'), 0, std::string(20, '7')),
       std::string(31, 'N') + " -- " + std::string(20, '7')},
  };
  for (const Case& c : cases) {
    // The longest line expected is 31 + 4 + 20 = 55 characters and its zero, so this buffer never
    // shortens a result.
    char line[128];
    Fav_Line(c.record, line, sizeof line);
    EXPECT_EQ(std::string(line), c.line) << c.what;
  }
}

TEST(TrackRules, APathThatDoesNotFitLeavesTheTripPathEmpty) {
  char path[kTripPathSize];
  Track_TripPath("\\Storage\\Track\\", "20261215.tce", path);
  EXPECT_STREQ(path, "\\Storage\\Track\\20261215.tce");
  // The folder is 9 + 40 + 1 = 50 characters long, so a 14-character file name makes 64 and a
  // 13-character one 63, one on each side of the limit.
  const std::string folder = "\\Storage\\" + std::string(40, 'f') + "\\";
  Track_TripPath(folder.c_str(), "0123456789.tce", path);
  // The buffer still holds the path from the call before, so an empty string shows that a refused
  // path clears it.
  EXPECT_STREQ(path, "") << "64 bytes and more";
  Track_TripPath(folder.c_str(), "0123456789.tc", path);
  EXPECT_EQ(std::strlen(path), 63u) << "63 bytes fit";
  // Without a file name the folder alone is not handed back, though it would easily fit.
  Track_TripPath("\\T\\", "", path);
  EXPECT_STREQ(path, "") << "no file listed";
}

TEST(NearbyRules, DistanceTextsAndTheCodeOfARow) {
  struct Case {
    float km;
    const char* text;
  } const cases[] = {{0.034f, "0.03 km  "}, {1.05f, "1.05 km  "}, {12.5f, "12.50 km  "}, {3.0f, "3.00 km  "}};
  for (const Case& c : cases) {
    char text[32];
    Nearby_DistanceText(c.km, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.km;
  }
  // Rows count from 0, and both codes found here are the row plus 7: 2 gives 9 and 128 gives 135.
  // Row 129 gets -1 instead of 136.
  EXPECT_EQ(NearIndex_CodeOf(2), 9) << "the third row";
  EXPECT_EQ(NearIndex_CodeOf(128), 135);
  EXPECT_EQ(NearIndex_CodeOf(129), -1);
}

}  // namespace
