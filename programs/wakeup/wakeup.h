// RoavelWakeUp: run by the system each time the device wakes from suspend
// (the shell installs it as "\Windows\RoavelWakeUp.exe" and registers it).
// It only gives an audible sign after a short delay: no window, no file, no
// arguments, and no kit.
//
// Threads: its one thread.
#pragma once

namespace wakeup {

inline constexpr unsigned kDelayMs = 1000;

// Sleeps a second, beeps the question sound (MB_ICONQUESTION) and returns 0.
int WakeUp_Main();

}  // namespace wakeup
