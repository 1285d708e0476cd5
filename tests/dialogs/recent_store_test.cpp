// The recent destinations: 21 kept, newest first; the stamp from the GPS
// receiver only with two satellites and a usable date, else the system
// clock; the cells of a stamp in local time (12-hour texts, zone offsets of
// 24 hours or more and the unset -10,000 taken as 0); the panel's pointers
// missing give offset 0 and the 24-hour display.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base_api.h"
#include "dialogs/records/dlg_records.h"
#include "dialogs/records/recent_store.h"
#include "kit/point_list.h"
#include "tests/support/test_support.h"

namespace {

// Fills only the five fields the tests compare or convert and leaves the seconds and the weekday
// at zero. Nothing is checked for range, so that a case can ask for a month of 13 or a date of all
// zeros.
SYSTEMTIME Time(int year, int month, int day, int hour, int minute) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  return t;
}

// Lays the stamp out as a kept record has it: the kind byte at kRecentKindAt marks it as present
// and the SYSTEMTIME's raw bytes follow at kRecentStampAt. The rest stays zero, so the record has
// no name or position.
kit::PointRecord Stamped(const SYSTEMTIME& t) {
  kit::PointRecord r{};
  r.data[kRecentKindAt] = kRecentStamped;
  std::memcpy(r.data + kRecentStampAt, &t, sizeof t);
  return r;
}

TEST(RecentCells, LocalDateAndTimeInTwentyFourAndTwelveHourTexts) {
  // Each case gives a UTC stamp and an offset in hours. In the last one 5.75 is 5 hours 45
  // minutes: 20:00 on 31 December becomes 25:45, which is 01:45 on 1 January, so the date has to
  // move along with the time.
  struct Case {
    const char* what;
    SYSTEMTIME utc;
    float zone;
    bool twelve;
    const char* date;
    const char* time;
  } const cases[] = {
      {"13:05 in 12-hour display", Time(2026, 12, 15, 5, 5), 8.0f, true, "12-15", "01:05 pm"},
      {"12:05 shows am", Time(2026, 12, 15, 4, 5), 8.0f, true, "12-15", "12:05 am"},
      {"half past midnight", Time(2026, 12, 14, 16, 30), 8.0f, true, "12-15", "00:30 am"},
      {"24-hour display", Time(2026, 12, 15, 5, 5), 8.0f, false, "12-15", "13:05"},
      {"a zone offset of 24 hours counts as 0", Time(2026, 12, 15, 5, 5), 24.0f, false, "12-15", "05:05"},
      {"the unset offset -10,000 counts as 0", Time(2026, 12, 15, 5, 5), -10000.0f, false, "12-15", "05:05"},
      {"across the year's end", Time(2026, 12, 31, 20, 0), 5.75f, false, "01-01", "01:45"},
  };
  for (const Case& c : cases) {
    char date[16], time[16];
    Recent_CellTexts(Stamped(c.utc), c.zone, c.twelve, date, sizeof date, time, sizeof time);
    EXPECT_STREQ(date, c.date) << c.what;
    EXPECT_STREQ(time, c.time) << c.what;
  }
  // Both buffers start with text in them, so an empty result proves that the call wrote it and did
  // not merely leave them alone.
  char date[16] = "x", time[16] = "x";
  kit::PointRecord unstamped{};
  Recent_CellTexts(unstamped, 0.0f, false, date, sizeof date, time, sizeof time);
  EXPECT_STREQ(date, "");
  EXPECT_STREQ(time, "") << "an unstamped record draws empty cells";
  // The kind byte says stamped here, so the empty date comes from the stamp's own fields: there is
  // no month 13 to convert.
  Recent_CellTexts(Stamped(Time(1970, 13, 1, 0, 0)), 0.0f, false, date, sizeof date, time, sizeof time);
  EXPECT_STREQ(date, "") << "a stamp without a usable date draws empty cells";
}

TEST(RecentCells, WithoutThePanelsPointersTheOffsetIsZeroAndTheDisplay24Hours) {
  DlgGlobals saved = g_dlg;
  // Value-initialised, so timeZone and twelveHour start as null, which is the state the first two
  // checks need.
  MsgDlgHostContext host{};
  MsgDlgHandle handle{};
  handle.host = &host;
  g_dlg.handle = &handle;
  EXPECT_EQ(Recent_ZoneHours(), 0.0f);
  EXPECT_FALSE(Recent_TwelveHour());
  float zone = 5.5f;
  int32_t twelve = 1;
  // The host holds pointers, not values: both functions read the panel's current setting through
  // them at each call. They point at locals here, so g_dlg must be put back before the test
  // returns.
  host.timeZone = &zone;
  host.twelveHour = &twelve;
  EXPECT_EQ(Recent_ZoneHours(), 5.5f);
  EXPECT_TRUE(Recent_TwelveHour());
  g_dlg = saved;
}

// Gives each test an empty list and points the global g_dlg at an API table, shared blocks and a
// GPS record that the fixture owns. The members must outlive every use of g_dlg, which is why the
// destructor restores it before they go.
class RecentStore : public ::testing::Test {
 protected:
  // The globals are copied in the initialiser list, before the body overwrites any of them.
  RecentStore() : saved_(g_dlg) {
    // Just these two entries of the table are filled, the rest stay null. A change that makes the
    // store call another entry needs it set here too.
    api_.PointList_Insert = kit::PointList_Insert;
    api_.PointList_Delete = kit::PointList_Delete;
    shared_.gps = &gps_;
    g_dlg.api = &api_;
    g_dlg.shared = &shared_;
    kit::PointList_Init(&list_);
    // The path is set after PointList_Init, so the initialisation cannot overwrite it.
    std::snprintf(list_.path, sizeof list_.path, "%s", "\\RntAddr");
  }
  ~RecentStore() override {
    kit::PointList_Reset(&list_);
    g_dlg = saved_;
  }
  // Copies the stamp out of the record's bytes. The index is not checked and has to be below
  // list_.count.
  SYSTEMTIME Kept(int index) {
    SYSTEMTIME t{};
    std::memcpy(&t, list_.records[index].data + kRecentStampAt, sizeof t);
    return t;
  }
  test::DeviceRoot root_;
  DlgGlobals saved_;
  BaseApiTable api_{};
  SharedBlocks shared_{};
  GpsRecord gps_{};
  kit::PointList list_{};
};

TEST_F(RecentStore, TheTwentySecondPlaceDropsTheOldestAndTheNewestComesFirst) {
  // Adding takes two calls: the first sets the place aside with its name and position, the second
  // stamps it and puts it at the front. The longitudes run from 112 to 133, so no two places
  // coincide.
  for (int i = 0; i < 22; ++i) {
    Recent_SetPending(&list_, 112.0f + i, 30.0f, ("place " + std::to_string(i)).c_str());
    Recent_AddStamped(&list_);
  }
  // An assertion, because the lines below read rows 0 and 20 and a shorter list would not hold
  // them. After places 0 to 21, row 0 is place 21 and row 20 is place 1.
  ASSERT_EQ(list_.count, kRecentKept);
  char name[32];
  Recent_Name(list_.records[0], name, sizeof name);
  EXPECT_STREQ(name, "place 21");
  Recent_Name(list_.records[20], name, sizeof name);
  EXPECT_STREQ(name, "place 1") << "place 0 dropped out";
  EXPECT_EQ(list_.records[0].data[kRecentKindAt], kRecentStamped);
}

TEST_F(RecentStore, TheStampIsTheGpsTimeOnlyWithTwoSatellitesAndAUsableDate) {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  // The three cases with a bad date report five satellites, so the date alone can be what turns
  // the receiver's time down; the case of one satellite has a good date for the same reason.
  struct Case {
    const char* what;
    int32_t satellites;
    SYSTEMTIME gps;
    bool fromGps;
  } const cases[] = {{"a fix of four satellites", 4, Time(2025, 6, 1, 10, 0), true},
                     {"one satellite", 1, Time(2025, 6, 1, 10, 0), false},
                     {"the receiver's unset date", 5, Time(0, 0, 0, 0, 0), false},
                     {"a year before 1980", 5, Time(1979, 6, 1, 10, 0), false},
                     {"a month of 13", 5, Time(2025, 13, 1, 10, 0), false}};
  for (const Case& c : cases) {
    gps_.satellitesUsed = c.satellites;
    gps_.utcTime = c.gps;
    Recent_SetPending(&list_, 112.0f, 30.0f, c.what);
    Recent_AddStamped(&list_);
    // The newest record is always row 0, so this reads the stamp of the case just added, whatever
    // earlier cases left behind it.
    const SYSTEMTIME kept = Kept(0);
    if (c.fromGps) EXPECT_EQ(kept.wYear, 2025) << c.what;
    else EXPECT_EQ(kept.wYear, now.wYear) << c.what;
  }
}

TEST_F(RecentStore, ALongNameIsCutToTwentyNineBytesWithoutSplittingACharacter) {
  // Sixteen characters of two bytes, 32 bytes in all. Byte 29 would be the first half of the
  // fifteenth character, so the cut falls back to 28.
  Recent_SetPending(&list_, 112.0f, 30.0f, "\xD6\xD0\xC9\xBD\xB1\xB1\xC2\xB7\xD6\xD0\xC9\xBD\xB1\xB1\xC2\xB7"
                                           "\xD6\xD0\xC9\xBD\xB1\xB1\xC2\xB7\xD6\xD0\xC9\xBD\xB1\xB1\xC2\xB7");
  Recent_AddStamped(&list_);
  // Larger than the 29 bytes a record keeps, so the length measured below comes from the stored
  // name and not from this buffer.
  char name[32];
  Recent_Name(list_.records[0], name, sizeof name);
  EXPECT_EQ(std::strlen(name), 28u) << "14 characters; the 15th would split";
}

}  // namespace
