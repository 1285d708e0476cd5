// NavEvent: the navigator reports to the shell through the function the
// shell registered in the RouteRecord, called with the address of the pair
// {5003, context} registered beside it; without a function events are
// dropped. The result is not used.
//
// Threads: whichever thread reports (the navigation worker, the window
// thread through a slot, the planning); no busy word: the shell's function
// is called on the reporting thread.
#pragma once

#include <cstdint>

#include "core/nav_records.h"

void Nav_PostEvent(NavContext* nav, int32_t code, intptr_t a, intptr_t b);
