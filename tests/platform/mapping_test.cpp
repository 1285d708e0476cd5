/*
 * Checks file mappings over plain memory, over real files and under names that other processes can
 * open. The tests make a mapping, map views of it, then release handles and views in varying
 * orders, because lifetime is much of what is checked: a view outlives its handle, and a name
 * lasts while somebody holds it. Tests of named mappings set the object namespace before using a
 * name, and several look at the resulting object directly under /dev/shm. Where a refusal must
 * give a certain error, GetLastError is read before another platform call can replace it.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

constexpr DWORD kRw = GENERIC_READ | GENERIC_WRITE;

// INVALID_HANDLE_VALUE in place of a file asks for memory with no file behind it. Having no name,
// each successful call gives a separate mapping, whose handle the caller closes. A refused request
// returns null.
HANDLE PageFileMapping(DWORD size, DWORD protect = PAGE_READWRITE) {
  return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, protect, 0, size, nullptr);
}

TEST(Mapping, PageFileViewsShareBytesAndOutliveTheirHandle) {
  // Two granules, so that the second view can start at a nonzero offset that is still aligned.
  HANDLE m = PageFileMapping(2 * MAPPING_GRANULARITY);
  ASSERT_NE(m, nullptr);
  // A length of 0 maps from the offset to the end. So a covers both granules and b only the
  // second, which makes a[MAPPING_GRANULARITY] and b[0] the same byte.
  auto* a = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
  auto* b = static_cast<char*>(MapViewOfFile(m, FILE_MAP_READ, 0, MAPPING_GRANULARITY, 0));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a[0], 0);  // fresh memory reads as zero
  // Closed before the write on purpose: from here only the views keep the memory alive.
  EXPECT_TRUE(CloseHandle(m));
  std::strcpy(a + MAPPING_GRANULARITY, "shared");
  EXPECT_STREQ(b, "shared");
  EXPECT_TRUE(UnmapViewOfFile(a));
  EXPECT_TRUE(UnmapViewOfFile(b));
  // The address no longer belongs to a view, so a second unmap fails instead of passing silently.
  EXPECT_FALSE(UnmapViewOfFile(a));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
}

TEST(Mapping, RefusedRequests) {
  HANDLE rw = PageFileMapping(MAPPING_GRANULARITY);
  HANDLE ro = PageFileMapping(MAPPING_GRANULARITY, PAGE_READONLY);
  ASSERT_NE(rw, nullptr);
  ASSERT_NE(ro, nullptr);
  // Each row is a request with a single thing wrong. Views and mapping handles both come back as
  // pointers, so one function type serves both, and null means refused.
  struct Case {
    const char* what;
    // Kept as a callable so that the loop makes the call itself and reads its error straight
    // afterwards.
    std::function<void*()> call;
    DWORD error;
  } cases[] = {
      {"offset off the granularity", [&] { return MapViewOfFile(rw, FILE_MAP_READ, 0, 4096, 0); },
       ERROR_MAPPED_ALIGNMENT},
      {"view past the end",
       [&] { return MapViewOfFile(rw, FILE_MAP_READ, 0, 0, MAPPING_GRANULARITY + 1); },
       ERROR_ACCESS_DENIED},
      {"offset at the end",
       [&] { return MapViewOfFile(rw, FILE_MAP_READ, 0, MAPPING_GRANULARITY, 0); },
       ERROR_ACCESS_DENIED},
      {"write view of a read-only mapping",
       [&] { return MapViewOfFile(ro, FILE_MAP_WRITE, 0, 0, 0); }, ERROR_ACCESS_DENIED},
      {"no mapping", [&] { return MapViewOfFile(nullptr, FILE_MAP_READ, 0, 0, 0); },
       ERROR_INVALID_HANDLE},
      {"empty page-file mapping", [&] { return PageFileMapping(0); }, ERROR_INVALID_PARAMETER},
      {"unknown protection", [&] { return PageFileMapping(16, 0x40); }, ERROR_INVALID_PARAMETER},
      {"a name with a separator",
       [&] {
         return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, u"M/N");
       },
       ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  CloseHandle(rw);
  CloseHandle(ro);
}

TEST(Mapping, FileMappingGrowsTheFileAndWritesThrough) {
  test::DeviceRoot root;
  HANDLE f = CreateFileForMappingW(u"\\m.bin", kRw, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  struct stat st;
  ASSERT_EQ(::stat(root.Host("m.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // no sharing: the owner's alone

  // The file is new and empty; asking for 100 bytes grows it to that size at once, before a view
  // exists.
  HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 100, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetFileSize(f, nullptr), 100u);
  auto* v = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  // The mapping holds the file: handle closed and name deleted, the view works.
  EXPECT_TRUE(CloseHandle(f));
  EXPECT_TRUE(CloseHandle(m));
  // Seven bytes without a terminator, so the readers below go by length and not by a closing zero.
  std::memcpy(v, "through", 7);
  EXPECT_TRUE(UnmapViewOfFile(v));

  // Reading through a fresh handle shows that the bytes reached the file and not just the view.
  f = CreateFileW(u"\\m.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  char buf[8] = {};
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(f, buf, 7, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "through");
  // A read-only file gives a read-only mapping of its own size, never a writable one.
  EXPECT_EQ(CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Size 0 means the file's present length, here the 100 bytes it grew to earlier.
  m = CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  v = static_cast<char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::string(v, 7), "through");
  EXPECT_TRUE(UnmapViewOfFile(v));
  CloseHandle(m);
  CloseHandle(f);
}

TEST(Mapping, EmptyFileHasNothingToMap) {
  test::DeviceRoot root;
  HANDLE f = CreateFileForMappingW(u"\\e.bin", kRw, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  // Size 0 takes the file's length, which is 0 here, so there is nothing to map. A nonzero size on
  // a writable file would grow it instead, as in the test above.
  EXPECT_EQ(CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
  CloseHandle(f);
}

TEST(Mapping, FilesForMappingNeverFollowAPlantedLink) {
  test::DeviceRoot root;
  test::WriteHostFile(root.Host("target"), "keep");
  std::filesystem::create_symlink(root.Host("target"), root.Host("link.tmp"));
  // The dangling link matters for the modes that create files: following it would make "absent"
  // appear outside the requested name.
  std::filesystem::create_symlink(root.Host("absent"), root.Host("dangling.tmp"));
  // CREATE_ALWAYS is the harshest of these for the link to a real file, since following it would
  // empty the target. The contents are checked after the loop, once all the modes have been tried.
  for (DWORD creation : {CREATE_NEW, CREATE_ALWAYS, OPEN_ALWAYS, OPEN_EXISTING}) {
    for (const char16_t* path : {u"\\link.tmp", u"\\dangling.tmp"}) {
      EXPECT_EQ(CreateFileForMappingW(path, kRw, 0, nullptr, creation, 0, nullptr),
                INVALID_HANDLE_VALUE)
          << creation;
    }
  }
  EXPECT_EQ(test::ReadHostFile(root.Host("target")), "keep");
  EXPECT_FALSE(std::filesystem::exists(root.Host("absent")));
}

}  // namespace

namespace {

// The host file of a named mapping: /dev/shm/<name> on Linux.
std::string ShmFile(const std::string& name) { return "/dev/shm/" + name; }

// A namespace of this test process's own, so that test runs side by side
// (of other checkouts too) never meet in /dev/shm.
std::string OwnSpace(const std::string& test) { return test + std::to_string(::getpid()) + "."; }

TEST(NamedMapping, AnotherProcessReadsWhatThisOneWrites) {
  const std::string space = OwnSpace("mappingtest1.");
  // Must come before the first name is used: the namespace is put in front of it, and the stat
  // below looks for exactly that joined name.
  ASSERT_TRUE(Platform_SetObjectNamespace(space.c_str()));
  HANDLE m = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1024, u"ShareGpsData");
  ASSERT_NE(m, nullptr);
  // Success and "already exists" both return a valid handle, so only the last error tells a new
  // object from an opened one.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  auto* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  std::strcpy(view, "ShareGpsData_Ver1.0");
  // The last of the 1024 bytes, so that the reader proves the full length is shared and not just
  // the start.
  view[1023] = 'z';
  struct stat st;
  ASSERT_EQ(::stat(ShmFile(space + "ShareGpsData").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "this user's alone";
  EXPECT_EQ(st.st_size, 1024);
  if (test::HaveProgram("python3")) {
    // The text is 19 characters long, hence m[:19]; byte 1023 and the length cover the far end.
    // Python opens the object as a plain file, with no help from the platform layer.
    const std::string read = test::CommandOutput(
        "python3 -c \"import mmap,os; f=os.open('" + ShmFile(space + "ShareGpsData") +
        "', os.O_RDONLY); m=mmap.mmap(f, 0, prot=mmap.PROT_READ); "
        "print(m[:19].decode(), m[1023:1024].decode(), len(m))\"");
    EXPECT_EQ(read, "ShareGpsData_Ver1.0 z 1024");
  }
  // Opened by name here too, and made again: the same memory.
  HANDLE opened = OpenFileMappingW(FILE_MAP_READ, FALSE, u"ShareGpsData");
  ASSERT_NE(opened, nullptr);
  const auto* again = static_cast<const char*>(MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(again, nullptr);
  EXPECT_STREQ(again, "ShareGpsData_Ver1.0");
  // The access asked for at opening limits the views, even though the object itself was made
  // writable.
  EXPECT_EQ(MapViewOfFile(opened, FILE_MAP_WRITE, 0, 0, 0), nullptr) << "opened for reading";
  HANDLE twice = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1024, u"ShareGpsData");
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Both extra handles must go before m is closed; otherwise m wouldn't be the last holder and the
  // name would stay.
  CloseHandle(twice);
  CloseHandle(opened);
  UnmapViewOfFile(again);
  // The last holder's close takes the name; its view keeps the memory.
  EXPECT_TRUE(CloseHandle(m));
  EXPECT_NE(::stat(ShmFile(space + "ShareGpsData").c_str(), &st), 0);
  EXPECT_EQ(OpenFileMappingW(FILE_MAP_READ, FALSE, u"ShareGpsData"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(view[1023], 'z');
  UnmapViewOfFile(view);
  Platform_SetObjectNamespace("");
}

// As on Windows, a named mapping lasts while any holder holds it, whoever
// made it; one left by a process that was killed (held by none) is gone for
// OpenFileMappingW and made afresh by CreateFileMappingW. An outside holder
// is a descriptor of its own with a shared lock, as another process keeps.
struct OutsideHolder {
  int fd;
  // An flock lock belongs to the open file description, so a separate shm_open counts as a
  // separate holder even inside this process.
  explicit OutsideHolder(const std::string& object) : fd(::shm_open(object.c_str(), O_RDWR, 0)) {
    if (fd >= 0) ::flock(fd, LOCK_SH);
  }
  ~OutsideHolder() {
    // This is the only descriptor for that description, so closing it also drops the lock.
    if (fd >= 0) ::close(fd);
  }
};

TEST(NamedMapping, TheNameLastsWhileAnyHolderHoldsIt) {
  const std::string space = OwnSpace("mappingtest3.");
  ASSERT_TRUE(Platform_SetObjectNamespace(space.c_str()));
  struct stat st;
  HANDLE m = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, u"Held");
  ASSERT_NE(m, nullptr);
  HANDLE o = OpenFileMappingW(FILE_MAP_READ, FALSE, u"Held");
  ASSERT_NE(o, nullptr);
  // The creator's close has no special weight: the name stays because o still holds the object.
  EXPECT_TRUE(CloseHandle(m));
  EXPECT_EQ(::stat(ShmFile(space + "Held").c_str(), &st), 0) << "the opener holds it";
  EXPECT_TRUE(CloseHandle(o));
  EXPECT_NE(::stat(ShmFile(space + "Held").c_str(), &st), 0) << "the last holder took it";
  Platform_SetObjectNamespace("");
}

TEST(NamedMapping, AnObjectHeldByNoProcessIsGoneAndMadeAfresh) {
  const std::string space = OwnSpace("mappingtest4.");
  ASSERT_TRUE(Platform_SetObjectNamespace(space.c_str()));
  // shm_open takes the name with a leading slash, while ShmFile gives the path of the same object
  // for stat.
  const std::string object = "/" + space + "Left";
  // Makes an object behind the platform's back: it takes no lock and closes its descriptor, so the
  // name and contents remain with no holder.
  auto leave = [&](const char* text) {
    const int fd = ::shm_open(object.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 64), 0);
    ASSERT_EQ(::write(fd, text, std::strlen(text) + 1), static_cast<ssize_t>(std::strlen(text) + 1));
    ::close(fd);  // its process was killed: no holder
  };
  struct stat st;
  leave("stale");
  EXPECT_EQ(OpenFileMappingW(FILE_MAP_READ, FALSE, u"Left"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The failed open also removed the leftover, which is why it has to be planted again for the
  // create below.
  EXPECT_NE(::stat(ShmFile(space + "Left").c_str(), &st), 0);
  leave("stale");
  HANDLE m = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, u"Left");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "made afresh";
  auto* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // A reused leftover would show the 's' of "stale" here.
  EXPECT_EQ(view[0], 0) << "empty";
  std::strcpy(view, "fresh");
  // Only the view goes; m stays open and keeps "fresh" alive until the outside holder has its
  // lock.
  UnmapViewOfFile(view);
  {
    // Another process holds it: this one's close leaves it, the next
    // CreateFileMappingW opens what it holds.
    OutsideHolder other(object);
    ASSERT_GE(other.fd, 0);
    // The outside holder must have its lock before this close, or m would be the last holder and
    // take the name with it.
    EXPECT_TRUE(CloseHandle(m));
    ASSERT_EQ(::stat(ShmFile(space + "Left").c_str(), &st), 0);
    m = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, u"Left");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    const auto* again = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again, "fresh");
    UnmapViewOfFile(again);
  }
  // The outside holder ended with the block above, so this close is the last one and removes the
  // name.
  EXPECT_TRUE(CloseHandle(m));
  EXPECT_NE(::stat(ShmFile(space + "Left").c_str(), &st), 0);
  Platform_SetObjectNamespace("");
}

TEST(NamedMapping, NamesThatCannotNameAnObjectAreRefused) {
  ASSERT_TRUE(Platform_SetObjectNamespace("mappingtest2."));
  // The name of 300 characters is longer than the 255 bytes Linux allows for a file name. "Empty"
  // is a valid name refused for its size, hence the different error.
  struct Case {
    std::u16string name;
    DWORD size;
    DWORD error;
  } cases[] = {
      {u"a/b", 64, ERROR_INVALID_NAME},
      {u"Global\\x", 64, ERROR_INVALID_NAME},
      {u"", 64, ERROR_INVALID_NAME},
      {std::u16string(300, u'n'), 64, ERROR_INVALID_NAME},
      {u"Empty", 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, c.size, c.name.c_str()),
              nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  test::DeviceRoot root;
  test::WriteHostFile(root.Host("f.bin"), "abc");
  HANDLE f = CreateFileForMappingW(u"\\f.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  // The file and protection would do for an unnamed mapping; it is the name that is refused, as
  // names go only with page-file memory.
  EXPECT_EQ(CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, u"Named"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  CloseHandle(f);
  // The namespace becomes part of the object's file name, so it is checked too: a slash or a space
  // is refused.
  EXPECT_FALSE(Platform_SetObjectNamespace("../x"));
  EXPECT_FALSE(Platform_SetObjectNamespace("a b"));
  Platform_SetObjectNamespace("");
}

}  // namespace
