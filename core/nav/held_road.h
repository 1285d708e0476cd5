// The held road match (NavContext::heldMatch: the road the car was put on
// without a route) in the terms of the shell's road-name line and speed
// check: the road's name, the name of the road beyond its junction ahead
// and the road's layer class (control request 88).
//
// Threads: the navigation worker, from the road-matched event that its
// per-fix update posts while it holds word 13; no busy word of its own:
// the match is read in place, as the update leaves it.
#pragma once

#include "core/nav_records.h"

// Fills `out` (names empty, class -1 without a match or once its map is
// closed).
void Nav_HeldRoadNames(const NavContext* nav, HeldRoadNames* out);
