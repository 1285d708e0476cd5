// Busy flags and BusyState words: plain 32-bit words that other code may read
// in place, taken and released with atomic operations and waited on with Sleep.
//  - a busy flag is 0 when free and 1 while held;
//  - a BusyState word is positive (the holder's code) while an operation runs
//    and holds the negated code (or 0) when idle.
//
// Threads: any; each call is one atomic operation on the caller's word, so a
// flag is taken by exactly one thread.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace kit {

// Waits while the flag is nonzero, sleeping between tests, then sets it to 1
// in one indivisible step.
void Busy_Enter(int32_t* flag, DWORD sleepMs);
// Sets it to 1 when it is 0; returns whether it did.
bool Busy_TryEnter(int32_t* flag);
void Busy_Leave(int32_t* flag);
int32_t Busy_Read(const int32_t* flag);

// Waits while the word is positive, then stores code (> 0) in one step.
void BusyState_Enter(int32_t* word, int32_t code, DWORD sleepMs);
// Stores code when the word is not positive; returns whether it did.
bool BusyState_TryEnter(int32_t* word, int32_t code);
// Stores -code.
void BusyState_Leave(int32_t* word, int32_t code);

// Holds a busy flag for a scope.
class BusyGuard {
 public:
  BusyGuard(int32_t* flag, DWORD sleepMs) : flag_(flag) { Busy_Enter(flag_, sleepMs); }
  ~BusyGuard() { Busy_Leave(flag_); }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  int32_t* flag_;
};

}  // namespace kit
