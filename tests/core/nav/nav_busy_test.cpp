// The navigation word: claimed in one step, so two threads never hold it at
// once, and only while the engine's word is idle too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/nav/nav_busy.h"
#include "tests/core/nav/nav_test_support.h"

namespace {

// A word of zero or below counts as idle and a positive one as held. So -7 with -3 can be claimed,
// while a 5 in the navigation word or a 1 in the engine's is enough to refuse.
TEST(NavBusy, TheWordIsClaimedOnlyWhenBothWordsAreIdle) {
  navtest::Navigator n;
  NavContext* nav = n.nav();
  struct Case {
    int32_t navWord, engineWord;
    bool claimed;
  } cases[] = {{0, 0, true}, {-7, -3, true}, {5, 0, false}, {0, 6, false}, {-2, 1, false}};
  for (const Case& c : cases) {
    nav->busy = c.navWord;
    nav->engine->busy = c.engineWord;
    EXPECT_EQ(NavBusy_TryEnter(nav, kNavBusyTrackLoad), c.claimed)
        << "navigation word " << c.navWord << ", engine word " << c.engineWord;
    EXPECT_EQ(nav->busy, c.claimed ? kNavBusyTrackLoad : c.navWord) << "a refusal changes nothing";
  }
  nav->engine->busy = 0;
  // The last case was refused and left the word at -2, so the -kNavBusyTrackLoad read below can
  // only have been written by this call.
  NavBusy_Leave(nav, kNavBusyTrackLoad);
  EXPECT_EQ(nav->busy, -kNavBusyTrackLoad) << "the negated code tells the last operation";
}

TEST(NavBusy, ThreadsRacingForTheWordNeverHoldItTogether) {
  navtest::Navigator n;
  NavContext* nav = n.nav();
  std::atomic<int> holders{0}, overlaps{0}, claims{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Codes run from 1 to 4, because a code of 0 would leave the word looking idle after a
      // claim.
      const int32_t code = 1 + t;
      for (int i = 0; i < 20000; ++i) {
        if (!NavBusy_TryEnter(nav, code)) continue;
        // fetch_add gives the count before this thread joined, so anything but 0 means another
        // thread is between its claim and its leave.
        if (holders.fetch_add(1) != 0) overlaps++;
        claims++;
        // Counted out before the word is given up. The other way round, the next holder could
        // still see this thread's count and report an overlap that never was.
        holders.fetch_sub(1);
        NavBusy_Leave(nav, code);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_GT(claims.load(), 0);
}

}  // namespace
