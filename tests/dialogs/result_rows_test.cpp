/*
 * Checks how a table of search results is ordered, cut and searched. Names are turned into GBK and
 * inserted either by where the key matches or by distance; an insertion places the row but leaves
 * the count to its caller, who must raise it before the next one and stop at kResultRowsKept.
 * Positions and lengths are therefore bytes, two for each Chinese character. The last test fills
 * rows directly and looks up a street among them without inserting anything.
 */
#include "dialogs/records/result_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/records/dialog_text.h"
#include "tools/lib/text_codes.h"

namespace {

// A table with its count, reset on construction because the rows have no initial values of their
// own.
struct Rows {
  ResultRow rows[kResultRowsRoom];
  int32_t count = 0;
  Rows() { ResultRows_Reset(rows, &count); }
  int32_t Match(const std::u16string& name, const std::u16string& key) {
    const std::string n = tools::GbkOf(name), k = tools::GbkOf(key);
    char normalised[256];
    Text_Normalize(k.c_str(), normalised);
    // With -1 in both, the test supplies no match of its own; the position the row ends up with is
    // worked out from the name and the key.
    int32_t position = -1, length = -1;
    const int32_t at = ResultRows_InsertByMatch(nullptr, n.c_str(), normalised, &position, &length,
                                                nullptr, 0, 0, &count, rows);
    // Once the table is full the count stays put: a further insertion pushes a row out instead of
    // adding one.
    if (count < kResultRowsKept) ++count;
    return at;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i) out.push_back(tools::Utf8OfGbk(rows[i].text));
    return out;
  }
};

TEST(ResultRows, AOneCharacterKeySortsByItsPositionThenByTheNamesLength) {
  Rows r;
  for (const char16_t* name : {u"老城区", u"城东大街", u"城东区", u"新城", u"城南区"}) r.Match(name, u"城");
  // The first three names match at byte 0, and 城东大街 follows the other two because it has 8 bytes
  // against their 6. The last two match at byte 2, with 4 and 6 bytes.
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"城东区", "城南区", "城东大街", "新城", "老城区"}));
  EXPECT_EQ(r.rows[0].matchPosition, 0);
  EXPECT_EQ(r.rows[4].matchPosition, 2);
  EXPECT_EQ(r.rows[0].distance, -1.0f);
  EXPECT_EQ(r.rows[0].marker, 0xFF);
}

TEST(ResultRows, TheMatchIsFoundByTheKeysLastCharacterAtWholeCharacters) {
  const std::string name = tools::GbkOf(u"长江大桥");
  // 大桥 begins at byte 4, but the answer is where its last character, 桥, begins: byte 6. An empty
  // key gives 0 and a missing one -1, so 0 alone does not prove a match.
  EXPECT_EQ(Text_MatchPosition(name.c_str(), tools::GbkOf(u"大桥").c_str()), 6);
  EXPECT_EQ(Text_MatchPosition(name.c_str(), tools::GbkOf(u"江").c_str()), 2);
  EXPECT_EQ(Text_MatchPosition(name.c_str(), ""), 0);
  EXPECT_EQ(Text_MatchPosition(name.c_str(), tools::GbkOf(u"湖").c_str()), -1);
  // A trail byte and the next lead byte never make a match.
  const std::string odd = "\xB3\xA4\xBD\xAD";  // 长江
  EXPECT_EQ(Text_MatchPosition(odd.c_str(), "\xA4\xBD"), -1);
  // 城 is the second character, and the 2 is its byte offset, not its number among the characters.
  EXPECT_EQ(Text_MatchIndex(tools::GbkOf(u"西城区").c_str(), nullptr, tools::GbkOf(u"城").c_str()), 2);
}

TEST(ResultRows, TwoResultsAtOneDistanceStayInArrivalOrderAndNamesAreCutOnWholeCharacters) {
  Rows r;
  for (const char16_t* name : {u"甲", u"乙", u"丙"}) {
    const std::string n = tools::GbkOf(name);
    // All three share one position, so a new row has to go behind those at an equal distance.
    ResultRows_InsertByDistance(nullptr, n.c_str(), nullptr, 1, 1, &r.count, r.rows);
    ++r.count;
  }
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"甲", "乙", "丙"}));
  // 39 characters are 78 bytes: the 77-byte text keeps 38 of them whole.
  const std::string long39 = tools::GbkOf(std::u16string(39, u'长'));
  Rows cut;
  // The count is not raised here, since only rows[0] is read and the insertion has already filled
  // it.
  ResultRows_InsertByDistance(nullptr, long39.c_str(), nullptr, 0, 0, &cut.count, cut.rows);
  EXPECT_EQ(std::strlen(cut.rows[0].text), 76u);
  EXPECT_EQ(tools::Utf8OfGbk(cut.rows[0].text), tools::Utf8Of(std::u16string(38, u'长')));
  // An odd start: one Latin letter, then 39 characters.
  const std::string odd = "a" + long39;
  Rows cutOdd;
  ResultRows_InsertByDistance(nullptr, odd.c_str(), nullptr, 0, 0, &cutOdd.count, cutOdd.rows);
  // The letter shifts every character by one byte: 1 + 38 × 2 = 77 fills the text exactly, where
  // the even start had to leave a byte unused.
  EXPECT_EQ(std::strlen(cutOdd.rows[0].text), 77u);
}

TEST(ResultRows, AFullTableKeepsItsOrderAndDropsItsLastRow) {
  Rows r;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "n" + std::to_string(1000 + i);
    // Every name has five bytes and enters with the same match, so the rows stay in ascending
    // order. From the 257th on, each new name falls behind the last row and is dropped, leaving
    // n1255 at the end.
    int32_t position = 5, length = 5;
    ResultRows_InsertByMatch(nullptr, name.c_str(), "", &position, &length, nullptr, 0, 0, &r.count,
                             r.rows);
    if (r.count < kResultRowsKept) ++r.count;
  }
  EXPECT_EQ(r.count, 256);
  EXPECT_STREQ(r.rows[0].text, "n1000");
  EXPECT_STREQ(r.rows[255].text, "n1255");
}

// A street the map keeps in pieces is one row: a road row of the same name
// near enough; points, far pieces and other names are rows of their own.
TEST(ResultRows, APieceOfAStreetAlreadyListedNearbyIsFoundAsThatRow) {
  // The top byte carries the class number less 100. The low part is 7 in both, so only the class
  // tells the road from the point.
  const int32_t road = (205 - 100) << 24 | 7, point = (310 - 100) << 24 | 7;
  ResultRow rows[kResultRowsRoom];
  int32_t count = 0;
  ResultRows_Reset(rows, &count);
  // The order matters: the expected values below are the indexes of these rows.
  ResultRows_SetPlain(&rows[count++], "Main St", 30, point, 0, 0);
  ResultRows_SetPlain(&rows[count++], "Main Street", 30, road, 100, 100);
  const std::string cut(30, 'A');
  ResultRows_SetPlain(&rows[count++], cut.c_str(), 30, road, 500, 500);
  // The radius is 200. The near piece lies 50 and 20 units off, about 54 away, and the far one
  // 300. The last name has 32 letters and finds its row only because it is compared by the 30 that
  // were kept.
  struct Case {
    const char* what;
    std::string name;
    float x, y;
    int32_t expected;
  } const cases[] = {
      {"a piece near the listed street", "Main Street", 150, 120, 1},
      {"a piece beyond the radius", "Main Street", 400, 100, -1},
      {"a point's name is no street", "Main St", 0, 0, -1},
      {"another name", "Main Street North", 100, 100, -1},
      {"a name longer than a row holds, cut alike", cut + "BC", 500, 500, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResultRows_FindSameRoad(c.name.c_str(), c.x, c.y, 200.0f, rows, count), c.expected) << c.what;
  EXPECT_EQ(ResultRows_FindSameRoad("Main Street", 100, 100, 0.0f, rows, count), -1) << "no radius, no merging";
}

}  // namespace
