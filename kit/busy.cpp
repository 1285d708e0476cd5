/*
 * Takes and releases the caller's words through std::atomic_ref; the waiting calls retry their
 * TryEnter forms, sleeping after each failure.
 */
#include "kit/busy.h"

#include <atomic>

#include "platform/win_base.h"

namespace kit {

bool Busy_TryEnter(int32_t* flag) {
  int32_t expected = 0;
  return std::atomic_ref<int32_t>(*flag).compare_exchange_strong(expected, 1);
}

void Busy_Enter(int32_t* flag, DWORD sleepMs) {
  while (!Busy_TryEnter(flag)) Sleep(sleepMs);
}

void Busy_Leave(int32_t* flag) { std::atomic_ref<int32_t>(*flag).store(0); }

int32_t Busy_Read(const int32_t* flag) {
  // atomic_ref takes a non-const object here; the cast serves a load alone, so nothing is written.
  return std::atomic_ref<int32_t>(*const_cast<int32_t*>(flag)).load();
}

bool BusyState_TryEnter(int32_t* word, int32_t code) {
  std::atomic_ref<int32_t> w(*word);
  int32_t seen = w.load();
  while (seen <= 0) {
    // A failed exchange reloads seen, so the loop ends once another holder's positive code
    // appears.
    if (w.compare_exchange_weak(seen, code)) return true;
  }
  return false;
}

void BusyState_Enter(int32_t* word, int32_t code, DWORD sleepMs) {
  while (!BusyState_TryEnter(word, code)) Sleep(sleepMs);
}

void BusyState_Leave(int32_t* word, int32_t code) {
  std::atomic_ref<int32_t>(*word).store(-code);
}

}  // namespace kit
