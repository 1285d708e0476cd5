// The input method's configuration and layout texts: "Roavel.cfg" keys,
// key rows of plain, command and switch keys, the pad's settings and their
// defaults, the limits on keys, and the layout names a peer may ask for.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "programs/ime/ime_layout.h"
#include "tools/lib/keyboard_layouts.h"

namespace {

using ime::Layout;

TEST(ImeConfig, BothKeysApplyAndTheFirstLineOfAKeyWins) {
  const ime::ImeConfig c =
      ime::Ime_ParseConfig("NameOfKB,Header,\r\nExecPath,\\Card\\Ime\\,\r\nNameOfKB,RoavelKBHw,\r\nNameOfKB,Other,\r\n");
  EXPECT_EQ(c.execPath, "\\Card\\Ime\\");
  EXPECT_EQ(c.defaultName, "RoavelKBHw") << "the header line is skipped";
}

TEST(ImeConfig, ValuesThatCannotBeUsedLeaveTheDefaults) {
  struct Case {
    const char* text;
    const char* name;
    const char* exec;
  };
  const std::string longPath(91, 'a');
  const Case cases[] = {
      {"// Roavel \r\nNameOfKB\r\n", "RoavelKB", ""},                      // no value field
      {"// Roavel \r\nNameOfKB,TooLongForALayout,\r\n", "RoavelKB", ""},   // 16 characters
      {"// Roavel \r\nNameOfKB,..\\x,\r\n", "RoavelKB", ""},               // a path, not a name
      {"// Roavel \nExecPath,a,b,\nNameOfKB,Num,\n", "Num", "a"},          // LF alone ends lines
  };
  for (const Case& c : cases) {
    const ime::ImeConfig config = ime::Ime_ParseConfig(c.text);
    EXPECT_EQ(config.defaultName, c.name) << c.text;
    EXPECT_EQ(config.execPath, c.exec) << c.text;
  }
  EXPECT_EQ(ime::Ime_ParseConfig("h\r\nExecPath," + longPath + ",\r\n").execPath, "");
}

TEST(ImeLayout, KeysOfEveryKindAndTheSettingsAreRead) {
  Layout l;
  ASSERT_TRUE(ime::Ime_ParseLayout(
      "12,240,\r\n2,\r\n2,\r\n97,0,0,50,40,\r\nKB,1,2,0,50,0,100,40,\r\n1,\r\nABC123,Num,0,0,0,0,40,100,80,\r\n"
      "Pen_Rect,10,20,300,200,\r\nPen_Wait_Time,400,\r\nPen_HZ_SumXY,5,2,\r\nPen_HZ_Face_Name,WenQuanYi,\r\n"
      "CUR_K_BRD_COLOR,255,0,0,\r\nPen_Color,0,0,255,",
      &l));
  EXPECT_EQ(l.x, 12);
  EXPECT_EQ(l.y, 240);
  ASSERT_EQ(l.keys.size(), 3u);
  EXPECT_EQ(l.keys[0].code, 97);
  EXPECT_EQ(l.keys[0].rect.right, 50);
  ASSERT_EQ(l.commands.size(), 1u);
  EXPECT_EQ(l.keys[1].commandIndex, 0);
  EXPECT_EQ(l.commands[0].first, 1);
  EXPECT_EQ(l.commands[0].second, 2);
  ASSERT_EQ(l.switches.size(), 1u);
  EXPECT_EQ(l.switches[0].suffix, "Num");
  EXPECT_EQ(l.keys[2].switchIndex, 0);
  EXPECT_EQ(l.keys[2].rect.bottom, 80);
  EXPECT_EQ(l.pen.rect.right, 310) << "x, y, width, height";
  EXPECT_EQ(l.pen.rect.bottom, 220);
  EXPECT_EQ(l.pen.waitTime, 400);
  EXPECT_EQ(l.pen.hzSum.x, 5);
  EXPECT_EQ(l.pen.faceName, "WenQuanYi");
  EXPECT_EQ(l.frameColour, 0x0000FFu);
  EXPECT_EQ(l.pen.color, 0xFF0000u) << "the last line needs no line end";
  EXPECT_EQ(l.pen.charsetAlc, 3) << "defaults stand where no line sets them";
  EXPECT_EQ(l.pen.hzCharSet, 134);
  EXPECT_EQ(l.pen.minMoveX, 4);
  EXPECT_EQ(ime::Ime_KeyAt(l, POINT{60, 10}), 1);
  EXPECT_EQ(ime::Ime_KeyAt(l, POINT{100, 10}), -1) << "right and bottom edges are outside";
  EXPECT_EQ(ime::Ime_KeyAt(l, POINT{50, 40}), 2);
}

TEST(ImeLayout, KeysPastTheLimitsAreIgnored) {
  std::string text = "0,0,\n1,\n200,\n";
  for (int i = 0; i < 200; ++i) {
    if (i % 3 == 0) text += "KB," + std::to_string(i) + ",0,";
    else if (i % 3 == 1) text += "ABC123,S" + std::to_string(i) + ",0,0,";
    text += "65," + std::to_string(i) + ",0," + std::to_string(i + 1) + ",10,\n";
  }
  Layout l;
  ASSERT_TRUE(ime::Ime_ParseLayout(text, &l));
  EXPECT_EQ(l.keys.size(), 128u);
  EXPECT_EQ(l.switches.size(), 8u);
  EXPECT_EQ(l.commands.size(), 16u);
  for (const ime::ImeKey& k : l.keys) {
    EXPECT_LT(k.switchIndex, 8);
    EXPECT_LT(k.commandIndex, 16);
  }
}

TEST(ImeLayout, ATextWithoutKeyRowsIsNoLayout) {
  Layout l;
  EXPECT_FALSE(ime::Ime_ParseLayout("", &l));
  EXPECT_FALSE(ime::Ime_ParseLayout("30,30,", &l));
}

TEST(ImeLayout, TheDemoLayoutsReadBackAsWritten) {
  for (const tools::KeyboardLayout& written : tools::Keyboard_DemoLayouts("RoavelHwr.dic")) {
    Layout l;
    ASSERT_TRUE(ime::Ime_ParseLayout(tools::Keyboard_LayoutText(written), &l)) << written.name;
    size_t keys = 0;
    for (const auto& row : written.rows) keys += row.size();
    EXPECT_EQ(l.keys.size(), keys) << written.name;
    EXPECT_EQ(l.y, written.y);
    for (const ime::ImeKey& k : l.keys) {
      EXPECT_GE(k.rect.bottom - k.rect.top, 56) << written.name << ": a finger's target";
      EXPECT_GE(k.rect.right - k.rect.left, 56) << written.name;
    }
  }
}

// The pad is offered where the dictionary writes the map's script: a key
// to it on the letters and the number pad, and the pad asking the
// recogniser for that script's classes; an install of another script has
// neither key nor pad, and its letters stay where they were.
TEST(ImeLayout, TheHandwritingPadAndItsKeysAreThereOnlyForAScriptTheDictionaryWrites) {
  using tools::KeyboardHandwriting;
  struct Case {
    const char* script;
    KeyboardHandwriting handwriting;
    bool pad;
    int32_t classes;  // the pad's "Pen_Charset_ALC"
  } const cases[] = {{"Chinese", KeyboardHandwriting::kChinese, true, 0x03},
                     {"Latin", KeyboardHandwriting::kLatin, true, 0x21},
                     {"another script", KeyboardHandwriting::kNone, false, 0}};
  const auto keyRects = [](const tools::KeyboardLayout& l) {
    std::vector<std::vector<int32_t>> rects;
    for (const auto& row : l.rows)
      for (const tools::KeyboardKey& k : row)
        if (k.kind == tools::KeyboardKey::kPlain && k.code > ' ') rects.push_back({k.left, k.top, k.right, k.bottom});
    return rects;
  };
  const auto chinese = tools::Keyboard_DemoLayouts("RoavelHwr.dic");
  for (const Case& c : cases) {
    const auto layouts = tools::Keyboard_DemoLayouts("RoavelHwr.dic", c.handwriting);
    bool padFound = false;
    for (const tools::KeyboardLayout& written : layouts) {
      Layout l;
      ASSERT_TRUE(ime::Ime_ParseLayout(tools::Keyboard_LayoutText(written), &l)) << c.script << " " << written.name;
      if (written.name == "RoavelKBHw") {
        padFound = true;
        EXPECT_EQ(l.pen.charsetAlc, c.classes) << c.script;
        continue;
      }
      int switchesToPad = 0;
      for (const ime::ImeSwitch& sw : l.switches) switchesToPad += sw.suffix == "Hw";
      EXPECT_EQ(switchesToPad, c.pad ? 1 : 0) << c.script << " " << written.name;
      for (const ime::ImeKey& k : l.keys) {
        EXPECT_GE(k.rect.right - k.rect.left, 56) << c.script << " " << written.name << ": a finger's target";
        EXPECT_GE(k.rect.bottom - k.rect.top, 56) << c.script << " " << written.name;
      }
      for (const tools::KeyboardLayout& same : chinese)
        if (same.name == written.name) {
          EXPECT_EQ(keyRects(written), keyRects(same)) << c.script << " " << written.name;
        }
    }
    EXPECT_EQ(padFound, c.pad) << c.script;
  }
}

TEST(ImeLayout, TheMapsCodePageChoosesTheKeyboardsLetters) {
  using tools::KeyboardLetters;
  struct Case {
    int32_t codePage;
    KeyboardLetters letters;
  } const cases[] = {{936, KeyboardLetters::kLatin},      // pinyin for Chinese names
                     {1252, KeyboardLetters::kLatin},     {1250, KeyboardLetters::kLatin},
                     {1251, KeyboardLetters::kCyrillic},  // Russian, Bulgarian, ... names
                     {1253, KeyboardLetters::kLatin},     {1256, KeyboardLetters::kLatin},
                     {0, KeyboardLetters::kLatin}};
  for (const Case& c : cases) EXPECT_EQ(tools::Keyboard_LettersOf(c.codePage), c.letters) << c.codePage;
}

// What a layout of the demo set holds, read back as the program reads it:
// the characters of its plain keys row by row (backspace as '<'), and the
// suffixes of its switch keys.
struct ReadBack {
  std::vector<std::u16string> rows;
  std::vector<std::string> switches;
  Layout parsed;
};

ReadBack ReadBackLayout(const tools::KeyboardLayout& written) {
  ReadBack r;
  EXPECT_TRUE(ime::Ime_ParseLayout(tools::Keyboard_LayoutText(written), &r.parsed)) << written.name;
  size_t at = 0;
  for (const auto& row : written.rows) {
    std::u16string plain;
    for (size_t k = 0; k < row.size() && at < r.parsed.keys.size(); ++k, ++at) {
      const ime::ImeKey& key = r.parsed.keys[at];
      if (key.switchIndex >= 0) r.switches.push_back(r.parsed.switches[static_cast<size_t>(key.switchIndex)].suffix);
      else plain += key.code == 8 ? u'<' : static_cast<char16_t>(key.code);
    }
    r.rows.push_back(plain);
  }
  return r;
}

// A map of Cyrillic names opens the keyboard on the Russian rows under the
// name the dialogs ask for; the Latin letters and the digits are a key
// away, and each leads back. The handwriting pad, which writes no Cyrillic,
// is not there even when asked for.
TEST(ImeLayout, TheCyrillicLettersAreTheRussianRowsWithKeysToTheLatinLettersAndTheDigits) {
  struct Case {
    const char* name;
    std::vector<std::u16string> rows;
    std::vector<std::string> switches;
  } const cases[] = {
      {"RoavelKB", {u"йцукенгшщзхъё", u"фывапролджэ<", u"ячсмитьбю "}, {"Num", "Lat"}},
      {"RoavelKBLat", {u"qwertyuiop", u"asdfghjkl<", u"zxcvbnm "}, {"Num", ""}},
      {"RoavelKBNum", {u"123-", u"456,", u"789<", u"0."}, {"", "Lat"}},
  };
  for (const auto handwriting : {tools::KeyboardHandwriting::kNone, tools::KeyboardHandwriting::kLatin}) {
    const auto layouts =
        tools::Keyboard_DemoLayouts("RoavelHwr.dic", handwriting, tools::KeyboardLetters::kCyrillic);
    ASSERT_EQ(layouts.size(), std::size(cases));
    for (size_t i = 0; i < layouts.size(); ++i) {
      const Case& c = cases[i];
      EXPECT_EQ(layouts[i].name, c.name);
      const ReadBack r = ReadBackLayout(layouts[i]);
      EXPECT_EQ(r.rows, c.rows) << c.name;
      EXPECT_EQ(r.switches, c.switches) << c.name;
      for (const ime::ImeKey& k : r.parsed.keys) {
        EXPECT_GE(k.rect.right - k.rect.left, 56) << c.name << ": a finger's target";
        EXPECT_GE(k.rect.bottom - k.rect.top, 56) << c.name;
      }
    }
  }
}

// Russian's thirty-three letters are each on one key (a Bulgarian map's
// thirty are among them), and the two letter layouts keep their space,
// digits and other letters' keys in one place, so that a driver going from
// one to the other and back taps the same spot.
TEST(ImeLayout, EveryRussianLetterHasOneKeyAndBothLetterLayoutsShareTheirSwitchKeys) {
  const auto layouts = tools::Keyboard_DemoLayouts("RoavelHwr.dic", tools::KeyboardHandwriting::kNone,
                                                   tools::KeyboardLetters::kCyrillic);
  ASSERT_GE(layouts.size(), 2u);
  const ReadBack cyrillic = ReadBackLayout(layouts[0]);
  std::u16string letters;
  for (const std::u16string& row : cyrillic.rows) letters += row;
  std::u16string alphabet;
  for (char16_t c = u'а'; c <= u'я'; ++c) alphabet += c;
  alphabet += u'ё';
  for (char16_t c : alphabet) {
    EXPECT_EQ(std::count(letters.begin(), letters.end(), c), 1) << "U+" << std::hex << static_cast<int>(c);
  }
  EXPECT_EQ(letters.size(), alphabet.size() + 2) << "the letters, the backspace and the space";
  const auto lowest = [](const tools::KeyboardLayout& l) {
    std::vector<std::vector<int32_t>> rects;
    for (const tools::KeyboardKey& k : l.rows.back())
      if (k.kind == tools::KeyboardKey::kSwitch || k.code == ' ') rects.push_back({k.left, k.top, k.right, k.bottom});
    return rects;
  };
  const auto cyrillicKeys = lowest(layouts[0]), latinKeys = lowest(layouts[1]);
  ASSERT_EQ(cyrillicKeys.size(), 3u);
  ASSERT_EQ(latinKeys.size(), 3u);
  EXPECT_EQ(cyrillicKeys[1], latinKeys[1]) << "the digits' key";
  EXPECT_EQ(cyrillicKeys[2], latinKeys[2]) << "the other letters' key";
  EXPECT_EQ(cyrillicKeys[0][2], latinKeys[0][2]) << "the space ends at one place";
}

// In every install's set of layouts a switch key leads to a layout of the
// set: none loads a missing one and falls back without a word.
TEST(ImeLayout, EverySwitchKeyLeadsToALayoutOfTheSameSet) {
  using tools::KeyboardHandwriting;
  using tools::KeyboardLetters;
  struct Case {
    const char* install;
    KeyboardHandwriting handwriting;
    KeyboardLetters letters;
  } const cases[] = {{"Chinese", KeyboardHandwriting::kChinese, KeyboardLetters::kLatin},
                     {"Western", KeyboardHandwriting::kLatin, KeyboardLetters::kLatin},
                     {"Greek", KeyboardHandwriting::kNone, KeyboardLetters::kLatin},
                     {"Cyrillic", KeyboardHandwriting::kNone, KeyboardLetters::kCyrillic}};
  for (const Case& c : cases) {
    const auto layouts = tools::Keyboard_DemoLayouts("RoavelHwr.dic", c.handwriting, c.letters);
    std::vector<std::string> names;
    for (const tools::KeyboardLayout& l : layouts) names.push_back(l.name);
    EXPECT_EQ(names.front(), "RoavelKB") << c.install << ": the layout the dialogs ask for comes first";
    for (const tools::KeyboardLayout& l : layouts)
      for (const std::string& suffix : ReadBackLayout(l).switches)
        EXPECT_NE(std::find(names.begin(), names.end(), "RoavelKB" + suffix), names.end())
            << c.install << " " << l.name << ": RoavelKB" << suffix;
  }
}

// The accented letters of a map's names: a key on the Latin letters,
// labelled with the three most used, opens their page, which holds each of
// them once (in code order), the backspace and keys back to the letters and
// the digits, every key a finger's target on the screen; the letters and the
// space keep their size. Whatever the pad, and never on Cyrillic letters.
TEST(ImeLayout, TheMapsAccentedLettersAreOnAPageAKeyAwayFromTheLatinLetters) {
  using tools::KeyboardHandwriting;
  const std::u16string accents = u"\u00fc\u00f6\u00e9\u00df\u00e0";  // most used first
  for (KeyboardHandwriting pad : {KeyboardHandwriting::kLatin, KeyboardHandwriting::kNone}) {
    SCOPED_TRACE(pad == KeyboardHandwriting::kLatin ? "with a pad" : "without a pad");
    const auto layouts = tools::Keyboard_DemoLayouts("RoavelHwr.dic", pad, tools::KeyboardLetters::kLatin, accents);
    const auto named = [&](const std::string& name) -> const tools::KeyboardLayout* {
      for (const tools::KeyboardLayout& l : layouts)
        if (l.name == name) return &l;
      return nullptr;
    };
    const tools::KeyboardLayout* letters = named("RoavelKB");
    const tools::KeyboardLayout* page = named("RoavelKBAcc");
    ASSERT_NE(letters, nullptr);
    ASSERT_NE(page, nullptr);
    const tools::KeyboardKey* key = nullptr;
    for (const tools::KeyboardKey& k : letters->rows.back())
      if (k.kind == tools::KeyboardKey::kSwitch && k.suffix == "Acc") key = &k;
    ASSERT_NE(key, nullptr) << "the key to the accents";
    EXPECT_EQ(key->label, "\u00fc\u00f6\u00e9");
    const ReadBack read = ReadBackLayout(*page);
    std::u16string typed;
    for (const std::u16string& row : read.rows) typed += row;
    EXPECT_EQ(typed, u"\u00df\u00e0\u00e9\u00f6\u00fc<") << "each letter once, and the backspace";
    EXPECT_EQ(read.switches, (std::vector<std::string>{"", "Num"}));
    EXPECT_EQ(page->x, letters->x);
    EXPECT_EQ(page->y, letters->y);
    for (const tools::KeyboardLayout* l : {letters, page})
      for (const ime::ImeKey& k : ReadBackLayout(*l).parsed.keys) {
        EXPECT_GE(k.rect.right - k.rect.left, 56) << l->name;
        EXPECT_GE(k.rect.bottom - k.rect.top, 56) << l->name;
        EXPECT_LE(k.rect.right, l->width) << l->name;
      }
    // The letters and the space are where an install without accents has them.
    const auto plain = tools::Keyboard_DemoLayouts("RoavelHwr.dic", pad, tools::KeyboardLetters::kLatin);
    for (size_t row = 0; row < 3; ++row)
      for (size_t k = 0; k < plain[0].rows[row].size(); ++k) {
        const tools::KeyboardKey& a = plain[0].rows[row][k];
        if (a.kind != tools::KeyboardKey::kPlain || a.code == ' ') continue;
        const tools::KeyboardKey& b = letters->rows[row][k];
        EXPECT_EQ(b.code, a.code);
        EXPECT_EQ(b.right - b.left, a.right - a.left) << a.label;
      }
  }
  const auto cyrillic = tools::Keyboard_DemoLayouts("RoavelHwr.dic", KeyboardHandwriting::kNone,
                                                    tools::KeyboardLetters::kCyrillic, accents);
  for (const tools::KeyboardLayout& l : cyrillic) EXPECT_EQ(l.name.find("Acc"), std::string::npos) << l.name;
}

// More letters than a page holds (a map of Polish, Czech and French names)
// go on pages that lead one to the next and back to the first, every letter
// on one of them once, every key still a finger's target.
TEST(ImeLayout, AccentedLettersBeyondAPageGoOnPagesInACircle) {
  std::u16string accents;
  for (char16_t c = 0xC0; c < 0xC0 + 50; ++c)
    if (c != 0xD7) accents += c;  // no multiplication sign
  const auto layouts = tools::Keyboard_DemoLayouts("RoavelHwr.dic", tools::KeyboardHandwriting::kLatin,
                                                   tools::KeyboardLetters::kLatin, accents);
  std::vector<const tools::KeyboardLayout*> pages;
  for (const tools::KeyboardLayout& l : layouts)
    if (l.name.rfind("RoavelKBAcc", 0) == 0) pages.push_back(&l);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0]->name, "RoavelKBAcc");
  EXPECT_EQ(pages[1]->name, "RoavelKBAcc2");
  std::u16string typed;
  std::vector<std::string> next;
  for (const tools::KeyboardLayout* p : pages) {
    const ReadBack read = ReadBackLayout(*p);
    for (const std::u16string& row : read.rows)
      for (char16_t c : row)
        if (c != u'<') typed += c;
    EXPECT_EQ(read.switches.size(), 3u) << p->name << ": letters, digits and the next page";
    next.push_back(read.switches.back());
    EXPECT_LE(read.parsed.keys.size(), tools::kAccentPageKeys);
    for (const ime::ImeKey& k : read.parsed.keys) {
      EXPECT_GE(k.rect.right - k.rect.left, 56) << p->name;
      EXPECT_LE(k.rect.right, p->width) << p->name;
    }
  }
  std::u16string sorted = accents;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(typed, sorted);
  EXPECT_EQ(next, (std::vector<std::string>{"Acc2", "Acc"}));
}

// The letters of the page from what the names hold: small where the code
// page has the small letter (the search compares without case), the most
// used first; a-z, digits, punctuation and signs are left out.
TEST(ImeLayout, TheAccentPageTakesTheNamesLettersFoldedAndMostUsedFirst) {
  const std::vector<std::pair<char32_t, int64_t>> used = {
      {U'\u00f6', 5}, {U'\u00d6', 4}, {U'\u00e9', 7}, {U'a', 50}, {U'\u2019', 9},
      {U'\u00df', 2}, {U'7', 3},     {U'\u00b0', 8}, {U'\u00c0', 1}};
  // 1252's bytes 0..255 hold every small letter named here.
  std::vector<uint32_t> cp1252;
  for (uint32_t c = 0; c < 256; ++c) cp1252.push_back(c);
  EXPECT_EQ(tools::Keyboard_AccentLetters(used, cp1252), u"\u00f6\u00e9\u00df\u00e0");
  // A page without the small letter keeps the capital.
  std::vector<uint32_t> capitalsOnly;
  for (uint32_t c = 0; c < 0xE0; ++c) capitalsOnly.push_back(c);
  EXPECT_EQ(tools::Keyboard_AccentLetters({{U'\u00c0', 1}}, capitalsOnly), u"\u00c0");
  EXPECT_EQ(tools::Keyboard_AccentLetters({{U'\u00c0', 1}}, {}), u"\u00e0") << "any small form";
}

TEST(ImeLayout, OnlyPlainNamesNameALayout) {
  for (const char* good : {"RoavelKB", "RoavelKBNum", "a_b-1", "123456789012345"})
    EXPECT_TRUE(ime::Ime_ValidLayoutName(good)) << good;
  for (const char* bad : {"", "1234567890123456", "a,b", "..\\x", "a/b", "a b", "a.B"})
    EXPECT_FALSE(ime::Ime_ValidLayoutName(bad)) << bad;
}

}  // namespace
