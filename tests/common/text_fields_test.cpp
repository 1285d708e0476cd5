// The field parsers of button names and effect texts, and the rectangle
// readers of ".T" layouts: tables of texts and what each call reads, where
// the cursor ends, and values and sums held to the skin range instead of wrapping.
#include "common/rect_fields.h"
#include "common/text_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

// A null field means no separator was found, while an empty field means the separator came first.
// "34" therefore gives null, and "_34" gives "".
struct SplitCase {
  const char* text;
  char separator;
  const char* field;  // null: nothing split
  const char* rest;   // what the cursor points at afterwards
};

TEST(TextSplit, AFieldNeedsItsSeparatorAndTheCursorMovesPastIt) {
  const SplitCase cases[] = {
      {"12_34", '_', "12", "34"},
      {"34", '_', nullptr, "34"},
      {"_34", '_', "", "34"},
      {"12_", '_', "12", ""},
      {"", '_', nullptr, ""},
      {"a,b,", ',', "a", "b,"},
  };
  for (const SplitCase& c : cases) {
    std::string text = c.text;
    // The call takes a char**, so each case works on its own writable copy. The field compares
    // equal to "12" only if the text now ends where the separator stood.
    char* cursor = text.data();
    const char* field = Text_SplitAt(&cursor, c.separator);
    if (c.field) {
      ASSERT_NE(field, nullptr) << c.text;
      EXPECT_STREQ(field, c.field) << c.text;
    } else {
      EXPECT_EQ(field, nullptr) << c.text;
    }
    EXPECT_STREQ(cursor, c.rest) << c.text;
  }
  // Two different nulls are covered here: a cursor that holds null, and no cursor at all.
  char* none = nullptr;
  EXPECT_EQ(Text_SplitAt(&none, '_'), nullptr);
  EXPECT_EQ(Text_SplitAt(nullptr, '_'), nullptr);
}

struct NumberCase {
  const char* text;
  bool fraction;
  bool read;
  double value;
  const char* rest;
};

// The fraction flag decides whether a point may follow the digits: "1.5_" is refused without it
// and gives 1.5 with it. A digit has to come before the point, so "3._" reads as 3 but ".5_" is
// refused.
TEST(TextNumber, ANumberNeedsADigitAndItsSeparatorRightAfterIt) {
  const NumberCase cases[] = {
      {"12_34_", false, true, 12, "34_"},
      {"-7_", false, true, -7, ""},
      {"12", false, false, 0, "12"},
      {"_5_", false, false, 0, "_5_"},
      {"-_", false, false, 0, "-_"},
      {"12x_", false, false, 0, "12x_"},
      {"1.5_", false, false, 0, "1.5_"},
      {"1.5_", true, true, 1.5, ""},
      {"-0.25_2_", true, true, -0.25, "2_"},
      {"3._", true, true, 3, ""},
      {".5_", true, false, 0, ".5_"},
      {"99999999999_", false, true, 99999999999.0, ""},
  };
  for (const NumberCase& c : cases) {
    const char* cursor = c.text;
    // No case in the table expects to read -1, so a refused read that still wrote to the output
    // would show.
    double value = -1;
    EXPECT_EQ(Text_NumberField(&cursor, nullptr, '_', c.fraction, &value), c.read) << c.text;
    EXPECT_EQ(value, c.read ? c.value : -1) << c.text;
    EXPECT_STREQ(cursor, c.rest) << c.text;
  }
}

// 99999999999 is beyond the 32-bit range, so the whole-number reader returns the nearest limit and
// still reports success. The double reader above returns the same digits unchanged.
TEST(TextNumber, AWholeNumberSaturatesAndTheEndBoundsTheText) {
  const char* cursor = "99999999999_";
  int32_t v = 0;
  EXPECT_TRUE(Text_IntField(&cursor, nullptr, '_', &v));
  EXPECT_EQ(v, INT32_MAX);
  cursor = "-99999999999_";
  EXPECT_TRUE(Text_IntField(&cursor, nullptr, '_', &v));
  EXPECT_EQ(v, INT32_MIN);
  const char text[] = "12_";
  cursor = text;
  // The end is exclusive. With text + 2 the reader sees just "12" and leaves the cursor alone;
  // with text + 3 the separator at index 2 is inside and the read succeeds.
  EXPECT_FALSE(Text_IntField(&cursor, text + 2, '_', &v)) << "the separator lies past the end";
  EXPECT_EQ(cursor, text);
  EXPECT_TRUE(Text_IntField(&cursor, text + 3, '_', &v));
  EXPECT_EQ(v, 12);
  EXPECT_FALSE(Text_IntField(nullptr, nullptr, '_', &v));
}

// The text gives x, y, width and height, while the wanted rectangle holds edges: 10_20_100_40_
// gives right 10 + 100 = 110 and bottom 20 + 40 = 60.
struct RectCase {
  const char* text;
  RECT want;
  const char* rest;
};

// An empty field counts as 0 and its separator is still consumed. A missing width or height leaves
// that edge at 0, not at left or top, as "10_20_" shows. 2000000000 + 2000000000 would overflow 32
// bits, so the edge stops at kSkinCoordMax.
TEST(TextRect, NumbersAreReadOnlyWithTheirSeparatorsAndHeldToTheSkinRange) {
  const RectCase cases[] = {
      {"10_20_100_40_", {10, 20, 110, 60}, ""},
      {"10_20_", {10, 20, 0, 0}, ""},
      {"10_20_100_40", {10, 20, 110, 0}, "40"},
      {"__5_6_next", {0, 0, 5, 6}, "next"},
      {"-5_-6_10_10_", {-5, -6, 5, 4}, ""},
      {"2000000000_0_2000000000_1_", {kSkinCoordMax, 0, kSkinCoordMax, 1}, ""},
      {"-2000000000_-2000000000_-2000000000_-2000000000_",
       {-kSkinCoordMax, -kSkinCoordMax, -kSkinCoordMax, -kSkinCoordMax}, ""},
      {"99999999999_1_1_1_", {kSkinCoordMax, 1, kSkinCoordMax, 2}, ""},
      {"2147483647_0_-2147483647_0_", {kSkinCoordMax, 0, 0, 0}, ""},
  };
  for (const RectCase& c : cases) {
    std::string text = c.text;
    char* cursor = text.data();
    // The sevens show that all four edges are written, including those the text does not supply.
    RECT r{7, 7, 7, 7};
    const RECT returned = Text_ParseRect(&r, &cursor, '_');
    EXPECT_EQ(r.left, c.want.left) << c.text;
    EXPECT_EQ(r.top, c.want.top) << c.text;
    EXPECT_EQ(r.right, c.want.right) << c.text;
    EXPECT_EQ(r.bottom, c.want.bottom) << c.text;
    EXPECT_EQ(returned.right, r.right);
    EXPECT_STREQ(cursor, c.rest) << c.text;
  }
  RECT r{1, 2, 3, 4};
  Text_ParseRect(&r, nullptr, '_');
  // The OR is zero only when all four edges are zero, so a null cursor must clear the old 1, 2, 3,
  // 4.
  EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);
}

struct ColourCase {
  const char* text;
  int32_t want;
  const char* rest;
};

// The first component lands in the low byte, so 1, 2, 3 give 0x030201. Components keep their low
// eight bits: 256, 257 and -1 become 0x00, 0x01 and 0xFF. An empty component makes the result -1,
// yet the cursor still passes the remaining fields.
TEST(TextColour, ThreeComponentsEachWithItsSeparatorElseMinusOne) {
  const ColourCase cases[] = {
      {"255_0_0_", 0x0000FF, ""},
      {"1_2_3_tail", 0x030201, "tail"},
      {"255_0_0", -1, "0"},
      {"255__0_", -1, ""},
      {"256_257_-1_", 0xFF0100, ""},
      {"", -1, ""},
  };
  for (const ColourCase& c : cases) {
    std::string text = c.text;
    char* cursor = text.data();
    EXPECT_EQ(Text_ParseColorSep(&cursor, '_'), c.want) << c.text;
    EXPECT_STREQ(cursor, c.rest) << c.text;
  }
}

struct LayoutCase {
  const char* text;
  RECT xywh;
  RECT ltrb;
};

// A value that is no number counts as 0 if its comma is there, so the "x" height gives bottom -3 +
// 0 = -3; without the comma the edge is 0. Sums are taken before the limit is applied: -2147483648
// + 2147483647 gives -1, where two limited values would give 0.
TEST(LayoutRect, BothReadersOfFourCommaEndedValues) {
  const LayoutCase cases[] = {
      {"10,20,30,40,", {10, 20, 40, 60}, {10, 20, 30, 40}},
      {"10,20,30,40", {10, 20, 40, 0}, {10, 20, 30, 0}},
      {"10,20,", {10, 20, 0, 0}, {10, 20, 0, 0}},
      {"", {0, 0, 0, 0}, {0, 0, 0, 0}},
      {" 5, -3,  7,x,", {5, -3, 12, -3}, {5, -3, 7, 0}},
      {"2147483647,0,1,0,", {kSkinCoordMax, 0, kSkinCoordMax, 0}, {kSkinCoordMax, 0, 1, 0}},
      {"-2147483648,0,2147483647,-2147483648,",
       {-kSkinCoordMax, 0, -1, -kSkinCoordMax},
       {-kSkinCoordMax, 0, kSkinCoordMax, -kSkinCoordMax}},
  };
  for (const LayoutCase& c : cases) {
    std::string a = c.text, b = c.text;
    char* ca = a.data();
    char* cb = b.data();
    RECT r1, r2;
    TField_ReadRectXYWH(&r1, &ca);
    TField_ReadRectLTRB(&r2, &cb);
    EXPECT_EQ((std::tuple{r1.left, r1.top, r1.right, r1.bottom}),
              (std::tuple{c.xywh.left, c.xywh.top, c.xywh.right, c.xywh.bottom}))
        << c.text;
    EXPECT_EQ((std::tuple{r2.left, r2.top, r2.right, r2.bottom}),
              (std::tuple{c.ltrb.left, c.ltrb.top, c.ltrb.right, c.ltrb.bottom}))
        << c.text;
  }
  RECT r{1, 1, 1, 1};
  TField_ReadRectXYWH(&r, nullptr);
  EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);
  std::string text = "1,2,3,4,rest";
  char* cursor = text.data();
  TField_ReadRectLTRB(&r, &cursor);
  EXPECT_STREQ(cursor, "rest");
}

}  // namespace
