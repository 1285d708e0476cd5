// The road query's keyword: the typed text (spaces dropped, upper-cased)
// split into the pattern the core's keyword search matches ("%" after each
// wide character, or "%" alone for pinyin initials) and the keys the rows
// are ordered and filtered by: the normalised key, the pinyin key, and for
// "A+B" or the crossing query's second step the crossing's keys.
//
// Threads: the window thread.
#pragma once

#include <cstddef>

#include "dialogs/kinds/road_query.h"

// Whether the map code page matches names by pinyin initials (936, 952).
bool RoadQuery_DoubleByte();
// The text of the search split into the pattern the core matches (into
// `pattern` of `patternSize` characters) and the keys the rows are ordered
// by (the dialog's and the module's search words).
void RoadQuery_PrepareKeyword(RoadQueryDialog* dialog, const WCHAR* typed, WCHAR* pattern, size_t patternSize);
