// The pinyin table and the initials match: loading (a short file, a table
// that is not dense), the letters of a character, the match and its
// initials text, names cut on a lead byte and names longer than the cells.
#include "core/search/pinyin_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/pkg.h"
#include "tests/core/search/search_test_support.h"
#include "tests/support/test_support.h"
#include "tools/lib/byte_writer.h"

namespace {

using searchtest::Gbk;

// Checks how a pinyin table is loaded from a file of 4-byte entries and how typed initials are
// matched against GBK names. Loaded writes the given bytes into a temporary device root, loads
// them into a table it owns and keeps the archive cell open until it is destroyed. The table tests
// read letters through Letters and Pinyin_Of, while the match tests compare the cell index
// Pinyin_Match returns and the initials it writes. The table also holds the latest letters and
// output text, so a further call on the same table can replace them.
struct TableDeleter {
  void operator()(PinyinTable* t) const { Pinyin_Free(t); }
};
using Table = std::unique_ptr<PinyinTable, TableDeleter>;

// A table loaded from `bytes` saved as a loose file.
class Loaded {
 public:
  // The file has to exist before the load, so both happen in the body, after root_ and table_ have
  // been built.
  explicit Loaded(const std::string& bytes) : table_(Pinyin_Create()) {
    test::WriteHostFile(root_.Host("GB_PY_2.DAT"), bytes);
    loaded_ = Pinyin_Load(table_.get(), &cell_, "\\", "GB_PY_2.DAT");
  }
  // The body runs before the members are destroyed, so the cell is closed while the table and the
  // device root still exist.
  ~Loaded() { kit::Pkg_Close(cell_); }
  PinyinTable* get() const { return table_.get(); }
  int32_t loaded() const { return loaded_; }
  // Loads another file over the table.
  int32_t Reload(const std::string& bytes) {
    // A second file name keeps the first file as it was; the same table and cell are passed again,
    // so this tests a load over existing contents.
    test::WriteHostFile(root_.Host("other.dat"), bytes);
    return Pinyin_Load(table_.get(), &cell_, "\\", "other.dat");
  }

 private:
  test::DeviceRoot root_;
  Table table_;
  kit::PkgArchive* cell_ = nullptr;
  int32_t loaded_ = 0;
};

std::string Letters(PinyinTable* table, const std::string& ch) {
  // Room for two readings and the terminator, as in "ZC".
  char out[3];
  Pinyin_Letters(table, ch.c_str(), out);
  return out;
}

TEST(PinyinTable, LoadsTheDenseTableAndGivesEachCharactersLetters) {
  Loaded t(searchtest::PinyinTableFile());
  ASSERT_EQ(t.loaded(), 1);
  EXPECT_EQ(t.get()->firstCode, 0xB0A1);
  EXPECT_EQ(t.get()->lastCode, 0xF7FE);
  EXPECT_EQ(Letters(t.get(), Gbk(u"北")), "B");
  EXPECT_EQ(Letters(t.get(), Gbk(u"重")), "ZC");
  EXPECT_EQ(Letters(t.get(), Gbk(u"长")), "CZ");
  // Pinyin_Of takes no buffer; the same text is expected in the table's letters field afterwards.
  EXPECT_EQ(std::string(Pinyin_Of(t.get(), Gbk(u"山").c_str())), "S");
  EXPECT_EQ(std::string(t.get()->letters), "S");
  // Below the first code, and without a table: the lead byte alone.
  EXPECT_EQ(Letters(t.get(), "\xA1\xA1"), "\xA1");
  EXPECT_EQ(Letters(nullptr, Gbk(u"北")), Gbk(u"北").substr(0, 1));
  EXPECT_EQ(std::string(Pinyin_Of(nullptr, Gbk(u"北").c_str())), Gbk(u"北").substr(0, 1));
}

// A failed load must return 0 before it changes the table, which the count and a lookup confirm at
// the end.
TEST(PinyinTable, AFileUnderFourBytesOrMissingLeavesTheTableAsItWas) {
  Loaded t(searchtest::PinyinTableFile());
  ASSERT_EQ(t.loaded(), 1);
  // Three bytes hold a code, low byte first, and one letter, one byte short of an entry.
  EXPECT_EQ(t.Reload("\xA1\xB0\x42"), 0);
  EXPECT_EQ(t.Reload(""), 0);
  // A cell of its own, so the failed load does not touch the one Loaded will close.
  kit::PkgArchive* cell = nullptr;
  EXPECT_EQ(Pinyin_Load(t.get(), &cell, "\\", "missing.dat"), 0);
  kit::Pkg_Close(cell);
  // A dense table has an entry for each code in its range: 63486 - 45217 + 1 = 18270.
  EXPECT_EQ(t.get()->count, 0xF7FE - 0xB0A1 + 1);
  EXPECT_EQ(Letters(t.get(), Gbk(u"北")), "B");
}

TEST(PinyinTable, ATableThatIsNotDenseIsNeverReadPastItsEntries) {
  // Three entries that claim the range B0A1..F7FE: every code between has
  // no entry of its own.
  tools::ByteWriter w;
  for (uint16_t code : {0xB0A1, 0xC0C0, 0xF7FE}) {
    w.U16(code);
    // The length is given because a string built from the literal alone would stop at the zero and
    // make the entry 3 bytes long.
    w.Bytes(std::string("Q\0", 2));
  }
  Loaded t(w.bytes());
  ASSERT_EQ(t.loaded(), 1);
  EXPECT_EQ(t.get()->count, 3);
  EXPECT_EQ(Letters(t.get(), "\xB0\xA1"), "Q");
  // Taking code minus first code as the index, B0A2 and B0A3 land on entries 1 and 2, which belong
  // to other codes, and C0C0 lands on 4127, far past the three. Each must fall back to its lead
  // byte, even C0C0 and F7FE, which are in the file.
  for (const char* ch : {"\xB0\xA2", "\xB0\xA3", "\xC0\xC0", "\xF7\xFE", "\xD6\xD0"})
    EXPECT_EQ(Letters(t.get(), ch), std::string(1, ch[0])) << ch;
}

struct MatchCase {
  const char* what;
  std::u16string name;
  const char* typed;
  // Index of the cell where the match begins, counted in cells and not bytes, or -1 for no match.
  int32_t result;
  const char* initials;  // the output text
};

// Where a character has two readings, the output shows the one that matched: "C" for a character
// whose letters are "ZC". In the broken run the cells are Z, Z, S; the try at cell 0 fails on the
// second Z, and the next one must begin at cell 1, not 2.
TEST(PinyinMatch, FindsWhereTheTypedInitialsMatch) {
  Loaded t(searchtest::PinyinTableFile());
  const MatchCase cases[] = {
      {"two characters with the initials", u"北京", "BJ", 0, "BJ"},
      {"the last two of three", u"中北京", "BJ", 1, "ZBJ"},
      {"a space makes no cell", u"A B", "AB", 0, "AB"},
      {"lower-case typed letters do not match upper-case cells", u"AB", "ab", -1, "AB"},
      {"lower-case letters of the name make upper-case cells", u"ab", "AB", 0, "AB"},
      {"the second reading of a character", u"重", "C", 0, "C"},
      {"the first reading of a character", u"长", "C", 0, "C"},
      {"a broken run starts again after the cell it began at", u"中中山", "ZS", 1, "ZZS"},
      {"the typed letters after the first match are written", u"中山路", "S", 1, "ZSL"},
      {"a bracket ends the initials and matches nothing", u"北(京)", "BJ", -1, "B"},
      {"nothing typed", u"北京", "", -1, "BJ"},
      {"more typed than the name has", u"北京", "BJL", -1, "BJ"},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    char out[kPinyinOutputBytes];
    const std::string name = Gbk(c.name);
    EXPECT_EQ(Pinyin_Match(t.get(), name.c_str(), c.typed, out), c.result);
    // With nothing typed the initials are not compared with the case; the check below still
    // requires the buffer and the table's output to agree.
    if (c.typed[0]) {
      EXPECT_EQ(std::string(out), c.initials);
    }
    EXPECT_EQ(std::string(t.get()->output), std::string(out));
    // The output buffer is optional, and leaving it out must not change the result.
    EXPECT_EQ(Pinyin_Match(t.get(), name.c_str(), c.typed, nullptr), c.result);
  }
}

TEST(PinyinMatch, ANameCutOnALeadByteEndsAtItsTerminator) {
  Loaded t(searchtest::PinyinTableFile());
  // "A", a lone lead byte, the terminator, then bytes that are not the name.
  std::string buffer = "A\xB1";
  // Appended by itself, since a literal with a zero inside would be cut there and the J bytes
  // would never reach the buffer.
  buffer.push_back('\0');
  buffer += "JJJ";
  // If the lead byte took the terminator as its second byte, reading would go on into the J bytes
  // and find a match.
  EXPECT_EQ(Pinyin_Match(t.get(), buffer.c_str(), "J", nullptr), -1);
  char out[kPinyinOutputBytes];
  EXPECT_EQ(Pinyin_Match(t.get(), buffer.c_str(), "A", out), 0);
  // The lone lead byte makes a cell of its own.
  EXPECT_EQ(std::string(out), "A\xB1");
}

TEST(PinyinMatch, NamesLongerThanTheCellsAreReadUpToSixtyFourCharacters) {
  Loaded t(searchtest::PinyinTableFile());
  std::string name(200, 'A');
  // Character 80 lies past the 64 that are read, so this B must not be found; the one at 63 below
  // sits in the last cell.
  name[80] = 'B';
  char out[kPinyinOutputBytes];
  EXPECT_EQ(Pinyin_Match(t.get(), name.c_str(), "B", out), -1);
  EXPECT_EQ(std::string(out), std::string(kPinyinCells, 'A'));
  name[63] = 'B';
  EXPECT_EQ(Pinyin_Match(t.get(), name.c_str(), "B", out), 63);
  // Double-byte characters count one cell each.
  std::string chinese;
  for (int i = 0; i < 100; ++i) chinese += Gbk(u"北");
  // These 64 characters take 128 bytes, so a limit counted in bytes would stop at 32 cells and
  // fail here. One more typed letter than there are cells can't match, though the name has 100
  // characters.
  EXPECT_EQ(Pinyin_Match(t.get(), chinese.c_str(), std::string(64, 'B').c_str(), out), 0);
  EXPECT_EQ(Pinyin_Match(t.get(), chinese.c_str(), std::string(65, 'B').c_str(), out), -1);
  EXPECT_EQ(Pinyin_Match(t.get(), chinese.c_str(), std::string(300, 'B').c_str(), out), -1);
}

}  // namespace
