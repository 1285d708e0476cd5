// The place query engine: the region tree, name and code indexes of
// "MapList.Dat" in the map folder, or, without that file (or with one that
// does not check out), the list of region maps in the map package's
// "GisBase" member. A query runs over a QueryCursor and reports each match
// to the caller's function. The shell hands these functions to the dialogs,
// the panel and the plug-ins (common/query_cursor.h has their types).
//
// Threads: any thread may run a query; one search runs at a time in the
// process (a busy flag, waited on in 100-ms steps), and a search started
// again from inside a search on the same thread is refused instead of
// waiting for itself. A running search is stopped from any thread by a
// run with no text on its cursor (its run word, read for every record).
#pragma once

#include <cstdint>

#include "common/query_cursor.h"

struct MapEngine;

// Chunks of the indexes read at a time; the forward scans sleep 1 ms
// between chunks so that the window thread and the others keep running.
inline constexpr int32_t kQueryChunkRecords = 2000;          // 128,000 bytes of place records
inline constexpr int32_t kQuerySmallIndexBytes = 256000;     // a smaller name index is read whole
inline constexpr int32_t kQueryGisBaseChunkRecords = 1000;   // 216,000 bytes
inline constexpr int32_t kQueryNameChars = 24;               // of a name search's text
inline constexpr int32_t kQueryCodeChars = 8;

// The engine reads the map folder, the current map and the map code page of
// this engine (the composition root binds it once the core is loaded; null
// unbinds).
void QueryEngine_Bind(MapEngine* engine);

// Allocates a zeroed cursor and its state in *cursor and loads
// "MapList.Dat"; without it, opens the GisBase member (count: its records).
// 1, or -1 when neither opens (the cursor exists and must still be closed).
int32_t Query_Open(int32_t* count, QueryCursor** cursor);
// Closes the files, frees the state and the cursor, clears *cursor; 1.
int32_t Query_Close(QueryCursor** cursor);
// Runs one search (see query_engine.cpp for the kinds). A null text asks a
// search running on this cursor to stop and returns at once. The key's
// kind (when a key is given) becomes the cursor's. Returns 1, the number
// of records for an empty text, 0 on a cursor that has nothing to search,
// or -1 when refused (a search of this thread is already running).
int32_t Query_Run(const QueryKey* key, QueryCursor* cursor, const char* text,
                  QueryMatchFn callback, void* user);
// Fills the destination (the shell's current place by default) with the
// place of the current map, or of the cursor's record. 1.
int32_t Query_LocateCurrent(QueryCursor* cursor, QueryCursor* destination);
// Sets the key's record index from the map index; 1 when found, else 0.
int32_t Query_SeekIndex(QueryKey* key, QueryCursor* cursor);

// The destination Query_LocateCurrent fills when given none (the shell's
// current place); null: none.
void QueryEngine_SetCurrentPlace(QueryCursor* place);

// Index and list chunks the cursor's searches have read (one bisection
// probe counts as one read), for the checks of how much a search touches.
int64_t Query_ChunkReads(const QueryCursor* cursor);
// 1 when the cursor reads "MapList.Dat", 0 for the GisBase list, -1 without state.
int32_t Query_Mode(const QueryCursor* cursor);
