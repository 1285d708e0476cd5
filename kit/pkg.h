// Package archive reader: every data file is read through it, whether an
// entry of a package archive or a loose file served as an archive of one
// entry.
//
// An ArchivePath names a data item: the archive file's path, a comma and the
// entry name (the first comma splits), at most 255 characters. Without a comma
// the whole text is the path of a plain file. Entry names are matched without
// regard to the case of ASCII letters.
//
// Archive file (integers 32-bit little-endian):
//   0    header text, 64 bytes, NUL-terminated; an archive with a group index
//        begins with kPkgMagic followed by its version ("ROAVEL_MAP_PKG 2.0.0.2")
//   320  i32 entry count N (a count below 1 is read as 1)
//   336  with the magic: i32 group count G, a reserved word, then G i32 indexes
//        of the first entry of each group
//   336, or 344 + 4 G with the magic: N PkgEntry records
// Every count, index, offset and size is checked against the file's real size
// when the archive is opened; an archive that fails a check does not open.
//
// Threads: Pkg_Open, Pkg_OpenInGroup, Pkg_Read and Pkg_Seek each hold their
// own busy flag of the deliverable (all reads are serialised, a read may run
// beside a seek or an open). Reads are positional and every entry keeps its
// own read position, so reads and seeks of one record from several threads
// do not disturb each other. Entry reads go through the archive's own reader
// of its file, so a small read costs little more than the system's read. Re-filling a record with another archive while
// another thread reads through it is the caller's fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/win_types.h"

namespace kit {

inline constexpr char kPkgMagic[] = "ROAVEL_MAP_PKG ";  // 15 characters, the last a blank
inline constexpr int kPkgPathMax = 256;                 // paths hold at most 255 characters
inline constexpr int kPkgNameSize = 64;                 // entry names hold at most 63
inline constexpr uint32_t kPkgReadPiece = 1048576;      // large reads go out in 1 MB pieces

// One entry of the table, 76 bytes in the file and in memory.
struct PkgEntry {
  char name[kPkgNameSize];  // NUL-terminated within the field, any case
  uint32_t offset;          // data start from the start of the archive file
  uint32_t size;            // data size in bytes
  uint32_t pos;             // reserved in the file; in memory the read position (0..size)
};
static_assert(sizeof(PkgEntry) == 76);
static_assert(offsetof(PkgEntry, offset) == 64);
static_assert(offsetof(PkgEntry, size) == 68);
static_assert(offsetof(PkgEntry, pos) == 72);

// An open archive, allocated by Pkg_Open and released by Pkg_Close.
struct PkgArchive {
  char header[64];          // header text as read (always terminated); zero for a plain file
  char path[kPkgPathMax];   // archive part of the ArchivePath, ASCII letters upper-cased
  int32_t entryCount;
  HANDLE file;              // INVALID_HANDLE_VALUE when none
  int32_t current;          // current entry index, -1 when none is selected
  PkgEntry* entries;        // entryCount records, owned
  int32_t groupCount;       // with the magic: groups of the index
  int32_t* groups;          // with the magic and groupCount > 0: first entry of each group, owned
  int32_t plain;            // 1 when the record serves a plain file; its entry is found by `path`
  intptr_t reader = -1;     // the file's positional reader (Platform_OpenReader), or -1
  int32_t damaged = 0;      // entries kept dead by Pkg_OpenKeepingSound
};

// Opens the entry an ArchivePath names. `archive` is a record to reuse (kept
// as it is when it holds the same archive, re-filled for another) or null.
// Returns the record, or null when the path is too long, the file does not
// open or the archive is corrupt; a record passed in is then released. When
// the entry is absent the record comes back with current == -1. The mode text
// is not used: archives are always read-only.
PkgArchive* Pkg_Open(PkgArchive* archive, const char* path, const char* mode);

// As Pkg_Open, but an entry whose data lies past the end of the file does
// not refuse the archive: it is kept without a name or bytes (never found,
// reads nothing) and counted in `damaged`, and the sound entries serve.
// For data the user would rather see in part than not at all (a skin); the
// record stays so for later Pkg_Open calls on the same archive.
PkgArchive* Pkg_OpenKeepingSound(PkgArchive* archive, const char* path);

// As Pkg_Open, looking for the entry from the first entry of a group when the
// record already holds the named archive; otherwise, or on a miss, the result
// of Pkg_Open. A search in a group other than the last runs up to the first
// entry of the last group (inclusive); the last group's runs to the end.
PkgArchive* Pkg_OpenInGroup(PkgArchive* archive, int32_t group, const char* path,
                            const char* mode);

// Reads up to `count` bytes of an entry at its read position and advances the
// position by the bytes read; returns them, or -1 when there is no record,
// file or entry. The entry is the one `name` names (after its first comma, if
// any), else entry `index` when it is 0 or more, else the current entry; a
// named or indexed entry becomes the current one. Reads stop at the entry's
// end; a count below 1 reads nothing and is returned as it is.
int32_t Pkg_Read(PkgArchive* archive, const char* name, int32_t index, void* buffer,
                 int32_t count);

// Moves the read position of the entry chosen as for Pkg_Read: origin 0 from
// the entry's start, 1 from the position, 2 from its end. A move that would
// pass either end leaves the position at the entry's end. Returns the
// distance moved (saturated to the i32 range), or -1 when there is no entry.
int32_t Pkg_Seek(PkgArchive* archive, const char* name, int32_t index, int32_t offset,
                 int32_t origin);

// Releases the record, its tables and its file; returns null for the caller
// to store over its pointer.
PkgArchive* Pkg_Close(PkgArchive* archive);

// Index of the first entry in [first, end) whose name equals the text after
// the first comma of `name` (all of it without a comma), ASCII case ignored;
// -1 when none. An end below 0 or above the entry count means the entry
// count. A plain file's entry is found by its whole stored path.
int32_t Pkg_FindEntry(const PkgArchive* archive, const char* name, int32_t first, int32_t end);

// The file layer under the reader.
HANDLE PkgFile_Open(const WCHAR* path);
// Positional read at a 64-bit file offset; returns the bytes really read, -1 on failure.
int64_t PkgFile_Read(HANDLE file, void* buffer, uint32_t count, uint64_t offset);
// Moves the file pointer (origin FILE_BEGIN, FILE_CURRENT or FILE_END);
// returns the new 64-bit position, -1 on failure.
int64_t PkgFile_Seek(HANDLE file, int64_t distance, DWORD origin);
void PkgFile_Close(HANDLE file);

// Converts an ANSI path (system ANSI code page) into `wide`, a buffer of
// kPkgPathMax characters that is zeroed first; false when it does not convert
// or does not fit.
bool Pkg_PathToWide(const char* path, WCHAR* wide);

// The length of a stdio stream, found by seeking to its end; the position is
// put back. -1 on failure.
int64_t File_Size(FILE* stream);

}  // namespace kit
