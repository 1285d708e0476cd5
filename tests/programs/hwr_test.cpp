// The handwriting recognizer over dictionaries our trainer learns from our
// own drawings: every fixture character comes back first; what is no
// character, or a dictionary that cannot be used, gives nothing; the class
// flags' case and width rules; and random stroke lists of every kind run
// clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kit/le_bytes.h"
#include "programs/ime/hwr.h"
#include "tests/programs/hwr_fixture.h"
#include "tools/hwrtrain/hwr_trainer.h"
#include "tools/lib/hwr_strokes.h"

namespace {

constexpr int kPadWidth = tools::kHwrPadWidth, kPadHeight = tools::kHwrPadHeight;

// The fixture characters and the Latin ones, clean and six times distorted.
const std::string& FixtureDictionary() {
  static const std::string dic = [] {
    int characters = 0;
    std::string d = test::DrawnDictionary(6, &characters);
    EXPECT_EQ(characters, static_cast<int>(tools::Hwr_DrawnModels(true).size()));
    return d;
  }();
  return dic;
}

struct Recognizer {
  std::string dictionary = FixtureDictionary();
  std::vector<uint8_t> work = std::vector<uint8_t>(hwr::kWorkAreaSize);
  std::u16string Read(const std::vector<int16_t>& points, int32_t flags = 3, int wanted = 10) {
    hwr::Request r{wanted, flags, work.data(), reinterpret_cast<const uint8_t*>(dictionary.data()), dictionary.size()};
    std::vector<uint16_t> out(static_cast<size_t>(wanted) + 1, 0xFFFF);
    const int n = hwr::Hwr_Recognize(points.data(), static_cast<int>(points.size()), &r, out.data());
    if (n < wanted) {
      EXPECT_EQ(out[static_cast<size_t>(n)], 0) << "a shorter list ends with 0";
    }
    return std::u16string(out.begin(), out.begin() + std::max(n, 0));
  }
};

TEST(Hwr, EveryFixtureCharacterComesBackFirst) {
  Recognizer r;
  for (char16_t c : tools::Hwr_FixtureCharacters()) {
    const std::u16string got = r.Read(tools::Hwr_PadPoints(tools::Hwr_DrawnStrokes(c), kPadWidth, kPadHeight, nullptr));
    ASSERT_FALSE(got.empty()) << static_cast<int>(c);
    EXPECT_EQ(got[0], c) << "character U+" << std::hex << static_cast<int>(c);
    EXPECT_LE(got.size(), 10u);
    std::u16string sorted = got;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "candidates are distinct";
  }
}

TEST(Hwr, WrittenAgainWithAnotherHandMostFixtureCharactersComeBackFirst) {
  Recognizer r;
  std::mt19937 random(99);  // never a training seed
  int first = 0, total = 0;
  for (char16_t c : tools::Hwr_FixtureCharacters())
    for (int k = 0; k < 5; ++k, ++total) {
      const std::u16string got = r.Read(tools::Hwr_PadPoints(tools::Hwr_DrawnStrokes(c), kPadWidth, kPadHeight, &random));
      first += !got.empty() && got[0] == c;
    }
  EXPECT_GE(first * 10, total * 8) << first << " of " << total;
}

TEST(Hwr, WhatIsNoCharacterGivesNothing) {
  Recognizer r;
  const std::vector<std::vector<int16_t>> nothing = {
      {100, 100, -1, 0, -1, -1},            // a dot
      {100, 100, 101, 102, -1, 0, -1, -1},  // a tiny single stroke
      {-1, 0, -1, 0, -1, -1},               // strokes without points
      {-1, -1},                             // no strokes
      {},
  };
  for (const auto& points : nothing) EXPECT_EQ(r.Read(points), u"") << points.size();
}

TEST(Hwr, ADictionaryThatCannotBeUsedGivesNothing) {
  const std::vector<int16_t> ten = tools::Hwr_PadPoints(tools::Hwr_DrawnStrokes(u'十'), kPadWidth, kPadHeight, nullptr);
  Recognizer good;
  ASSERT_EQ(good.Read(ten).substr(0, 1), u"十");
  Recognizer shortened;
  shortened.dictionary.resize(hwr::kDicMinSize - 1);
  EXPECT_EQ(shortened.Read(ten), u"");
  Recognizer damaged;  // a class whose characters pass the table's end
  kit::StoreLeU16(reinterpret_cast<uint8_t*>(damaged.dictionary.data()) + hwr::kDicClassFirst, 10000);
  damaged.dictionary[hwr::kDicClassSizes] = static_cast<char>(200);
  EXPECT_FALSE(hwr::Hwr_CheckDictionary(reinterpret_cast<const uint8_t*>(damaged.dictionary.data()),
                                        damaged.dictionary.size()));
  EXPECT_EQ(damaged.Read(ten), u"");
  Recognizer oversized;
  oversized.dictionary.resize(hwr::kDicMaxSize + 1);
  EXPECT_EQ(oversized.Read(ten), u"");
  EXPECT_EQ(good.Read(ten, 3, 0), u"") << "no character wanted";
}

TEST(Hwr, TheClassFlagsFoldCaseAndWidth) {
  Recognizer r;
  const std::vector<int16_t> small = tools::Hwr_PadPoints(tools::Hwr_DrawnStrokes(u'o'), kPadWidth, kPadHeight, nullptr);
  const std::u16string plain = r.Read(small, 0x20);
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain[0], u'o') << "letters are read with the flag 0x20";
  const std::u16string upper = r.Read(small, 0x20 | 0x40 | hwr::kFlagUpperCase);
  ASSERT_FALSE(upper.empty());
  EXPECT_EQ(upper[0], u'O') << "folded to capitals";
  EXPECT_EQ(std::count(upper.begin(), upper.end(), u'O'), 1) << "o and O leave one O";
  for (char16_t c : upper) EXPECT_FALSE(c >= u'a' && c <= u'z');
  const std::u16string wide = r.Read(tools::Hwr_PadPoints(tools::Hwr_DrawnStrokes(u'7'), kPadWidth, kPadHeight, nullptr),
                                     0x01 | hwr::kFlagFullWidth);
  ASSERT_FALSE(wide.empty());
  EXPECT_EQ(wide[0], u'７') << "digits made full width";
  EXPECT_EQ(r.Read(small, 0), u"") << "no class and no range chosen";
}

TEST(Hwr, TenThousandRandomStrokeListsRunClean) {
  Recognizer r;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coordinate(-3000, 3000);
  std::uniform_int_distribution<int> kind(0, 9);
  for (int t = 0; t < 10000; ++t) {
    std::vector<int16_t> points;
    for (int i = 0; i < 320; ++i) {
      const int k = kind(random);
      if (k == 0) points.insert(points.end(), {-1, 0});
      else if (k == 1 && t % 2) points.insert(points.end(), {-1, -1});
      else points.insert(points.end(), {static_cast<int16_t>(coordinate(random)), static_cast<int16_t>(coordinate(random))});
    }
    const std::u16string got = r.Read(points, t % 3 ? 3 : static_cast<int32_t>(random()));
    EXPECT_LE(got.size(), 10u);
  }
}

// The trainer's dictionary made uniform: every projection product 0 (so
// every projected value is 128), every character's code the same (so every
// candidate scores alike and the results are the lowest character indexes
// among the candidates, in order), character index i the character
// U+4E00 + i, and no coarse class chosen by any flag (a test sets up the
// classes it wants).
std::string UniformDictionary() {
  std::string d = FixtureDictionary();
  auto* b = reinterpret_cast<uint8_t*>(d.data());
  std::fill(b + hwr::kDicProducts, b + hwr::kDicQuantisers, 0);
  std::fill(b + hwr::kDicCodes, b + hwr::kDicCharacterTable, 0);
  std::fill(b + hwr::kDicClassFlags, b + hwr::kDicClassSizes, 0);
  for (int i = 0; i < hwr::kDicCharacters; ++i)
    kit::StoreLeU16(b + hwr::kDicCharacterTable + 2 * static_cast<size_t>(i), static_cast<uint16_t>(0x4E00 + i));
  return d;
}

std::u16string Characters(int first, int count) {
  std::u16string s;
  for (int i = 0; i < count; ++i) s += static_cast<char16_t>(0x4E00 + first + i);
  return s;
}

// Strokes of the pad: `strokes` lines side by side, each ended.
std::vector<int16_t> Lines(int strokes) {
  std::vector<int16_t> p;
  for (int k = 0; k < strokes; ++k)
    p.insert(p.end(), {static_cast<int16_t>(20 + 60 * k), 20, static_cast<int16_t>(40 + 60 * k), 200, -1, 0});
  p.insert(p.end(), {-1, -1});
  return p;
}

// A hundred classes of the flag 0x02, one character each: class c lies c
// from the character's projected values and holds character index 200 - c.
// Only the 84 nearest (indexes 200 down to 117) give candidates, so the
// lowest index offered is 117, not 101.
TEST(Hwr, OnlyTheEightyFourNearestClassesGiveCandidates) {
  Recognizer r;
  r.dictionary = UniformDictionary();
  auto* b = reinterpret_cast<uint8_t*>(r.dictionary.data());
  for (int c = 0; c < 100; ++c) {
    b[hwr::kDicClassFlags + c] = 0x02;
    b[hwr::kDicClassSizes + c] = 1;
    kit::StoreLeU16(b + hwr::kDicClassFirst + 2 * static_cast<size_t>(c), static_cast<uint16_t>(200 - c));
    uint8_t* prototype = b + hwr::kDicPrototypes + hwr::kPrototypeBytes * static_cast<size_t>(c);
    std::fill(prototype, prototype + hwr::kPrototypeBytes, 128);
    prototype[0] = static_cast<uint8_t>(128 + c);
  }
  EXPECT_EQ(r.Read(Lines(1), 0x02), Characters(117, 10));
  // Fewer classes than the cap: every one of them counts.
  for (int c = 30; c < 100; ++c) b[hwr::kDicClassFlags + c] = 0;
  EXPECT_EQ(r.Read(Lines(1), 0x02), Characters(171, 10));
}

// The extra ranges of the flags 0x10 (one or two strokes) and 0x01 (any):
// the flags 16 alone add 9541-9567 before 9568-9594, the flags 17 only the
// second range and 9777-9789; three strokes leave out the 0x10 ranges.
TEST(Hwr, TheClassFlags16And17AddTheirExtraRangesByStrokeCount) {
  Recognizer r;
  r.dictionary = UniformDictionary();
  struct Case {
    const char* what;
    int32_t flags;
    int strokes;
    std::u16string read;
  } const cases[] = {
      {"16, one stroke: both ranges", 16, 1, Characters(9541, 10)},
      {"16, two strokes: both ranges", 16, 2, Characters(9541, 10)},
      {"16, three strokes: none", 16, 3, u""},
      {"17, one stroke: the second range first", 17, 1, Characters(9568, 10)},
      {"17, three strokes: the digits' range alone", 17, 3, Characters(9777, 10)},
      {"48, two strokes: the second range, not the first", 0x30, 2, Characters(9568, 10)},
  };
  for (const Case& c : cases) EXPECT_EQ(r.Read(Lines(c.strokes), c.flags), c.read) << c.what;
}

}  // namespace
