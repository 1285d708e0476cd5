// Zero-filled records: the one allocator of every creation function
// (MapEngine_Create, NavContext_Create, Load_RoavelBase and the records they
// make), so that a test can make any single allocation of a creation fail and
// check that the creation unwinds: null returned, nothing left allocated.
// Any thread may allocate; the failure switch is for a test's own thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

// calloc(count, size); null when that fails or when it is the allocation
// the failure switch names.
void* Zeroed_Alloc(size_t count, size_t size);

template <class T>
T* Zeroed(size_t count = 1) {
  return static_cast<T*>(Zeroed_Alloc(count, sizeof(T)));
}

// Tests: the n-th Zeroed_Alloc from now fails (1 the next one); 0 or less
// fails none.
void Zeroed_FailNth(int64_t n);

}  // namespace kit
