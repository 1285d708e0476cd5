/*
 * Checks that loading a stock cursor twice gives the same handle, that Platform_CursorId turns a
 * handle back into its resource number, and that SetCursor hands back the cursor it replaces.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

TEST(Cursors, StockCursorsAreStableHandlesAndOthersAreRefused) {
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(LoadCursor(nullptr, IDC_WAIT), wait);
  EXPECT_NE(LoadCursor(nullptr, IDC_ARROW), wait);
  EXPECT_EQ(Platform_CursorId(wait), 32514);
  EXPECT_EQ(Platform_CursorId(LoadCursor(nullptr, IDC_CROSS)), 32515);
  // Clearing the error first shows that the refused load itself sets ERROR_INVALID_PARAMETER.
  SetLastError(0);
  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCEW(32516)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(LoadCursor(reinterpret_cast<HINSTANCE>(0x1000), IDC_WAIT), nullptr);
  EXPECT_EQ(Platform_CursorId(reinterpret_cast<HCURSOR>(0x1000)), 0);
}

TEST(Cursors, SetCursorReturnsThePreviousOne) {
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  // The result is ignored because whatever cursor was set before this test is unknown.
  SetCursor(arrow);
  EXPECT_EQ(SetCursor(wait), arrow);
  EXPECT_EQ(GetCursor(), wait);
  EXPECT_EQ(SetCursor(nullptr), wait);
  EXPECT_EQ(GetCursor(), nullptr);
}

}  // namespace
