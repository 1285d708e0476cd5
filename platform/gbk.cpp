/*
 * Builds the reverse index from the GBK decoding table on first use and hands out both.
 */
#include "platform/gbk.h"

#include <vector>

namespace platform {

extern const WORD kGbkToWide[GBK_ROWS * GBK_COLUMNS];

namespace {

// The reverse index, built once from the table.
std::vector<WORD> BuildFromWide() {
  std::vector<WORD> index(65536, 0);
  index[GBK_EURO] = 0x80;
  for (int row = 0; row < GBK_ROWS; ++row) {
    for (int column = 0; column < GBK_COLUMNS; ++column) {
      WORD code = kGbkToWide[row * GBK_COLUMNS + column];
      // Empty cells are 0 and fail the first test. A code found twice keeps its first pair, and
      // the euro keeps the 0x80 set above.
      if (code >= 0x80 && index[code] == 0) {
        index[code] = static_cast<WORD>(((GBK_LEAD_FIRST + row) << 8) | (GBK_TRAIL_FIRST + column));
      }
    }
  }
  return index;
}

}  // namespace
}  // namespace platform

PLATFORM_API const GbkTables* Platform_GbkTables(void) {
  static const std::vector<WORD> fromWide = platform::BuildFromWide();
  static const GbkTables tables{platform::kGbkToWide, fromWide.data()};
  return &tables;
}
