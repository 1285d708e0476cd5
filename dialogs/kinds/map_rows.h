// The rows of the select-map and post-map dialogs: every place of the
// shell's place query whose name (or pinyin initials) holds the typed key,
// in match order, then the fixed places of the dialog skin's map-list
// table; post-map rows found by code are completed from the place query
// when they come into view.
//
// Threads: the window thread, inside the place query's enumeration.
#pragma once

#include <cstdint>

#include "dialogs/records/dlg_records.h"

struct MapRowsSearch {
  bool postMap;        // code 2706: a code search
  int32_t* count;      // rows held
  ResultRow* rows;
  DlgList* list;
  QueryCursor** cursor;
  char key[96];        // the normalised key
  int32_t* busy;
  // The per-place callback of the enumeration; null: SelectMap_OnListEntry
  // (the voice step collects its grammar through its own).
  QueryMatchFn onEntry;
};

// Builds the rows for a typed text (UTF-16): the list and rows cleared, the
// place query enumerated, the fixed places added, row 0 selected.
void MapList_SearchRows(MapRowsSearch* search, const WCHAR* text);
// The place query's per-entry callback.
int32_t SelectMap_OnListEntry(QueryCursor* entry, void* context);
void MapRows_AddEntry(MapRowsSearch* search, const QueryCursor* entry);
void MapRows_AddPlace(MapRowsSearch* search, const QueryCursor* entry);
void MapRows_AddPois(MapRowsSearch* search);
// True for the record of the region map shown (its own name), which is
// never listed.
bool MapRows_IsShownMap(const QueryCursor* entry);
// Post map: the visible rows found by code ("code____index") completed
// with the place's name and position.
void PostMap_CompleteRows(MapRowsSearch* search);
