// The process clock inside the platform library: its time in milliseconds and
// the one wait every blocking call goes through (Sleep, thread waits, the
// message loop, SendMessageW), so that virtual time can wake them all.
//
// A wait re-checks its condition under the clock's lock whenever something
// calls Notify or the clock reaches the time it asked to look again (its
// deadline, or an earlier wake-up its condition gave): code that changes
// what a condition reads calls Notify. A condition may take another lock of the
// platform (the window system's, a thread's state); code holding such a lock
// must therefore never call Notify or wait: it changes its state, lets the
// lock go, then calls Notify.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace platform::clock {

inline constexpr uint64_t kNever = UINT64_MAX;

// Milliseconds on the process clock.
uint64_t Now();
// Now() + ms, or kNever for INFINITE.
uint64_t DeadlineAfter(DWORD milliseconds);

// Called under the clock's lock with the time: true ends the wait. When it
// answers false it may lower *wakeAt (initially the wait's deadline) to a
// time at which it must be asked again (a timer falling due).
typedef bool (*ReadyFn)(void* context, uint64_t now, uint64_t* wakeAt);

// Blocks until ready answers true (returns true) or the clock reaches the
// deadline (returns false). A null ready is never ready.
bool Wait(uint64_t deadline, ReadyFn ready, void* context);

template <class F>
bool WaitFor(uint64_t deadline, F&& ready) {
  return Wait(
      deadline,
      [](void* c, uint64_t now, uint64_t* wakeAt) { return (*static_cast<F*>(c))(now, wakeAt); },
      &ready);
}

// Something a waiting condition reads has changed: every waiter checks again.
void Notify();

// Sleep on the process clock.
void SleepFor(DWORD milliseconds);

// On the thread that installed the wait hook (Platform_SetWaitHook), runs
// the hook when its period has passed since it last ran; elsewhere, or
// inside the hook, nothing. For waits that poll outside the clock (a peer's
// answer, a child process's end); Wait and SleepFor run it themselves.
void RunWaitHookIfDue();

// Threads made by CreateThread that have not ended: CreateThread counts
// each in before it starts and out once it has ended (win_thread.cpp), and
// the quiet clock moves only while every one of them waits.
int RunningThreads();
void ThreadStarts();
void ThreadEnds();

}  // namespace platform::clock
