// The road query's search: the core's keyword search run over the layer
// classes the dialog's filter takes (point and area classes for the name
// queries, then the road classes), each name found kept as a row (pieces of
// a street already listed left out; for "A+B" each road expanded into its
// crossings; in a speech variant's voice step a grammar line instead), and
// the stop and restart a typed character or the distance toggle asks for.
//
// Threads: the window thread, from the dialog's timer step; the core calls
// back on it and honours its cancel between features. Busy word: the
// dialog's `busy` (1 while a search runs) refuses a second search; its
// `request` word carries a restart to the next timer step.
#pragma once

#include <cstdint>

#include "dialogs/kinds/road_query.h"

// Searches the typed text (the edit's when `text` is null) in the filter of
// the category (name queries) or of the roads; `clear` empties the rows
// first. 0 while a search runs or for a category the index lacks, else 1.
int32_t RoadQuery_SearchAll(RoadQueryDialog* dialog, int32_t category, const WCHAR* text, int32_t clear);
// Cancels the running search and waits for it to end (1.5 s at most).
void RoadQuery_StopSearch(RoadQueryDialog* dialog);
// Cancels the running search and asks the timer step for a new one (the
// voice step in a speech variant).
void RoadQuery_RestartSearch(RoadQueryDialog* dialog);
