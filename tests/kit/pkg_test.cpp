/*
 * Exercises the package archive reader against archives that PkgWriter builds and saves under a
 * temporary device root, some patched or cut first. An open takes a path such as "\a.pkg,GisJW",
 * and the record it returns is handed back to the next open, which reuses, refills or releases it.
 * Reads and seeks then work on a named entry, an indexed one, or the record's current entry when
 * the name is null and the index -1. Positions belong to entries rather than to the record, and
 * much of the code checks that switching entries, reopening or sharing the record between threads
 * keeps them right.
 */
#include "kit/pkg.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tools/lib/pkg_writer.h"

namespace {

using kit::PkgArchive;
using kit::PkgEntry;
using tools::PkgWriter;

// Holds an open record and closes it at the end of a test.
struct Held {
  // Takes the result of the latest open, null included, because a failed open has already released
  // the record passed in. Keeping the old pointer would close it twice.
  PkgArchive* rec = nullptr;
  // Runs as well when a failed ASSERT leaves the test early. Pkg_Close has to accept null here,
  // since rec is null after a failed open.
  ~Held() { kit::Pkg_Close(rec); }
  PkgArchive* Open(const std::string& path) { return rec = kit::Pkg_Open(rec, path.c_str(), "rb"); }
  PkgArchive* OpenInGroup(int32_t group, const std::string& path) {
    return rec = kit::Pkg_OpenInGroup(rec, group, path.c_str(), "rb");
  }
};

// Random bytes that depend on the seed alone. The 3 spare bytes give the last 4-byte store room:
// for n = 5 the stores go to 0 and 4 and touch 8 bytes, then the string is cut back to 5.
std::string Bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n + 3, '\0');
  for (size_t i = 0; i < n; i += 4) {
    uint32_t v = static_cast<uint32_t>(rng());
    std::memcpy(&s[i], &v, 4);
  }
  s.resize(n);
  return s;
}

// The rest of an entry, read in pieces of `piece` bytes.
std::string ReadRest(PkgArchive* a, const char* name, int32_t index, int32_t piece = 65536) {
  std::string out, buf(static_cast<size_t>(piece), '\0');
  for (;;) {
    int32_t n = kit::Pkg_Read(a, name, index, buf.data(), piece);
    // A refusal (negative) and the entry's end (0) both stop the loop, so an empty result does not
    // tell them apart. Reading starts at the entry's present position; nothing here rewinds it.
    if (n <= 0) return out;
    out.append(buf, 0, static_cast<size_t>(n));
  }
}

// Needs a current entry: with current at -1, as after a missed lookup, this would index before the
// table.
int32_t Position(const PkgArchive* a) { return static_cast<int32_t>(a->entries[a->current].pos); }

// A small archive with names that differ only near their ends.
PkgWriter LookupArchive() {
  // The data of an entry is its own index as a digit, so a read shows which entry was chosen.
  PkgWriter w;
  w.SetHeaderText("PKG");
  w.Add("GisJ", "0");
  w.Add("GisJW", "1");
  w.Add("GisJWX", "2");
  w.Add("sub,GisJW", "3");
  w.Add("base.dat", "4");
  // 63 characters is the longest name looked up with success here; the same letter 64 times has to
  // miss.
  w.Add(std::string(63, 'N'), "5");
  w.Add("base.DAT", "6");  // the same name again: the first one wins
  return w;
}

TEST(PkgLookup, NamesMatchWithoutCaseAfterTheFirstComma) {
  test::DeviceRoot root;
  LookupArchive().Save(root.Host("a.pkg"));
  // The text after the first comma is compared whole: "sub,GisJW" finds entry 3, not the "GisJW"
  // at 1. A prefix ("base.da"), a suffix ("ase.dat") and an empty name find nothing.
  struct Case {
    std::string path;
    int32_t index;
  } cases[] = {
      {"\\a.pkg,GisJW", 1},           {"\\a.pkg,gisjw", 1},
      {"\\A.PKG,GISJW", 1},           {"\\a.pkg,GisJ", 0},
      {"\\a.pkg,gisjwx", 2},          {"\\a.pkg,sub,GisJW", 3},
      {"\\a.pkg,BASE.dat", 4},        {"\\a.pkg,base.da", -1},
      {"\\a.pkg,ase.dat", -1},        {"\\a.pkg,", -1},
      {"\\a.pkg,missing", -1},        {"\\a.pkg," + std::string(63, 'n'), 5},
      {"\\a.pkg," + std::string(64, 'N'), -1},
  };
  Held h;
  for (const Case& c : cases) {
    // A missing entry still yields a record, with current at -1, so the assertion holds for the -1
    // cases too and the record carries over to the next case.
    ASSERT_NE(h.Open(c.path), nullptr) << c.path;
    EXPECT_EQ(h.rec->current, c.index) << c.path;
    EXPECT_EQ(kit::Pkg_FindEntry(h.rec, c.path.c_str(), 0, -1), c.index) << c.path;
  }
}

TEST(PkgLookup, BoundsSelectTheRange) {
  test::DeviceRoot root;
  LookupArchive().Save(root.Host("a.pkg"));
  Held h;
  ASSERT_NE(h.Open("\\a.pkg,GisJW"), nullptr);
  // The end is exclusive: {0, 4} stops short of "base.dat" at 4, {0, 5} reaches it. An end of -1
  // or one past the table means the table's end, and a negative start counts as 0. Starting at 5
  // skips the first "base.dat" and finds its duplicate at 6.
  struct Case {
    int32_t first, end, index;
  } cases[] = {{0, -1, 4}, {0, 4, -1}, {0, 5, 4}, {5, -1, 6}, {5, 100, 6}, {-3, 5, 4}, {7, -1, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(kit::Pkg_FindEntry(h.rec, "base.dat", c.first, c.end), c.index) << c.first << ".." << c.end;
  EXPECT_EQ(kit::Pkg_FindEntry(nullptr, "base.dat", 0, -1), -1);
  EXPECT_EQ(kit::Pkg_FindEntry(h.rec, nullptr, 0, -1), -1);
}

TEST(PkgLookup, NamesAreReadWithinTheirField) {
  test::DeviceRoot root;
  PkgWriter w;
  w.Add("first", "1");
  w.Add("last", "2");
  tools::ByteWriter image = w.Build();
  // The last entry's name fills its field: no NUL before the offset word.
  image.bytes().replace(w.EntryAt(1), PkgWriter::kNameSize, PkgWriter::kNameSize, 'Z');
  tools::SaveBytes(root.Host("a.pkg"), image.bytes());
  Held h;
  ASSERT_NE(h.Open("\\a.pkg,first"), nullptr);
  // The lengths run from just short of the field to beyond it, so a comparison that ran on into
  // the offset word, or that took the unterminated name for a match, would show.
  for (size_t n : {63, 64, 65, 70})
    EXPECT_EQ(kit::Pkg_FindEntry(h.rec, std::string(n, 'z').c_str(), 0, -1), -1) << n;
  EXPECT_EQ(kit::Pkg_FindEntry(h.rec, "first", 0, -1), 0);
}

TEST(PkgOpen, ReusesTheRecordForTheSameArchiveAndRefillsItForAnother) {
  test::DeviceRoot root;
  LookupArchive().Save(root.Host("a.pkg"));
  PkgWriter b;
  b.Add("other", "xyz");
  b.Save(root.Host("b.pkg"));
  Held h;
  PkgArchive* first = h.Open("\\a.pkg,GisJW");
  ASSERT_NE(first, nullptr);
  // The handle and the table are kept to prove reuse: a second open of the same archive under
  // another case must leave both as they are and move only the current entry.
  HANDLE file = first->file;
  PkgEntry* table = first->entries;
  EXPECT_STREQ(first->path, "\\A.PKG");

  EXPECT_EQ(h.Open("\\A.pkg,base.dat"), first);
  EXPECT_EQ(first->file, file);
  EXPECT_EQ(first->entries, table);
  EXPECT_EQ(first->current, 4);

  // Same record, new contents. The file and table values saved above belong to the first archive
  // and are of no use from here on.
  EXPECT_EQ(h.Open("\\b.pkg,OTHER"), first);
  EXPECT_EQ(first->entryCount, 1);
  EXPECT_EQ(ReadRest(first, nullptr, -1), "xyz");
}

TEST(PkgOpen, OpeningRewindsTheEntryAndAMissLeavesNoCurrent) {
  test::DeviceRoot root;
  LookupArchive().Save(root.Host("a.pkg"));
  Held h;
  ASSERT_NE(h.Open("\\a.pkg,GisJW"), nullptr);
  EXPECT_EQ(ReadRest(h.rec, nullptr, -1), "1");
  // The read before this left the entry at its end. Without the rewind on open, the second
  // ReadRest would give an empty string.
  ASSERT_NE(h.Open("\\a.pkg,GisJW"), nullptr);
  EXPECT_EQ(ReadRest(h.rec, nullptr, -1), "1");

  // The miss also clears the earlier choice of "GisJW". If current stayed on it, the read and seek
  // below, which name no entry, would work on the wrong one.
  ASSERT_NE(h.Open("\\a.pkg,absent"), nullptr);
  EXPECT_EQ(h.rec->current, -1);
  char c;
  EXPECT_EQ(kit::Pkg_Read(h.rec, nullptr, -1, &c, 1), -1);
  EXPECT_EQ(kit::Pkg_Seek(h.rec, nullptr, -1, 0, 0), -1);
}

TEST(PkgOpen, MissingFileAndOverlongPathReleaseTheRecord) {
  test::DeviceRoot root;
  LookupArchive().Save(root.Host("a.pkg"));
  test::WriteHostFile(root.Host("p.txt"), "plain");
  // "\a.pkg," takes 7 characters, so 248 more make 255, the longest path accepted. That case opens
  // although no such entry exists, since a miss is no failure; one more character is refused.
  struct Case {
    std::string path;
    bool opens;
  } cases[] = {
      {"\\missing.pkg,GisJW", false},
      {"\\a.pkg," + std::string(255 - 7, 'x'), true},  // 255 characters
      {"\\a.pkg," + std::string(256 - 7, 'x'), false},
      {"\\a.pkg," + std::string(1000, 'x'), false},
      {"\\" + std::string(300, 'p'), false},
  };
  for (const Case& c : cases) {
    // A record passed in is given back or released, never leaked.
    PkgArchive* rec = kit::Pkg_Open(nullptr, "\\p.txt", "rb");
    ASSERT_NE(rec, nullptr);
    rec = kit::Pkg_Open(rec, c.path.c_str(), "rb");
    EXPECT_EQ(rec != nullptr, c.opens) << c.path.size();
    // Closes the record that came back, or null when the open refused and had released it.
    kit::Pkg_Close(rec);
  }
  EXPECT_EQ(kit::Pkg_Open(nullptr, nullptr, "rb"), nullptr);
}

TEST(PkgOpen, AHeaderWithoutNulIsCutToItsField) {
  test::DeviceRoot root;
  PkgWriter w;
  w.Add("e", "1");
  tools::ByteWriter image = w.Build();
  image.bytes().replace(0, PkgWriter::kHeaderTextSize, PkgWriter::kHeaderTextSize, 'H');
  tools::SaveBytes(root.Host("a.pkg"), image.bytes());
  Held h;
  ASSERT_NE(h.Open("\\a.pkg,e"), nullptr);
  // The file's field holds no NUL at all, so the terminator has to come from the reader; otherwise
  // strlen would run on into whatever follows the header.
  EXPECT_EQ(std::strlen(h.rec->header), 63u);
}

TEST(PkgOpen, EntryCountsBelowOneAreReadAsOne) {
  test::DeviceRoot root;
  for (int32_t count : {0, -1, INT32_MIN}) {
    PkgWriter w;
    w.Add("only", "data");
    tools::ByteWriter image = w.Build();
    // Just the count is changed. The table still holds its one entry, which is why reading the
    // count as 1 finds "only" with its data intact.
    image.PatchU32(PkgWriter::kEntryCountAt, static_cast<uint32_t>(count));
    tools::SaveBytes(root.Host("a.pkg"), image.bytes());
    Held h;
    ASSERT_NE(h.Open("\\a.pkg,ONLY"), nullptr) << count;
    EXPECT_EQ(h.rec->entryCount, 1);
    EXPECT_EQ(ReadRest(h.rec, nullptr, -1), "data");
  }
}

TEST(PkgOpen, CorruptArchivesFailCleanly) {
  test::DeviceRoot root;
  PkgWriter w;
  // Gives the image a group index as well, so that group fields can be damaged: group 0 starts at
  // entry 0 and group 1 at entry 1, in a table of two entries.
  w.SetGroupIndex("2.0.0.2");
  w.BeginGroup();
  w.Add("a", "alpha");
  w.BeginGroup();
  w.Add("b", "beta");
  const std::string good = w.Build().bytes();
  using Patch = std::function<void(tools::ByteWriter&)>;
  // Captures by value, because the patch runs later, in the loop below, when the parameters of
  // this call are gone.
  auto u32 = [](size_t at, uint32_t v) { return Patch([=](tools::ByteWriter& b) { b.PatchU32(at, v); }); };
  auto cut = [](size_t n) { return Patch([=](tools::ByteWriter& b) { b.bytes().resize(n); }); };
  // Entry 1 is the one to damage: its 4 bytes "beta" end the file, so a size of 5 already reaches
  // one byte too far.
  const size_t offsetOf1 = w.EntryAt(1) + PkgWriter::kEntryOffsetField;
  const size_t sizeOf1 = w.EntryAt(1) + PkgWriter::kEntrySizeField;
  struct Case {
    const char* what;
    Patch patch;
  } cases[] = {
      {"huge entry count", u32(PkgWriter::kEntryCountAt, 0x7FFFFFFF)},
      {"one entry beyond the table", u32(PkgWriter::kEntryCountAt, 3)},
      {"huge group count", u32(PkgWriter::kGroupCountAt, 0x7FFFFFFF)},
      {"negative group count", u32(PkgWriter::kGroupCountAt, 0xFFFFFFFF)},
      {"group start beyond the table", u32(w.GroupFirstAt(1), 3)},
      {"negative group start", u32(w.GroupFirstAt(0), 0xFFFFFFFF)},
      {"entry past the end of the file", u32(offsetOf1, static_cast<uint32_t>(good.size()))},
      {"entry size past the end", u32(sizeOf1, 5)},
      {"offset and size wrap", u32(offsetOf1, 0xFFFFFFF0)},
      {"truncated header", cut(200)},
      {"truncated group index", cut(340)},
      {"truncated table", cut(w.EntryAt(1) + 10)},
      {"truncated data", cut(good.size() - 1)},
      {"empty file", cut(0)},
  };
  for (const Case& c : cases) {
    // Starts again from the good image, so one case's damage does not carry into the next.
    tools::ByteWriter image;
    image.Bytes(good);
    c.patch(image);
    tools::SaveBytes(root.Host("bad.pkg"), image.bytes());
    // Asks for "a" even where the damage is in entry 1: a plain Pkg_Open refuses the whole archive
    // for one bad entry.
    EXPECT_EQ(kit::Pkg_Open(nullptr, "\\bad.pkg,a", "rb"), nullptr) << c.what;
    // A record passed in is released, not leaked.
    PkgArchive* rec = kit::Pkg_Open(nullptr, "\\bad.pkg", "rb");
    // Without a comma the file is opened as plain bytes and its tables are not checked, so even
    // the damaged and empty images give a record to pass in.
    ASSERT_NE(rec, nullptr) << c.what;
    EXPECT_EQ(kit::Pkg_Open(rec, "\\bad.pkg,a", "rb"), nullptr) << c.what;
  }
  // The unpatched image opens, which shows that the refusals above come from the patches and not
  // from the image itself.
  tools::SaveBytes(root.Host("good.pkg"), good);
  Held h;
  ASSERT_NE(h.Open("\\good.pkg,b"), nullptr);
  EXPECT_EQ(ReadRest(h.rec, nullptr, -1), "beta");
}

TEST(PkgOpen, KeepingSoundLeavesOutEntriesPastTheFileAndServesTheRest) {
  test::DeviceRoot root;
  PkgWriter w;
  w.Add("a", "alpha");
  w.Add("b", "beta");
  w.Add("c", "gamma");
  tools::ByteWriter image = w.Build();
  // With this size "b" runs far past the end of the file, while "a" and "c" keep good offsets and
  // sizes.
  image.PatchU32(w.EntryAt(1) + PkgWriter::kEntrySizeField, 0x7FFFFFFF);
  tools::SaveBytes(root.Host("hurt.pkg"), image.bytes());
  EXPECT_EQ(kit::Pkg_Open(nullptr, "\\hurt.pkg,a", "rb"), nullptr);
  Held h;
  h.rec = kit::Pkg_OpenKeepingSound(nullptr, "\\hurt.pkg,c");
  ASSERT_NE(h.rec, nullptr);
  EXPECT_EQ(h.rec->damaged, 1);
  EXPECT_EQ(ReadRest(h.rec, nullptr, -1), "gamma");
  // The left-out entry cannot be found by name, and reading it by index below yields no bytes.
  EXPECT_EQ(kit::Pkg_FindEntry(h.rec, "\\hurt.pkg,b", 0, -1), -1);
  EXPECT_EQ(ReadRest(h.rec, nullptr, 1), "");
  // The record kept serves later plain opens of the same archive.
  h.rec = kit::Pkg_Open(h.rec, "\\hurt.pkg,a", "rb");
  ASSERT_NE(h.rec, nullptr);
  EXPECT_EQ(ReadRest(h.rec, nullptr, -1), "alpha");
}

TEST(PkgOpen, PlainFilesAreFoundByTheirWholePath) {
  test::DeviceRoot root;
  // Long enough that the two paths agree well beyond 63 characters, so a comparison of only that
  // much would take one file for the other.
  const std::string folder(80, 'f');
  ASSERT_EQ(::mkdir(root.Host(folder).c_str(), 0755), 0);
  test::WriteHostFile(root.Host(folder + "/first.bin"), "first file");
  test::WriteHostFile(root.Host(folder + "/other.bin"), "other file");
  const std::string first = "\\" + folder + "\\first.bin";
  const std::string other = "\\" + folder + "\\other.bin";
  Held h;
  ASSERT_NE(h.Open(first), nullptr);
  // A plain file is served as a table with one entry that spans the whole file, here the 10 bytes
  // of "first file".
  EXPECT_EQ(h.rec->plain, 1);
  EXPECT_EQ(h.rec->current, 0);
  EXPECT_EQ(h.rec->entries[0].size, 10u);
  EXPECT_EQ(ReadRest(h.rec, first.c_str(), -1), "first file");
  // Another path with the same first 63 characters is another file.
  EXPECT_EQ(kit::Pkg_FindEntry(h.rec, other.c_str(), 0, -1), -1);
  // A name that does not match is refused even though entry 0 is current. The null buffer means
  // the refusal has to come before any byte is stored.
  EXPECT_EQ(kit::Pkg_Read(h.rec, other.c_str(), -1, nullptr, 1), -1);
  ASSERT_NE(h.Open(other), nullptr);
  EXPECT_EQ(h.rec->current, 0);
  EXPECT_EQ(ReadRest(h.rec, nullptr, -1), "other file");
}

TEST(PkgOpen, AnArchiveOpenedAsAPlainFileIsReopenedAsAnArchive) {
  test::DeviceRoot root;
  LookupArchive().Save(root.Host("a.pkg"));
  const std::string whole = LookupArchive().Build().bytes();
  Held h;
  ASSERT_NE(h.Open("\\a.pkg"), nullptr);
  EXPECT_EQ(ReadRest(h.rec, nullptr, -1), whole);
  // The file is the same, but the record now holds one entry spanning it. Reusing it on the path
  // alone would find no "GisJW", so the open must also compare the mode; the last open below
  // checks the way back.
  ASSERT_NE(h.Open("\\a.pkg,GisJW"), nullptr);
  EXPECT_EQ(h.rec->current, 1);
  EXPECT_EQ(ReadRest(h.rec, nullptr, -1), "1");
  ASSERT_NE(h.Open("\\A.PKG"), nullptr);
  EXPECT_EQ(h.rec->current, 0);
  EXPECT_EQ(ReadRest(h.rec, nullptr, -1), whole);
}

TEST(PkgRead, ReadsStopAtTheEntryEnd) {
  test::DeviceRoot root;
  PkgWriter w;
  w.Add("e", "0123456789abcdef");  // S = 16
  w.Add("next", "NEXT");
  w.Save(root.Host("a.pkg"));
  Held h;
  ASSERT_NE(h.Open("\\a.pkg,e"), nullptr);
  char buf[32] = {};
  // From 12 of 16 bytes a request for 10 is cut to the 4 that are left, and the position stops at
  // 16.
  EXPECT_EQ(kit::Pkg_Seek(h.rec, nullptr, -1, 12, 0), 12);
  EXPECT_EQ(kit::Pkg_Read(h.rec, nullptr, -1, buf, 10), 4);
  EXPECT_EQ(std::string(buf, 4), "cdef");
  EXPECT_EQ(Position(h.rec), 16);
  EXPECT_EQ(kit::Pkg_Read(h.rec, nullptr, -1, buf, 10), 0);
  EXPECT_EQ(kit::Pkg_Seek(h.rec, nullptr, -1, 0, 0), 0);
  EXPECT_EQ(kit::Pkg_Read(h.rec, nullptr, -1, buf, 0), 0);
  // A negative count comes back unchanged and moves nothing, so -1 here looks the same as a
  // refusal.
  EXPECT_EQ(kit::Pkg_Read(h.rec, nullptr, -1, buf, -1), -1);  // nothing read
  EXPECT_EQ(kit::Pkg_Read(h.rec, nullptr, -1, buf, -5), -5);
  EXPECT_EQ(Position(h.rec), 0);
  // The entry's 16 bytes, not the requested count, limit what is stored; that is what keeps this
  // read inside the 32-byte buffer.
  EXPECT_EQ(kit::Pkg_Read(h.rec, nullptr, -1, buf, INT32_MAX), 16);
}

TEST(PkgRead, RefusalsAndEntryChoice) {
  test::DeviceRoot root;
  PkgWriter w;
  w.Add("one", "111");
  w.Add("two", "22");
  w.Save(root.Host("a.pkg"));
  Held h;
  // Opens on a missing name so that the table below starts with no current entry.
  ASSERT_NE(h.Open("\\a.pkg,none"), nullptr);
  char buf[8];
  // The order of the cases matters, because the current entry carries over and a refusal leaves it
  // alone. An index outside the table is refused even beside a good name, as with "a.pkg,ONE" and
  // 5. With index 1 in range the name wins: "x.pkg,ONE" reads entry 0, and the archive part before
  // the comma is not compared.
  struct Case {
    PkgArchive* rec;
    const char* name;
    int32_t index;
    int32_t result;
    int32_t current;  // afterwards
  } cases[] = {
      {nullptr, nullptr, 0, -1, -1}, {h.rec, nullptr, -1, -1, -1}, {h.rec, nullptr, 2, -1, -1},
      {h.rec, "three", -1, -1, -1},  {h.rec, nullptr, 1, 2, 1},      {h.rec, nullptr, -1, 0, 1},
      {h.rec, "a.pkg,ONE", 5, -1, 1}, {h.rec, "x.pkg,ONE", 1, 3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kit::Pkg_Read(c.rec, c.name, c.index, buf, sizeof buf), c.result)
        << (c.name ? c.name : "-") << " " << c.index;
    EXPECT_EQ(h.rec->current, c.current);
  }
}

TEST(PkgSeek, MovesAreClampedToTheEntryEnd) {
  test::DeviceRoot root;
  PkgWriter w;
  w.Add("e", std::string(100, 'e'));  // S = 100
  w.Save(root.Host("a.pkg"));
  Held h;
  ASSERT_NE(h.Open("\\a.pkg,e"), nullptr);
  // The result is the distance from the origin to the final position, not the position itself.
  // Origin 0 is the start, 2 the end, and 1 or an unknown value such as 7 the present position. A
  // target before the start goes to the end, not to 0: 40 - 41 = -1 becomes 100, and 100 - 40
  // gives 60. The INT32_MAX case would overflow a 32-bit sum.
  struct Case {
    int32_t start, origin, offset, moved, position;
  } cases[] = {
      {40, 2, -10, -10, 90},  {40, 1, -41, 60, 100}, {40, 1, -40, -40, 0},  {40, 1, 10, 10, 50},
      {40, 1, 60, 60, 100},   {40, 1, 61, 60, 100},  {40, 0, 5, 5, 5},      {40, 0, -1, 100, 100},
      {40, 2, 1, 0, 100},     {40, 2, -100, -100, 0}, {40, 2, -101, 0, 100}, {40, 7, 1, 1, 41},
      {40, 1, INT32_MAX, 60, 100}, {40, 1, INT32_MIN, 60, 100},
  };
  for (const Case& c : cases) {
    // Puts the entry back at its starting position, since the moves with origin 1 count from
    // there.
    ASSERT_EQ(kit::Pkg_Seek(h.rec, nullptr, -1, c.start, 0), c.start);
    EXPECT_EQ(kit::Pkg_Seek(h.rec, nullptr, -1, c.offset, c.origin), c.moved)
        << c.origin << " " << c.offset;
    EXPECT_EQ(Position(h.rec), c.position) << c.origin << " " << c.offset;
  }
  char buf[4];
  kit::Pkg_Seek(h.rec, nullptr, -1, -3, 2);
  EXPECT_EQ(kit::Pkg_Read(h.rec, nullptr, -1, buf, 4), 3);
}

TEST(PkgRead, TwoEntriesReadAlternatelyKeepTheirPositions) {
  test::DeviceRoot root;
  const std::string a = Bytes(5000, 1), b = Bytes(7000, 2);
  PkgWriter w;
  w.Add("a.bin", a);
  w.Add("b.bin", b);
  w.Save(root.Host("t.pkg"));
  Held h;
  ASSERT_NE(h.Open("\\t.pkg,a.bin"), nullptr);
  std::string gotA, gotB;
  // Divides neither entry evenly: 5000 = 15 x 333 + 5 and 7000 = 21 x 333 + 7, so both end in a
  // short read.
  char buf[333];
  for (;;) {
    int32_t na = kit::Pkg_Read(h.rec, "A.BIN", -1, buf, sizeof buf);
    if (na > 0) gotA.append(buf, static_cast<size_t>(na));
    int32_t nb = kit::Pkg_Read(h.rec, "t.pkg,b.bin", -1, buf, sizeof buf);
    if (nb > 0) gotB.append(buf, static_cast<size_t>(nb));
    // The shorter entry ends first and goes on returning 0 while the other is read out, so both
    // must be done before the loop stops.
    if (na <= 0 && nb <= 0) break;
  }
  EXPECT_EQ(gotA, a);
  EXPECT_EQ(gotB, b);
}

TEST(PkgRead, ReportsTheBytesReallyRead) {
  test::DeviceRoot root;
  PkgWriter w;
  w.Add("e", Bytes(4000, 3));
  w.Save(root.Host("a.pkg"));
  Held h;
  ASSERT_NE(h.Open("\\a.pkg,e"), nullptr);
  // The file shrinks after the open: the entry's tail is gone.
  const size_t keep = w.DataAt(0) + 1000;
  // The table in the record still gives a size of 4000, so the shortfall is noticed only by the
  // read. The position may advance by the 1000 bytes that arrived, and the next read reports 0
  // rather than an error.
  ASSERT_EQ(::truncate(root.Host("a.pkg").c_str(), static_cast<off_t>(keep)), 0);
  std::string buf(4000, '\0');
  EXPECT_EQ(kit::Pkg_Read(h.rec, nullptr, -1, buf.data(), 4000), 1000);
  EXPECT_EQ(Position(h.rec), 1000);
  EXPECT_EQ(kit::Pkg_Read(h.rec, nullptr, -1, buf.data(), 4000), 0);
}

// Groups: first entries 0, 3 and 6; "A.mhw" in each group.
PkgWriter GroupedArchive(const std::string& tag) {
  // The data is the tag plus the entry's index, such as "m3", which tells apart both the archives
  // and the entries that share a name.
  PkgWriter w;
  w.SetGroupIndex("2.0.0.2");
  const char* names[] = {"A.mhw", "B", "C", "A.mhw", "D", "E", "F", "A.mhw", "G"};
  for (int i = 0; i < 9; ++i) {
    if (i % 3 == 0) w.BeginGroup();
    w.Add(names[i], tag + std::to_string(i));
  }
  return w;
}

TEST(PkgGroups, SearchesRunFromTheGroupsFirstEntry) {
  test::DeviceRoot root;
  GroupedArchive("m").Save(root.Host("m.pkg"));
  // Group 2 starts at entry 6 and finds "A.mhw" at 7, so the last group's search goes on past its
  // first entry. Groups 3 and -1 do not exist, and the whole table is searched, which gives the
  // first "A.mhw" at 0.
  struct Case {
    int32_t group;
    const char* entry;
    int32_t index;
  } cases[] = {
      {0, "a.mhw", 0}, {1, "A.MHW", 3}, {2, "a.mhw", 7},
      {1, "F", 6},     // the end is the last group's first entry, inclusive
      {1, "B", 1},     // a miss falls back to the whole table
      {2, "B", 1},     {0, "G", 8}, {3, "a.mhw", 0}, {-1, "a.mhw", 0},
  };
  Held h;
  // Loads the archive first: with no record to work on, OpenInGroup acts as a plain open and
  // ignores the group.
  ASSERT_NE(h.Open("\\m.pkg,G"), nullptr);
  for (const Case& c : cases) {
    std::string path = std::string("\\m.pkg,") + c.entry;
    ASSERT_NE(h.OpenInGroup(c.group, path), nullptr);
    EXPECT_EQ(h.rec->current, c.index) << c.group << " " << c.entry;
    EXPECT_EQ(ReadRest(h.rec, nullptr, -1), "m" + std::to_string(c.index));
    // Opening again rewinds.
    ASSERT_NE(h.OpenInGroup(c.group, path), nullptr);
    EXPECT_EQ(Position(h.rec), 0);
  }
  EXPECT_EQ(h.rec->groupCount, 3);
  EXPECT_STREQ(h.rec->header, "ROAVEL_MAP_PKG 2.0.0.2");
}

TEST(PkgGroups, AnotherArchiveOrNoIndexFallsBackToOpen) {
  test::DeviceRoot root;
  GroupedArchive("m").Save(root.Host("m.pkg"));
  GroupedArchive("n").Save(root.Host("n.pkg"));
  PkgWriter plain;
  plain.SetHeaderText("ROAVEL_MAP_PKG");  // no blank: no group index
  plain.Add("x", "0");
  plain.Add("A.mhw", "p1");
  plain.Save(root.Host("p.pkg"));
  Held h;
  // Group 1 would give entry 3. The 0 shows that the group played no part.
  ASSERT_NE(h.OpenInGroup(1, "\\m.pkg,A.mhw"), nullptr);  // no record yet
  EXPECT_EQ(h.rec->current, 0);
  // The record still holds the other archive, so this call only switches and takes the first
  // "A.mhw". The same call repeated below finds the group index loaded and reaches entry 7.
  ASSERT_NE(h.OpenInGroup(2, "\\n.pkg,A.mhw"), nullptr);
  EXPECT_STREQ(h.rec->path, "\\N.PKG");
  EXPECT_EQ(h.rec->current, 0);
  EXPECT_EQ(ReadRest(h.rec, nullptr, -1), "n0");
  ASSERT_NE(h.OpenInGroup(2, "\\n.pkg,A.mhw"), nullptr);
  EXPECT_EQ(ReadRest(h.rec, nullptr, -1), "n7");
  ASSERT_NE(h.OpenInGroup(0, "\\p.pkg,A.mhw"), nullptr);
  EXPECT_EQ(h.rec->groupCount, 0);
  EXPECT_EQ(h.rec->current, 1);
  ASSERT_NE(h.OpenInGroup(0, "\\p.pkg,A.mhw"), nullptr);
  EXPECT_EQ(h.rec->current, 1);
}

TEST(PkgRoundTrip, RandomArchivesReadBackByteIdentical) {
  test::DeviceRoot root;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    PkgWriter w;
    const bool grouped = rng() % 2;
    if (grouped) w.SetGroupIndex("2.0.0.1");
    const int count = 1 + static_cast<int>(rng() % 40);
    std::vector<std::string> names, data;
    for (int i = 0; i < count; ++i) {
      // Entry 0 has to begin a group, so that in a grouped archive no entry comes before the first
      // one.
      if (grouped && (i == 0 || rng() % 5 == 0)) w.BeginGroup();
      // About one entry in twelve is larger than 1 MiB; the rest stay below 3000 bytes and may be
      // empty.
      size_t size = rng() % 12 == 0 ? 1048576 + rng() % 1200000 : rng() % 3000;
      // The index makes the name unique, so the first match is entry i. The longest, such as
      // "e39_" with 49 letters, has 53 characters and fits the name field.
      names.push_back("e" + std::to_string(i) + "_" + std::string(rng() % 50, 'q'));
      data.push_back(Bytes(size, rng()));
      w.Add(names.back(), data.back());
    }
    w.Save(root.Host("r.pkg"));
    // Declared inside the loop, so the record is closed before the next seed writes the same file
    // again.
    Held h;
    for (int i = 0; i < count; ++i) {
      ASSERT_NE(h.Open("\\R.pkg," + names[static_cast<size_t>(i)]), nullptr);
      ASSERT_EQ(h.rec->current, i);
      EXPECT_EQ(ReadRest(h.rec, nullptr, -1, 1048576 + 7), data[static_cast<size_t>(i)])
          << seed << " " << i;
    }
    for (int i = count - 1; i >= 0; --i) {
      // The first pass left the entry at its end; without this seek the second pass would read
      // nothing. Going backwards by index also visits the entries in another order than they are
      // stored.
      kit::Pkg_Seek(h.rec, nullptr, i, 0, 0);
      int32_t piece = 1 + static_cast<int32_t>(rng() % 70000);
      EXPECT_EQ(ReadRest(h.rec, nullptr, i, piece), data[static_cast<size_t>(i)]) << seed << " " << i;
    }
  }
}

TEST(PkgThreads, ReadsAndSeeksOfOneRecordDoNotDisturbEachOther) {
  test::DeviceRoot root;
  constexpr int kThreads = 4;
  PkgWriter w;
  std::vector<std::string> data;
  for (int i = 0; i < kThreads; ++i) {
    // Sizes and seeds differ from thread to thread, so bytes taken from another thread's entry
    // fail the comparison.
    data.push_back(Bytes(200000 + 1000 * static_cast<size_t>(i), 100 + static_cast<uint32_t>(i)));
    w.Add("entry" + std::to_string(i), data.back());
  }
  w.Add("spare", Bytes(100000, 99));
  w.Save(root.Host("t.pkg"));
  Held h;
  ASSERT_NE(h.Open("\\t.pkg,entry0"), nullptr);
  PkgArchive* rec = h.rec;
  // A thread writes just its own slot, and the slots are read after the joins, so the counts need
  // no lock.
  std::vector<int> bad(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string name = "t.pkg,entry" + std::to_string(t);
      const std::string& want = data[static_cast<size_t>(t)];
      std::mt19937 rng(static_cast<uint32_t>(t));
      std::string buf(5000, '\0');
      for (int round = 0; round < 3; ++round) {
        // Must give back the shared record, and rewinds this thread's entry to match at = 0. It
        // also changes the current entry for the other threads, which is why the calls below pass
        // a name.
        if (kit::Pkg_Open(rec, ("\\" + name).c_str(), "rb") != rec) ++bad[t];
        size_t at = 0;
        while (at < want.size()) {
          // Step back now and then, and read on from there.
          if (at > 100 && rng() % 4 == 0) {
            // At most 99, and at is above 100, so the target stays inside the entry. A target
            // before its start would jump to the end instead.
            int32_t back = static_cast<int32_t>(rng() % 100);
            if (kit::Pkg_Seek(rec, name.c_str(), -1, -back, 1) != -back) ++bad[t];
            at -= static_cast<size_t>(back);
          }
          int32_t n = kit::Pkg_Read(rec, name.c_str(), -1, buf.data(), 1 + static_cast<int32_t>(rng() % 5000));
          if (n <= 0 || want.compare(at, static_cast<size_t>(n), buf, 0, static_cast<size_t>(n)) != 0) {
            ++bad[t];
            break;
          }
          at += static_cast<size_t>(n);
        }
      }
    });
  }
  // Meanwhile another entry is opened and moved about without pause.
  std::atomic<bool> done{false};
  // Keeps changing the record's current entry while the readers work. A read that relied on it, or
  // on a file position shared between calls, would return bytes of "spare".
  std::thread mover([&] {
    std::mt19937 rng(7);
    while (!done.load()) {
      kit::Pkg_Open(rec, "\\t.pkg,spare", "rb");
      kit::Pkg_Seek(rec, "spare", -1, static_cast<int32_t>(rng() % 100000), 0);
    }
  });
  for (std::thread& t : threads) t.join();
  // Set only after the readers have finished, so the disturbance lasts as long as their reads do.
  done.store(true);
  mover.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(bad[t], 0) << t;
}

TEST(PkgRead, OffsetsAbove2GiBReadRight) {
  test::DeviceRoot root;
  const std::string high = Bytes(5000, 7), top = Bytes(4096, 8);
  const uint32_t highAt = 0xC0000000u;             // 3 GiB
  // Comes to 0xFFFFF000, so the entry's last byte is the last one that a 32-bit offset can name.
  const uint32_t topAt = 0xFFFFFFFFu - 4096 + 1;   // the last 4 KiB below 4 GiB
  PkgWriter w;
  w.Add("low", "low");
  w.Add("high", high);
  w.Add("top", top);
  w.Add("huge", "");  // 3.75 GiB from the start of the data
  tools::ByteWriter image = w.Build();
  // The offsets are patched after the build, which keeps the image small; the data of "high" and
  // "top" is written to these places below.
  image.PatchU32(w.EntryAt(1) + PkgWriter::kEntryOffsetField, highAt);
  image.PatchU32(w.EntryAt(2) + PkgWriter::kEntryOffsetField, topAt);
  const uint32_t hugeSize = 0xF0000000u;
  // Starts where the data starts and runs for 0xF0000000 bytes, which still ends inside the 4 GiB
  // file.
  image.PatchU32(w.EntryAt(3) + PkgWriter::kEntryOffsetField, static_cast<uint32_t>(w.DataAt(0)));
  image.PatchU32(w.EntryAt(3) + PkgWriter::kEntrySizeField, hugeSize);
  const std::string path = root.Host("big.pkg");
  tools::SaveBytes(path, image.bytes());
  int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // Extends the file without writing the gap, then fills in the two high pieces. The cast comes
  // before the addition because 0xFFFFF000 + 4096 would wrap to 0 in 32 bits.
  bool sparse = ::ftruncate(fd, static_cast<off_t>(topAt) + 4096) == 0 &&
                ::pwrite(fd, high.data(), high.size(), highAt) == static_cast<ssize_t>(high.size()) &&
                ::pwrite(fd, top.data(), top.size(), topAt) == static_cast<ssize_t>(top.size());
  ::close(fd);
  if (!sparse) GTEST_SKIP() << "the file system refuses a 4 GiB sparse file";
  Held h;
  ASSERT_NE(h.Open("\\big.pkg,high"), nullptr);
  EXPECT_EQ(ReadRest(h.rec, nullptr, -1), high);
  EXPECT_EQ(kit::Pkg_Seek(h.rec, nullptr, -1, -1000, 2), -1000);
  EXPECT_EQ(ReadRest(h.rec, nullptr, -1), high.substr(4000));
  EXPECT_EQ(ReadRest(h.rec, "top", -1), top);
  ASSERT_NE(h.Open("\\big.pkg,low"), nullptr);
  EXPECT_EQ(ReadRest(h.rec, nullptr, -1), "low");

  // Positions beyond 2 GiB never wrap around 4 GiB.
  ASSERT_NE(h.Open("\\big.pkg,huge"), nullptr);
  EXPECT_EQ(kit::Pkg_Seek(h.rec, nullptr, -1, 0, 2), 0);
  // From the end at 0xF0000000 the target is 0x140000000. Cut to 32 bits that would be 0x40000000,
  // a place inside the entry; it has to stay at the end, a move of 0.
  EXPECT_EQ(kit::Pkg_Seek(h.rec, nullptr, -1, 0x50000000, 1), 0);
  EXPECT_EQ(h.rec->entries[3].pos, hugeSize);
  // A target before the start goes to the end, 0xF0000000 bytes from the origin. That does not fit
  // the signed result, which is held at INT32_MAX.
  EXPECT_EQ(kit::Pkg_Seek(h.rec, nullptr, -1, -1, 0), INT32_MAX);  // moved 3.75 GiB
  EXPECT_EQ(kit::Pkg_Seek(h.rec, nullptr, -1, -10, 2), -10);
  char buf[16];
  // The seek left 10 bytes, and these bound the read, not the huge count; buf holds 16.
  EXPECT_EQ(kit::Pkg_Read(h.rec, nullptr, -1, buf, INT32_MAX), 10);
}

TEST(PkgFile, SizeOfAStreamKeepsItsPosition) {
  test::DeviceRoot root;
  test::WriteHostFile(root.Host("s.bin"), std::string(1234, 's'));
  FILE* f = std::fopen(root.Host("s.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // An odd place in the middle, so that a size counted from here, or a stream left at its start or
  // end, would be noticed.
  ASSERT_EQ(std::fseek(f, 17, SEEK_SET), 0);
  EXPECT_EQ(kit::File_Size(f), 1234);
  EXPECT_EQ(std::ftell(f), 17);
  std::fclose(f);
  EXPECT_EQ(kit::File_Size(nullptr), -1);
}

}  // namespace
