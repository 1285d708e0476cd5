// The system time: set through the process's offset, moving with the
// process clock (virtual in these tests, so nothing depends on when the
// test runs).
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

class SystemTime : public testing::Test {
 protected:
  // The clock stands still until a test calls Platform_AdvanceClock, so a time can be set and read
  // back to the exact millisecond.
  void SetUp() override { Platform_UseVirtualClock(FALSE); }
  void TearDown() override { Platform_UseRealClock(); }
};

SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms) {
  // wDayOfWeek stays 0, which means Sunday. Setting a time does not depend on it: the Friday read
  // back below is worked out from the date.
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  t.wMilliseconds = ms;
  return t;
}

TEST_F(SystemTime, ASetTimeIsReadBackAndMovesOnlyWithTheClock) {
  SYSTEMTIME set = At(2008, 2, 29, 23, 59, 58, 250);
  ASSERT_TRUE(SetSystemTime(&set));
  SYSTEMTIME got{};
  GetSystemTime(&got);
  EXPECT_EQ(got.wYear, 2008);
  EXPECT_EQ(got.wMonth, 2);
  EXPECT_EQ(got.wDay, 29);
  EXPECT_EQ(got.wHour, 23);
  EXPECT_EQ(got.wMinute, 59);
  EXPECT_EQ(got.wSecond, 58);
  EXPECT_EQ(got.wMilliseconds, 250);
  EXPECT_EQ(got.wDayOfWeek, 5) << "29 February 2008 was a Friday";

  // 58.250 s + 1.750 s is exactly 60 s, which carries through minute, hour and day. 2008 is a leap
  // year, so the day after 29 February is 1 March.
  Platform_AdvanceClock(1750);  // into the next day, and month
  GetSystemTime(&got);
  EXPECT_EQ(got.wMonth, 3);
  EXPECT_EQ(got.wDay, 1);
  EXPECT_EQ(got.wHour, 0);
  EXPECT_EQ(got.wMinute, 0);
  EXPECT_EQ(got.wSecond, 0);
  EXPECT_EQ(got.wMilliseconds, 0);
}

TEST_F(SystemTime, LocalTimeIsTheSameInstantInTheHostsZone) {
  SYSTEMTIME set = At(2020, 6, 15, 12, 0, 0, 0);
  ASSERT_TRUE(SetSystemTime(&set));
  SYSTEMTIME utc{}, local{};
  GetSystemTime(&utc);
  GetLocalTime(&local);
  // The hour and date depend on the host's zone and are not compared. The UTC minute is 0, so the
  // local minute is the zone's offset alone.
  EXPECT_EQ(local.wMinute % 15, 0) << "zones differ by whole quarter hours";
  EXPECT_EQ(local.wSecond, utc.wSecond);
  EXPECT_EQ(local.wMilliseconds, utc.wMilliseconds);
}

TEST_F(SystemTime, OutOfRangeFieldsAreRefusedAndChangeNothing) {
  SYSTEMTIME good = At(2015, 1, 1, 0, 0, 0, 0);
  ASSERT_TRUE(SetSystemTime(&good));
  // Each entry has one field out of range for its date: 2015 is no leap year, April has 30 days,
  // and 1600 lies before the first year accepted, 1601.
  const SYSTEMTIME bad[] = {
      At(2015, 13, 1, 0, 0, 0, 0), At(2015, 0, 1, 0, 0, 0, 0),  At(2015, 2, 29, 0, 0, 0, 0),
      At(2015, 4, 31, 0, 0, 0, 0), At(2015, 1, 1, 24, 0, 0, 0), At(2015, 1, 1, 0, 60, 0, 0),
      At(2015, 1, 1, 0, 0, 60, 0), At(2015, 1, 1, 0, 0, 0, 1000), At(1600, 1, 1, 0, 0, 0, 0),
  };
  for (const SYSTEMTIME& t : bad) {
    // Cleared each round, so an error left by the entry before cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(SetSystemTime(&t)) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_FALSE(SetSystemTime(nullptr));
  SYSTEMTIME got{};
  GetSystemTime(&got);
  // The date set at the start is still there after all the refusals.
  EXPECT_EQ(got.wYear, 2015);
  EXPECT_EQ(got.wMonth, 1);
  EXPECT_EQ(got.wDay, 1);
}

}  // namespace
