// The page-and-button words the panel hands to the shell's event callback:
// 16 bits each, so negative page codes and stored codes survive the round
// trip through the high half.
#include <gtest/gtest.h>

#include "panel/oprt_api.h"

namespace {

struct EventWordCase {
  int32_t page;
  int32_t button;
  int32_t high;  // page as the shell reads it back: (int16_t)(word >> 16)
  int32_t low;   // button: word & 0xFFFF
};

const EventWordCase kCases[] = {
    {5, 3, 5, 3},
    {0, 0, 0, 0},
    {127, 47, 127, 47},
    {-1, 2, -1, 2},            // the map page
    {-30000, 0, -30000, 0},    // stay
    {10100 + 23, 0, 10123, 0},  // a variable slot
    {32, 65535, 32, 65535},    // a button word keeps its low 16 bits only
};

TEST(OprtEventWord, PagesAndButtonsKeepTheirSixteenBitsEach) {
  for (const EventWordCase& c : kCases) {
    const intptr_t word = Oprt_EventWord(c.page, c.button);
    EXPECT_EQ(static_cast<int16_t>(static_cast<uint32_t>(word) >> 16), c.high) << c.page;
    EXPECT_EQ(static_cast<int32_t>(word & 0xFFFF), c.low) << c.button;
  }
}

}  // namespace
