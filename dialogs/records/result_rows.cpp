/*
 * Keeps the search dialogs' row table in order while results arrive one at a time. An insert works
 * out the row's sort value, finds its index, moves later rows down and fills the gap, then returns
 * the index; the count is left to the caller. Names and keys pass through the same normalising
 * step before they are compared, so match positions are byte offsets in the normalised name, not
 * in the text shown. A negative position or distance means that none is known.
 */
#include "dialogs/records/result_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dialogs/records/dialog_text.h"
#include "kit/code_page.h"
#include "kit/obj_id.h"
#include "kit/search_key.h"

namespace {

constexpr int32_t kMatchNameBytes = kResultRowMatchNameBytes;
constexpr float kKmPerMetre = 0.001f;
constexpr int32_t kRoadLayerFirst = 200, kRoadLayerLast = 249;
constexpr int32_t kPointLayerFirst = 300;
constexpr int32_t kTenthsPerKm = 10;

// Clears the whole row first, so the match position and name length stay 0 until the caller sets
// them. A missing area code is stored as three 0xFF bytes and a missing id as -1.
void Fill(ResultRow* r, const uint8_t* areaCode, const char* name, size_t bytes, const int32_t* extra,
          float x, float y) {
  std::memset(r, 0, sizeof *r);
  r->distance = -1.0f;
  r->x = x;
  r->y = y;
  r->extra = extra ? *extra : -1;
  Dlg_CopyText(r->text, std::min<size_t>(sizeof r->text, bytes + 1), name, sizeof r->text);
  if (areaCode) {
    std::memcpy(r->region, areaCode, 3);
    r->marker = 0xFF;
  } else {
    std::memset(r->region, 0xFF, 3);
    r->marker = 0xFF;
  }
  const MsgDlgHostContext* host = g_dlg.handle ? g_dlg.handle->host : nullptr;
  r->areaPending = host ? host->openedByShell : 0;
}

// Opens a place at `at` by moving the rows from there down by one (the
// last of a full table drops out).
void MakeRoom(ResultRow* rows, int32_t count, int32_t at) {
  // With 5 rows and a place at 2, rows 2 to 4 move to 3 to 5. The limit of 258 keeps the move
  // inside the 259 records.
  const int32_t last = std::min(count, kResultRowsRoom - 1);
  if (last > at) std::memmove(&rows[at + 1], &rows[at], static_cast<size_t>(last - at) * sizeof *rows);
}

// A missing count reads as 0; the upper bound leaves one record free for the row being inserted.
int32_t Clamp(const int32_t* count) {
  return count ? std::clamp(*count, 0, kResultRowsRoom - 1) : 0;
}

}  // namespace

void ResultRows_Reset(ResultRow* rows, int32_t* count) {
  if (count) *count = 0;
  // Only the flag is reset. Old names and distances stay in the table, so rows at or past the
  // count must not be read.
  for (int32_t i = 0; i < kResultRowsRoom; ++i) rows[i].areaPending = -1;
}

void Text_Normalize(const char* text, char* key) {
  key[0] = '\0';
  if (!text) return;
  const int32_t cp = Dlg_CodePage();
  const int32_t variant = g_dlg.shared && g_dlg.shared->draw ? g_dlg.shared->draw->codePageVariant : 0;
  kit::CodePage_NormalizeKeyInto(cp, variant, text, -1, key);
  kit::CodePage_FoldCase(g_dlg.core ? g_dlg.core->engine->codePage : nullptr, key);
}

int32_t Text_MatchPosition(const char* name, const char* key) {
  char n[kit::kCodePageKey];
  Text_Normalize(name, n);
  const size_t k = key ? std::strlen(key) : 0;
  if (k == 0) return 0;
  if (Dlg_CodePage() == kit::kCodePageGbk && k >= 2) {
    // Compares only the key's last two bytes, stepping by whole characters so that a trail byte
    // and the next lead byte are not taken for a character. For a name of three double-byte
    // characters and a key of its first two, the result is 2, not 0.
    const char* last = key + k - 2;
    const size_t length = std::strlen(n);
    for (size_t i = 0; i + 1 < length;) {
      if (n[i] == last[0] && n[i + 1] == last[1]) return static_cast<int32_t>(i);
      i += Dlg_IsLeadByte(kit::kCodePageGbk, static_cast<uint8_t>(n[i])) ? 2 : 1;
    }
    return -1;
  }
  const char* hit = std::strstr(n, key);
  return hit ? static_cast<int32_t>(hit - n) : -1;
}

int32_t Text_MatchIndex(const char* name, const char* pinyinKey, const char* key) {
  char n[kit::kCodePageKey];
  Text_Normalize(name, n);
  if (Dlg_PinyinCodePage()) {
    if (pinyinKey && pinyinKey[0]) {
      if (!g_dlg.api) return -1;
      char out[kit::kCodePageKey] = {};
      return g_dlg.api->Api_PinyinMatch(g_dlg.core->engine, pinyinKey, n, out);
    }
    const size_t k = key ? std::strlen(key) : 0;
    const size_t length = std::strlen(n);
    for (size_t i = 0; i + k <= length;) {
      if (std::strncmp(n + i, key ? key : "", k) == 0) return static_cast<int32_t>(i);
      i += Dlg_IsLeadByte(kit::kCodePageGbk, static_cast<uint8_t>(n[i])) ? 2 : 1;
    }
    return -1;
  }
  const char* hit = std::strstr(n, key ? key : "");
  return hit ? static_cast<int32_t>(hit - n) : -1;
}

int32_t ResultRows_InsertByMatch(const uint8_t* areaCode, const char* name, const char* key,
                                 int32_t* position, int32_t* length, const int32_t* extra, float x,
                                 float y, const int32_t* count, ResultRow* rows, size_t nameBytes) {
  // Computed values go back through the pointers. The length is that of the name as given, not of
  // the text cut to fit the row.
  int32_t pos = position ? *position : -1, len = length ? *length : -1;
  if (len == -1) len = static_cast<int32_t>(strnlen(name ? name : "", kResultRowTextSize));
  if (pos == -1) pos = Text_MatchPosition(name, key);
  if (position) *position = pos;
  if (length) *length = len;
  const int32_t n = Clamp(count);
  const bool gbk = Dlg_CodePage() == kit::kCodePageGbk;
  int32_t at = 0;
  // Stops at the first row that sorts after the new one, so equal rows keep their arrival order.
  // At code page 936, rows with (position, length) of (0,4), (0,8), (2,4) take a new (0,6) at
  // index 1.
  for (; at < n; ++at) {
    const ResultRow& r = rows[at];
    if (r.matchPosition > pos) break;
    if (r.matchPosition < pos) continue;
    if (gbk && r.nameLength != len) {
      if (r.nameLength > len) break;
      continue;
    }
    if (std::strncmp(r.text, name, sizeof r.text) > 0) break;
  }
  MakeRoom(rows, n, at);
  Fill(&rows[at], areaCode, name, nameBytes, extra, x, y);
  rows[at].matchPosition = pos;
  rows[at].nameLength = len;
  return at;
}

void ResultRows_SetPlain(ResultRow* r, const char* name, size_t nameBytes, int32_t extra, float x, float y) {
  Fill(r, nullptr, name, nameBytes, &extra, x, y);
  r->matchPosition = -1;
  r->nameLength = static_cast<int32_t>(std::strlen(r->text));
}

int32_t ResultRows_FindSameRoad(const char* name, float x, float y, float radius, const ResultRow* rows,
                                int32_t count) {
  auto isRoad = [](int32_t extra) {
    const kit::ObjId id = static_cast<kit::ObjId>(extra);
    const int32_t layer = kit::ObjId_Class(&id);
    return layer >= kRoadLayerFirst && layer <= kRoadLayerLast;
  };
  if (!name || !rows || radius <= 0.0f) return -1;
  for (int32_t i = 0; i < Clamp(&count); ++i) {
    const ResultRow& r = rows[i];
    // A name longer than a row holds was cut on a whole character.
    const size_t n = strnlen(r.text, sizeof r.text);
    // The row's text must begin the name. If the name goes on, it still counts as the same once
    // the row holds 28 bytes or more, since it may have been cut there; a 10-byte row never
    // matches a longer name.
    if (!isRoad(r.extra) || std::strncmp(r.text, name, n) != 0 || (name[n] && n + 2 < kMatchNameBytes)) continue;
    const float dx = r.x - x, dy = r.y - y;
    if (dx * dx + dy * dy <= radius * radius) return i;
  }
  return -1;
}

float ResultRows_DistanceKm(float x, float y) {
  const MsgDlgHostContext* host = g_dlg.handle ? g_dlg.handle->host : nullptr;
  const MapCatalog* catalog = g_dlg.shared ? g_dlg.shared->catalog : nullptr;
  if (!host || !g_dlg.api || !catalog || !catalog->currentMap) return -1.0f;
  const float dx = x - host->viewPointX, dy = y - host->viewPointY;
  return g_dlg.api->Geo_MapUnitsToMetres(catalog->currentMap, std::sqrt(dx * dx + dy * dy)) * kKmPerMetre;
}

int32_t ResultRows_InsertByDistance(const uint8_t* areaCode, const char* name, const int32_t* extra,
                                    float x, float y, const int32_t* count, ResultRow* rows) {
  const float distance = ResultRows_DistanceKm(x, y);
  const int32_t n = Clamp(count);
  int32_t at = n;
  // A result farther than the last row is appended without a scan. Otherwise distances 0.5, 1.2,
  // 1.2, 3.0 take a new 1.2 at index 3; an unknown distance of -1 goes before the known ones.
  if (!(n > 0 && distance > rows[n - 1].distance)) {
    at = 0;
    while (at < n && rows[at].distance <= distance) ++at;
  }
  MakeRoom(rows, n, at);
  Fill(&rows[at], areaCode, name, kResultRowTextMax, extra, x, y);
  rows[at].distance = distance;
  rows[at].matchPosition = -1;
  rows[at].nameLength = static_cast<int32_t>(std::strlen(rows[at].text));
  return at;
}

void ResultRows_DistanceCaption(ResultRow* row, char* caption, size_t size) {
  if (size == 0) return;
  caption[0] = '\0';
  const kit::ObjId id = static_cast<kit::ObjId>(row->extra);
  if (kit::ObjId_Class(&id) < kPointLayerFirst) return;
  if (row->distance < 0.0f) row->distance = ResultRows_DistanceKm(row->x, row->y);
  if (row->distance < 0.0f) return;
  // The tenths are cut, not rounded: 1.29 km gives 12 and reads "1.2".
  const int32_t tenths = static_cast<int32_t>(row->distance * kTenthsPerKm);
  std::snprintf(caption, size, "%d.%d", tenths / kTenthsPerKm, tenths % kTenthsPerKm);
}
