// The automatic press of a page: every timer tick counts, and a page with a
// period presses its auto-press button after each period of quiet (every
// tap and key restarts the counts).
#pragma once

// Every timer tick.
void Oprt_AutoPress();
// Every tap and key: all counters to 0.
void Oprt_ResetAutoPress();
