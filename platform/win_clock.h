// The process clock behind Sleep, GetTickCount, window timers and every wait
// with a time-out. It follows the host's monotonic clock until a host or a
// test switches it to virtual time, which moves only when it is advanced (or,
// in the auto mode, when a thread sleeps), so that code paced by sleeps and
// timers runs without real waiting. The clock never goes back, across
// switches either.
#pragma once

#include "platform/win_types.h"

// Virtual time goes on from where the clock stands. With `autoAdvance` a
// Sleep moves the clock to the end of the sleep at once (for code paced by
// one thread's sleeps); without it time moves only by Platform_AdvanceClock.
PLATFORM_API void Platform_UseVirtualClock(BOOL autoAdvance);
// (Also ends the quiet mode.) Back to the host's clock, going on from the virtual time; threads waiting
// on virtual deadlines then wait for real ones.
PLATFORM_API void Platform_UseRealClock(void);
PLATFORM_API BOOL Platform_ClockIsVirtual(void);
// Moves virtual time on and returns once every thread whose sleep, timer or
// time-out ended by then has woken (it may still be running when this
// returns). FALSE, and nothing moves, on the real clock.
PLATFORM_API BOOL Platform_AdvanceClock(DWORD milliseconds);
// Threads blocked on the clock: in Sleep, in a wait with or without a
// time-out, idle in GetMessageW or waiting in SendMessageW.
PLATFORM_API int Platform_ClockWaiters(void);
// A latch for tests and hosts: waits, really and at most `realTimeoutMs`,
// until at least `count` threads are blocked on the clock. FALSE on time-out.
PLATFORM_API BOOL Platform_AwaitClockWaiters(int count, DWORD realTimeoutMs);
// A latch for tests and hosts on the virtual clock: waits, really and at
// most `realTimeoutMs`, until every thread made by CreateThread that has not
// ended, and `hostThreads` threads more (the host's own that wait on the
// clock), are blocked on the clock with their wake-ups still ahead, so that
// the work due by now is done. FALSE on time-out.
PLATFORM_API BOOL Platform_AwaitQuiet(int hostThreads, DWORD realTimeoutMs);
// Virtual time that moves by itself, and only when nothing is left to do:
// whenever every thread made by CreateThread and `hostThreads` more are
// blocked on the clock, it jumps to the earliest wake-up. Code paced by
// sleeps, polls and timers on several threads then runs as fast as the
// machine allows, each wait lasting exactly its virtual time. A thread that
// never waits on the clock stops it.
PLATFORM_API void Platform_UseQuietClock(int hostThreads);
// A sleep that a flag ends early: returns TRUE at once, or as soon as
// *flag is non-zero (a thread's stop flag set through Platform_StopThread,
// or by a store followed by Platform_NotifyClock), and FALSE when the time
// ran out with the flag still 0. In the auto mode of the virtual clock it
// moves the clock as Sleep does.
PLATFORM_API BOOL Platform_SleepUnlessSet(const int32_t* flag, DWORD milliseconds);
// Wakes every wait of the clock to look at its condition again (after a
// store into a flag that Platform_SleepUnlessSet watches).
PLATFORM_API void Platform_NotifyClock(void);
