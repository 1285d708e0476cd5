// The lists a command text carries: the enable list that switches buttons
// and bars on and off, the jump list that chooses the next page by a
// condition, and the "StateBtn_" buttons that are live only in one state.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/panel.h); the lists are read-only once a page is loaded.
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

// Slot 25. Read from its last character to its first: digits build a number
// from its last digit up, another character clears it, and at "+" or "-" the
// number is applied: 0..47 that button's enabled word of the page (1 or -1;
// a page outside 1..127 means page 32), 600..631 the on/off flag of that
// bar. Afterwards blendFloor is 0. An empty list does nothing.
void Oprt_ApplyEnableList(const char* list, int32_t page, intptr_t ignored);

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
