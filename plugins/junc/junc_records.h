// The junction records' busy word: the navigation worker writes the current
// and next junction records while holding it, and the window thread's
// buttons and picture copy them out under it.
//
// Threads: the navigation worker and the host's window thread; the word is
// JuncState::recordsBusy, an atomic test-and-set that spins with a yield
// (it is held only for a record copy or one junction's working-out). Kept
// apart from the plug-in's handlers so that the picture and the buttons the
// handlers call can take it without calling back into them.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "plugins/junc/junc.h"

class JuncRecordsLock {
 public:
  explicit JuncRecordsLock(JuncState* s) : word_(s->recordsBusy) {
    while (word_.exchange(1, std::memory_order_acquire) != 0) std::this_thread::yield();
  }
  ~JuncRecordsLock() { word_.store(0, std::memory_order_release); }
  JuncRecordsLock(const JuncRecordsLock&) = delete;
  JuncRecordsLock& operator=(const JuncRecordsLock&) = delete;

 private:
  std::atomic<int32_t>& word_;
};

// The junction records as they stand, copied under the busy word.
void Junc_CopyRecords(JuncState* state, JunctionRecord* current, JunctionRecord* next);
