#include "kit/zeroed.h"

#include <atomic>
#include <cstdlib>

namespace kit {

namespace {

// Allocations left until the one that fails; 0 fails none.
std::atomic<int64_t> g_failIn{0};

bool FailThisOne() {
  int64_t left = g_failIn.load(std::memory_order_relaxed);
  while (left > 0 && !g_failIn.compare_exchange_weak(left, left - 1)) {
  }
  return left == 1;
}

}  // namespace

void* Zeroed_Alloc(size_t count, size_t size) {
  if (FailThisOne()) return nullptr;
  return std::calloc(count, size);
}

void Zeroed_FailNth(int64_t n) { g_failIn.store(n > 0 ? n : 0); }

}  // namespace kit
