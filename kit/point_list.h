// Point lists: small named lists of 60-byte point records (recent
// destinations, home points), kept in the caller's record and mirrored in
// their own file, which is rewritten after every change.
//
// File (little-endian): the eight characters "Ver4.0.B" (files that begin
// "Ver4.0.A" read the same), no zero; i32 count; count records of float x,
// float y and 52 bytes of caller data.
//
// Threads: the caller's; a list is not shared between threads while it
// changes. A save writes a temporary file beside the list's file, flushes it
// and renames it over the old one, so a failed write or a power cut keeps
// the previous list whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

// One point: two float coordinates and 52 bytes of caller data.
struct PointRecord {
  float x;
  float y;
  uint8_t data[52];
};
static_assert(sizeof(PointRecord) == 60);

inline constexpr int32_t kPointPathSize = 128;  // the path and its zero
inline constexpr char kPointListDefaultPath[] = "FriendMap";
inline constexpr char kPointListVersion[] = "Ver4.0.B";      // written
inline constexpr char kPointListOldVersion[] = "Ver4.0.A";   // read as well
inline constexpr int32_t kPointListVersionSize = 8;
inline constexpr int32_t kPointListHeaderSize = 12;  // version and count
inline constexpr int32_t kPointRecordSize = 60;

struct PointList {
  char path[kPointPathSize];  // the file (8-bit, system code page); "FriendMap" after init or reset
  int32_t count;
  PointRecord* records;  // count records in one heap block, owned; none when empty
  int32_t current;       // the record PointList_Replace overwrites, set by callers
  PointRecord pending;   // what append, insert and replace copy in, filled by callers
};

// Path "FriendMap", no records (nothing is freed); returns 0.
int32_t PointList_Init(PointList* list);
// Path "FriendMap", the records freed; returns 1.
int32_t PointList_Reset(PointList* list);
// Writes the file; when it cannot be written the old file stays as it was.
void PointList_Save(PointList* list);
// Reads the file in place of the records. A missing, foreign, unknown or
// short file (one that does not hold 12 + 60 x count bytes) gives an empty
// list.
void PointList_Load(PointList* list);
// How a careful load went.
enum class PointListRead : int32_t {
  kWhole,    // the file as written, or no file at all: nothing to tell
  kDamaged,  // records the file lacks or the check refused are left out
  kRefused,  // present but no point list (foreign, cut in its header, a negative count): empty
};
// Whether a record may be used; null keeps every whole record.
using PointRecordCheck = bool (*)(const PointRecord& record);
// As PointList_Load, but keeps what is sound: of a file cut short (or whose
// count passes its end) the whole records it holds, and of those the ones
// `keep` takes. A damaged file is rewritten at once with the records kept
// (a temporary file renamed over it; the old file stays when that fails),
// so the file matches the list again and the damage is told once; a
// refused file is left as it is. The caller tells the user of a damaged or
// refused file.
PointListRead PointList_LoadSound(PointList* list, PointRecordCheck keep);
// After a careful load: a damaged or refused file told in a message window
// naming it and what is used instead (nothing for a whole one).
void PointList_TellDamage(const PointList* list, PointListRead read);

// Whether x and y are finite longitude and latitude degrees on the globe.
bool PointRecord_OnGlobe(float x, float y);
// Whether the `size` bytes of `field`, up to its zero, are text of the
// system code page: no control character and no byte without a character,
// save one lead byte at the very end (a name cut inside a character).
bool PointRecord_NameSound(const uint8_t* field, size_t size);

// Puts x and y into the pending record, appends a copy of it and saves.
// `spare` is not used.
void PointList_Append(PointList* list, float x, float y, intptr_t spare);
// Inserts a copy of the pending record at the index (below 0: at 0; at or
// past the end: appended) and saves.
void PointList_Insert(PointList* list, int32_t index);
// Removes the record at the index, or all of them for a negative index, and
// saves; returns the index, or -2 (nothing changes) at or past the end.
int32_t PointList_Delete(PointList* list, int32_t index);
// Copies the pending record over record `current` and saves; returns the
// index, or -1 (nothing changes) when it is outside the list.
int32_t PointList_Replace(PointList* list);

}  // namespace kit
