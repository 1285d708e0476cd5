// The automatic press of a page: every timer tick counts, and a page with a
// period presses its auto-press button after each period of quiet (every
// tap and key restarts the counts).
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h), from the timer tick and the input handlers; the counters
// have no busy word, the panel's timer guard (PanelMain::ticking) keeps ticks
// from overlapping.
#pragma once

// Every timer tick.
void Oprt_AutoPress();
// Every tap and key: all counters to 0.
void Oprt_ResetAutoPress();
