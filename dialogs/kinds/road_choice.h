// What the road query's buttons do: OK on a row shows it on the map (the
// road kept for the house-number query, the place as a recent destination)
// and accepts, or in the crossing query's first step keeps the road and
// opens the second; OK with the edit focused moves the focus to the list;
// Cancel goes back to the first step, to the dialog that opened this one,
// or closes the run.
//
// Threads: the window thread.
#pragma once

#include <cstdint>

#include "dialogs/kinds/road_query.h"

void RoadQuery_Ok(RoadQueryDialog* dialog);
void RoadQuery_Cancel(RoadQueryDialog* dialog);
// Shows row `row` on the map and accepts; 1.
int32_t RoadQuery_ShowRow(RoadQueryDialog* dialog, int32_t row);
// The list focused, its first row selected when none is.
void RoadQuery_FocusList(RoadQueryDialog* dialog);
