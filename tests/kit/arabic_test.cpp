// Arabic shaping and right-to-left order: the documented examples, FriBidi's
// shaping as an outside check of every letter in every place, and the forms
// drawn on purpose unlike it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/arabic.h"
#include "kit/code_page.h"
#include "platform/platform.h"
#include "tests/kit/code_page_support.h"

namespace {

// The buffer has the fixed size that Arabic_Shape writes for, and the returned count excludes the
// terminator, so it serves directly as the length. The count can be smaller than the input's,
// since LAM and ALEF together give one character.
std::u16string Shape(const std::u16string& text) {
  WCHAR out[kit::kCodePageText];
  int32_t n = kit::Arabic_Shape(text.c_str(), out);
  return std::u16string(out, static_cast<size_t>(n));
}

// Takes its own copy because CodePage_ReorderRtl works in place. The result is measured again up
// to the terminator, so a text shortened by the call comes back shortened here too.
std::u16string Reorder(std::u16string text) {
  kit::CodePage_ReorderRtl(text.data());
  return std::u16string(text.c_str());
}

constexpr char16_t kBeh = 0x0628, kLam = 0x0644, kAlef = 0x0627;

// Shaping keeps logical order and changes only the forms: BEH, LAM, ALEF gives U+FE91 then U+FEFC,
// three characters in and two out, with the ligature final because BEH joins to it. The Latin
// cases fix an asymmetry: a Latin letter joins to the BEH after it but not to the one before it,
// so BEH between two of them is final, not medial.
TEST(ArabicShape, DocumentedExamples) {
  struct Case {
    const char* name;
    std::u16string text, shaped;
  } cases[] = {
      {"LAM ALEF is one ligature", u"\u0644\u0627", u"\uFEFB"},
      {"BEH between spaces is isolated", u" \u0628 ", u" \uFE8F "},
      {"BEH after a Latin letter is final", u"a\u0628", u"a\uFE90"},
      {"BEH between Latin letters is final", u"a\u0628b", u"a\uFE90b"},
      {"BEH after a Latin letter, before BEH, is medial", u"a\u0628\u0628", u"a\uFE92\uFE90"},
      {"joined LAM ALEF is final", u"\u0628\u0644\u0627", u"\uFE91\uFEFC"},
      {"ALEF after a break", u"(\u0627", u"(\uFE8D"},
      {"ALEF after BEH", u"\u0628\u0627", u"\uFE91\uFE8E"},
      {"ALEF MADDA takes the plain ALEF final form", u"\u0628\u0622", u"\uFE91\uFE8E"},
      {"ALEF MAKSURA takes the YEH forms", u"\u0649 \u0628\u0649", u"\uFEF1 \uFE91\uFEF2"},
      {"YEH WITH HAMZA alone takes YEH's form", u"\u0626", u"\uFEF1"},
      {"LAM before a digit", u"\u0644\u0661", u"\uFEDD\u0661"},
      {"other characters pass", u"A1 \u4E2D", u"A1 \u4E2D"},
      {"empty", u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Shape(c.text), c.shaped) << c.name;
}

// A letter's form in each place: alone, before BEH, after BEH, between BEHs.
const char* const kPlaces[] = {"isolated", "initial", "final", "medial"};
// The place number carries both neighbours: 2 and 3 put a BEH before the letter, and odd numbers
// put one after it. Place 2 therefore asks for the form between BEH and a space, which is the
// final one. The numbers must stay in step with kPlaces.
char16_t FormIn(char16_t letter, int place) {
  return kit::Arabic_FormOf(place >= 2 ? kBeh : u' ', letter, place % 2 ? kBeh : u' ');
}

// Forms this system draws on purpose unlike Unicode's, which FriBidi only
// shows to differ: ALEF MADDA joined is the plain ALEF's final form, ALEF
// MAKSURA takes YEH's four forms, and YEH WITH HAMZA takes YEH's isolated and
// final forms.
struct Deliberate {
  char16_t letter;
  // An index from 0 to 3 into kPlaces, as FormIn takes it.
  int place;
  char16_t form;
};
constexpr char16_t kAlefFinal = 0xFE8E;
constexpr char16_t kYeh[] = {0xFEF1, 0xFEF3, 0xFEF2, 0xFEF4};  // by place
// Places left out are expected to agree with FriBidi: U+0622 when nothing joins before it, and
// U+0626 in its initial and medial forms. The FriBidi comparison checks this table in both
// directions, so a changed form needs a changed entry.
constexpr Deliberate kDeliberate[] = {
    {0x0622, 2, kAlefFinal}, {0x0622, 3, kAlefFinal}, {0x0649, 0, kYeh[0]}, {0x0649, 1, kYeh[1]},
    {0x0649, 2, kYeh[2]},    {0x0649, 3, kYeh[3]},    {0x0626, 0, kYeh[0]}, {0x0626, 2, kYeh[2]}};

TEST(ArabicShape, DeliberateFormsTakeTheirNamedLettersForms) {
  for (const Deliberate& d : kDeliberate)
    EXPECT_EQ(FormIn(d.letter, d.place), d.form)
        << std::hex << int{d.letter} << ' ' << kPlaces[d.place];
}

// The ligature can also be passed in as a single character. Whatever stands before it, a BEH after
// it gives a space; otherwise it is U+FEFB, or U+FEFC when a BEH comes before.
TEST(ArabicShape, TheLigatureMetAsALetter) {
  const char16_t forms[] = {0xFEFB, u' ', 0xFEFC, u' '};
  for (int place = 0; place < 4; ++place)
    EXPECT_EQ(FormIn(0xFEFB, place), forms[place]) << kPlaces[place];
}

TEST(ArabicShape, JoiningClassesOfTheNeighbours) {
  // BEH follows in each of these checks, so only the character before decides. After one of these,
  // BEH starts a new joined group and is initial (U+FE91); letters such as ALEF and WAW are here
  // because they do not join to what follows them.
  const char16_t breakBefore[] = {u' ', u'%', u'(', u')', u'+', u'-', u'[', u']', 0x061F, 0x0621,
                                  0x0622, 0x0627, 0x062F, 0x0632, 0x0648, 0x0660, 0x066C, 0x0698};
  for (char16_t p : breakBefore) {
    EXPECT_EQ(kit::Arabic_FormOf(p, kBeh, kBeh), 0xFE91) << std::hex << int{p};
  }
  // These do join to the letter after them, so BEH between one of them and another BEH is medial.
  // U+066D belongs here although its neighbour U+066C breaks the join, which pins the edge of that
  // range.
  for (char16_t p : {u'a', u'1', u'.', char16_t{0x0633}, char16_t{0x066D}}) {
    EXPECT_EQ(kit::Arabic_FormOf(p, kBeh, kBeh), 0xFE92) << std::hex << int{p};
  }
  // Now the character after decides: none of these accepts a join, so BEH is final. Latin letters
  // differ by side, joining when they come before but not when they come after.
  for (char16_t n : {u'z', char16_t{0x7F}, char16_t{0x0660}, char16_t{0x066C}, char16_t{0x061F},
                     char16_t{0x0621}}) {
    EXPECT_EQ(kit::Arabic_FormOf(kBeh, kBeh, n), 0xFE90) << std::hex << int{n};
  }
  EXPECT_EQ(kit::Arabic_FormOf(kBeh, kBeh, 0x066D), 0xFE92);
  // A result of 0 means that nothing is to be written for this letter. The ligature is produced at
  // the LAM, so the ALEF behind it must not appear a second time.
  EXPECT_EQ(kit::Arabic_FormOf(kLam, kAlef, u' '), 0) << "the LAM wrote the ligature";
  EXPECT_EQ(kit::Arabic_FormOf(u' ', kLam, u' '), 0xFEDD);
  EXPECT_EQ(kit::Arabic_FormOf(u' ', kLam, kBeh), 0xFEDF);
  EXPECT_EQ(kit::Arabic_FormOf(kBeh, kLam, u' '), 0xFEDE);
  EXPECT_EQ(kit::Arabic_FormOf(kBeh, kLam, kBeh), 0xFEE0);
}

TEST(ArabicShape, LongTextsStopAtTheBuffer) {
  // 700 letters are more than the buffer takes, so shaping has to stop after 511 and still have
  // room for the terminator at index 511.
  std::u16string text(700, kBeh);
  std::vector<WCHAR> out(kit::kCodePageText);  // ASan guards its end
  EXPECT_EQ(kit::Arabic_Shape(text.c_str(), out.data()), 511);
  EXPECT_EQ(out[511], 0);
}

// The shaped text of each line as FriBidi shows it, back in logical order
// (it shows right-to-left lines reversed, and keeps a ligature's place with U+FEFF).
std::vector<std::u16string> FriBidiShapes(const test::DeviceRoot& root,
                                          const std::vector<std::u16string>& lines) {
  std::u16string all;
  for (const auto& l : lines) all += l + u"\n";
  // One UTF-16 unit needs at most three bytes in UTF-8, as a surrogate pair takes four for its two
  // units. The extra byte keeps the buffer from being empty.
  std::string utf8(all.size() * 3 + 1, '\0');
  int n = WideCharToMultiByte(CP_UTF8, 0, all.data(), static_cast<int>(all.size()), utf8.data(),
                              static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(static_cast<size_t>(n));
  auto out = cptest::RunFilter(root, "fribidi --nopad --nobreak --rtl", utf8);
  std::vector<std::u16string> shaped;
  // An empty result stands for a filter that did not run; the caller's check on the number of
  // lines then fails.
  if (!out) return shaped;
  // UTF-8 never has fewer bytes than the UTF-16 text has units, so the byte count is enough room.
  std::u16string text(out->size() + 1, u'\0');
  int m = MultiByteToWideChar(CP_UTF8, 0, out->data(), static_cast<int>(out->size()),
                              text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(m));
  size_t start = 0;
  for (size_t end; (end = text.find(u'\n', start)) != std::u16string::npos; start = end + 1) {
    std::u16string line;
    // The index runs one above the character it reads, so the unsigned count can stop at a start
    // of 0 without wrapping.
    for (size_t i = end; i > start; --i) {
      if (text[i - 1] != 0xFEFF) line += text[i - 1];
    }
    shaped.push_back(line);
  }
  return shaped;
}

TEST(ArabicShape, AgreesWithFriBidiButForTheDeliberateForms) {
  if (!cptest::HaveProgram("fribidi")) GTEST_SKIP() << "fribidi (libfribidi-bin) is not installed";
  std::vector<char16_t> letters = {kAlef, kLam};
  for (char16_t c : {0x0622, 0x0628, 0x067E, 0x062A, 0x062B, 0x062C, 0x0686, 0x062D, 0x062E,
                     0x062F, 0x0630, 0x0631, 0x0632, 0x0698, 0x0633, 0x0634, 0x0635, 0x0636,
                     0x0637, 0x0638, 0x0639, 0x063A, 0x0641, 0x0642, 0x0643, 0x06AF, 0x0645,
                     0x0646, 0x0648, 0x0647, 0x0649, 0x0626}) {
    letters.push_back(c);
  }
  std::vector<std::u16string> lines;
  for (char16_t c : letters) {  // in the order of kPlaces
    lines.push_back(std::u16string(1, c));
    lines.push_back(std::u16string{c, kBeh});
    lines.push_back(std::u16string{kBeh, c});
    lines.push_back(std::u16string{kBeh, c, kBeh});
  }
  lines.push_back(u"\u0644\u0627 \u0628\u0644\u0627");  // both LAM-ALEF ligatures
  test::DeviceRoot root;
  std::vector<std::u16string> fribidi = FriBidiShapes(root, lines);
  ASSERT_EQ(fribidi.size(), lines.size());
  // Comparing sets fails both on a difference that is not listed and on a listed form that no
  // longer differs.
  std::set<std::pair<char16_t, std::string>> deliberate, differences;
  for (const Deliberate& d : kDeliberate) deliberate.insert({d.letter, kPlaces[d.place]});
  for (size_t i = 0; i < lines.size(); ++i) {
    if (Shape(lines[i]) == fribidi[i]) continue;
    if (i / 4 < letters.size()) {
      differences.insert({letters[i / 4], kPlaces[i % 4]});
    } else {
      ADD_FAILURE() << "ligature line differs";
    }
  }
  EXPECT_EQ(differences, deliberate);
}

TEST(ArabicOrder, RunsThatStayLeftToRightKeepTheirOrder) {
  // Two different letters, so that their exchange shows in the result.
  const char16_t a1 = 0x0628, a2 = 0x062A;
  struct Case {
    const char* name;
    std::u16string text, ordered;
  } cases[] = {
      {"Latin text is unchanged", u"abc def", u"abc def"},
      {"the space belongs to the number's run", std::u16string{a1, a2, u' ', u'1', u'2'},
       std::u16string{u' ', u'1', u'2', a2, a1}},
      {"Arabic-Indic digits keep their order", u"\u0628 \u0661\u0662\u0663",
       u" \u0661\u0662\u0663\u0628"},
      {"brackets are reversed, not mirrored", u"\u0628(12)", u")12(\u0628"},
      {"a date stays whole", u"\u0628\u062A 2024/01/31", u" 2024/01/31\u062A\u0628"},
      {"empty", u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Reorder(c.text), c.ordered) << c.name;
  EXPECT_EQ(kit::CodePage_ReorderRtl(nullptr), nullptr);
}

TEST(ArabicOrder, TextsBeyond511CharactersAreCut) {
  std::u16string text(600, u'\u0628');
  // A marker at the front: once the first 511 characters are kept and reversed it must be the last
  // of them, at index 510. Reversing all 600 before the cut would have lost it.
  text[0] = u'\u062A';
  kit::CodePage_ReorderRtl(text.data());
  EXPECT_EQ(std::char_traits<char16_t>::length(text.c_str()), 511u);
  EXPECT_EQ(text[510], u'\u062A');
}

}  // namespace
