// The place-query records the shell's query engine fills and the panel, the
// dialogs and the plug-ins read in place: the query key (20 bytes) and the
// query cursor (its fields at fixed byte offsets up to its state pointer),
// with the callbacks through which the shell hands the engine out.
//
// The cursor ends with a pointer to the engine's own search state, so its
// size follows the pointer size; the fields before it keep the offsets the
// readers use, checked below. A copy of a cursor for reading ("a 124-byte
// cursor copy") copies the place, never the state: QueryCursor_CopyPlace.
//
// Threads: a cursor belongs to whoever opened it; the engine's one search at
// a time is guarded inside the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct QueryState;  // the engine's search state, owned by the cursor

inline constexpr int32_t kQueryKindName = 0;  // search kinds of a key
inline constexpr int32_t kQueryKindCode = 1;
inline constexpr int32_t kQueryKindList = 2;  // any other value enumerates the list
inline constexpr uint8_t kQueryNoByte = 255;
inline constexpr uint16_t kQueryNoWord = 65535;
inline constexpr uint16_t kQueryAnyMap = 65535;
inline constexpr float kQueryNoPosition = -10000.0f;

// What a search looks for, at +84 of a cursor or held by the caller.
struct QueryKey {
  int32_t kind;         // kQueryKind...
  int32_t index;        // record index; -1 for none (a wanted index is reported alone)
  uint8_t level2Known;  // 255 for none, 0 when the level-2 entry is known
  uint8_t pad9;
  uint16_t level2;      // index of the level-2 entry, 65535 for none
  uint16_t mapId;       // region map number, 65535 for any
  uint8_t rank;         // byte 56 of the place record, 255 for none
  uint8_t pad15;
  uint16_t order;       // bytes 60..61 of the place record, 65535 for none
  uint16_t spare;       // 65535
};
static_assert(sizeof(QueryKey) == 20);
static_assert(offsetof(QueryKey, level2) == 10);
static_assert(offsetof(QueryKey, mapId) == 12);
static_assert(offsetof(QueryKey, rank) == 14);
static_assert(offsetof(QueryKey, order) == 16);

// Index -1, the two bytes 255 and the four words 65535; the kind stays.
inline void QueryKey_Reset(QueryKey* key) {
  key->index = -1;
  key->level2Known = kQueryNoByte;
  key->rank = kQueryNoByte;
  key->level2 = kQueryNoWord;
  key->mapId = kQueryAnyMap;
  key->order = kQueryNoWord;
  key->spare = kQueryNoWord;
}

inline constexpr int32_t kQueryShortNameSize = 12;
inline constexpr int32_t kQueryNameSize = 24;
inline constexpr int32_t kQueryCodeSize = 8;

struct QueryCursor {
  char shortName[kQueryShortNameSize];  // GisBase mode: the map's name; cleared otherwise
  char level2Name[kQueryNameSize];      // the level-2 entry the place belongs to, or empty
  char secondName[kQueryNameSize];      // empty in GisBase mode
  char placeName[kQueryNameSize];
  QueryKey key;
  char code[kQueryCodeSize];  // the place's code (not terminated when it fills the field)
  float lon;                  // kQueryNoPosition for none
  float lat;
  QueryState* state;  // the engine's; never copied
};
static_assert(offsetof(QueryCursor, level2Name) == 12);
static_assert(offsetof(QueryCursor, secondName) == 36);
static_assert(offsetof(QueryCursor, placeName) == 60);
static_assert(offsetof(QueryCursor, key) == 84);
static_assert(offsetof(QueryCursor, key.index) == 88);
static_assert(offsetof(QueryCursor, key.mapId) == 96);
static_assert(offsetof(QueryCursor, key.rank) == 98);
static_assert(offsetof(QueryCursor, key.order) == 100);
static_assert(offsetof(QueryCursor, code) == 104);
static_assert(offsetof(QueryCursor, lon) == 112);
static_assert(offsetof(QueryCursor, state) == 120);

// The place part of a cursor: every field before the state pointer.
inline constexpr size_t kQueryPlaceBytes = offsetof(QueryCursor, state);

// Copies the place of `from` into `to`, keeping `to`'s own state.
inline void QueryCursor_CopyPlace(QueryCursor* to, const QueryCursor* from) {
  if (to != from) std::memmove(to, from, kQueryPlaceBytes);
}

// A search's per-match callback: (cursor filled with the match, the
// caller's value); a negative result stops the search.
typedef int32_t (*QueryMatchFn)(QueryCursor* cursor, void* user);

// The engine as the shell hands it to the panel, the dialogs and the plug-ins.
typedef int32_t (*QueryOpenFn)(int32_t* count, QueryCursor** cursor);
typedef int32_t (*QueryCloseFn)(QueryCursor** cursor);
typedef int32_t (*QueryLocateFn)(QueryCursor* cursor, QueryCursor* destination);
typedef int32_t (*QueryRunFn)(const QueryKey* key, QueryCursor* cursor, const char* text,
                              QueryMatchFn callback, void* user);
typedef int32_t (*QuerySeekIndexFn)(QueryKey* key, QueryCursor* cursor);
