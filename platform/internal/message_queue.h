// The message queue inside the platform library (win_message.cpp): what
// the layers above it call besides the public message calls, to run code
// on a window's thread as a sent message is run.
//
// Threads: any; called without the window table's lock.
#pragma once

#include <functional>

#include "platform/win_types.h"

namespace platform::win {

// Runs `call` on the window's thread as a sent message is run, waiting (on
// the real clock, never the process clock) until it is done; false for a
// bad window or when its thread ends first. For the session's receiver.
bool CallOnWindowThread(HWND window, const std::function<LRESULT()>& call, LRESULT* result);
// Queues `call` for the window's thread, which runs it as a sent message
// the next time it takes messages; nobody waits for it. False for a bad
// window or a thread without a queue.
bool QueueOnWindowThread(HWND window, std::function<LRESULT()> call);
// Serves one message sent to the calling thread, if any.
bool ServeSentToThisThread();

}  // namespace platform::win
