#include "kit/pkg.h"

#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>

#include "kit/busy.h"
#include "kit/le_bytes.h"
#include "kit/saturate.h"
#include "platform/platform.h"
#include "platform/read_at.h"

namespace kit {
namespace {

// Busy flags of this deliverable's copy of the reader. Waiting only costs
// latency, so the flags are polled every millisecond.
int32_t g_openBusy = 0;
int32_t g_groupBusy = 0;
int32_t g_readBusy = 0;
int32_t g_seekBusy = 0;
constexpr DWORD kBusyPollMs = 1;

constexpr uint64_t kHeaderSize = 336;
constexpr uint64_t kCountAt = 320;
constexpr uint64_t kGroupCountAt = 336;
constexpr uint64_t kGroupTableAt = 344;
constexpr uint64_t kEntryBytes = sizeof(PkgEntry);
constexpr size_t kMagicLength = sizeof(kPkgMagic) - 1;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool HasMagic(const char* header) { return std::memcmp(header, kPkgMagic, kMagicLength) == 0; }

bool HasFile(const PkgArchive* a) { return a->file != INVALID_HANDLE_VALUE && a->file != nullptr; }

std::atomic_ref<int32_t> Current(PkgArchive* a) { return std::atomic_ref<int32_t>(a->current); }

std::atomic_ref<uint32_t> Position(PkgEntry* e) { return std::atomic_ref<uint32_t>(e->pos); }

// The archive part of an ArchivePath (before the first comma), as written
// and upper-cased.
struct ArchivePart {
  char written[kPkgPathMax];
  char upper[kPkgPathMax];
  bool hasEntry;  // a comma follows: the file is an archive, not a plain file
};

bool SplitPath(const char* path, ArchivePart* out) {
  if (!path) return false;
  size_t length = strnlen(path, kPkgPathMax);
  if (length >= static_cast<size_t>(kPkgPathMax)) return false;
  const char* comma = static_cast<const char*>(std::memchr(path, ',', length));
  size_t archiveLength = comma ? static_cast<size_t>(comma - path) : length;
  std::memset(out, 0, sizeof *out);
  for (size_t i = 0; i < archiveLength; ++i) {
    out->written[i] = path[i];
    out->upper[i] = Upper(path[i]);
  }
  out->hasEntry = comma != nullptr;
  return true;
}

// The query of a lookup: the text after the first comma, or all of it.
const char* QueryOf(const char* name) {
  const char* comma = std::strchr(name, ',');
  return comma ? comma + 1 : name;
}

// Whether `text`, upper-cased, equals `field` (upper-case, NUL-terminated
// within `fieldSize` bytes or filling it).
bool EqualsUpper(const char* field, size_t fieldSize, const char* text, size_t length) {
  if (length > fieldSize) return false;
  for (size_t i = 0; i < length; ++i)
    if (Upper(field[i]) != text[i]) return false;
  return length == fieldSize || field[length] == '\0';
}

// The quick test of a lookup: a few characters near the query's end, each
// equal to the query's or to its lower-case form.
bool QuickMatch(const char* name, const char* query, size_t length) {
  static constexpr size_t kFromEnd[] = {5, 6, 3, 1};
  for (size_t back : kFromEnd) {
    if (length < back) continue;
    auto n = static_cast<unsigned char>(name[length - back]);
    auto q = static_cast<unsigned char>(query[length - back]);
    if (n != q && n != static_cast<unsigned char>(q + 32)) return false;
  }
  return true;
}

// One read of at most kPkgReadPiece bytes: through the archive's reader when
// it has one, else through the file's handle.
inline int64_t ReadPiece(HANDLE file, intptr_t reader, void* into, uint32_t count,
                         uint64_t offset) {
  return reader >= 0 ? Platform_ReadAtInline(reader, into, count, offset)
                     : PkgFile_Read(file, into, count, offset);
}

// Reads `count` bytes at `offset` in pieces of at most 1 MB; returns the
// bytes really read (short at the end of the file), -1 when nothing could be.
int64_t ReadPieces(HANDLE file, void* buffer, uint64_t count, uint64_t offset,
                   intptr_t reader = -1) {
  uint64_t done = 0;
  while (done < count) {
    auto piece = static_cast<uint32_t>(std::min<uint64_t>(count - done, kPkgReadPiece));
    int64_t got = ReadPiece(file, reader, static_cast<char*>(buffer) + done, piece, offset + done);
    if (got < 0) return done ? static_cast<int64_t>(done) : -1;
    done += static_cast<uint64_t>(got);
    if (got < piece) break;
  }
  return static_cast<int64_t>(done);
}

bool ReadExact(HANDLE file, void* buffer, uint64_t count, uint64_t offset) {
  return ReadPieces(file, buffer, count, offset) == static_cast<int64_t>(count);
}

void ReleaseContents(PkgArchive* a) {
  delete[] a->groups;
  delete[] a->entries;
  if (HasFile(a)) PkgFile_Close(a->file);
  Platform_CloseReader(a->reader);
  *a = PkgArchive{};
  a->file = INVALID_HANDLE_VALUE;
  a->current = -1;
}

// A record emptied for a new archive: the one passed in, or a new one.
PkgArchive* EmptyRecord(PkgArchive* a) {
  if (!a) a = new (std::nothrow) PkgArchive{};
  if (a) ReleaseContents(a);
  return a;
}

bool HoldsArchive(const PkgArchive* a, const ArchivePart& part) {
  return a && HasFile(a) && a->plain == !part.hasEntry && a->entries &&
         std::strcmp(a->path, part.upper) == 0;
}

// The group index that follows the header of an archive with the magic;
// returns the offset of the entry table, 0 when the index is corrupt.
uint64_t LoadGroups(PkgArchive* a, int32_t entryCount, uint64_t fileSize) {
  unsigned char head[8];
  if (!ReadExact(a->file, head, sizeof head, kGroupCountAt)) return 0;
  int32_t groupCount = LoadLeI32(head);
  if (groupCount < 0) return 0;
  uint64_t tableAt = kGroupTableAt + 4 * static_cast<uint64_t>(groupCount);
  if (tableAt > fileSize) return 0;
  if (groupCount > 0) {
    a->groups = new (std::nothrow) int32_t[static_cast<size_t>(groupCount)];
    if (!a->groups) return 0;
    auto* raw = reinterpret_cast<unsigned char*>(a->groups);
    if (!ReadExact(a->file, raw, tableAt - kGroupTableAt, kGroupTableAt)) return 0;
    for (int32_t g = 0; g < groupCount; ++g) {
      int32_t first = LoadLeI32(raw + 4 * static_cast<size_t>(g));
      if (first < 0 || first > entryCount) return 0;
      a->groups[g] = first;
    }
  }
  a->groupCount = groupCount;
  return tableAt;
}

// An entry whose data would lie past the file refuses the archive, or with
// `keepSound` is kept dead (no name, no bytes) and counted in `damaged`.
bool LoadEntries(PkgArchive* a, int32_t count, uint64_t tableAt, uint64_t fileSize, bool keepSound) {
  uint64_t tableBytes = kEntryBytes * static_cast<uint64_t>(count);
  if (tableAt + tableBytes > fileSize) return false;
  a->entries = new (std::nothrow) PkgEntry[static_cast<size_t>(count)];
  if (!a->entries) return false;
  auto* raw = reinterpret_cast<unsigned char*>(a->entries);
  if (!ReadExact(a->file, raw, tableBytes, tableAt)) return false;
  for (int32_t i = 0; i < count; ++i) {
    PkgEntry& e = a->entries[i];
    const unsigned char* r = raw + kEntryBytes * static_cast<size_t>(i);
    uint32_t offset = LoadLeU32(r + 64), size = LoadLeU32(r + 68);
    if (static_cast<uint64_t>(offset) + size > fileSize) {
      if (!keepSound) return false;
      std::memset(e.name, 0, sizeof e.name);
      offset = size = 0;
      ++a->damaged;
    }
    e.offset = offset;
    e.size = size;
    e.pos = 0;
  }
  a->entryCount = count;
  return true;
}

bool LoadArchive(PkgArchive* a, uint64_t fileSize, bool keepSound) {
  unsigned char head[kHeaderSize];
  if (!ReadExact(a->file, head, kHeaderSize, 0)) return false;
  std::memcpy(a->header, head, sizeof a->header);
  a->header[sizeof a->header - 1] = '\0';
  int32_t count = std::max(LoadLeI32(head + kCountAt), 1);
  uint64_t tableAt = kHeaderSize;
  if (HasMagic(a->header)) {
    tableAt = LoadGroups(a, count, fileSize);
    if (tableAt == 0) return false;
  }
  return LoadEntries(a, count, tableAt, fileSize, keepSound);
}

// A plain file: one entry over the whole file, found by the stored path.
bool LoadPlain(PkgArchive* a, uint64_t fileSize) {
  if (fileSize > UINT32_MAX) return false;
  a->entries = new (std::nothrow) PkgEntry[1]{};
  if (!a->entries) return false;
  std::memcpy(a->entries[0].name, a->path, std::min<size_t>(std::strlen(a->path), kPkgNameSize - 1));
  a->entries[0].size = static_cast<uint32_t>(fileSize);
  a->entryCount = 1;
  a->plain = 1;
  return true;
}

bool Load(PkgArchive* a, const ArchivePart& part, bool keepSound) {
  WCHAR wide[kPkgPathMax];
  if (!Pkg_PathToWide(part.written, wide)) return false;
  a->file = PkgFile_Open(wide);
  if (!HasFile(a)) return false;
  a->reader = Platform_OpenReader(a->file);
  int64_t fileSize = PkgFile_Seek(a->file, 0, FILE_END);
  if (fileSize < 0) return false;
  std::memcpy(a->path, part.upper, sizeof a->path);
  auto size = static_cast<uint64_t>(fileSize);
  return part.hasEntry ? LoadArchive(a, size, keepSound) : LoadPlain(a, size);
}

// Makes an entry (or none, -1) the current one; an entry opened is rewound.
void Select(PkgArchive* a, int32_t index) {
  Current(a).store(index);
  if (index < 0) return;
  PkgEntry* e = &a->entries[index];
  Position(e).store(0);
  PkgFile_Seek(a->file, e->offset, FILE_BEGIN);
}

PkgArchive* OpenUnderFlag(PkgArchive* a, const char* path, bool keepSound = false) {
  ArchivePart part;
  if (!SplitPath(path, &part)) return Pkg_Close(a);
  if (!HoldsArchive(a, part)) {
    a = EmptyRecord(a);
    if (!a || !Load(a, part, keepSound)) return Pkg_Close(a);
  }
  Select(a, Pkg_FindEntry(a, path, 0, -1));
  return a;
}

// The entry a read or seek works on (see Pkg_Read), or null.
PkgEntry* ChooseEntry(PkgArchive* a, const char* name, int32_t index) {
  if (!a || !HasFile(a) || !a->entries || a->entryCount < 1 || index >= a->entryCount)
    return nullptr;
  int32_t chosen;
  if (name) {
    chosen = Pkg_FindEntry(a, name, 0, -1);
    if (chosen < 0) return nullptr;
    Current(a).store(chosen);
  } else if (index >= 0) {
    chosen = index;
    Current(a).store(chosen);
  } else {
    chosen = Current(a).load();
    if (chosen < 0 || chosen >= a->entryCount) return nullptr;
  }
  return &a->entries[chosen];
}

}  // namespace

PkgArchive* Pkg_Open(PkgArchive* archive, const char* path, const char*) {
  BusyGuard busy(&g_openBusy, kBusyPollMs);
  return OpenUnderFlag(archive, path);
}

PkgArchive* Pkg_OpenKeepingSound(PkgArchive* archive, const char* path) {
  BusyGuard busy(&g_openBusy, kBusyPollMs);
  return OpenUnderFlag(archive, path, true);
}

PkgArchive* Pkg_OpenInGroup(PkgArchive* archive, int32_t group, const char* path,
                            const char* mode) {
  BusyGuard busy(&g_groupBusy, kBusyPollMs);
  {
    BusyGuard opening(&g_openBusy, kBusyPollMs);
    ArchivePart part;
    if (SplitPath(path, &part) && part.hasEntry && HoldsArchive(archive, part) &&
        HasMagic(archive->header) && group >= 0 && group < archive->groupCount) {
      bool last = group == archive->groupCount - 1;
      int32_t end = last ? archive->entryCount : archive->groups[archive->groupCount - 1] + 1;
      int32_t hit = Pkg_FindEntry(archive, path, archive->groups[group], end);
      if (hit >= 0) {
        Select(archive, hit);
        return archive;
      }
    }
  }
  return Pkg_Open(archive, path, mode);
}

int32_t Pkg_Read(PkgArchive* archive, const char* name, int32_t index, void* buffer,
                 int32_t count) {
  BusyGuard busy(&g_readBusy, kBusyPollMs);
  PkgEntry* e = ChooseEntry(archive, name, index);
  if (!e) return -1;
  if (count < 1) return count;
  uint32_t pos = std::min(Position(e).load(), e->size);
  auto wanted = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint32_t>(count), e->size - pos));
  if (wanted == 0) return 0;
  // A read of one piece goes straight to the reader: no frame of ours lies
  // between the caller and the system call but this one.
  const uint64_t at = static_cast<uint64_t>(e->offset) + pos;
  const int64_t got = wanted <= kPkgReadPiece
                          ? ReadPiece(archive->file, archive->reader, buffer, wanted, at)
                          : ReadPieces(archive->file, buffer, wanted, at, archive->reader);
  if (got < 0) return -1;
  Position(e).store(pos + static_cast<uint32_t>(got));
  return static_cast<int32_t>(got);
}

int32_t Pkg_Seek(PkgArchive* archive, const char* name, int32_t index, int32_t offset,
                 int32_t origin) {
  BusyGuard busy(&g_seekBusy, kBusyPollMs);
  PkgEntry* e = ChooseEntry(archive, name, index);
  if (!e) return -1;
  int64_t size = e->size;
  int64_t pos = origin == 0 ? 0 : origin == 2 ? size : std::min<int64_t>(Position(e).load(), size);
  int64_t target = pos + offset;
  int64_t moved = target < 0 || target > size ? size - pos : offset;
  pos += moved;
  Position(e).store(static_cast<uint32_t>(pos));
  PkgFile_Seek(archive->file, e->offset + pos, FILE_BEGIN);
  return ClampI32(moved);
}

PkgArchive* Pkg_Close(PkgArchive* archive) {
  if (!archive) return nullptr;
  ReleaseContents(archive);
  delete archive;
  return nullptr;
}

int32_t Pkg_FindEntry(const PkgArchive* archive, const char* name, int32_t first, int32_t end) {
  if (!archive || !name || archive->entryCount <= 0 || !archive->entries) return -1;
  if (end < 0 || end > archive->entryCount) end = archive->entryCount;
  first = std::max(first, 0);
  // A plain file's entry is found by its whole path, an entry by its name.
  const bool plain = archive->plain != 0;
  const size_t capacity = plain ? kPkgPathMax : kPkgNameSize;
  const char* query = QueryOf(name);
  size_t length = strnlen(query, capacity);
  if (length >= capacity) return -1;
  char upper[kPkgPathMax];
  for (size_t i = 0; i < length; ++i) upper[i] = Upper(query[i]);
  if (plain)
    return first == 0 && end > 0 && EqualsUpper(archive->path, capacity, upper, length) ? 0 : -1;
  for (int32_t i = first; i < end; ++i) {
    const char* entryName = archive->entries[i].name;
    if (QuickMatch(entryName, upper, length) && EqualsUpper(entryName, kPkgNameSize, upper, length))
      return i;
  }
  return -1;
}

HANDLE PkgFile_Open(const WCHAR* path) {
  return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

int64_t PkgFile_Read(HANDLE file, void* buffer, uint32_t count, uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(file, buffer, count, &got, &at)) return -1;
  return got;
}

int64_t PkgFile_Seek(HANDLE file, int64_t distance, DWORD origin) {
  auto wide = static_cast<uint64_t>(distance);
  auto high = static_cast<LONG>(wide >> 32);
  SetLastError(ERROR_SUCCESS);
  DWORD low = SetFilePointer(file, static_cast<LONG>(wide), &high, origin);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return -1;
  return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32 | low);
}

void PkgFile_Close(HANDLE file) { CloseHandle(file); }

bool Pkg_PathToWide(const char* path, WCHAR* wide) {
  std::memset(wide, 0, sizeof(WCHAR) * kPkgPathMax);
  if (!path) return false;
  return MultiByteToWideChar(CP_ACP, 0, path, -1, wide, kPkgPathMax) > 0;
}

int64_t File_Size(FILE* stream) {
  if (!stream) return -1;
  off_t here = ftello(stream);
  if (here < 0 || fseeko(stream, 0, SEEK_END) != 0) return -1;
  off_t end = ftello(stream);
  fseeko(stream, here, SEEK_SET);
  return end;
}

}  // namespace kit
