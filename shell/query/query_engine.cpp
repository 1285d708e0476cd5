/*
 * Answers place queries from the map folder's region file or, when that is not taken, from the
 * list in the map package. Opening a cursor picks the source; a run then chooses name, code or
 * plain listing by the key's kind, fills the same cursor for each match and hands it to the
 * callback. Searches take turns through a process-wide busy word, and a run with null text asks
 * the cursor's search to stop. The bound engine supplies the folder, the current map and the code
 * page, so binding comes before opening.
 */
#include "shell/query/query_engine.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base_api.h"
#include "kit/busy.h"
#include "kit/code_page.h"
#include "kit/geodesy.h"
#include "kit/le_bytes.h"
#include "kit/pkg.h"
#include "kit/search_key.h"
#include "kit/zeroed.h"
#include "platform/platform.h"
#include "shell/query/maplist_file.h"

// The search state of one cursor.
struct QueryState {
  int32_t run;   // 1 while a search runs; -1 asks it to stop
  int32_t mode;  // 1 "MapList.Dat", 0 the GisBase list
  MapListFile file;
  kit::PkgArchive* archive;  // the file or member being read
  int64_t gisBaseCount;
  int64_t chunkReads;
  uint32_t cachedMap;  // the last map id looked up in the region tree, and its entry
  int32_t cachedLevel2;
};

namespace {

constexpr int32_t kGisBaseBytes = 216;
constexpr int32_t kGisLevel2Name = 21;  // texts copied into a cursor
constexpr int32_t kGisPlaceName = 63;
constexpr int32_t kGisShortName = 84;
constexpr DWORD kBusyPollMs = 100;
constexpr DWORD kChunkPauseMs = 1;

std::atomic<MapEngine*> g_engine{nullptr};
std::atomic<QueryCursor*> g_currentPlace{nullptr};
int32_t g_busy = 0;                    // one search at a time in the process
std::atomic<DWORD> g_busyThread{0};    // the thread that holds it

// The field is a plain integer in zeroed memory, yet a stop request may write it while the
// searching thread polls it, so both sides go through an atomic reference.
int32_t RunWord(QueryState* s) { return std::atomic_ref<int32_t>(s->run).load(); }
void SetRunWord(QueryState* s, int32_t v) { std::atomic_ref<int32_t>(s->run).store(v); }
bool Running(QueryState* s) { return RunWord(s) == 1; }

// The map folder, as the catalogue holds it; empty when unbound.
std::string MapFolder() {
  // Loaded once into a local, so a bind in the meantime cannot mix two engines within one call.
  MapEngine* engine = g_engine.load();
  if (!engine || !engine->catalog) return {};
  const char* dir = engine->catalog->mapDir;
  return std::string(dir, strnlen(dir, sizeof engine->catalog->mapDir));
}

int32_t CurrentMap() {
  MapEngine* engine = g_engine.load();
  return engine && engine->catalog ? engine->catalog->currentIndex : -1;
}

// Case folding and the key of the map code page and its variant.
struct KeyRules {
  const kit::CodePageTable* table = nullptr;
  int32_t codePage = kit::kCodePageGbk;
  int32_t variant = 0;
};

KeyRules Rules() {
  KeyRules r;
  MapEngine* engine = g_engine.load();
  if (engine && engine->draw) {
    r.codePage = engine->draw->codePage;
    r.variant = engine->draw->codePageVariant;
  }
  if (engine) r.table = engine->codePage;
  return r;
}

// The normalised key of at most `bytes` of a text (cut on a character
// boundary of the map code page): case folded, then keyed.
void KeyOf(const KeyRules& rules, const char* text, size_t bytes, char key[kit::kCodePageKey]) {
  // Starts zeroed and is filled to at most one byte less than its size, so the copied text stays
  // terminated.
  char cut[kit::kCodePageKey] = {};
  size_t n = 0;
  const size_t limit = std::min<size_t>(bytes, sizeof cut - 1);
  // With a limit of 3 and two double-byte characters, n reaches 2 and stops, as 2 + 2 exceeds 3. A
  // lead byte followed by the terminator is dropped as well, so no half character reaches the
  // folding.
  while (n < limit && text[n]) {
    const size_t width =
        rules.codePage == kit::kCodePageGbk && static_cast<uint8_t>(text[n]) >= 0x81 ? 2 : 1;
    if (n + width > limit || (width == 2 && !text[n + 1])) break;
    n += width;
  }
  std::memcpy(cut, text, n);
  kit::CodePage_FoldCase(rules.table, cut);
  kit::CodePage_NormalizeKeyInto(rules.codePage, rules.variant, cut, -1, key);
}

// -1, 0 or 1 as the record's key sorts before, at or after the text's key
// over the text key's length (0: the record's key begins with the text's).
int ComparePrefix(const char* recordKey, const char* textKey) {
  // Only the text key's length counts: "PARIS" against "PAR" gives 0, and an empty text key
  // matches every record.
  const size_t n = std::strlen(textKey);
  const int c = std::strncmp(recordKey, textKey, n);  // bytes compare unsigned
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool ReadRecords(QueryState* s, const MapListBlock& block, int32_t bytes, int64_t first,
                 int64_t count, uint8_t* out) {
  // Counts attempts, single-record reads included, whether or not they succeed.
  ++s->chunkReads;
  return MapList_ReadRecords(&s->archive, block, bytes, first, count, out);
}

int32_t Level2Of(QueryState* s, uint32_t mapId) {
  // Neighbouring records often share a map, and the lookup walks the whole tree, so the last
  // answer is kept, a -1 for an unknown map included.
  if (s->cachedMap != mapId) {
    s->cachedMap = mapId;
    s->cachedLevel2 = MapList_Level2OfMap(&s->file, mapId);
  }
  return s->cachedLevel2;
}

void CopyField(char* to, size_t toSize, const uint8_t* from, size_t fromSize) {
  // A zero byte is sure to follow the text only where the target is larger than the source field.
  std::memset(to, 0, toSize);
  std::memcpy(to, from, std::min(toSize, fromSize));
}

// A cursor filled from place record `index` of a block.
void FillFromPlace(QueryState* s, QueryCursor* c, int64_t index, const uint8_t* rec) {
  QueryKey_Reset(&c->key);
  c->key.index = static_cast<int32_t>(index);
  c->key.level2Known = 0;
  const uint16_t mapId = kit::LoadLeU16(rec + kPlaceMapId);
  const int32_t level2 = Level2Of(s, mapId);
  std::memset(c->level2Name, 0, sizeof c->level2Name);
  // A map the region tree does not know leaves the level-2 name blank and the key's entry as the
  // reset left it.
  if (level2 >= 0) {
    c->key.level2 = static_cast<uint16_t>(level2);
    CopyField(c->level2Name, sizeof c->level2Name,
              s->file.level2 + static_cast<size_t>(level2) * kMapListLevel2Bytes + kLevel2Name,
              kQueryNameSize);
  }
  c->key.mapId = mapId;
  c->key.rank = rec[kPlaceRank];
  c->key.order = kit::LoadLeU16(rec + kPlaceOrder);
  std::memset(c->shortName, 0, sizeof c->shortName);
  std::memset(c->secondName, 0, sizeof c->secondName);
  CopyField(c->placeName, sizeof c->placeName, rec + kPlaceName, kQueryNameSize);
  c->lon = kit::LoadLeF32(rec + kPlaceLon);
  c->lat = kit::LoadLeF32(rec + kPlaceLat);
  std::memcpy(c->code, rec + kPlaceCode, kQueryCodeSize);
}

bool MapWanted(const QueryKey& key, uint16_t mapId) {
  return key.mapId == kQueryAnyMap || key.mapId == mapId;
}

// Hands a match to the caller: false ends the search (a negative answer,
// or the first match without a callback).
bool Report(QueryCursor* c, QueryMatchFn callback, void* user) {
  return callback && callback(c, user) >= 0;
}

// Reads a block forward from `first` in chunks, handing each record to
// `visit` (index, record) until it answers false.
template <class Visit>
void ScanForward(QueryState* s, const MapListBlock& block, int32_t bytes, int64_t first,
                 int32_t chunkRecords, Visit visit) {
  // One buffer serves all chunks, so a record pointer is good only during its visit; visitors copy
  // what they keep.
  std::vector<uint8_t> chunk(static_cast<size_t>(chunkRecords) * bytes);
  for (int64_t at = first; at < block.count && Running(s); at += chunkRecords) {
    // Pauses between chunks, not before the first, so a search that ends within one chunk is not
    // delayed.
    if (at != first) Sleep(kChunkPauseMs);
    // 4,500 records in chunks of 2,000 are read as 2,000, 2,000 and 500. A failed read ends the
    // scan without telling the caller.
    const int64_t n = std::min<int64_t>(chunkRecords, block.count - at);
    if (!ReadRecords(s, block, bytes, at, n, chunk.data())) return;
    for (int64_t i = 0; i < n; ++i) {
      if (!Running(s) || !visit(at + i, chunk.data() + i * bytes)) return;
    }
  }
}

// The first record of a sorted block whose key begins with the text's key,
// or -1: bisection, then steps back 2,000 records at a time while the
// record there still matches.
template <class KeyAt>
int64_t FindRunStart(QueryState* s, const MapListBlock& block, int32_t bytes, const char* textKey,
                     KeyAt keyAt) {
  std::vector<uint8_t> rec(bytes);
  char key[kit::kCodePageKey];
  // False has two meanings, told apart by `order`: the caller sets it to 0 beforehand, and it is
  // still 0 only when the record could not be read.
  auto matchesAt = [&](int64_t i, int* order) {
    if (!ReadRecords(s, block, bytes, i, 1, rec.data())) return false;
    keyAt(rec.data(), key);
    *order = ComparePrefix(key, textKey);
    return *order == 0;
  };
  int64_t lo = 0, hi = block.count - 1, found = -1;
  while (lo <= hi && Running(s)) {
    const int64_t mid = lo + (hi - lo) / 2;
    int order = 0;
    if (matchesAt(mid, &order)) {
      found = mid;
      break;
    }
    if (order == 0) return -1;  // unreadable
    if (order < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  if (found < 0) return -1;
  // The result lies at or before the run's first record, not always on it. For a hit at 5,000 in a
  // run that begins at 1,500, record 3,000 matches and 1,000 does not, so 1,000 is returned. The
  // callers scan forward from there and pass over records until the first match.
  int64_t start = found - kQueryChunkRecords;
  int order = 0;
  while (start > 0 && Running(s) && matchesAt(start, &order)) start -= kQueryChunkRecords;
  // The last step may go below the block's start.
  return std::max<int64_t>(start, 0);
}

int32_t NameSearch(QueryState* s, QueryCursor* c, const QueryKey& key, const char* text,
                   QueryMatchFn callback, void* user) {
  const MapListBlock& names = s->file.names;
  uint8_t rec[kMapListPlaceBytes];
  // A set index asks for that one record: text and map are not compared, and the answer is 1 even
  // if the record cannot be read.
  if (key.index != -1) {
    if (key.index >= 0 && ReadRecords(s, names, kMapListPlaceBytes, key.index, 1, rec)) {
      FillFromPlace(s, c, key.index, rec);
      Report(c, callback, user);
    }
    return 1;
  }
  const KeyRules rules = Rules();
  // Empty text does not take this path, because it goes on to the return that gives the record
  // count.
  if (text[0] && names.count * kMapListPlaceBytes < kQuerySmallIndexBytes) {
    // A small index is handed over whole: the callback decides what matches.
    ScanForward(s, names, kMapListPlaceBytes, 0, kQueryChunkRecords,
                [&](int64_t i, const uint8_t* r) {
                  if (!r[kPlaceName] || !MapWanted(key, kit::LoadLeU16(r + kPlaceMapId))) return true;
                  FillFromPlace(s, c, i, r);
                  return Report(c, callback, user);
                });
    return 1;
  }
  char textKey[kit::kCodePageKey];
  KeyOf(rules, text, kQueryNameChars, textKey);
  auto nameKey = [&](const uint8_t* r, char* k) {
    // The stored name may fill its field without a zero byte; the extra byte terminates it.
    char name[kQueryNameSize + 1] = {};
    std::memcpy(name, r + kPlaceName, kQueryNameSize);
    KeyOf(rules, name, kQueryNameSize, k);
  };
  // Bisection works only while the file's order agrees with keys built under the bound engine's
  // code page and variant.
  const int64_t start = FindRunStart(s, names, kMapListPlaceBytes, textKey, nameKey);
  if (start >= 0) {
    bool seen = false;
    char k[kit::kCodePageKey];
    ScanForward(s, names, kMapListPlaceBytes, start, kQueryChunkRecords,
                [&](int64_t i, const uint8_t* r) {
                  nameKey(r, k);
                  // Records before the run are passed over; once a match has been seen, the first
                  // mismatch ends the scan, since matches lie together in a sorted index.
                  if (ComparePrefix(k, textKey) != 0) return !seen;
                  seen = true;
                  // An unnamed record or one of another map is skipped without ending the run, as
                  // wanted records may follow it.
                  if (!r[kPlaceName] || !MapWanted(key, kit::LoadLeU16(r + kPlaceMapId))) return true;
                  FillFromPlace(s, c, i, r);
                  return Report(c, callback, user);
                });
  }
  // With empty text the answer is the size of the index, not the number of matches handed out.
  return text[0] ? 1 : static_cast<int32_t>(std::min<int64_t>(names.count, INT32_MAX));
}

int32_t CodeSearch(QueryState* s, QueryCursor* c, const char* text, QueryMatchFn callback,
                   void* user) {
  const MapListBlock& codes = s->file.codes;
  const KeyRules rules = Rules();
  char textKey[kit::kCodePageKey];
  KeyOf(rules, text, kQueryCodeChars, textKey);
  auto codeKey = [&](const uint8_t* r, char* k) {
    char code[kQueryCodeSize + 1] = {};
    std::memcpy(code, r, kQueryCodeSize);
    KeyOf(rules, code, kQueryCodeSize, k);
  };
  const int64_t start = FindRunStart(s, codes, kMapListCodeBytes, textKey, codeKey);
  if (start >= 0) {
    bool seen = false;
    char k[kit::kCodePageKey];
    ScanForward(s, codes, kMapListCodeBytes, start, kQueryChunkRecords,
                [&](int64_t, const uint8_t* r) {
                  codeKey(r, k);
                  if (ComparePrefix(k, textKey) != 0) return !seen;
                  seen = true;
                  // A code match fills only the code, the index and the map wildcard; place name
                  // and position keep earlier values. A name query with this index then reads the
                  // full place record.
                  c->key.mapId = kQueryAnyMap;
                  c->key.index = kit::LoadLeI32(r + kCodeIndexRecord);
                  c->shortName[0] = '\0';
                  std::memcpy(c->code, r, kQueryCodeSize);
                  return Report(c, callback, user);
                });
  }
  return text[0] ? 1 : static_cast<int32_t>(std::min<int64_t>(codes.count, INT32_MAX));
}

int32_t ListPlaces(QueryState* s, QueryCursor* c, const QueryKey& key, const char* text,
                   QueryMatchFn callback, void* user) {
  const MapListBlock& places = s->file.places;
  // An index picks one record and overrides the map filter: the visitor ends the scan after it. A
  // negative index other than -1 lists nothing, and one past the end never enters the scan.
  const bool one = key.index != -1;
  const int64_t first = one ? key.index : 0;
  if (first >= 0) {
    ScanForward(s, places, kMapListPlaceBytes, first, kQueryChunkRecords,
                [&](int64_t i, const uint8_t* r) {
                  if (one || MapWanted(key, kit::LoadLeU16(r + kPlaceMapId))) {
                    FillFromPlace(s, c, i, r);
                    // Without a callback the scan ends here, so the cursor keeps the first wanted
                    // place.
                    if (!Report(c, callback, user)) return false;
                  }
                  return !one;
                });
  }
  return text[0] ? 1 : static_cast<int32_t>(std::min<int64_t>(places.count, INT32_MAX));
}

int32_t ListGisBase(QueryState* s, QueryCursor* c, const QueryKey& key, const char* text,
                    QueryMatchFn callback, void* user) {
  // The list fills its member from the start, so the block begins at offset 0 and the shared
  // record reader serves it too.
  const MapListBlock list{0, s->gisBaseCount};
  const bool one = key.index != -1;
  const int64_t first = one ? key.index : 0;
  if (first >= 0) {
    ScanForward(s, list, kGisBaseBytes, first, kQueryGisBaseChunkRecords,
                [&](int64_t r, const uint8_t* rec) {
                  // The record number doubles as the map id in this list, so a key with a map
                  // selects at most one record.
                  if (one || key.mapId == kQueryAnyMap || key.mapId == r) {
                    QueryKey_Reset(&c->key);
                    c->key.index = static_cast<int32_t>(r);
                    c->key.mapId = static_cast<uint16_t>(r);
                    CopyField(c->level2Name, sizeof c->level2Name, rec + kGisLevel2Name,
                              kQueryNameSize);
                    CopyField(c->placeName, sizeof c->placeName, rec + kGisPlaceName,
                              kQueryNameSize);
                    CopyField(c->shortName, sizeof c->shortName, rec + kGisShortName,
                              kQueryShortNameSize);
                    std::memset(c->secondName, 0, sizeof c->secondName);
                    std::memset(c->code, 0, sizeof c->code);
                    // These cursors carry no place position, so a value from an earlier search
                    // must not remain.
                    c->lon = c->lat = kQueryNoPosition;
                    // Without a callback the list goes on: the last wanted record stays.
                    if (callback && callback(c, user) < 0) return false;
                  }
                  return !one;
                });
  }
  return text[0] ? 1 : static_cast<int32_t>(std::min<int64_t>(s->gisBaseCount, INT32_MAX));
}

bool LoadMapList(QueryState* s) {
  s->mode = 1;
  const std::string path = MapFolder() + kMapListFileName;
  if (path.size() >= kit::kPkgPathMax) return false;
  s->archive = kit::Pkg_Open(s->archive, path.c_str(), "rb");
  // An entry that opens but fails the file checks is closed as well, which leaves the cursor ready
  // for the package list.
  if (s->archive && s->archive->current >= 0 && MapList_ReadFile(&s->archive, &s->file)) return true;
  s->archive = kit::Pkg_Close(s->archive);
  return false;
}

bool OpenGisBase(QueryState* s) {
  s->mode = 0;
  const std::string path = MapFolder() + kit::kMapPackageName + ",GisBase";
  if (path.size() >= kit::kPkgPathMax) return false;
  s->archive = kit::Pkg_Open(s->archive, path.c_str(), "rb");
  if (!s->archive || s->archive->current < 0) {
    s->archive = kit::Pkg_Close(s->archive);
    return false;
  }
  // The division drops an incomplete last record: 500 bytes give 2 records of 216.
  s->gisBaseCount = s->archive->entries[s->archive->current].size / kGisBaseBytes;
  return true;
}

}  // namespace

void QueryEngine_Bind(MapEngine* engine) { g_engine.store(engine); }
void QueryEngine_SetCurrentPlace(QueryCursor* place) { g_currentPlace.store(place); }

int32_t Query_Open(int32_t* count, QueryCursor** cursor) {
  if (!cursor) return -1;
  *cursor = kit::Zeroed<QueryCursor>();
  if (!*cursor) return -1;
  QueryCursor* c = *cursor;
  QueryKey_Reset(&c->key);
  c->lon = c->lat = kQueryNoPosition;
  c->state = kit::Zeroed<QueryState>();
  // From here on a -1 leaves the cursor allocated, and the caller still has to close it.
  if (!c->state) return -1;
  QueryState* s = c->state;
  // Places carry 16-bit map ids, so this value equals none of them and the first lookup goes to
  // the tree.
  s->cachedMap = UINT32_MAX;
  if (LoadMapList(s)) {
    if (count) *count = static_cast<int32_t>(std::min<int64_t>(s->file.names.count, INT32_MAX));
    return 1;
  }
  if (!OpenGisBase(s)) return -1;
  if (count) *count = static_cast<int32_t>(std::min<int64_t>(s->gisBaseCount, INT32_MAX));
  return 1;
}

int32_t Query_Close(QueryCursor** cursor) {
  if (!cursor || !*cursor) return 1;
  // The state may be null after a failed open. Closing does not wait for a search, so none may
  // still be using this cursor.
  if (QueryState* s = (*cursor)->state) {
    s->archive = kit::Pkg_Close(s->archive);
    MapList_FreeFile(&s->file);
    std::free(s);
  }
  std::free(*cursor);
  *cursor = nullptr;
  return 1;
}

int32_t Query_Run(const QueryKey* key, QueryCursor* cursor, const char* text, QueryMatchFn callback,
                  void* user) {
  if (!cursor || !cursor->state) return 0;
  QueryState* s = cursor->state;
  // A stop request must not wait for the busy word, which the search to be stopped is holding.
  if (!text) {
    SetRunWord(s, -1);
    Platform_NotifyClock();
    return 1;
  }
  const DWORD me = GetCurrentThreadId();
  // A callback that starts another search would wait for its own thread to finish; it gets -1
  // instead.
  if (g_busyThread.load() == me) return -1;  // a search of this thread is running
  // Copied, because each match overwrites the cursor's key while the scan is still comparing
  // records with the wanted one.
  const QueryKey wanted = key ? *key : cursor->key;
  if (key) cursor->key.kind = key->kind;
  kit::Busy_Enter(&g_busy, kBusyPollMs);
  g_busyThread.store(me);
  SetRunWord(s, 1);
  int32_t result = 0;
  // A cursor whose open found no source has no archive and answers 0. An empty name or code index
  // falls through to the place list.
  if (s->archive) {
    if (s->mode == 0) result = ListGisBase(s, cursor, wanted, text, callback, user);
    else if (wanted.kind == kQueryKindName && s->file.names.count > 0)
      result = NameSearch(s, cursor, wanted, text, callback, user);
    else if (wanted.kind == kQueryKindCode && s->file.codes.count > 0)
      result = CodeSearch(s, cursor, text, callback, user);
    else result = ListPlaces(s, cursor, wanted, text, callback, user);
  }
  SetRunWord(s, 0);
  // Cleared while the busy word is still held; afterwards it could wipe the id of the next
  // search's thread.
  g_busyThread.store(0);
  kit::Busy_Leave(&g_busy);
  return result;
}

int32_t Query_SeekIndex(QueryKey* key, QueryCursor* cursor) {
  if (!key || !cursor || !cursor->state || cursor->state->mode != 1) return 0;
  QueryState* s = cursor->state;
  const MapListBlock& index = s->file.mapIndex;
  // Orders a record against the key: map id, then the rank unless the key
  // has none, then the order value unless the key has none.
  auto compare = [&](const uint8_t* r) {
    const uint32_t fields[3] = {kit::LoadLeU16(r), kit::LoadLeU16(r + kMapIndexRank),
                                kit::LoadLeU32(r + kMapIndexOrder)};
    const uint32_t wanted[3] = {key->mapId, key->rank, key->order};
    const bool used[3] = {true, key->rank != kQueryNoByte, key->order != kQueryNoWord};
    for (int i = 0; i < 3; ++i)
      if (used[i] && fields[i] != wanted[i]) return fields[i] < wanted[i] ? -1 : 1;
    return 0;
  };
  uint8_t rec[kMapListMapIndexBytes];
  // `hi` is one past the range, and an equal record moves it down to `mid`, so the search goes on
  // to the first of several equals. For map ids 3, 5, 5, 7 and key 5, records 2 and 1 both match,
  // record 0 is lower, and record 1's index stays in `found`.
  int64_t lo = 0, hi = index.count, found = -1;
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (!ReadRecords(s, index, kMapListMapIndexBytes, mid, 1, rec)) return 0;
    const int order = compare(rec);
    if (order == 0) found = kit::LoadLeI32(rec + kMapIndexRecord);
    if (order < 0) lo = mid + 1;
    else hi = mid;
  }
  // A negative record index stored in the file also counts as not found; the key is then
  // unchanged.
  if (found < 0) return 0;
  key->index = static_cast<int32_t>(found);
  return 1;
}

int32_t Query_LocateCurrent(QueryCursor* cursor, QueryCursor* destination) {
  QueryCursor* dest = destination ? destination : g_currentPlace.load();
  if (!dest) return 1;
  const int32_t current = CurrentMap();
  // A named destination already on the current map is kept, which saves opening the file.
  if (!cursor && dest->placeName[0] && dest->key.mapId == static_cast<uint16_t>(current)) return 1;
  QueryKey key{};
  key.kind = kQueryKindName;
  QueryKey_Reset(&key);
  if (cursor) {
    key.index = cursor->key.index;
    key.mapId = cursor->key.mapId;
  } else {
    key.mapId = static_cast<uint16_t>(current);
  }
  QueryCursor* c = cursor;
  if (!c) Query_Open(nullptr, &c);
  if (!c) return 1;
  // The seek's answer is not needed: a miss leaves the index at -1, and the run below then filters
  // by map id.
  if (key.index == -1 && c->state && c->state->mode == 1 && c->state->file.mapIndex.count > 0)
    Query_SeekIndex(&key, c);
  // Without a callback the search leaves its result in the cursor, from which the place is copied.
  Query_Run(&key, c, "", nullptr, nullptr);
  // The place, never the cursor's state: the destination keeps its own.
  QueryCursor_CopyPlace(dest, c);
  if (!cursor) {
    Query_Close(&c);
    // Without rank and order, a later index seek with the destination's key compares the map id
    // alone.
    dest->key.rank = kQueryNoByte;
    dest->key.order = kQueryNoWord;
  }
  return 1;
}

int64_t Query_ChunkReads(const QueryCursor* cursor) {
  // The count runs from opening to closing; a new search does not reset it.
  return cursor && cursor->state ? cursor->state->chunkReads : 0;
}

int32_t Query_Mode(const QueryCursor* cursor) {
  return cursor && cursor->state ? cursor->state->mode : -1;
}
