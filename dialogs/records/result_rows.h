// The result rows of the search dialogs: a table of 259 ResultRow records
// kept in order as results arrive (by match position, or by distance from
// the view's reference point), and the match-position rules of the map code
// page.
//
// Threads: the window thread (rows are built inside the core's searches,
// which the dialogs run on it).
#pragma once

#include <cstdint>

#include "dialogs/records/dlg_records.h"

// Count 0 (when given) and every row's area flag -1.
void ResultRows_Reset(ResultRow* rows, int32_t* count);
// The key form of a name: normalised (spaces and the code page's marks
// dropped) and upper-cased, into `key` of 256 bytes.
void Text_Normalize(const char* text, char* key);
// Byte offset of the key in the normalised name, -1 when absent; at code
// page 936 a key of two bytes or more is looked for by its last character.
int32_t Text_MatchPosition(const char* name, const char* key);
// Byte offset of the key in the normalised name, or the pinyin match of the
// name when a pinyin key is given (code pages 936 and 952).
int32_t Text_MatchIndex(const char* name, const char* pinyinKey, const char* key);
// Bytes of the name a row ordered by match keeps, as found.
inline constexpr size_t kResultRowMatchNameBytes = 30;
// Puts a row in match order (position, then name length at code page 936,
// then the name); a position or length of -1 is computed. The name is kept
// up to `nameBytes` (cut on a whole character). Returns its index; the
// caller counts it (at most 256 kept) and mirrors it in its list.
int32_t ResultRows_InsertByMatch(const uint8_t* areaCode, const char* name, const char* key,
                                 int32_t* position, int32_t* length, const int32_t* extra, float x,
                                 float y, const int32_t* count, ResultRow* rows,
                                 size_t nameBytes = kResultRowMatchNameBytes);
// Puts a row in distance order from the view's reference point (equal
// distances keep their arrival order). Returns its index.
int32_t ResultRows_InsertByDistance(const uint8_t* areaCode, const char* name, const int32_t* extra,
                                    float x, float y, const int32_t* count, ResultRow* rows);
// A row of a name as it came: no match, no distance, no region code.
void ResultRows_SetPlain(ResultRow* row, const char* name, size_t nameBytes, int32_t extra, float x, float y);
// The held road row of the same name within `radius` map units of (x, y),
// -1 when none: the map keeps a street in pieces (one a way or a tile), the
// list shows it once. Rows of other layers never count as the same road.
int32_t ResultRows_FindSameRoad(const char* name, float x, float y, float radius, const ResultRow* rows,
                                int32_t count);
// The straight distance in km from the reference point to a map point.
float ResultRows_DistanceKm(float x, float y);
// The distance column's caption of a row: for a point of interest (layer
// 300 and up, and the rows of no layer: the fixed places of the map list) "%d.%d" km, its distance computed the first time and kept in
// the row; "" for the rows of other layers and while no distance is known.
void ResultRows_DistanceCaption(ResultRow* row, char* caption, size_t size);
