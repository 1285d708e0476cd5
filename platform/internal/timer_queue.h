// Window timers inside the platform library (win_timer.cpp): what the
// message queue asks of a thread's timers when it looks for a message.
//
// Threads: any, with the window table's lock held.
#pragma once

#include <cstdint>

#include "platform/internal/window_records.h"

namespace platform::win {

// The next due WM_TIMER of the queue for a message filter, taken
// (rescheduled) when `take`; else lowers *wakeAt to the next due time.
bool DueTimer(Queue& q, uint64_t now, HWND filter, bool take, MSG* msg, uint64_t* wakeAt);

// Whether a timer of the queue that passes the filter is due now and fell
// due at or before `by`.
bool TimerDueBy(const Queue& q, uint64_t now, HWND filter, uint64_t by);

}  // namespace platform::win
