// Runs a creation once for each of its zero-filled allocations, with that
// allocation failing: a creation that checks every allocation returns null
// and frees what it made (the leak checker of the sanitizer build sees what
// it did not).
#pragma once

#include "kit/zeroed.h"

namespace test {

// Calls attempt() with the n-th kit::Zeroed allocation failing, for n = 1,
// 2, ..., until an attempt reports that the creation was whole (returns
// true). Returns the number of attempts that failed, that is the
// allocations the creation made before it was whole; -1 when none was whole
// within `limit` attempts.
template <class Attempt>
int FailEachAllocation(Attempt attempt, int limit = 1000) {
  for (int n = 1; n <= limit; ++n) {
    kit::Zeroed_FailNth(n);
    const bool whole = attempt();
    kit::Zeroed_FailNth(0);
    if (whole) return n - 1;
  }
  return -1;
}

}  // namespace test
