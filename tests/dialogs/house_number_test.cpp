// The house-number query: the typed number parsed (an overflow refused),
// the rows of a road's numbers (every one, the typed one, or the typed one
// placed between its neighbours of the same parity), and the dialog on the
// demo city after the road query showed a street.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/kinds/house_number.h"
#include "tests/dialogs/dialog_host.h"
#include "tools/lib/text_codes.h"

namespace {

using test::DialogHost;
using test::ModalDriver;

// Reading stops at the first character that is not a digit, so "15A" gives 15, while "A15" has no
// leading digit and gives -1. 2147483647 is the largest int32_t; one more is refused instead of
// wrapping to a negative number.
TEST(HouseNumberTyped, ADecimalNumberFromItsFirstDigitAndNoneForZeroLettersOrOverflow) {
  struct Case {
    const char* text;
    int32_t number;
  } const cases[] = {{"15", 15},       {"15A", 15},  {"0", -1},  {"A15", -1},         {"", -1},
                     {"2147483647", 2147483647}, {"2147483648", -1}, {"99999999999999999999", -1}};
  for (const Case& c : cases) EXPECT_EQ(HouseNo_ParseTyped(c.text), c.number) << c.text;
}

// Takes only the first n rows, because the buffer is larger than the result and still holds rows
// of earlier cases.
std::vector<std::string> Texts(const std::vector<HouseRow>& rows, int32_t n) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < n; ++i) out.emplace_back(rows[i].text);
  return out;
}

TEST(HouseNumberRows, TheTypedNumberIsListedOrPlacedBetweenItsNeighboursOfTheSameParity) {
  // Each record holds road, number, x and y. Road 7 has the odd numbers 11 and 19 and the even
  // numbers 12 and 20; road 9 has only 1 and 3.
  const std::vector<HouseRecord> records = {{7, 11, 100, 0}, {7, 19, 180, 80}, {7, 12, 0, 0},
                                            {7, 20, 0, 0},   {9, 1, 5, 5},     {9, 3, 7, 7}};
  const int32_t roads[] = {7, 9};
  std::vector<HouseRow> rows(8);
  struct Case {
    const char* what;
    int32_t typed;
    std::vector<std::string> texts;
  } const cases[] = {
      {"every number of every road, in load order", -1, {"11", "19", "12", "20", "1", "3"}},
      {"an odd number between 11 and 19", 15, {"15(11-19)"}},
      {"an even number skips the odd ones", 16, {"16(12-20)"}},
      {"a number the road has", 19, {"19"}},
      {"a number above the largest of its parity", 21, {}},
      {"a number on the second road", 2, {}},
      {"an odd number below the smallest", 1, {"1"}}};
  // A typed number needs a neighbour of its parity on both sides in one road: 21 has none above
  // and 2 none below, so both give no row. The 1 is listed because road 9 really has it.
  for (const Case& c : cases) {
    const int32_t n = HouseNo_FilterRows(records.data(), static_cast<int32_t>(records.size()), roads, 2, c.typed,
                                         rows.data(), static_cast<int32_t>(rows.size()));
    EXPECT_EQ(Texts(rows, n), c.texts) << c.what;
  }
  const int32_t n = HouseNo_FilterRows(records.data(), 6, roads, 2, 15, rows.data(), 8);
  ASSERT_EQ(n, 1);
  // 15 is (15 - 11) / (19 - 11) = 0.5 of the way, so x is 100 + 0.5 * 80 = 140 and y is 0.5 * 80 =
  // 40.
  EXPECT_FLOAT_EQ(rows[0].x, 140.0f) << "halfway between 11 and 19";
  EXPECT_FLOAT_EQ(rows[0].y, 40.0f);
}

TEST(HouseNumberQuery, AfterTheRoadQueryShowsAStreetTypingANumberChoosesThatHouse) {
  if (test::DemoCity().empty()) GTEST_SKIP() << "no demo city in this build";
  test::SkinOptions skin;
  skin.mapTables = true;
  DialogHost host(test::DemoCity(), skin, 0);
  const int32_t road = host.DoModal(MSGDLG_ROAD, [&](ModalDriver& d) {
    host.Tick(d);
    d.Type(u"中山北路");
    host.Tick(d);
    d.Key(VK_RETURN);
    d.Key(VK_RETURN);
  });
  ASSERT_EQ(road, kMsgDlgAccepted);
  EXPECT_EQ(tools::Utf8OfGbk(host.host()->chosenRoadName), "中山北路");
  // Must run on the same host as the road query, whose chosen road is kept in that host's record.
  const int32_t house = host.DoModal(MSGDLG_HOUSE_NUMBER, [&](ModalDriver& d) {
    host.Tick(d);
    d.Type(u"3");
    host.Tick(d);
    d.Key(VK_RETURN);
    d.Key(VK_RETURN);
  });
  ASSERT_EQ(house, kMsgDlgAccepted);
  const std::string selection = tools::Utf8OfGbk(
      std::string(reinterpret_cast<const char*>(host.core()->shared->display->selection)));
  EXPECT_EQ(selection, "3");
  // The tolerance of 0.0005 degrees of latitude is about 55 metres.
  EXPECT_NEAR(host.core()->shared->view->centreLat, 30.014786, 0.0005);
}

}  // namespace
