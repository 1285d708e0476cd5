// The enable list a command text carries: it switches buttons of a page and
// bars on and off. The dispatcher applies the list of every command it
// runs, the page table the "DefRemoveBtn" list of a page file as it loads.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); no busy word of its own.
#pragma once

#include <cstdint>

// Slot 25. Read from its last character to its first: digits build a number
// from its last digit up, another character clears it, and at "+" or "-" the
// number is applied: 0..47 that button's enabled word of the page (1 or -1;
// a page outside 1..127 means page 32), 600..631 the on/off flag of that
// bar. Afterwards blendFloor is 0. An empty list does nothing.
void Oprt_ApplyEnableList(const char* list, int32_t page, intptr_t ignored);
