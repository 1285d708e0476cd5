// Text-table tokenizers, ObjId, DList and PathPair.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/dlist.h"
#include "kit/obj_id.h"
#include "kit/path_pair.h"
#include "kit/text_table.h"

namespace {

using kit::ObjId;

// Every line Tok_NextLine cuts from the text, the rest included.
std::vector<std::string> Lines(std::string text) {
  std::vector<std::string> lines;
  char* line = text.data();
  while (line) {
    // The cut must come before the copy: Tok_NextLine ends the line inside the text itself, and
    // copying first would store all that remains. After a final line end it returns the empty
    // rest, not null, which is why "a\r\nb\r\n" gives a third, empty line.
    char* next = kit::Tok_NextLine(line);
    lines.emplace_back(line);
    line = next;
  }
  return lines;
}

TEST(TextTable, LinesEndAtTheirFirstLineFeed) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF", "a\r\nb", {"a", "b"}},
      {"LF", "a\nb", {"a", "b"}},
      {"no line end", "ab", {"ab"}},
      {"last line ended", "a\r\nb\r\n", {"a", "b", ""}},
      {"LF before a later CR LF", "a\nb\r\nc", {"a", "b", "c"}},
      {"a CR inside a line stays", "a\rb\nc", {"a\rb", "c"}},
      {"empty lines", "\r\n\n", {"", "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.text), c.lines) << c.name;
  char whole[] = "no end";
  EXPECT_EQ(kit::Tok_NextLine(whole), nullptr);
  EXPECT_STREQ(whole, "no end") << "left whole";
  EXPECT_EQ(kit::Tok_NextLine(nullptr), nullptr);
}

// A field counts only if a comma follows it, so a last value without one, like "5", is not
// returned and the cursor does not move.
TEST(TextTable, FieldsEndWithACommaAndTheCursorMovesPastIt) {
  char text[] = "12,34,";
  char* cursor = text;
  EXPECT_STREQ(kit::Tok_NextField(&cursor), "12");
  EXPECT_STREQ(kit::Tok_NextField(&cursor), "34");
  char* end = cursor;
  EXPECT_EQ(kit::Tok_NextField(&cursor), nullptr);
  EXPECT_EQ(cursor, end) << "the cursor stays";
  char open[] = "5";
  cursor = open;
  EXPECT_EQ(kit::Tok_NextField(&cursor), nullptr);
  EXPECT_EQ(cursor, open);
  EXPECT_EQ(kit::Tok_NextField(nullptr), nullptr);
  char* none = nullptr;
  EXPECT_EQ(kit::Tok_NextField(&none), nullptr);
}

TEST(TextTable, NumbersReadAsStrtollReadsThemClampedTo32Bits) {
  const char* cases[] = {"0",          "7",           "-7",          "123456789",   "-123456789", "1234567890",
                         "2147483647", "2147483648",  "-2147483648", "-2147483649", "99999999999", "12abc",
                         "-",          "",            " 42",         "+42",         "\t-3",        "007",
                         "0x1F",       "--1",         "1,2",         "-0"};
  for (const char* text : cases) {
    // Parsing in 64 bits keeps 99999999999 exact until the clamp makes it 2147483647. Base 10
    // stops at the x of "0x1F" and gives 0, as do "-", "--1" and the empty text.
    const long long v = std::strtoll(text, nullptr, 10);
    const int32_t expected = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
    EXPECT_EQ(kit::Tok_Int(text), expected) << "'" << text << "'";
  }
}

// Red is the lowest byte, and a field keeps just its low 8 bits: 300 becomes 44, -1 becomes 255,
// and 99999999999, clamped to 0x7FFFFFFF first, also gives 255. A failed parse is not rolled back:
// "1,2," returns -1 with both fields consumed, and an empty middle field still lets the third be
// consumed.
TEST(TextTable, Colours) {
  struct Case {
    std::string text;
    int32_t colour;
    size_t consumed;  // bytes the cursor moved over
  } cases[] = {
      {"255,0,128,", 0x008000FF, 10},
      {"255,,128,", -1, 9},
      {"300,0,0,", 44, 8},
      {"1,2,", -1, 4},
      {"1,2,3,4,", 0x00030201, 6},
      {" 16,-1,99999999999,", static_cast<int32_t>(0x00FFFF10), 19},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    char* cursor = text.data();
    EXPECT_EQ(kit::Tok_ParseRgb(&cursor), c.colour) << c.text;
    EXPECT_EQ(static_cast<size_t>(cursor - text.data()), c.consumed) << c.text;
  }
}

TEST(ObjIds, ClassValidityAndOrder) {
  // The class comes from the top byte, 0x02 giving 102. Invalidating overwrites that byte with
  // 0xFF and keeps the low 24 bits.
  ObjId id = 0x02ABCDEF;
  EXPECT_EQ(kit::ObjId_Class(&id), 102);
  EXPECT_EQ(kit::ObjId_IsValid(&id), 1);
  EXPECT_EQ(kit::ObjId_SetInvalid(&id), &id);
  EXPECT_EQ(id, 0xFFABCDEFu);
  EXPECT_EQ(kit::ObjId_Class(&id), -1);
  EXPECT_EQ(kit::ObjId_IsValid(&id), 0);
  EXPECT_EQ(kit::ObjId_IsValid(nullptr), 0);
  EXPECT_EQ(kit::ObjId_Class(nullptr), -1);
  EXPECT_EQ(kit::ObjId_SetInvalid(nullptr), nullptr);

  ObjId low = 0x7FFFFFFF, high = 0x80000000;
  EXPECT_EQ(kit::ObjId_Compare(&high, &low), 1) << "unsigned order";
  EXPECT_EQ(kit::ObjId_Compare(&low, &high), -1);
  EXPECT_EQ(kit::ObjId_Compare(&low, &low), 0);
  // A null on either side gives -1, so swapping the arguments does not flip the sign as it does
  // for two different ids.
  EXPECT_EQ(kit::ObjId_Compare(nullptr, &low), -1);
  EXPECT_EQ(kit::ObjId_Compare(&low, nullptr), -1);

  ObjId copy = 0;
  kit::ObjId_Copy(&copy, &high);
  EXPECT_EQ(copy, high);
  // A null source leaves the destination as it was, and a null destination is ignored.
  kit::ObjId_Copy(&copy, nullptr);
  kit::ObjId_Copy(nullptr, &high);
  EXPECT_EQ(copy, high);
}

TEST(DLists, WalkInAppendOrderAndKeepTheirCount) {
  kit::DList* list = kit::DList_Create();
  int a = 1, b = 2, c = 3;
  for (int* p : {&a, &b, &c}) ASSERT_NE(kit::DList_Append(list, p), nullptr);
  // Appending leaves count at 0, so the length is found by walking the list. The data are
  // addresses of locals, which clearing and destroying the list must not free.
  EXPECT_EQ(list->count, 0);
  EXPECT_EQ(list->last->previous->previous, list->first);
  std::vector<int> seen;
  // DList_Next returns the data and advances the cursor, with null marking the end, so a null
  // stored as data would also end this walk.
  kit::DListNode* cursor = kit::DList_First(list);
  while (void* data = kit::DList_Next(&cursor)) seen.push_back(*static_cast<int*>(data));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(kit::DList_Next(&cursor), nullptr);
  kit::DList_Clear(list);
  EXPECT_EQ(list->first, nullptr);
  EXPECT_EQ(list->last, nullptr);
  EXPECT_EQ(kit::DList_Append(list, &a), list->first);
  kit::DList_Destroy(list);
  EXPECT_EQ(kit::DList_Append(nullptr, &a), nullptr);
  EXPECT_EQ(kit::DList_First(nullptr), nullptr);
}

TEST(PathPairs, TextsHoldAtMost127Characters) {
  // A made-up address will do because the pair just has to hold the pointer; following it would
  // crash.
  auto* engine = reinterpret_cast<MapEngine*>(0x1234);
  kit::PathPair* pair = kit::PathPair_Create(engine);
  EXPECT_EQ(pair->engine, engine);
  EXPECT_EQ(kit::PathPair_Check(pair), 1);
  std::string longText(300, 'p');
  kit::PathPair_Set(pair, "\\maps\\a", longText.c_str());
  char current[kit::kPathPairText], next[kit::kPathPairText];
  kit::PathPair_Get(pair, current, next);
  EXPECT_STREQ(current, "\\maps\\a");
  EXPECT_EQ(std::string(next), longText.substr(0, 127));
  // A null text keeps the stored one, so either of the two can be replaced alone.
  kit::PathPair_Set(pair, nullptr, "b");
  kit::PathPair_Get(pair, current, next);
  EXPECT_STREQ(current, "\\maps\\a");
  EXPECT_STREQ(next, "b");
  kit::PathPair_Destroy(pair);
}

}  // namespace
