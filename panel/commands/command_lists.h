// The jump list a command text carries, which chooses the next page by a
// condition, and the "StateBtn_" buttons that are live only in one state
// (the enable list is the page table's, pages/enable_list.h).
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); the lists are read-only once a page is loaded.
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

// Slot 26. Read from its last character to its first with a pending page of
// 100000: "|" sets the pending page to the number after it, "#" tests the
// condition after it (0 no route, 1 a route, 2 a simulation) and, when it
// holds, goes to the pending page and returns 1; otherwise the pending page
// is reset. Writes terminators into the list. 0 when nothing jumped.
int32_t Oprt_JumpByCondition(char* list);

// "StateBtn_" + a digit: the button is live (type 1) only while no route
// exists (0), a route exists (1) or a simulation runs (2), else type -1.
// Returns 1 when the name is one.
int32_t Oprt_StateBtnState(const char* name, int32_t* type);
// Running one goes to its button's target page and target button; 1 when
// the name is one.
int32_t Oprt_StateBtnRun(const char* name, const OprtButton* button);
