/*
 * Turns a typed key into the ordered rows of the map dialogs. MapList_SearchRows normalises the
 * key, empties the row array and the list control, and starts the host's enumeration, which calls
 * back for each entry; the entry is formatted as one line of text and Keep inserts it if that text
 * holds the key. The fixed places are inserted afterwards by the same match rule. Row array and
 * list control share one index, so a change to one must be made to the other. PostMap_CompleteRows
 * later fills in the rows that so far hold just a code and an index.
 */
#include "dialogs/kinds/map_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogs/form/common_skin.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/records/result_rows.h"
#include "dialogs/skin/skin_files.h"
#include "kit/code_page.h"

namespace {

constexpr int32_t kCountEvery = 50;
constexpr int32_t kRowsHeld = 258;
constexpr int32_t kCodePagePinyin = 952;
// Joins a code to its entry index in a row that has no name yet, as in "1234____56".
// PostMap_CompleteRows recognises unfinished rows by this mark, so writer and reader must agree on
// it.
constexpr char kByCodeMark[] = "____";

MsgDlgHostContext* Host() { return g_dlg.handle->host; }

std::string Field(const char* f, size_t size) { return std::string(Dlg_Field(f, size)); }

// Keeps a row that holds the key (or the pinyin key) in match order.
void Keep(MapRowsSearch* s, const QueryCursor* e, const std::string& text) {
  const char* pinyin = g_dlg.search.pinyinKey[0] ? g_dlg.search.pinyinKey : nullptr;
  if (Text_MatchIndex(text.c_str(), pinyin, s->key) < 0) return;
  if (*s->count >= kRowsHeld) return;
  const bool known = e->lon <= 180.0f || e->lat < 90.0f;
  const float lon = known ? e->lon : kQueryNoPosition, lat = known ? e->lat : kQueryNoPosition;
  int32_t position = -1, length = -1;
  const int32_t extra = e->key.index;
  // The slot returned here is used for the list control too, which keeps row i and list item i the
  // same place.
  const int32_t at = ResultRows_InsertByMatch(nullptr, text.c_str(), s->key, &position, &length, &extra,
                                              lon, lat, s->count, s->rows);
  if (*s->count < kResultRowsKept) ++*s->count;
  if (g_dlg.api) g_dlg.api->ListCtl_Insert(&s->list->list, at, s->rows[at].text);
  CommonSkin_UpdateCount(kCountEvery, -1, *s->count);
}

}  // namespace

// Without a draw state, or for an entry with no short name, the answer is false, so this test
// holds back no such entry.
bool MapRows_IsShownMap(const QueryCursor* e) {
  const DrawState* draw = g_dlg.shared ? g_dlg.shared->draw : nullptr;
  const std::string shortName = Field(e->shortName, sizeof e->shortName);
  return draw && !shortName.empty() && shortName == Field(draw->baseMapName, sizeof draw->baseMapName);
}

void MapRows_AddEntry(MapRowsSearch* s, const QueryCursor* e) {
  const std::string code = Field(e->code, sizeof e->code);
  if (code.empty() || MapRows_IsShownMap(e)) return;
  char text[kResultRowTextSize * 2];
  // An any-map entry gets just its code and index, so code "1234" with index 56 becomes
  // "1234____56"; other entries get their full "code [place level2]" text at once.
  if (e->key.mapId == kQueryAnyMap) {
    std::snprintf(text, sizeof text, "%s%s%d", code.c_str(), kByCodeMark, e->key.index);
  } else {
    std::string place = Field(e->placeName, sizeof e->placeName);
    if (place.empty()) place = Field(e->secondName, sizeof e->secondName);
    std::snprintf(text, sizeof text, "%s [%s %s]", code.c_str(), place.c_str(),
                  Field(e->level2Name, sizeof e->level2Name).c_str());
  }
  Keep(s, e, text);
}

void MapRows_AddPlace(MapRowsSearch* s, const QueryCursor* e) {
  if (MapRows_IsShownMap(e)) return;
  const std::string place = Field(e->placeName, sizeof e->placeName);
  const std::string second = Field(e->secondName, sizeof e->secondName);
  const std::string level2 = Field(e->level2Name, sizeof e->level2Name);
  const std::string code = Field(e->code, sizeof e->code);
  std::string text = place.empty() ? second + " " + level2 : place + " " + second + " " + level2;
  if (!code.empty()) text += " " + code;
  // For post map, a caption found in the map-list table replaces the whole text, code included,
  // and Keep then matches the key against that caption.
  if (s->postMap) {
    const std::string shortName = Field(e->shortName, sizeof e->shortName);
    if (const MapListRow* row = shortName.empty() ? nullptr : MapListTable_Find(shortName.c_str(), &g_dlg.mapList))
      text = Field(row->caption, sizeof row->caption);
  }
  Keep(s, e, text);
}

void MapRows_AddPois(MapRowsSearch* s) {
  for (int32_t i = 0; i < g_dlg.mapList.count; ++i) {
    const MapListRow& row = g_dlg.mapList.rows[i];
    if (std::strncmp(row.key, "POI", sizeof row.key) != 0) continue;
    const std::string caption = Field(row.caption, sizeof row.caption);
    if (Text_MatchIndex(caption.c_str(), nullptr, s->key) < 0 || *s->count >= kRowsHeld) continue;
    int32_t position = -1, length = -1;
    // These rows come from the table, not from a query entry, so they carry -1 where Keep stores
    // the entry's index.
    const int32_t extra = -1;
    const int32_t at = ResultRows_InsertByMatch(nullptr, caption.c_str(), s->key, &position, &length,
                                                &extra, row.lon, row.lat, s->count, s->rows);
    if (*s->count < kResultRowsKept) ++*s->count;
    if (g_dlg.api) g_dlg.api->ListCtl_Insert(&s->list->list, at, s->rows[at].text);
  }
}

// A null entry or context gives -1; an entry that was filtered out still gives 1, the same as a
// kept one.
int32_t SelectMap_OnListEntry(QueryCursor* entry, void* context) {
  auto* s = static_cast<MapRowsSearch*>(context);
  if (!entry || !s) return -1;
  if (entry->key.kind != 0) MapRows_AddEntry(s, entry);
  else MapRows_AddPlace(s, entry);
  return 1;
}

void MapList_SearchRows(MapRowsSearch* s, const WCHAR* text) {
  if (s->busy) *s->busy = 1;
  Sleep(1);
  char ansi[kit::kCodePageText];
  Dlg_ToAnsi(text, ansi, sizeof ansi);
  Text_Normalize(ansi, s->key);
  if (g_dlg.api) g_dlg.api->ListCtl_Clear(&s->list->list);
  ResultRows_Reset(s->rows, s->count);
  // Emptied for each search because Keep matches by pinyin whenever this shared key is set; a key
  // left from an earlier search would let wrong rows in.
  g_dlg.search.pinyinKey[0] = '\0';
  const int32_t cp = Dlg_CodePage();
  bool latin = text && text[0];
  // One character of 257 or above turns the pinyin match off for the whole text; null or empty
  // text never turns it on.
  for (const WCHAR* p = text; latin && *p; ++p) latin = *p < 257;
  if ((cp == kit::kCodePageGbk || cp == kCodePagePinyin) && latin)
    Dlg_CopyText(g_dlg.search.pinyinKey, sizeof g_dlg.search.pinyinKey, s->key, sizeof s->key);
  MsgDlgHostContext* host = Host();
  if (host->mapListEnumerate && s->cursor && *s->cursor) {
    QueryKey key{};
    key.kind = s->postMap ? kQueryKindCode : kQueryKindName;
    QueryKey_Reset(&key);
    host->mapListEnumerate(&key, *s->cursor, s->key, s->onEntry ? s->onEntry : SelectMap_OnListEntry, s);
  }
  MapRows_AddPois(s);
  if (s->busy) *s->busy = 0;
  if (g_dlg.api) g_dlg.api->ListCtl_SetSel(&s->list->list, 0);
}

void PostMap_CompleteRows(MapRowsSearch* s) {
  MsgDlgHostContext* host = Host();
  kit::ListCtl& list = s->list->list;
  if (!host->mapListSelect || !s->cursor || !*s->cursor || list.rowsPerPage <= 0) return;
  // Rounds the anchor down to the start of its page: anchor 23 with 10 rows per page gives 20, so
  // rows 20 to 29 are completed. A negative anchor counts as 0.
  const int32_t first = (std::max(list.anchor, 0) / list.rowsPerPage) * list.rowsPerPage;
  for (int32_t i = first; i < first + list.rowsPerPage && i < *s->count; ++i) {
    ResultRow& row = s->rows[i];
    const char* mark = std::strstr(row.text, kByCodeMark);
    if (!mark) continue;
    QueryCursor* cursor = *s->cursor;
    // The index starts right after the four mark characters. It is written into the search's own
    // cursor, whose key therefore stays changed after the call.
    cursor->key.index = std::atoi(mark + sizeof kByCodeMark - 1);
    cursor->key.mapId = kQueryAnyMap;
    QueryCursor place{};
    host->mapListSelect(cursor, &place);
    row.x = place.lon;
    row.y = place.lat;
    std::string name = Field(place.placeName, sizeof place.placeName);
    if (name.empty()) name = Field(place.secondName, sizeof place.secondName);
    char text[kResultRowTextSize * 2];
    std::snprintf(text, sizeof text, "%s [%s %s]", std::string(row.text, static_cast<size_t>(mark - row.text)).c_str(), name.c_str(),
                  Field(place.level2Name, sizeof place.level2Name).c_str());
    // The new text no longer has the mark, so a later call skips this row and does not query it
    // again.
    Dlg_CopyText(row.text, sizeof row.text, text, sizeof text);
    if (g_dlg.api) {
      char* item = g_dlg.api->ListCtl_GetItem(&list, i);
      if (item) Dlg_CopyText(item, kit::kListItemSize, row.text, sizeof row.text);
    }
  }
}
