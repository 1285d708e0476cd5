/*
 * Exercises the Win32 file calls against a temporary device root on the host, checking both what
 * the calls return and what lands in the host's folders. Each test makes its own test::DeviceRoot
 * first, because device paths such as \a.bin resolve under it, and root.Host gives the matching
 * host path. Covered are case-blind path mapping, handles and their file pointer, copying and
 * deleting, folders, offset reads through OVERLAPPED and through readers, mounts, and wildcard
 * searches.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/read_at.h"
#include "tests/support/test_support.h"

namespace {

HANDLE OpenRead(const char16_t* path) {
  return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(Files, DevicePathsMapUnderTheRootWithoutCase) {
  test::DeviceRoot root;
  std::filesystem::create_directories(root.Host("Maps/Sub"));
  test::WriteHostFile(root.Host("Maps/Sub/Data.BIN"), "hello");
  struct Case {
    const char16_t* device;
    bool found;
  } cases[] = {
      {u"\\Maps\\Sub\\Data.BIN", true}, {u"\\maps\\SUB\\data.bin", true},
      {u"/MAPS/sub/DATA.bin", true},    {u"\\Maps\\.\\Sub\\..\\Sub\\Data.BIN", true},
      {u"\\..\\..\\Maps\\Sub\\Data.BIN", true},  // ".." never leaves the root
      {u"\\Maps\\Data.BIN", false},     {u"\\Maps\\Sub", false},  // a folder is no file
  };
  for (const Case& c : cases) {
    HANDLE h = OpenRead(c.device);
    // A failure shows only the path's length, since char16_t text does not print to a narrow
    // stream.
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.found) << std::u16string(c.device).size();
    if (h != INVALID_HANDLE_VALUE) {
      char buf[8] = {};
      DWORD n = 0;
      EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
      EXPECT_EQ(std::string(buf, n), "hello");
      EXPECT_TRUE(CloseHandle(h));
    }
  }
  // Reads the error left by the last row, the folder opened as a file. That row must stay last, or
  // another row's error is compared here.
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

}  // namespace

namespace {

// Opens for reading as well, so a test can read back what it wrote through the same handle. The
// creation value decides whether an existing file is an error or is emptied.
HANDLE OpenWrite(const char16_t* path, DWORD creation) {
  return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, creation,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(Files, WriteSeekReadSizeDeleteCopy) {
  test::DeviceRoot root;
  HANDLE h = OpenWrite(u"\\a.bin", CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(GetFileSize(h, nullptr), 10u);
  // Four back from the end of a 10-byte file is position 6, so the next read asks for 16 bytes and
  // gets only the last four.
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "6789");  // the bytes really read
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
  EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_CURRENT), 5u);
  // The pointer stands at 5, so moving by -6 would land at -1, before the start of the file.
  EXPECT_EQ(SetFilePointer(h, -6, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h)) << "a closed handle is refused";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // The name differs from a.bin only by case, so it counts as the same file and CREATE_NEW refuses
  // it.
  EXPECT_EQ(OpenWrite(u"\\A.BIN", CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  // TRUE means fail if the target exists, which is why the same call succeeds once and then fails.
  EXPECT_TRUE(CopyFileW(u"\\a.bin", u"\\b.bin", TRUE));
  EXPECT_FALSE(CopyFileW(u"\\a.bin", u"\\b.bin", TRUE));
  EXPECT_EQ(test::ReadHostFile(root.Host("b.bin")), "0123456789");
  // A program copied (the wake-up program into the device's Windows folder) is still one.
  ASSERT_EQ(::chmod(root.Host("a.bin").c_str(), 0755), 0);
  EXPECT_TRUE(CopyFileW(u"\\a.bin", u"\\c.exe", TRUE));
  EXPECT_EQ(::access(root.Host("c.exe").c_str(), X_OK), 0);
  EXPECT_TRUE(DeleteFileW(u"\\B.bin"));
  // The line above removed this same file under another case, so nothing is left to delete.
  EXPECT_FALSE(DeleteFileW(u"\\b.bin"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Files, AFolderIsMadeOnceAndOnlyUnderAnExistingOne) {
  test::DeviceRoot root;
  // The rows depend on their order: the first makes \Lists, which the second collides with and the
  // third uses as its parent. An error of 0 marks a row that succeeds and is not compared.
  const struct {
    const char16_t* path;
    bool made;
    DWORD error;
  } cases[] = {
      {u"\\Lists", true, 0},
      {u"\\lists", false, ERROR_ALREADY_EXISTS},  // names without case
      {u"\\Lists\\Saved\\", true, 0},
      {u"\\Missing\\Saved", false, ERROR_PATH_NOT_FOUND},
      {u"", false, ERROR_INVALID_PARAMETER},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // Reset for each row, so an error left by an earlier row cannot satisfy the comparison below.
    SetLastError(0);
    EXPECT_EQ(CreateDirectoryW(c.path, nullptr) != FALSE, c.made) << "case " << i;
    if (!c.made) {
      EXPECT_EQ(GetLastError(), c.error) << "case " << i;
    }
  }
  EXPECT_FALSE(CreateDirectoryW(nullptr, nullptr));
  EXPECT_TRUE(std::filesystem::is_directory(root.Host("Lists/Saved")));
  HANDLE h = OpenWrite(u"\\LISTS\\saved\\a.wpl", CREATE_NEW);
  EXPECT_NE(h, INVALID_HANDLE_VALUE) << "a file in the new folder";
  CloseHandle(h);
}

TEST(Files, PositionalReadsAre64BitAndLeaveOthersAlone) {
  test::DeviceRoot root;
  HANDLE h = OpenWrite(u"\\big.bin", CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The offset still fits 32 bits, so OffsetHigh is 0, but it is above INT32_MAX: code that holds
  // it in a signed 32-bit value would see a negative position.
  const uint64_t at = 0xC0000000ull;  // 3 GiB into a sparse file
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(at);
  o.OffsetHigh = static_cast<DWORD>(at >> 32);
  DWORD n = 0;
  if (!WriteFile(h, "far", 3, &n, &o)) GTEST_SKIP() << "no sparse files here";
  LONG high = 0;
  EXPECT_EQ(SetFilePointer(h, 0, &high, FILE_END), static_cast<DWORD>(at + 3));
  EXPECT_EQ(high, 0);
  // Starts at 7 so that the 0 expected below shows the call really writes the high half.
  DWORD sizeHigh = 7;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), static_cast<DWORD>(at + 3));
  EXPECT_EQ(sizeHigh, 0u);
  char buf[4] = {};
  // The seek above left the pointer at the end of the file, so getting "far" shows that the
  // position comes from the OVERLAPPED offset.
  ASSERT_TRUE(ReadFile(h, buf, 3, &n, &o));
  EXPECT_EQ(std::string(buf, n), "far");
  CloseHandle(h);
}

// A reader reads at any offset without moving the file pointer, gives
// fewer bytes at the end, outlives the handle, and refuses what is no reader;
// the read compiled into the caller gives the same answers.
TEST(Files, ReadersReadAtOffsetsAndLeaveThePointerAlone) {
  test::DeviceRoot root;
  test::WriteHostFile(root.Host("data.bin"), "0123456789");
  HANDLE h = CreateFileW(u"\\data.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Parked at 2 so that the check after the loop can tell whether any reader call moved it.
  ASSERT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
  const intptr_t reader = Platform_OpenReader(h);
  ASSERT_GE(reader, 0);
  struct Case {
    uint64_t at;
    DWORD count;
    int64_t got;
    const char* bytes;
  } const cases[] = {{0, 4, 4, "0123"}, {6, 10, 4, "6789"}, {10, 3, 0, ""}, {99, 1, 0, ""},
                     {3, 0, 0, ""},  {0, 10, 10, "0123456789"}};
  // Each buffer is zeroed and longer than the longest read of 10 bytes, so it stays terminated and
  // can be compared as a string. From offset 6 a request for 10 gets the 4 bytes left; at or past
  // the end the result is 0, not an error.
  for (const Case& c : cases) {
    char buf[16] = {};
    EXPECT_EQ(Platform_ReadAt(reader, buf, c.count, c.at), c.got) << c.at;
    EXPECT_EQ(std::string(buf), c.bytes) << c.at;
    char inlineBuf[16] = {};
    EXPECT_EQ(Platform_ReadAtInline(reader, inlineBuf, c.count, c.at), c.got) << c.at;
    EXPECT_EQ(std::string(inlineBuf), c.bytes) << c.at;
  }
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 2u) << "the pointer stays";
  CloseHandle(h);
  // One byte more than the read, so the text stays terminated.
  char buf[4] = {};
  EXPECT_EQ(Platform_ReadAt(reader, buf, 3, 7), 3) << "the reader outlives the handle";
  EXPECT_EQ(std::string(buf), "789");
  Platform_CloseReader(reader);
  EXPECT_EQ(Platform_OpenReader(INVALID_HANDLE_VALUE), -1);
  EXPECT_EQ(Platform_ReadAt(-1, buf, 3, 0), -1);
  EXPECT_EQ(Platform_ReadAtInline(-1, buf, 3, 0), -1);
  Platform_CloseReader(-1);
}

TEST(Files, BadArgumentsFailWithoutTouchingAnything) {
  test::DeviceRoot root;
  EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  // Win32 defines the creation values 1 to 5, so 99 is refused whatever the path.
  EXPECT_EQ(CreateFileW(u"\\x", GENERIC_READ, 0, nullptr, 99, 0, nullptr), INVALID_HANDLE_VALUE);
  // Starts at 5 to show that even a failed read sets the count to 0.
  DWORD n = 5;
  char b[1];
  EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, b, 1, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(GetFileSize(nullptr, nullptr), INVALID_FILE_SIZE);
}

TEST(Files, MapPathAndMounts) {
  test::DeviceRoot root;
  std::filesystem::create_directories(root.Host("Other"));
  // Sends one device folder to a host folder of its own; the rest of the path is appended with
  // forward slashes, while other paths still resolve under the root.
  Platform_Mount(u"\\储存卡", root.Host("Other").c_str());
  char host[512];
  ASSERT_GT(Platform_MapPath(u"\\储存卡\\x.pkg", host, sizeof host), 0);
  EXPECT_EQ(std::string(host), root.Host("Other") + "/x.pkg");
  ASSERT_GT(Platform_MapPath(u"\\y\\z", host, sizeof host), 0);
  EXPECT_EQ(std::string(host), root.Host("y/z"));
  // Four bytes cannot hold the mapped path, and the answer is -1 instead of a shortened path.
  EXPECT_EQ(Platform_MapPath(u"\\y\\z", host, 4), -1);
  // Without a leading separator the path is relative and maps under "./", not under the device
  // root.
  ASSERT_GT(Platform_MapPath(u"rel\\a", host, sizeof host), 0);
  EXPECT_EQ(std::string(host), "./rel/a");
}

}  // namespace

namespace {

// Collects the names a pattern finds, in the order they are delivered. FindFirstFileW already
// fills in the first match, hence the do-while; no match gives an empty list and leaves no handle
// to close.
std::vector<std::u16string> Found(const char16_t* pattern) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW found{};
  HANDLE h = FindFirstFileW(pattern, &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.emplace_back(found.cFileName);
  while (FindNextFileW(h, &found));
  EXPECT_TRUE(FindClose(h));
  return names;
}

TEST(Files, FindingFilesMatchesWildcardsWithoutCaseAndListsThemSorted) {
  test::DeviceRoot root;
  // The folder's name matches *.tce as well, so its absence from the results shows that folders
  // are skipped and not merely unmatched.
  std::filesystem::create_directories(root.Host("Track/Old.tce"));  // a folder is not listed
  for (const char* name : {"b.tce", "A.TCE", "tour.TUR", "note.txt"}) test::WriteHostFile(root.Host(std::string("Track/") + name), "x");
  struct Case {
    const char16_t* pattern;
    std::vector<std::u16string> names;
  } const cases[] = {{u"\\Track\\*.tce", {u"A.TCE", u"b.tce"}},
                     {u"\\track\\*.TUR", {u"tour.TUR"}},
                     {u"\\Track\\?.tce", {u"A.TCE", u"b.tce"}},
                     {u"\\Track\\*", {u"A.TCE", u"b.tce", u"note.txt", u"tour.TUR"}},
                     {u"\\Track\\*.gpx", {}},
                     {u"\\NoFolder\\*.tce", {}}};
  for (const Case& c : cases) EXPECT_EQ(Found(c.pattern), c.names) << std::u16string(c.pattern).size();
  WIN32_FIND_DATAW found{};
  EXPECT_EQ(FindFirstFileW(u"\\NoFolder\\*", &found), INVALID_HANDLE_VALUE);
  // The number is ERROR_FILE_NOT_FOUND, given here even though it is the folder that is missing.
  EXPECT_EQ(GetLastError(), 2u);
}

}  // namespace
