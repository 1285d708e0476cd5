/*
 * Tests a list of points that is kept in memory and saved to a file after a change, along with the
 * checks on a single point. Most tests build a List, change it through the PointList calls, then
 * compare the file under the test's device root byte for byte with what the independent writer in
 * tools produces, or load it into a second List. Sizes follow one rule: 12 bytes of header plus 60
 * for each record. Loading comes in two kinds, PointList_Load, which takes the whole list or none
 * of it, and PointList_LoadSound, which keeps the usable records and rewrites a damaged file.
 * Failing saves are provoked by blocking the temporary file or by limiting the file size.
 */
#include "kit/point_list.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tools/lib/point_list_writer.h"

namespace {

using kit::PointList;
using tools::PointListFile;
using tools::PointListPoint;

// A list in a record of its own, pointed at a file under the device root,
// freed at the end.
struct List {
  // Owns the record block that rec.records points to. A copied List would hold the same pointer
  // and both destructors would free it, so hand a List on by reference, as the test cases do.
  PointList rec;
  explicit List(const char* path = "\\Recent.dat") {
    std::memset(&rec, 0xAB, sizeof rec);  // callers' records are not zeroed
    // Non-fatal on purpose: a constructor cannot hold an ASSERT_ macro, because those return from
    // the function.
    EXPECT_EQ(kit::PointList_Init(&rec), 0);
    // Has to follow PointList_Init, which sets the path to "FriendMap" and would undo it. The path
    // must fit its field with the closing zero.
    std::strcpy(rec.path, path);
  }
  ~List() { kit::PointList_Reset(&rec); }
  void SetPending(const std::string& data) {
    // Clears the whole field first, so a short name is not followed in the file by the tail of a
    // longer one set before it.
    std::memset(rec.pending.data, 0, sizeof rec.pending.data);
    // Copies by length and not up to a zero, so data with zero bytes inside arrives complete. The
    // caller must keep data within the field.
    std::memcpy(rec.pending.data, data.data(), data.size());
  }
  void Append(float x, float y, const std::string& data) {
    SetPending(data);
    kit::PointList_Append(&rec, x, y, 0);
  }
  // x of every record, in order.
  std::vector<float> Xs() const {
    // An emptied list has a null records pointer; the loop is then skipped because count is 0.
    std::vector<float> out;
    for (int32_t i = 0; i < rec.count; ++i) out.push_back(rec.records[i].x);
    return out;
  }
};

PointListFile ThreePlaces() {
  PointListFile f;
  // The third point carries binary data: its length is given because the zero in the middle would
  // otherwise end the string after one byte, and 0xFF shows that high bytes survive. The version
  // stays at the writer's default, the one a save is expected to write.
  f.points = {{116.39f, 39.91f, "Tiananmen"}, {121.47f, 31.23f, "The Bund"},
              {-0.5f, 1e-3f, std::string("\x01\x00\xFF", 3)}};
  return f;
}

class PointLists : public testing::Test {
 protected:
  std::string File() const { return test::ReadHostFile(root_.Host("Recent.dat")); }
  // Built anew for each test, since gtest makes a fresh fixture object every time, so files do not
  // leak from one test to the next. It also outlives the List objects in the test body.
  test::DeviceRoot root_;
};

TEST_F(PointLists, EveryChangeRewritesTheFileAsTheFormatLaysItOut) {
  List list;
  for (const PointListPoint& p : ThreePlaces().points) list.Append(p.x, p.y, p.data);
  // Two separate pieces of code must agree on the bytes here, so a change of layout has to be made
  // in the writer as well as in the list.
  EXPECT_EQ(File(), tools::PointList_WriteFile(ThreePlaces()));
  EXPECT_EQ(File().size(), 12u + 3 * 60);
  EXPECT_FALSE(std::filesystem::exists(root_.Host("Recent.dat.tmp"))) << "no temporary file left";
}

TEST_F(PointLists, ChangesFollowTheirIndexRules) {
  // Each case starts from the list 1, 2, 3. For the insert cases the result is the 0 the lambda
  // itself returns, so only xs tells anything. Delete and replace return the index they acted on:
  // deleting index 2 gives 2, a negative index gives -1, and an index past the end gives -2.
  struct Case {
    const char* what;
    std::function<int32_t(List&)> change;
    int32_t result;
    std::vector<float> xs;  // of the list and of its file
  } cases[] = {
      {"insert at 0 puts the pending record first",
       [](List& l) { l.rec.pending.x = 9; kit::PointList_Insert(&l.rec, 0); return 0; }, 0, {9, 1, 2, 3}},
      {"an index below 0 counts as 0",
       [](List& l) { l.rec.pending.x = 9; kit::PointList_Insert(&l.rec, -5); return 0; }, 0, {9, 1, 2, 3}},
      {"an index past the end appends",
       [](List& l) { l.rec.pending.x = 9; kit::PointList_Insert(&l.rec, 99); return 0; }, 0, {1, 2, 3, 9}},
      {"insert in the middle",
       [](List& l) { l.rec.pending.x = 9; kit::PointList_Insert(&l.rec, 2); return 0; }, 0, {1, 2, 9, 3}},
      {"delete moves the rest up", [](List& l) { return kit::PointList_Delete(&l.rec, 0); }, 0, {2, 3}},
      {"delete the last", [](List& l) { return kit::PointList_Delete(&l.rec, 2); }, 2, {1, 2}},
      {"delete past the end changes nothing",
       [](List& l) { return kit::PointList_Delete(&l.rec, 3); }, -2, {1, 2, 3}},
      {"a negative index deletes all", [](List& l) { return kit::PointList_Delete(&l.rec, -1); }, -1, {}},
      {"replace overwrites the current record",
       [](List& l) { l.rec.current = 1; l.rec.pending.x = 9; return kit::PointList_Replace(&l.rec); }, 1, {1, 9, 3}},
      {"replace outside the list changes nothing",
       [](List& l) { l.rec.current = 3; l.rec.pending.x = 9; return kit::PointList_Replace(&l.rec); }, -1, {1, 2, 3}},
      {"replace below 0 changes nothing",
       [](List& l) { l.rec.current = -1; return kit::PointList_Replace(&l.rec); }, -1, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    List list;
    // The first append on a fresh list saves a file of one record, which wipes out what the
    // previous case left in Recent.dat.
    for (float x : {1.0f, 2.0f, 3.0f}) list.Append(x, 0, "");
    EXPECT_EQ(c.change(list), c.result) << c.what;
    EXPECT_EQ(list.Xs(), c.xs) << c.what;
    // Uses the same path as list but has its own memory, so its records can only come from the
    // file.
    List reread;
    kit::PointList_Load(&reread.rec);
    EXPECT_EQ(reread.Xs(), c.xs) << c.what << ": the file";
  }
}

TEST_F(PointLists, TheFileSizesOfTheFirstAndTheEmptiedList) {
  List list;
  list.Append(1, 2, "a");
  EXPECT_EQ(File().size(), 72u) << "12 + 60";
  EXPECT_EQ(kit::PointList_Delete(&list.rec, -1), -1);
  // Emptying the list does not remove the file: a header with a count of 0 stays, 12 bytes long,
  // while the block in memory is freed and its pointer set to null.
  EXPECT_EQ(File(), tools::PointList_WriteFile(PointListFile{}));
  EXPECT_EQ(File().size(), 12u);
  EXPECT_EQ(list.rec.records, nullptr);
}

TEST_F(PointLists, BothVersionsReadAndTheNextSaveWritesTheNewOne) {
  for (const char* version : {"Ver4.0.A", "Ver4.0.B"}) {
    PointListFile file = ThreePlaces();
    file.version = version;
    test::WriteHostFile(root_.Host("Recent.dat"), tools::PointList_WriteFile(file));
    List list;
    kit::PointList_Load(&list.rec);
    // Fatal, because the lines below index records 1 and 2, which would be out of bounds in a
    // shorter list.
    ASSERT_EQ(list.rec.count, 3) << version;
    // Exact comparison works because the value is stored and read as a float without arithmetic.
    // The f suffix matters: 121.47 as a double is a different number.
    EXPECT_EQ(list.rec.records[1].x, 121.47f);
    EXPECT_EQ(list.rec.records[1].y, 31.23f);
    EXPECT_STREQ(reinterpret_cast<const char*>(list.rec.records[1].data), "The Bund");
    EXPECT_EQ(list.rec.records[2].data[2], 0xFF);
    kit::PointList_Save(&list.rec);
    // The expected file has the default version in both rounds, so a file read as Ver4.0.A is
    // written back in the newer form with the same records.
    EXPECT_EQ(File(), tools::PointList_WriteFile(ThreePlaces())) << version;
  }
}

TEST_F(PointLists, ForeignShortAndOverlongFilesLoadEmpty) {
  const std::string good = tools::PointList_WriteFile(ThreePlaces());
  PointListFile other = ThreePlaces();
  other.version = "Ver5.0.A";
  // The writer's second argument replaces the count in the header but leaves the three records in
  // place. A count of 4 thus asks for 240 bytes where 180 follow, and cutting one byte leaves 179
  // of 180. With 2^31 - 1 records the size is 128849018820 bytes, which in 32-bit arithmetic wraps
  // to -60 and would seem to fit, so the size check needs a wider type.
  struct Case {
    const char* what;
    std::string bytes;
    int32_t count;
  } cases[] = {
      {"the list as written", good, 3},
      {"bytes after the records are left alone", good + "tail", 3},
      {"not beginning with Ver", "XYZ" + good.substr(3), 0},
      {"another version", tools::PointList_WriteFile(other), 0},
      {"a count of 0", tools::PointList_WriteFile(ThreePlaces(), 0), 0},
      {"a negative count", tools::PointList_WriteFile(ThreePlaces(), -1), 0},
      {"a record cut short", good.substr(0, good.size() - 1), 0},
      {"a count past the records", tools::PointList_WriteFile(ThreePlaces(), 4), 0},
      {"a count of 2^31 - 1 in a small file", tools::PointList_WriteFile(ThreePlaces(), INT32_MAX), 0},
      {"no count", good.substr(0, 10), 0},
      {"only Ver", "Ver", 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    List list;
    list.Append(5, 5, "held before");  // the load replaces it
    // Must come after the append, which saves to this same path and would overwrite the bytes
    // under test.
    test::WriteHostFile(root_.Host("Recent.dat"), c.bytes);
    kit::PointList_Load(&list.rec);
    EXPECT_EQ(list.rec.count, c.count) << c.what;
    // Ties the two fields together: the pointer is null exactly when the count is 0, so no stale
    // block stays behind after a load that fails.
    EXPECT_EQ(list.rec.records == nullptr, c.count == 0) << c.what;
  }
  List missing("\\none.dat");
  // Gives the list a record to lose and creates none.dat as a side effect, which is why the file
  // is removed before the load.
  missing.Append(5, 5, "");
  std::filesystem::remove(root_.Host("none.dat"));
  kit::PointList_Load(&missing.rec);
  EXPECT_EQ(missing.rec.count, 0);
}

// Writes past this many bytes fail (for every user, the super-user too).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // Crossing the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, so it is ignored before the limit goes down
    // and restored only after the limit is back up.
    oldSignal_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    // Lowers only the soft limit. The hard limit stays, so the destructor may raise the soft one
    // again without special rights. The limit holds for the whole process, so keep the object's
    // scope small.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldSignal_);
  }

 private:
  rlimit old_{};
  sighandler_t oldSignal_;
};

TEST_F(PointLists, AFailedSaveKeepsTheOldFileWhole) {
  // A case without breakIt takes the other branch of the loop, where the size limit plays the full
  // disk.
  struct Case {
    const char* what;
    std::function<void()> breakIt, mendIt;
  } cases[] = {
      {"the temporary file cannot be made",
       [&] { std::filesystem::create_directory(root_.Host("Recent.dat.tmp")); },
       [&] { std::filesystem::remove(root_.Host("Recent.dat.tmp")); }},
      {"the disk fills up while writing", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    List list;
    for (const PointListPoint& p : ThreePlaces().points) list.Append(p.x, p.y, p.data);
    const std::string before = File();
    ASSERT_EQ(before.size(), 192u);
    if (c.breakIt) {
      c.breakIt();
      list.Append(7, 7, "lost on disk");
      c.mendIt();
    } else {
      // Old file 12 + 3 * 60 = 192, new file 12 + 4 * 60 = 252; a limit of 100 stops the write
      // inside the second record. The limit ends with this block, so the save further down can
      // succeed.
      FileSizeLimit limit(100);  // the new file needs 252 bytes
      list.Append(7, 7, "lost on disk");
    }
    EXPECT_EQ(File(), before) << c.what;
    EXPECT_EQ(list.rec.count, 4) << c.what << ": the list in memory keeps the change";
    // In the first case mendIt has already removed the directory; in the second this shows that
    // the save itself cleared away its half-written file.
    EXPECT_FALSE(std::filesystem::exists(root_.Host("Recent.dat.tmp"))) << c.what;
    kit::PointList_Save(&list.rec);
    EXPECT_EQ(File().size(), 252u) << c.what << ": the next save goes through";
    std::filesystem::remove(root_.Host("Recent.dat"));
  }

  // A folder that is a file: nothing is written and the file stays.
  test::WriteHostFile(root_.Host("plain"), "keep");
  List list("\\plain\\Recent.dat");
  list.Append(1, 1, "");
  EXPECT_EQ(test::ReadHostFile(root_.Host("plain")), "keep");
}

TEST_F(PointLists, InitLeavesTheRecordsAndResetFreesThem) {
  PointList rec;
  std::memset(&rec, 0, sizeof rec);
  // Lies on the stack, so an Init that tried to free the old pointer would be caught here. Init
  // only overwrites the fields, which means a list in use has to go through Reset or its block is
  // lost.
  kit::PointRecord block[1];
  rec.records = block;  // not the list's to free
  rec.count = 1;
  EXPECT_EQ(kit::PointList_Init(&rec), 0);
  EXPECT_STREQ(rec.path, "FriendMap");
  EXPECT_EQ(rec.count, 0);
  EXPECT_EQ(rec.records, nullptr);
  // Init left the path at "FriendMap"; the insert below saves at once, so the path has to be set
  // before it.
  std::strcpy(rec.path, "\\Recent.dat");
  rec.pending.x = 3;
  kit::PointList_Insert(&rec, 0);
  ASSERT_EQ(rec.count, 1);
  // Reset returns 1 where Init returns 0, and otherwise leaves the same state: default path, null
  // records, count 0.
  EXPECT_EQ(kit::PointList_Reset(&rec), 1);
  EXPECT_STREQ(rec.path, "FriendMap");
  EXPECT_EQ(rec.records, nullptr);
  EXPECT_EQ(rec.count, 0);
  // A path that fills its field without a zero is not used.
  std::memset(rec.path, 'a', sizeof rec.path);
  // With no zero in the field, treating the path as a C string would read past its end, so both
  // calls have to notice that and come back without using it.
  kit::PointList_Save(&rec);
  kit::PointList_Load(&rec);
  EXPECT_EQ(rec.count, 0);
}


// The careful load keeps what is sound: the whole records a damaged file
// holds, less those the caller's check refuses; a file that is no list is
// refused and the list is empty. The plain load of the same files is the
// all-or-nothing one above.
bool NotAtZero(const kit::PointRecord& r) { return r.x != 0.0f; }

TEST_F(PointLists, TheCarefulLoadKeepsTheSoundRecordsAndSaysWhatItFound) {
  const std::string good = tools::PointList_WriteFile(ThreePlaces());
  PointListFile withZero = ThreePlaces();
  // Placed second so that the records behind it must close the gap: the header says 4, and the
  // kept list is the first, third and fourth. NotAtZero returns true for a record to keep.
  withZero.points.insert(withZero.points.begin() + 1, PointListPoint{0.0f, 5.0f, "refused"});
  PointListFile other = ThreePlaces();
  other.version = "Ver5.0.A";
  using R = kit::PointListRead;
  // Damaged means the header was understood but records were missing or refused; refused means the
  // header itself was unusable. Hence a count of 4 over three records is damaged, while a count of
  // -1 is refused. The cut at 12 + 59 bytes is one short of the first whole record, so that file
  // is damaged and yet yields nothing.
  struct Case {
    const char* what;
    std::string bytes;
    R read;
    std::vector<float> xs;
  } const cases[] = {
      {"the list as written", good, R::kWhole, {116.39f, 121.47f, -0.5f}},
      {"no records", tools::PointList_WriteFile(ThreePlaces(), 0), R::kWhole, {}},
      {"a record the check refuses", tools::PointList_WriteFile(withZero), R::kDamaged, {116.39f, 121.47f, -0.5f}},
      {"the last record cut short", good.substr(0, good.size() - 1), R::kDamaged, {116.39f, 121.47f}},
      {"a count past the records", tools::PointList_WriteFile(ThreePlaces(), 4), R::kDamaged,
       {116.39f, 121.47f, -0.5f}},
      {"a count of 2^31 - 1 in a small file", tools::PointList_WriteFile(ThreePlaces(), INT32_MAX), R::kDamaged,
       {116.39f, 121.47f, -0.5f}},
      {"a count and no record", good.substr(0, 12 + 59), R::kDamaged, {}},
      {"a negative count", tools::PointList_WriteFile(ThreePlaces(), -1), R::kRefused, {}},
      {"another version", tools::PointList_WriteFile(other), R::kRefused, {}},
      {"cut inside its header", good.substr(0, 10), R::kRefused, {}},
      {"empty", "", R::kRefused, {}},
  };
  for (const Case& c : cases) {
    List list;
    list.Append(5, 5, "held before");  // the load replaces it
    test::WriteHostFile(root_.Host("Recent.dat"), c.bytes);
    EXPECT_EQ(kit::PointList_LoadSound(&list.rec, NotAtZero), c.read) << c.what;
    EXPECT_EQ(list.Xs(), c.xs) << c.what;
    EXPECT_EQ(list.rec.records == nullptr, c.xs.empty()) << c.what;
    // The list works: a change saves a whole file that loads back whole.
    list.Append(7, 8, "after");
    List again;
    EXPECT_EQ(kit::PointList_LoadSound(&again.rec, NotAtZero), R::kWhole) << c.what;
    // One more than was kept, for the record appended above; its x of 7 passes the check, so the
    // reload reports a whole file.
    EXPECT_EQ(again.rec.count, static_cast<int32_t>(c.xs.size()) + 1) << c.what;
  }
  List missing("\\none.dat");
  // A file that does not exist counts as an empty whole list, unlike one that exists with no
  // bytes, which is refused.
  EXPECT_EQ(kit::PointList_LoadSound(&missing.rec, nullptr), R::kWhole);
  EXPECT_EQ(missing.rec.count, 0);
}

// A damaged list heals as it loads: the file is rewritten with the records
// the load kept, so it matches the list and the next load finds it whole. A
// whole file is not touched, nor is one the reader does not understand (no
// point list, an unknown version, a negative count).
TEST_F(PointLists, TheCarefulLoadRewritesADamagedFileWithWhatItKept) {
  const PointListFile places = ThreePlaces();
  const std::string good = tools::PointList_WriteFile(places);
  PointListFile withZero = places;
  withZero.points.insert(withZero.points.begin() + 1, PointListPoint{0.0f, 5.0f, "refused"});
  PointListFile older = places;
  older.version = "Ver4.0.A";
  PointListFile other = places;
  other.version = "Ver5.0.A";
  PointListFile firstTwo = places;
  // The healed file must carry a count of 2 in its header, matching the records kept, and not the
  // 3 of the file that was cut.
  firstTwo.points.resize(2);
  const std::string none = tools::PointList_WriteFile(PointListFile{});
  using R = kit::PointListRead;
  // Healing makes the check's verdict permanent: the refused record is gone from the disk too, so
  // a stricter check deletes data. The whole Ver4.0.A file stays as it is, because loading alone
  // does not convert it; that waits for the next save.
  struct Case {
    const char* what;
    std::string bytes;
    R read;
    std::string after;  // the file once the load is done
  } const cases[] = {
      {"a record the check refuses", tools::PointList_WriteFile(withZero), R::kDamaged, good},
      {"the last record cut short", good.substr(0, good.size() - 1), R::kDamaged,
       tools::PointList_WriteFile(firstTwo)},
      {"a count past the records", tools::PointList_WriteFile(places, 4), R::kDamaged, good},
      {"a count and no record", good.substr(0, 12 + 59), R::kDamaged, none},
      {"the list as written", good, R::kWhole, good},
      {"an older version, whole", tools::PointList_WriteFile(older), R::kWhole, tools::PointList_WriteFile(older)},
      {"a negative count", tools::PointList_WriteFile(places, -1), R::kRefused, tools::PointList_WriteFile(places, -1)},
      {"an unknown version", tools::PointList_WriteFile(other), R::kRefused, tools::PointList_WriteFile(other)},
      {"no point list at all", "<favourites/>", R::kRefused, "<favourites/>"},
      {"cut inside its header", good.substr(0, 10), R::kRefused, good.substr(0, 10)},
  };
  for (const Case& c : cases) {
    test::WriteHostFile(root_.Host("Recent.dat"), c.bytes);
    List list;
    EXPECT_EQ(kit::PointList_LoadSound(&list.rec, NotAtZero), c.read) << c.what;
    EXPECT_EQ(File(), c.after) << c.what;
    EXPECT_FALSE(std::filesystem::exists(root_.Host("Recent.dat.tmp"))) << c.what;
    // Only a damaged file is rewritten, so only there can a second load give a different answer
    // from the first.
    if (c.read != R::kDamaged) continue;
    List again;
    EXPECT_EQ(kit::PointList_LoadSound(&again.rec, NotAtZero), R::kWhole) << c.what << ": healed";
    EXPECT_EQ(again.Xs(), list.Xs()) << c.what << ": nothing kept is lost";
  }
}

// When the healed file cannot be written the damaged one stays as it was,
// the list still holds what was kept, and the next load tries again.
TEST_F(PointLists, AHealThatCannotBeWrittenLeavesTheFileAsItWas) {
  // Three records under a count of 4. The healed form is the same three under a count of 3, which
  // is what the last line compares with.
  const std::string damaged = tools::PointList_WriteFile(ThreePlaces(), 4);
  test::WriteHostFile(root_.Host("Recent.dat"), damaged);
  std::filesystem::create_directory(root_.Host("Recent.dat.tmp"));
  List list;
  // A null check accepts all the records that are whole, so all three are kept.
  EXPECT_EQ(kit::PointList_LoadSound(&list.rec, nullptr), kit::PointListRead::kDamaged);
  EXPECT_EQ(list.rec.count, 3);
  EXPECT_EQ(File(), damaged);
  std::filesystem::remove(root_.Host("Recent.dat.tmp"));
  List again;
  // The result tells how the file was found, not how it was left, so it is still damaged here
  // although this load does repair it.
  EXPECT_EQ(kit::PointList_LoadSound(&again.rec, nullptr), kit::PointListRead::kDamaged);
  EXPECT_EQ(File(), tools::PointList_WriteFile(ThreePlaces()));
}

TEST(PointRecords, AreOnTheGlobeOnlyWithFiniteDegreesInRange) {
  const float inf = std::numeric_limits<float>::infinity();
  // The limits themselves, 180 and 90 either way, are on the globe. NAN compares false with
  // everything, so a test that only looks for values beyond the limits would let it through.
  struct Case {
    float x, y;
    bool on;
  } const cases[] = {{116.39f, 39.91f, true}, {-180, -90, true}, {180, 90, true}, {180.01f, 0, false},
                     {0, -90.01f, false},     {1e30f, 0, false}, {0, -inf, false}, {NAN, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(kit::PointRecord_OnGlobe(c.x, c.y), c.on) << c.x << ", " << c.y;
}

TEST(PointRecords, NamesAreSoundOnlyAsTextOfTheCodePage) {
  // Which bytes are lead bytes depends on the code page, so it has to be set before any name is
  // checked.
  Platform_SetAnsiCodePage(936);
  // A lead byte at the end passes when a whole character stands before it, as in a name cut to fit
  // its field, but fails when it is all there is. In the case with 0x21, that byte lies below
  // 0x40, where GBK trail bytes start, so the pair is no character.
  struct Case {
    const char* what;
    std::string field;
    bool sound;
  } const cases[] = {
      {"empty", "", true},
      {"plain letters", "Home", true},
      {"Chinese in GBK", "\xB6\xAB\xB3\xC7\xC7\xF8", true},
      {"cut inside its last character", "\xB6\xAB\xB3", true},
      {"the field full without a zero", std::string(31, 'A'), true},
      {"a control character", "Ho\x01me", false},
      {"a delete", "Ho\x7Fme", false},
      {"a byte without a character", "Home\xFF", false},
      {"a lead byte before a letter below its trails", "\xB6\x21z", false},
      {"a lone lead byte", "\xB6", false},
  };
  for (const Case& c : cases) {
    uint8_t field[31] = {};
    // Shorter names keep the zeros set above as their end. The name of 31 letters fills the field
    // and leaves no zero, so the check has to stop at the size it is given.
    std::memcpy(field, c.field.data(), std::min(c.field.size(), sizeof field));
    EXPECT_EQ(kit::PointRecord_NameSound(field, sizeof field), c.sound) << c.what;
  }
}

}  // namespace
