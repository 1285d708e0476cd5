// The NMEA parsers over tables of sentences: the examples every receiver
// sends, each field at its edges, broken and hostile input (checksums,
// impossible times, numbers that overflow, fields cut short), the clock's
// pace and the satellite sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/gps/nmea_field.h"
#include "core/gps_tail.h"
#include "platform/platform.h"
#include "tests/core/gps/nmea_test_support.h"

namespace {

using nmeatest::NmeaTest;
using nmeatest::S;

// The factor is written out instead of pi / 180, and the product is made in double before it is
// narrowed, so expected courses round as the stored ones do: 84 degrees give about 1.46608. The
// int parameter fits courses that are kept in whole degrees.
constexpr float Radians(int degrees) { return static_cast<float>(degrees * 0.0174533); }

TEST_F(NmeaTest, TheTextbookRmcSentenceStoresItsPositionSpeedCourseAndTime) {
  EXPECT_EQ(Rmc("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A"), 1);
  // NMEA packs degrees and minutes into one number: 4807.038 is 48 degrees and 7.038 minutes, and
  // 7.038 / 60 = 0.1173. The longitude 01131.000 is 11 + 31 / 60 = 11.516667 in the same way.
  EXPECT_NEAR(gps_.lat, 48.1173, 2e-6);
  EXPECT_NEAR(gps_.lon, 11.516667, 2e-6);
  EXPECT_EQ(gps_.speed, 41) << "22.4 knots are 41.48 km/h, truncated";
  EXPECT_FLOAT_EQ(gps_.course, Radians(84)) << "the fraction of the course is dropped";
  EXPECT_EQ(gps_.status, 'A');
  EXPECT_EQ(gps_.satellitesUsed, 1) << "a valid fix uses at least one satellite";
  EXPECT_EQ(gps_.utcTime.wYear, 1994);
  EXPECT_EQ(gps_.utcTime.wMonth, 3);
  EXPECT_EQ(gps_.utcTime.wDay, 23);
  EXPECT_EQ(gps_.utcTime.wDayOfWeek, 3) << "23 March 1994 was a Wednesday";
  EXPECT_EQ(gps_.utcTime.wHour, 12);
  EXPECT_EQ(gps_.utcTime.wMinute, 35);
  EXPECT_EQ(gps_.utcTime.wSecond, 19);
  EXPECT_EQ(gps_.fixConfidence, 1);
}

// An empty hemisphere letter is expected to read like S or W, so a positive sign needs an explicit
// N or E. The poles and the 180th meridian are still valid positions, and the smallest step in the
// table, 0.001 minute, is 0.001 / 60 = 0.0000167 degrees.
TEST_F(NmeaTest, HemispheresSouthAndWestAndEmptyOnesMakeThePositionNegative) {
  struct Case {
    const char* fields;
    double lat, lon;
  } cases[] = {
      {"4807.038,S,01131.000,W", -48.1173, -11.516667},
      {"4807.038,N,01131.000,E", 48.1173, 11.516667},
      {"4807.038,,01131.000,", -48.1173, -11.516667},
      {"0000.000,N,18000.000,W", 0.0, -180.0},
      {"9000.000,S,00000.001,E", -90.0, 0.0000167},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    Rmc(S(std::string("GPRMC,000000,A,") + c.fields + ",0.0,0.0,010124,,"));
    EXPECT_NEAR(gps_.lat, c.lat, 4e-6) << "one step of a float at 48 degrees";
    EXPECT_NEAR(gps_.lon, c.lon, 4e-6);
  }
}

TEST_F(NmeaTest, PositionsOffTheGlobeOrTooLargeToReadAreNotStored) {
  // A good position goes in first, so that each bad sentence after it must leave exactly this one
  // behind. Most rows spoil one coordinate and keep the other good, which also shows that latitude
  // and longitude are stored as a pair or not at all. 9000.001 is just 0.001 minute beyond the
  // pole.
  Rmc(S("GPRMC,000000,A,4807.038,N,01131.000,E,0.0,,010124,,"));
  for (const char* fields : {"9000.001,N,01131.000,E", "4807.038,N,18000.001,E",
                             "1e300,N,01131.000,E", "4807.038,N,-1e30,E", "inf,N,01131.000,E",
                             "nan,N,01131.000,E", "99999999999999999999,N,1,E"}) {
    SCOPED_TRACE(fields);
    Rmc(S(std::string("GPRMC,000000,A,") + fields + ",0.0,,010124,,"));
    EXPECT_NEAR(gps_.lat, 48.1173, 2e-6);
    EXPECT_NEAR(gps_.lon, 11.516667, 2e-6);
  }
}

TEST_F(NmeaTest, AnRmcWithoutAFixAndAnEmptyPositionStoresNoPositionAndUsesNoSatellites) {
  // These values are exact in a float and differ from anything the sentences hold, so the plain
  // equality checks below prove that the fields were left alone and not rewritten with something
  // close.
  gps_.lat = 1.5f;
  gps_.lon = 2.5f;
  gps_.satellitesUsed = 7;
  EXPECT_EQ(Rmc(S("GPRMC,,V,,,,,,,,,,N")), 1);
  EXPECT_EQ(gps_.status, 'V');
  EXPECT_EQ(gps_.satellitesUsed, 0);
  EXPECT_EQ(gps_.lat, 1.5f);
  EXPECT_EQ(gps_.lon, 2.5f);
  // Without a fix a real position is still taken, the speed is not.
  EXPECT_EQ(Rmc(S("GPRMC,101010,V,4807.038,N,01131.000,E,022.4,084.4,230394,,")), 1);
  EXPECT_NEAR(gps_.lat, 48.1173, 2e-6);
  EXPECT_EQ(gps_.speed, 0) << "no satellites in use";
}

TEST_F(NmeaTest, SpeedsAreRoundedToWholeKilometresAnHourAndOutOfRangeOnesDropThePosition) {
  struct Case {
    const char* knots;
    int16_t kmh;
    bool positionTaken;
    double exactKmh;  // what the record keeps to the hundredth
  } cases[] = {
      {"022.4", 41, true, 41.48}, {"", 0, true, 0},          {"0", 0, true, 0},
      {"0.890", 2, true, 1.65},   {"0.26", 0, true, 0.48},   {"0.28", 1, true, 0.52},
      {"0.073", 0, true, 0.14},   {"0.247", 0, true, 0.46},  {"5.55", 10, true, 10.28},
      {"323.6", 599, true, 599.31}, {"324.0", 600, true, 600.05}, {"324.3", 0, false, 0},
      {"400", 0, false, 0},       {"-0.2", 0, true, 0},      {"-0.3", 0, false, 0},
      {"1e400", 0, false, 0},     {"-1e400", 0, false, 0},   {"nan", 0, false, 0},
      {"inf", 0, false, 0},       {"1e30", 0, false, 0},     {"abc", 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.knots);
    // Zero stands for "no position taken" in this loop, so it has to be restored before every row;
    // otherwise a position stored by an earlier row would hide a refusal.
    gps_.lat = gps_.lon = 0.0f;
    // A speed no row expects: where the table says 0, the parser must have written that 0, also
    // when it refuses the position.
    gps_.speed = 123;
    Rmc(S(std::string("GPRMC,000000,A,4807.038,N,01131.000,E,") + c.knots + ",,010124,,"));
    EXPECT_EQ(gps_.speed, c.kmh);
    EXPECT_EQ(gps_.lat != 0.0f, c.positionTaken);
    // The record holds the fine speed to a hundredth, so it may differ from the exact product by
    // half of one. The extra 1e-9 absorbs the error of the double arithmetic itself.
    EXPECT_NEAR(GpsRecord_SpeedKmh(gps_), c.exactKmh, 0.005 + 1e-9);
    EXPECT_EQ(gps_.label[3], '\0') << "the speed text's end stays";
  }
}

// The record carries the speed twice, as whole km/h and in hundredths. GpsRecord_SpeedKmh returns
// the fine value while the two belong together, and falls back to the whole one when another
// writer has changed it: 0.48 does not fit a speed of 40, so the answer is 40.0.
TEST_F(NmeaTest, TheFineSpeedCountsOnlyWhileItAgreesWithTheWholeKilometres) {
  Rmc(S("GPRMC,000000,A,4807.038,N,01131.000,E,0.26,,010124,,"));
  ASSERT_NEAR(GpsRecord_SpeedKmh(gps_), 0.48, 0.005);
  // A writer that knows only whole km/h (the simulation) sets the speed.
  gps_.speed = 40;
  EXPECT_EQ(GpsRecord_SpeedKmh(gps_), 40.0);
  // The VTG's speed is kept as finely.
  Rmc(S("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"));
  EXPECT_EQ(gps_.speed, 10);
  EXPECT_NEAR(GpsRecord_SpeedKmh(gps_), 10.186, 0.005);
}

// The course of a receiver that hardly moves is mostly noise, hence the speed gate. It compares
// whole km/h: 4.4 knots are 8.15, stored as 8, and keep the old course, while 4.9 knots are 9.07,
// stored as 9, and let the new one in. A course that is taken is not wrapped into 0 to 360, so -12
// stays -12.
TEST_F(NmeaTest, TheCourseIsTakenInWholeDegreesOnlyAbove8KilometresAnHour) {
  struct Case {
    const char* knots;
    const char* course;
    float expected;  // after a course of 10 degrees
  } cases[] = {
      {"4.3", "084.4", Radians(10)},   // 7 km/h
      {"4.4", "084.4", Radians(10)},   // 8 km/h
      {"4.9", "084.4", Radians(84)},   // 9 km/h
      {"4.9", "359.9", Radians(359)},  //
      {"4.9", "", Radians(10)},        // no course
      {"4.9", "-12", Radians(-12)},    // as the receiver says
      {"4.9", "99999999999", Radians(10)},  // beyond 32 bits: not a number we take
      {"4.9", "-2147483648", static_cast<float>(-2147483648.0 * 0.0174533)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.knots) + " knots, course " + c.course);
    // Put back before every row, so that a course that was not taken reads as 10 degrees and not
    // as the result of the row before.
    gps_.course = Radians(10);
    Rmc(S(std::string("GPRMC,000000,A,4807.038,N,01131.000,E,") + c.knots + "," + c.course +
          ",010124,,"));
    EXPECT_FLOAT_EQ(gps_.course, c.expected);
  }
}

// Two-digit years split at 70: 69 is read as 2069 and 70 as 1970. A date needs exactly six digits
// and must exist in the calendar, so 29 February passes in 2004 and in 2000, a leap century, but
// not in 2001. A refused date leaves the time unwritten, yet the sentence still counts as parsed.
TEST_F(NmeaTest, DatesAroundTheCenturyAndTheCalendarsEdges) {
  struct Case {
    const char* date;
    int year, month, day;  // 0: not stored
  } cases[] = {
      {"010169", 2069, 1, 1},  {"311270", 1970, 12, 31}, {"290204", 2004, 2, 29},
      {"290201", 0, 0, 0},     {"300200", 0, 0, 0},      {"290200", 2000, 2, 29},
      {"310424", 0, 0, 0},     {"300424", 2024, 4, 30},  {"011324", 0, 0, 0},
      {"010024", 0, 0, 0},     {"000124", 0, 0, 0},      {"320124", 0, 0, 0},
      {"01012", 0, 0, 0},      {"0101245", 0, 0, 0},     {"0a0124", 0, 0, 0},
      {"", 0, 0, 0},           {"-10124", 0, 0, 0},      {"991399", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    gps_.utcTime = SYSTEMTIME{};
    EXPECT_EQ(Rmc(S(std::string("GPRMC,235959,A,4807.038,N,01131.000,E,0,0,") + c.date + ",,")), 1);
    EXPECT_EQ(gps_.utcTime.wYear, c.year);
    EXPECT_EQ(gps_.utcTime.wMonth, c.month);
    EXPECT_EQ(gps_.utcTime.wDay, c.day);
    if (c.year) {
      std::tm t{};
      t.tm_year = c.year - 1900;
      t.tm_mon = c.month - 1;
      t.tm_mday = c.day;
      // The weekday is checked against the C library and not against the parser's own arithmetic.
      // timegm reads the fields as UTC, so the host's time zone cannot move the day; tm_year
      // counts from 1900 and tm_mon from 0, hence the offsets above.
      const time_t seconds = timegm(&t);
      std::tm back{};
      gmtime_r(&seconds, &back);
      EXPECT_EQ(gps_.utcTime.wDayOfWeek, back.tm_wday);
      EXPECT_EQ(gps_.utcTime.wHour, 23);
    }
  }
}

// Each time breaks one rule or more: hour 24, minute 60, second 60, too few digits, or a character
// that is no digit, a sign or a blank included. A bad time costs just the time; the sentence still
// returns 1 and its position is stored.
TEST_F(NmeaTest, ImpossibleTimesAreNeitherStoredNorSetAsTheClock) {
  Platform_UseVirtualClock(FALSE);
  for (const char* time : {"243519", "996060", "126019", "123560", "1235", "12a519", "+12351",
                           "12 519", ""}) {
    SCOPED_TRACE(time);
    SYSTEMTIME before{}, after{};
    GetSystemTime(&before);
    // With the counter at 1 and, below, a confidence of 10, nothing but the bad time can hold the
    // clock back. Both are set again for each row because a parsed sentence moves the counter.
    parser_->clockCounter = 1;  // the clock is due at this sentence
    gps_.fixConfidence = 10;
    gps_.utcTime = SYSTEMTIME{};
    EXPECT_EQ(Rmc(S(std::string("GPRMC,") + time + ",A,4807.038,N,01131.000,E,0,0,230394,,"), 1),
              1);
    EXPECT_EQ(gps_.utcTime.wYear, 0) << "no time stored";
    GetSystemTime(&after);
    // The bytes can match because the virtual clock stands still between the two reads; with a
    // running clock this check would fail at random. SYSTEMTIME is eight WORDs without padding, so
    // memcmp compares nothing but its fields.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "the clock was not set";
    EXPECT_NEAR(gps_.lat, 48.1173, 2e-6) << "the rest of the sentence is still taken";
  }
  // A fractional second is dropped; the time is good.
  parser_->clockCounter = 1;
  Rmc(S("GPRMC,123519.999,A,4807.038,N,01131.000,E,0,0,230394,,"), 1);
  SYSTEMTIME now{};
  GetSystemTime(&now);
  EXPECT_EQ(now.wYear, 1994);
  EXPECT_EQ(now.wSecond, 19);
  // The clock choice outlives the test, so it is put back for the tests that follow.
  Platform_UseRealClock();
}

TEST_F(NmeaTest, TheClockIsSetAtThePaceTheCallerAsks) {
  Platform_UseVirtualClock(FALSE);
  // Interval 3: the counter drops from 80 to 3 at once, then counts down to
  // 0 and the clock is set at the fourth sentence, then every third.
  std::vector<int> setAt;
  for (int n = 1; n <= 10; ++n) {
    // Every sentence carries a second of its own, 11 to 20, so the clock's second tells which
    // sentence set it. Starting from 10 keeps the number at two digits and the time field at its
    // six.
    const std::string second = std::to_string(10 + n);
    Rmc(S("GPRMC,1200" + second + ",A,4807.038,N,01131.000,E,0,0,230394,,"), 3);
    SYSTEMTIME now{};
    GetSystemTime(&now);
    // The year alone would stay 1994 after the first setting and count every later sentence as
    // well. Comparing the second with that of the current sentence records just those that set the
    // clock.
    if (now.wYear == 1994 && now.wSecond == 10 + n) setAt.push_back(n);
  }
  EXPECT_EQ(setAt, (std::vector<int>{4, 7, 10}));
  Platform_UseRealClock();
}

// The record and the system clock follow different rules. A sentence with status V may date the
// record at once, but it sets the clock only when fixConfidence shows that the receiver has had
// real fixes before.
TEST_F(NmeaTest, WithoutAFixTheClockWaitsForSixValidSentencesFirst) {
  Platform_UseVirtualClock(FALSE);
  // SYSTEMTIME puts the weekday third, between month and day: this is 1 January 2020, a Wednesday,
  // at midnight. A year unlike the sentence's 1994 makes any setting of the clock visible.
  const SYSTEMTIME y2020 = {2020, 1, 3, 1, 0, 0, 0, 0};
  ASSERT_TRUE(SetSystemTime(&y2020));
  parser_->clockCounter = 1;
  const std::string noFix = S("GPRMC,120000,V,,,,,,,230394,,");
  Rmc(noFix, 1);
  Rmc(noFix, 1);
  SYSTEMTIME now{};
  GetSystemTime(&now);
  EXPECT_EQ(now.wYear, 2020) << "no fix has been seen";
  EXPECT_EQ(gps_.utcTime.wYear, 1994) << "the record still takes the time";
  // The threshold is written straight into the record in place of six valid sentences. The same
  // sentence that left the clock alone twice now sets it, so the confidence is what makes the
  // difference.
  gps_.fixConfidence = 6;
  Rmc(noFix, 1);
  GetSystemTime(&now);
  EXPECT_EQ(now.wYear, 1994);
  Platform_UseRealClock();
}

// An interval of 0 leaves the counter as it is, negative values included. With a positive
// interval, a counter above it drops to the interval at once, as 80 does to 3; one within it goes
// down by one, as 3 does to 2; and a negative one comes back to 0. The sentence used has neither
// time nor date, so no clock setting interferes.
TEST_F(NmeaTest, ClockCountersPaceAsTheTableSays) {
  struct Case {
    int32_t counter, interval, after;
  } cases[] = {
      {80, 100, 79}, {80, 3, 3}, {3, 3, 2}, {1, 0, 1}, {0, 0, 0}, {-5, 2, 0}, {-5, 0, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.counter << " with interval " << c.interval);
    parser_->clockCounter = c.counter;
    Rmc(S("GPRMC,,V,,,,,,,,,,N"), c.interval);
    EXPECT_EQ(parser_->clockCounter, c.after);
  }
}

// Confidence counts evidence and is not taken back when the fix is lost. Four valid RMCs give 4,
// the V sentence adds nothing, and the two satellites of believable strength in the GSV bring it
// to 6. Ten more fixes would make 16, but the count stops at 10.
TEST_F(NmeaTest, FixConfidenceGrowsWithValidFixesAndHeardSatellitesUpTo10) {
  for (int i = 0; i < 4; ++i) Rmc(S("GPRMC,000000,A,4807.038,N,01131.000,E,0,0,010124,,"));
  EXPECT_EQ(gps_.fixConfidence, 4);
  Rmc(S("GPRMC,000000,V,,,,,,,010124,,"));
  EXPECT_EQ(gps_.fixConfidence, 4) << "never lowered";
  // Strengths 0 and 60 do not count; 1 and 59 do.
  Gsv(S("GPGSV,1,1,04,01,10,100,00,02,10,100,60,03,10,100,01,04,10,100,59"));
  EXPECT_EQ(gps_.fixConfidence, 6);
  for (int i = 0; i < 10; ++i) Rmc(S("GPRMC,000000,A,4807.038,N,01131.000,E,0,0,010124,,"));
  EXPECT_EQ(gps_.fixConfidence, 10);
}

// A VTG's course is judged by the speed already in the record, not by the one it brings. From 20
// km/h the course 54 is taken although the new speed is just 10; from 5 km/h the course 90 is
// ignored. The order inside the parser therefore matters: course first, then speed.
TEST_F(NmeaTest, AVtgSentenceSetsTheSpeedAndTheCourseAtTheSpeedBeforeIt) {
  gps_.satellitesUsed = 5;
  gps_.speed = 20;
  EXPECT_EQ(Rmc(S("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K")), 1) << "slot 64 takes VTG too";
  EXPECT_FLOAT_EQ(gps_.course, Radians(54));
  EXPECT_EQ(gps_.speed, 10) << "5.5 knots";
  gps_.speed = 5;
  gps_.course = 0.0f;
  const nmeatest::ExactBytes vtg(S("GPVTG,090.0,T,,M,400,N,,K"));
  // Called directly this time, with the sentence in a block of exactly its own size, whereas the
  // other VTGs of this test go in through the RMC entry.
  EXPECT_EQ(Nmea_ParseVtg(parser_, vtg.data(), vtg.size(), &gps_), 1);
  EXPECT_EQ(gps_.course, 0.0f) << "the speed before it was 5 km/h";
  EXPECT_EQ(gps_.speed, 0) << "400 knots are out of range";
  gps_.satellitesUsed = 0;
  gps_.speed = 9;
  Rmc(S("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"));
  EXPECT_EQ(gps_.speed, 0) << "no satellites in use";
  EXPECT_EQ(Rmc(S("GPVTG,054.7,T")), 1) << "cut short";
}

TEST_F(NmeaTest, AGgaSentenceStoresFixSatellitesHdopAndAltitude) {
  EXPECT_EQ(Gga(S("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")), 1);
  EXPECT_EQ(gps_.status, 'A');
  EXPECT_NEAR(gps_.lat, 48.1173, 2e-6);
  EXPECT_NEAR(gps_.lon, 11.516667, 2e-6);
  EXPECT_EQ(gps_.satellitesUsed, 8);
  EXPECT_FLOAT_EQ(gps_.hdop, 0.9f);
  EXPECT_FLOAT_EQ(gps_.altitude, 545.4f);
}

// With quality 0 and all position fields empty, the coordinates read as 0, 0. That pair is taken
// to mean "nothing given", so the latitude of 3 set in between has to survive, while a filled-in
// position is stored even without a fix.
TEST_F(NmeaTest, AGgaWithFixQualityZeroSaysNoFixButStillStoresARealPosition) {
  EXPECT_EQ(Gga(S("GPGGA,123519,4807.038,N,01131.000,E,0,00,99.9,,M,,M,,")), 1);
  EXPECT_EQ(gps_.status, 'V');
  EXPECT_NEAR(gps_.lat, 48.1173, 2e-6);
  EXPECT_EQ(gps_.satellitesUsed, 0);
  EXPECT_EQ(gps_.altitude, 0.0f) << "an empty altitude is 0";
  gps_.lat = 3.0f;
  EXPECT_EQ(Gga(S("GPGGA,,,,,,0,00,99.99,,,,,,")), 1);
  EXPECT_EQ(gps_.lat, 3.0f) << "0, 0 without a fix is no position";
}

// A GGA has a time of day but no date, so the date comes from the last RMC and moves by a day
// where midnight lies between them. From 23:59:59 to 00:00:01 is read as two seconds forward, not
// almost a day back, and from 00:00:01 on 1 March to 23:59:59 as two seconds back, to 29 February.
// A step of 52 minutes back stays on the same day.
TEST_F(NmeaTest, AGgaStampsThePositionItBringsWithItsOwnTime) {
  struct Case {
    const char* rmc;   // time and date before it
    const char* gga;   // its time, fix quality and position
    const char* time;  // the record's afterwards
  } cases[] = {
      {"152508.50,A,5547.82156,N,02334.14086,E,0.296,,091209",
       "143306.00,5546.83315,N,02334.72613,E,1", "2009-12-09 14:33:06"},  // 52 minutes back
      {"235959,A,4807.038,N,01131.000,E,022.4,084.4,311223", "000001,4807.100,N,01131.000,E,1",
       "2024-01-01 00:00:01"},  // past midnight into a new year
      {"000001,A,4807.038,N,01131.000,E,022.4,084.4,010324", "235959,4807.100,N,01131.000,E,1",
       "2024-02-29 23:59:59"},  // a GGA of the evening before, late
      {"120000,A,4807.038,N,01131.000,E,022.4,084.4,230394", "120005,,,,,0",
       "1994-03-23 12:00:00"},  // no position brought: the time stays
      {"120000,A,4807.038,N,01131.000,E,022.4,084.4,230394", "996161,4807.100,N,01131.000,E,1",
       "1994-03-23 12:00:00"},  // no time that can be
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gga);
    ASSERT_EQ(Rmc(S(std::string("GPRMC,") + c.rmc)), 1);
    ASSERT_EQ(Gga(S(std::string("GPGGA,") + c.gga + ",08,0.9,545.4,M")), 1);
    const SYSTEMTIME& t = gps_.utcTime;
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond);
    EXPECT_STREQ(text, c.time);
    // When the date moves across midnight the weekday has to move with it; a weekday left over
    // from the RMC would fail here.
    EXPECT_EQ(t.wDayOfWeek, Nmea_DayOfWeek(t.wYear, t.wMonth, t.wDay));
  }
}

// An empty or unreadable number is stored as 0, while a field the sentence ends before is not
// touched. The status needs a quality above 0 and is withdrawn by an explicit count of 00, but not
// by an empty count. A sentence that stops at the quality returns 0, though its status has been
// stored by then.
TEST_F(NmeaTest, GgaFieldsAtTheirEdges) {
  struct Case {
    const char* tail;  // fix quality onwards
    int32_t result;
    char status;
    int32_t used;
    float hdop, altitude;
  } cases[] = {
      {"1,08,0.9,545.4,M", 1, 'A', 8, 0.9f, 545.4f},
      {"2,12,1.5,-12.5,M", 1, 'A', 12, 1.5f, -12.5f},
      {",08,0.9,545.4,M", 1, 'V', 8, 0.9f, 545.4f},
      {"-1,08,0.9,545.4,M", 1, 'V', 8, 0.9f, 545.4f},
      {"6,,,,M", 1, 'A', 0, 0.0f, 0.0f},
      {"1,99999999999,1e39,1e400,M", 1, 'A', 0, 0.0f, 0.0f},
      {"1,-3,nan,inf,M", 1, 'A', -3, 0.0f, 0.0f},
      {"1", 0, 'A', 7, 7.0f, 7.0f},
      {"1,05", 1, 'A', 5, 7.0f, 7.0f},
      {"1,00,17.0,3.0,M", 1, 'V', 0, 17.0f, 3.0f},  // a quality, but no satellite used
      {"1,,17.0,3.0,M", 1, 'A', 0, 17.0f, 3.0f},    // the count not given
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    // Seven marks "not written". It sets the rows that are cut short, where 7 remains, apart from
    // those with empty or overflowing fields, where 0 is stored.
    gps_.satellitesUsed = 7;
    gps_.hdop = gps_.altitude = 7.0f;
    EXPECT_EQ(Gga(S(std::string("GPGGA,123519,4807.038,N,01131.000,E,") + c.tail)), c.result);
    EXPECT_EQ(gps_.status, c.status);
    EXPECT_EQ(gps_.satellitesUsed, c.used);
    EXPECT_FLOAT_EQ(gps_.hdop, c.hdop);
    EXPECT_FLOAT_EQ(gps_.altitude, c.altitude);
  }
}

// A GSV sentence has room for four satellites, so twelve fill three of them. The table is packed:
// a satellite without a strength takes no entry and the ones after it move up, which means that an
// index says nothing about a satellite's place in the sentences.
TEST_F(NmeaTest, AGsvSetOfThreeSentencesFillsItsSatellitesWithAStrength) {
  std::vector<tools::NmeaSatellite> sky;
  for (int i = 0; i < 12; ++i) sky.push_back({i + 1, 10 + i, 30 * i, 20 + i});
  Feed(tools::Nmea_Gsv(sky));
  ASSERT_EQ(gps_.satellitesInView, 12);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(gps_.satellites[i].prn, i + 1);
    EXPECT_EQ(gps_.satellites[i].elevation, 10 + i);
    EXPECT_EQ(gps_.satellites[i].azimuth, 30 * i);
    EXPECT_EQ(gps_.satellites[i].snr, 20.0f + i);
  }
  // The same sky with the fifth satellite not heard: it is left out and the
  // sixth takes its entry.
  sky[4].snr = -1;
  Feed(tools::Nmea_Gsv(sky));
  ASSERT_EQ(gps_.satellitesInView, 11);
  EXPECT_EQ(gps_.satellites[3].prn, 4);
  EXPECT_EQ(gps_.satellites[4].prn, 6);
  EXPECT_EQ(gps_.satellites[10].prn, 12);
}

// The count changes when a set is complete and not before. Eight satellites make two messages:
// after the first the old count of 8 still stands, and the second, which ends a set with nothing
// heard, brings it to 0.
TEST_F(NmeaTest, ASetWithNoStrengthLeavesACountOfZeroAtItsLastMessage) {
  std::vector<tools::NmeaSatellite> sky;
  for (int i = 0; i < 8; ++i) sky.push_back({i + 1, 10, 100, 30});
  Feed(tools::Nmea_Gsv(sky));
  ASSERT_EQ(gps_.satellitesInView, 8);
  for (auto& s : sky) s.snr = -1;
  const std::string unheard = tools::Nmea_Gsv(sky);
  const std::string first = unheard.substr(0, unheard.find('\n') + 1);
  Feed(first);
  EXPECT_EQ(gps_.satellitesInView, 8) << "the set is not over yet";
  Feed(unheard.substr(first.size()));
  EXPECT_EQ(gps_.satellitesInView, 0) << "nothing was heard in the whole set";
  // A receiver that sees no satellite at all.
  Feed(tools::Nmea_Gsv(std::vector<tools::NmeaSatellite>(3, {1, 2, 3, 40})));
  EXPECT_EQ(Gsv("$GPGSV,1,1,00*79"), 0);
  EXPECT_EQ(gps_.satellitesInView, 0);
}

TEST_F(NmeaTest, ASetThatLostOrRepeatedAMessageListsEachSatelliteOnce) {
  std::vector<tools::NmeaSatellite> sky;
  for (int i = 0; i < 12; ++i) sky.push_back({i + 1, 10 + i, 30 * i, 20 + i});
  std::vector<std::string> message;  // the set's three sentences
  const std::string set = tools::Nmea_Gsv(sky);
  // Cuts the set at its line ends and keeps each newline with its message, so that the pieces can
  // be fed one by one, left out or repeated. The assertion after it guards the indexes 0 to 2 used
  // in the table.
  for (size_t at = 0, end; (end = set.find('\n', at)) != std::string::npos; at = end + 1)
    message.push_back(set.substr(at, end - at + 1));
  ASSERT_EQ(message.size(), 3u);
  // Five satellites take two messages, the second with PRN 34 alone. Fed after the first message
  // of the set of three, that second one must not complete it, since the two disagree on how many
  // messages there are.
  const std::string fourOfTwo = tools::Nmea_Gsv({{30, 5, 5, 40}, {31, 5, 5, 40}, {32, 5, 5, 40},
                                                 {33, 5, 5, 40}, {34, 5, 5, 40}});
  struct Case {
    const char* what;
    std::vector<std::string> fed;
    int32_t inView;
    int32_t firstPrn;
  } cases[] = {
      {"the first message lost", {message[1], message[2]}, 12, 1},
      {"the middle message lost", {message[0], message[2]}, 12, 1},
      {"a message repeated", {message[0], message[1], message[1], message[2]}, 12, 1},
      {"the last message lost, then a whole set",
       {message[0], message[1], message[0], message[1], message[2]}, 12, 1},
      {"another set's last message", {message[0], fourOfTwo.substr(fourOfTwo.find('\n') + 1)}, 12, 1},
      {"a broken set, then another whole one", {message[1], fourOfTwo}, 5, 30},
  };
  // A set that is not whole never reaches the table: the last whole set
  // stays until the next whole one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row starts from the same whole set, which both clears up what the row before left
    // unfinished and gives the table something to keep: 12 satellites from PRN 1 on.
    Feed(set);  // a whole set before
    ASSERT_EQ(gps_.satellitesInView, 12);
    for (const std::string& m : c.fed) Feed(m);
    EXPECT_EQ(gps_.satellitesInView, c.inView);
    EXPECT_EQ(gps_.satellites[0].prn, c.firstPrn);
    std::set<int32_t> prns;
    for (int32_t i = 0; i < gps_.satellitesInView; ++i)
      EXPECT_TRUE(prns.insert(gps_.satellites[i].prn).second) << "PRN " << gps_.satellites[i].prn;
  }
}

// The rows build on each other and cannot be reordered. The third opens a set of two with one
// satellite and the fourth completes it with a second, so the record goes from 5 to 2; PRN 3 in it
// has no strength and is left out. An unreadable strength counts as not heard, so a whole set with
// just that brings the record to 0.
TEST_F(NmeaTest, GsvFieldsAtTheirEdges) {
  gps_.satellitesInView = 5;
  struct Case {
    const char* body;
    int32_t entered;  // the parser's count afterwards
    int32_t inView;   // the record's
  } cases[] = {
      {"GPGSV,,1,04,01,10,100,30", 0, 5},                 // no message count
      {"GPGSV,1,,04,01,10,100,30", 0, 5},                 // no message number
      {"GPGSV,2,1,04,01,10,100,30", 1, 5},                // first of two: not whole yet
      {"GPGSV,2,2,04,02,10,100,30,03,10,100", 2, 2},      // cut inside a satellite
      {"GPGSV,1,0,04,01,10,100,30", 1, 2},                // number 0 starts a set, never whole
      {"GPGSV,99999999999,1,04,01,10,100,30", 0, 2},      // overflowing count
      {"GPGSV,1,1,04,01,10,100,1e39", 0, 0},              // strength beyond a float
      {"GPGSV,1,1,04,01,10,100,nan", 0, 0},               //
      {"GPGSV,1,1,04,4294967297,99999999999,-5,45", 1, 1},  // words that do not fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // The GSV parser returns 0 for whole, broken and refused sentences alike, so its effect has to
    // be read from the counts below.
    EXPECT_EQ(Gsv(S(c.body)), 0);
    EXPECT_EQ(parser_->gsvEntered, c.entered);
    EXPECT_EQ(gps_.satellitesInView, c.inView);
  }
  EXPECT_EQ(gps_.satellites[0].azimuth, -5);
  // The 1 was left in this entry by an earlier row with PRN 01. A number beyond 32 bits is skipped
  // and not cut down to its low bits, although 4294967297 would happen to give 1 that way as well.
  EXPECT_EQ(gps_.satellites[0].prn, 1) << "an overflowing PRN is not written";
}

// Forty satellites are more than the table holds. The first 36 stay in their order and the last
// four are dropped, and the count stops with the entries, so code that loops up to it stays inside
// the array.
TEST_F(NmeaTest, TheSatelliteTableStopsAt36Entries) {
  std::vector<tools::NmeaSatellite> sky;
  for (int i = 0; i < 40; ++i) sky.push_back({i + 1, 10, 100, 30});
  Feed(tools::Nmea_Gsv(sky));
  EXPECT_EQ(gps_.satellitesInView, 36);
  EXPECT_EQ(gps_.satellites[35].prn, 36);
}

// A checksum needs a star and two characters after it. With fewer the sentence counts as having
// none and is accepted; with two that are wrong or not hexadecimal it is refused. The last row
// changes the W to an X under the old checksum, the kind of damage the check is there to catch.
TEST_F(NmeaTest, ChecksumsAreCheckedWhenPresentAndAFailingSentenceIsDropped) {
  const std::string good = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";
  struct Case {
    std::string sentence;
    int32_t result;
  } cases[] = {
      {good, 1},
      {good.substr(0, good.size() - 2) + "6a", 1},          // either case
      {good.substr(0, good.size() - 2) + "6B", 0},          // wrong
      {good.substr(0, good.size() - 2) + "G1", 0},          // not hex
      {good.substr(0, good.size() - 3), 1},                 // none
      {good.substr(0, good.size() - 2), 1},                 // cut at the star
      {good.substr(0, good.size() - 1), 1},                 // one digit left: none
      {good + "\r\n", 1},                                   // a line end after it
      {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W\r\n", 1},
      {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,X*6A", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    // Cleared before every row, so that the latitude shows whether this sentence was stored and
    // not one before it.
    gps_.lat = 0.0f;
    EXPECT_EQ(Rmc(c.sentence), c.result);
    EXPECT_EQ(gps_.lat != 0.0f, c.result == 1);
  }
  gps_.satellitesUsed = 3;
  EXPECT_EQ(Gga("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48"), 0);
  EXPECT_EQ(gps_.satellitesUsed, 3);
  EXPECT_EQ(Gga("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47"), 1);
  gps_.satellitesInView = 9;
  EXPECT_EQ(Gsv("$GPGSV,1,1,00*78"), 0);
  EXPECT_EQ(gps_.satellitesInView, 9) << "a failing GSV is dropped too";
}

TEST_F(NmeaTest, OnlyTheGivenLengthIsRead) {
  const std::string gga = S("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  // Cut right after the satellites-used field: the rest is never looked at
  // (the checksum is beyond the length too).
  const int32_t cut = static_cast<int32_t>(gga.find(",0.9"));
  gps_.hdop = 7.0f;
  nmeatest::ExactBytes bytes(gga);
  EXPECT_EQ(Nmea_ParseGga(parser_, bytes.data(), cut, &gps_), 1);
  EXPECT_EQ(gps_.satellitesUsed, 8);
  EXPECT_EQ(gps_.hdop, 7.0f);
  // Every prefix of a sentence, each in a block of exactly that size.
  const std::string rmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";
  // The results of the prefixes are not checked; the loop is there to catch reads past the end at
  // every possible cut. It may count beyond the length of the shorter sentences, since substr from
  // position 0 stops at the end of the string.
  for (size_t n = 0; n <= rmc.size(); ++n) {
    Rmc(rmc.substr(0, n));
    Gga(gga.substr(0, n));
    Gsv(S("GPGSV,3,1,12,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45").substr(0, n));
  }
  // A negative length and a null sentence are refused with 0 before anything is read.
  EXPECT_EQ(Nmea_ParseRmc(parser_, rmc.c_str(), -5, &gps_, 0), 0);
  EXPECT_EQ(Nmea_ParseRmc(parser_, nullptr, 10, &gps_, 0), 0);
}

TEST_F(NmeaTest, AFieldLongerThan255BytesEndsTheSentenceThere) {
  // The leading zeros make the field long without changing its value, so 255 bytes still read as
  // 90. One more zero makes 256 and ends the sentence there: the date after it is lost, but the
  // return value is still 1 because the earlier fields were good. Ten knots keep the speed above
  // the gate for the course.
  const std::string ninety = std::string(253, '0') + "90";  // 255 bytes
  gps_.course = 0.0f;
  EXPECT_EQ(Rmc(S("GPRMC,000000,A,4807.038,N,01131.000,E,10," + ninety + ",010124")), 1);
  EXPECT_FLOAT_EQ(gps_.course, Radians(90)) << "255 bytes are still a field";
  gps_.course = 0.0f;
  gps_.utcTime = SYSTEMTIME{};
  EXPECT_EQ(Rmc(S("GPRMC,000000,A,4807.038,N,01131.000,E,10,0" + ninety + ",010124")), 1);
  EXPECT_EQ(gps_.course, 0.0f);
  EXPECT_EQ(gps_.utcTime.wYear, 0) << "nothing after the long field";
}

// Refused for different reasons: a talker of no satellite system, a name without fields, another
// kind of sentence, empty text, and a missing dollar sign. The status still being V at the end
// shows that none of them touched the record.
TEST_F(NmeaTest, OtherSentencesAreNotTaken) {
  for (const char* s : {"$IIRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,,", "$GPRMC",
                        "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39", "", "GPRMC,1"}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(Rmc(s), 0);
    EXPECT_EQ(Gga(s), 0);
  }
  EXPECT_EQ(gps_.status, 'V');
}

TEST_F(NmeaTest, EveryTalkerOfTheSystemsGivesTheFix) {
  tools::NmeaFix fix;
  fix.hour = 3, fix.minute = 7, fix.second = 19;
  fix.lat = 44.0689, fix.lon = -121.3143, fix.knots = 20, fix.courseDeg = 90;
  for (const char* talker : {"GP", "GN", "GL", "GA", "GB", "BD"}) {
    SCOPED_TRACE(talker);
    const tools::NmeaStyle style{talker, "\n"};
    // Back to the defaults for each talker, and again before the GGA, so that a fix stored by one
    // sentence cannot pass for the result of the next.
    GpsRecord_Defaults(&gps_);
    gps_.course = 0;
    EXPECT_EQ(Rmc(tools::Nmea_Rmc(fix, style)), 1);
    EXPECT_EQ(gps_.status, 'A');
    EXPECT_NEAR(gps_.lat, 44.0689, 1e-5);
    EXPECT_NEAR(gps_.lon, -121.3143, 1e-5);
    EXPECT_EQ(gps_.utcTime.wHour, 3);
    gps_.speed = 9;  // the course is read at the speed before the sentence
    gps_.course = 0;
    EXPECT_EQ(Rmc(tools::Nmea_Vtg(fix, style)), 1) << "VTG through the RMC slot";
    // 20 knots are 37.04 km/h, stored as 37.
    EXPECT_EQ(gps_.speed, 37);
    EXPECT_EQ(gps_.course, Radians(90));
    GpsRecord_Defaults(&gps_);
    EXPECT_EQ(Gga(tools::Nmea_Gga(fix, style)), 1);
    EXPECT_EQ(gps_.status, 'A');
    EXPECT_NEAR(gps_.lat, 44.0689, 1e-5);
  }
  // A talker of no satellite system is not a receiver's fix.
  EXPECT_EQ(Rmc(tools::Nmea_Rmc(fix, {"II"})), 0);
  EXPECT_EQ(Gga(tools::Nmea_Gga(fix, {"II"})), 0);
}

// The rows run in order and share the record. The first GGA comes before any date and leaves year
// and day at 0; the RMC after it brings the date, which the next GGA then keeps while it sets its
// own second and milliseconds.
TEST_F(NmeaTest, TheFixTimeIsTheSentencesToTheMillisecondWithNoDateBeforeOneCame) {
  tools::NmeaFix fix;
  fix.year = 2019, fix.month = 2, fix.day = 5;
  fix.hour = 3, fix.minute = 7;
  fix.lat = 44, fix.lon = 121;
  struct Case {
    const char* sentence;
    double second;
    WORD year, day, wholeSecond, milliseconds;
  } cases[] = {
      {"GGA", 19.726, 0, 0, 19, 726},  // before any RMC: no date, not the host's
      {"RMC", 20.0, 2019, 5, 20, 0},
      {"GGA", 21.5, 2019, 5, 21, 500},
      {"RMC", 22.0, 2019, 5, 22, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sentence) + " " + std::to_string(c.second));
    fix.second = c.second;
    if (c.sentence[0] == 'G') {
      EXPECT_EQ(Gga(tools::Nmea_Gga(fix, {"GN", "\n"})), 1);
    } else {
      EXPECT_EQ(Rmc(tools::Nmea_Rmc(fix, {"GN", "\n"})), 1);
    }
    const SYSTEMTIME& t = gps_.utcTime;
    EXPECT_EQ(t.wYear, c.year);
    EXPECT_EQ(t.wDay, c.day);
    EXPECT_EQ(t.wHour, 3);
    EXPECT_EQ(t.wSecond, c.wholeSecond);
    EXPECT_EQ(t.wMilliseconds, c.milliseconds);
  }
  // More digits than milliseconds are rounded; "hhmmss" alone is .000.
  gps_.utcTime.wMilliseconds = 77;
  EXPECT_EQ(Rmc(S("GPRMC,030723.12345,A,4400.000,N,12100.000,E,0,0,050219,,")), 1);
  EXPECT_EQ(gps_.utcTime.wMilliseconds, 123);
  EXPECT_EQ(Rmc(S("GPRMC,030724,A,4400.000,N,12100.000,E,0,0,050219,,")), 1);
  EXPECT_EQ(gps_.utcTime.wMilliseconds, 0);
  // Rounding .9996 to milliseconds gives 1000, which would need a carry into the seconds and
  // perhaps on into the date. The value is held at 999 instead.
  EXPECT_EQ(Gga(S("GPGGA,030724.9996,4400.000,N,12100.000,E,1,08,0.9,10.0,M,,M,,")), 1);
  EXPECT_EQ(gps_.utcTime.wSecond, 24);
  EXPECT_EQ(gps_.utcTime.wMilliseconds, 999) << "kept within its second";
}

// Between 128 and 256 degrees neighbouring floats lie 2^-16 degrees apart, about 1.3 m of
// longitude at this latitude, so rounding alone can be 0.6 m off. The record's fine parts make up
// for that, and reading a position through GpsRecord_ReceivedLat and GpsRecord_ReceivedLon is what
// brings them in.
TEST_F(NmeaTest, PositionsKeepTheSentencesResolutionAt175DegreesEast) {
  constexpr double kMetresPerDegree = 111320.0;
  double worstFloat = 0, worst = 0;  // metres
  for (int i = 0; i < 200; ++i) {
    tools::NmeaFix fix;
    fix.lat = -41.28 + i * 0.0000173;
    fix.lon = 174.77 + i * 0.0000311;
    // Six decimals of a minute: 2 mm, finer than any receiver sends.
    const tools::NmeaStyle style{"GN", "\n", 6};
    ASSERT_EQ(Rmc(tools::Nmea_Rmc(fix, style)), 1);
    // A degree of longitude shrinks with the cosine of the latitude, here to about three quarters
    // of a degree of latitude. Without the factor the errors in metres would come out too large.
    const double lonScale = kMetresPerDegree * std::cos(fix.lat * M_PI / 180);
    worst = std::max({worst, std::fabs(GpsRecord_ReceivedLon(gps_) - fix.lon) * lonScale,
                      std::fabs(GpsRecord_ReceivedLat(gps_) - fix.lat) * kMetresPerDegree});
    worstFloat = std::max(worstFloat, std::fabs(gps_.lon - fix.lon) * lonScale);
    ASSERT_EQ(Gga(tools::Nmea_Gga(fix, style)), 1);
    worst = std::max(worst, std::fabs(GpsRecord_ReceivedLon(gps_) - fix.lon) * lonScale);
  }
  EXPECT_LT(worst, 0.01) << "metres";
  EXPECT_GT(worstFloat, 0.4) << "the float alone is not enough";
  // A source that fills the floats alone reads back as they are.
  gps_.lonFine = gps_.latFine = 0;
  EXPECT_EQ(GpsRecord_ReceivedLon(gps_), static_cast<double>(gps_.lon));
}

// Receivers that send one GGA per system report just that system's satellites in each, so counts
// with the same time are added: 8 + 2 + 3 = 13. A new second starts again at 9. The GN talker
// already covers all systems, so its 14 replaces the 9 and does not make 23.
TEST_F(NmeaTest, TheSatellitesUsedOfAnEpochAddUpOverItsSystemsGga) {
  tools::NmeaFix fix;
  fix.lat = 44, fix.lon = 121;
  struct Case {
    const char* talker;
    int second;
    int used;
    int32_t record;  // satellites used afterwards
  } cases[] = {
      {"GP", 35, 8, 8},   {"GL", 35, 2, 10},  {"GA", 35, 3, 13},
      {"GP", 36, 9, 9},   // a new epoch starts over
      {"GN", 36, 14, 14}, // a combined GGA counts them all
      {"GB", 37, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.talker) + " at " + std::to_string(c.second));
    fix.second = c.second;
    fix.satellitesUsed = c.used;
    EXPECT_EQ(Gga(tools::Nmea_Gga(fix, {c.talker})), 1);
    EXPECT_EQ(gps_.satellitesUsed, c.record);
  }
}

// The record's satellite numbers, in the table's order.
std::vector<int32_t> Prns(const GpsRecord& g) {
  std::vector<int32_t> prns;
  for (int32_t i = 0; i < g.satellitesInView; ++i) prns.push_back(g.satellites[i].prn);
  return prns;
}

// The table is ordered by system and not by arrival: GLONASS is fed first but stands after GPS.
// Galileo numbers are raised by 300 and BeiDou's by 400, so 5 becomes 305 and 7 becomes 407, which
// keeps equal numbers of different systems apart.
TEST_F(NmeaTest, EachSystemSendsItsOwnSetAndTheTableHoldsEverySystemsLast) {
  const std::vector<tools::NmeaSatellite> gps = {{15, 29, 271, 37}, {17, 81, 131, 33}, {30, 27, 137, 32},
                                                 {28, 52, 62, 28},  {1, 23, 54, 27}};
  const std::vector<tools::NmeaSatellite> glonass = {{73, 47, 322, 36}, {82, 55, 53, 29}};
  const std::vector<tools::NmeaSatellite> galileo = {{5, 40, 100, 30}, {36, 10, 200, 20}};
  const std::vector<tools::NmeaSatellite> beidou = {{7, 60, 10, 41}};
  Feed(tools::Nmea_Gsv(glonass, {"GL", "\n"}) + tools::Nmea_Gsv(gps, {"GP", "\n"}) +
       tools::Nmea_Gsv(beidou, {"GB", "\n"}) + tools::Nmea_Gsv(galileo, {"GA", "\n"}));
  EXPECT_EQ(Prns(gps_), (std::vector<int32_t>{15, 17, 30, 28, 1, 73, 82, 305, 336, 407}))
      << "GPS, GLONASS, Galileo and BeiDou numbered as gpsd numbers them";
  EXPECT_EQ(gps_.satellites[9].elevation, 60);
  EXPECT_EQ(gps_.satellites[9].snr, 41.0f);
  // BeiDou through "$BD" with the numbers from 201, GLONASS numbered from 1.
  Feed(tools::Nmea_Gsv({{207, 60, 10, 41}}, {"BD"}) + tools::Nmea_Gsv({{9, 47, 322, 36}}, {"GL"}));
  EXPECT_EQ(Prns(gps_), (std::vector<int32_t>{15, 17, 30, 28, 1, 73, 305, 336, 407}));
}

TEST_F(NmeaTest, ASatelliteAWholeSetLeavesOutOrHearsNoMoreIsGone) {
  std::vector<tools::NmeaSatellite> sky = {{1, 10, 10, 30}, {2, 10, 10, 31}, {3, 10, 10, 32},
                                           {4, 10, 10, 33}, {5, 10, 10, 34}, {6, 10, 10, 35}};
  Feed(tools::Nmea_Gsv(sky) + tools::Nmea_Gsv({{70, 5, 5, 20}}, {"GL"}));
  ASSERT_EQ(Prns(gps_), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 70}));
  // Two ways to leave the table: PRN 2 is still listed but has no strength, and PRN 5, at index 4,
  // is not listed at all. GLONASS 70 stays, because a GPS set replaces GPS satellites alone.
  sky[1].snr = -1;             // heard no more: no bar
  sky.erase(sky.begin() + 4);  // left out of the set
  Feed(tools::Nmea_Gsv(sky));
  EXPECT_EQ(Prns(gps_), (std::vector<int32_t>{1, 3, 4, 6, 70}));
  EXPECT_EQ(gps_.satellites[5].prn, 0) << "entries past the count are cleared";
  EXPECT_EQ(gps_.satellites[5].snr, 0.0f);
  // The set is read whole before the table changes: its first message
  // alone changes nothing.
  sky.push_back({9, 10, 10, 40});
  const std::string set = tools::Nmea_Gsv(sky);
  Feed(set.substr(0, set.find('\n') + 1));
  EXPECT_EQ(Prns(gps_), (std::vector<int32_t>{1, 3, 4, 6, 70}));
  Feed(set.substr(set.find('\n') + 1));
  EXPECT_EQ(Prns(gps_), (std::vector<int32_t>{1, 3, 4, 6, 9, 70}));
  // GLONASS goes quiet: at the ninth whole GPS set since its last, its
  // satellite leaves.
  for (int i = 0; i < 6; ++i) Feed(tools::Nmea_Gsv(sky));
  EXPECT_EQ(gps_.satellitesInView, 6);
  Feed(tools::Nmea_Gsv(sky));
  EXPECT_EQ(Prns(gps_), (std::vector<int32_t>{1, 3, 4, 6, 9}));
}

// Walks the whole table and not just the satellites in view, so that a mark left on an entry past
// the count would show up as an extra number.
std::vector<int32_t> Used(const GpsRecord& g) {
  std::vector<int32_t> used;
  for (int32_t i = 0; i < kNmeaSatellitesMax; ++i)
    if (GpsRecord_SatelliteUsed(g, i)) used.push_back(g.satellites[i].prn);
  return used;
}

TEST_F(NmeaTest, TheGsaOfEverySystemGivesTheFixModeTheDilutionsAndTheSatellitesUsed) {
  const std::vector<tools::NmeaSatellite> gps = {{1, 10, 10, 30}, {2, 10, 10, 31}, {3, 10, 10, 32}};
  const std::vector<tools::NmeaSatellite> glonass = {{65, 10, 10, 30}, {70, 10, 10, 31}};
  const std::vector<tools::NmeaSatellite> galileo = {{5, 40, 100, 30}};
  Feed(tools::Nmea_Gsv(gps) + tools::Nmea_Gsv(glonass, {"GL"}) + tools::Nmea_Gsv(galileo, {"GA"}));
  ASSERT_EQ(Prns(gps_), (std::vector<int32_t>{1, 2, 3, 65, 70, 305}));
  EXPECT_TRUE(Used(gps_).empty()) << "no GSA yet";
  // The fix mode shares the label array with the speed text. That is why the loop below also
  // checks that label[3], the end of that text, is still zero after each GSA.
  EXPECT_EQ(gps_.label[kGpsTailFixMode], 0);

  // The rows share the record, and GSAs in a row add to one list of used satellites. The RMC that
  // opens every row but the first ends such a run, so the next list starts empty. With a system
  // number in the last field, satellite 6 of system 2 becomes 70 and 5 of system 3 becomes 305,
  // the numbers the table uses.
  struct Case {
    const char* name;
    std::string sentences;
    int mode;
    std::vector<int32_t> used;
    double pdop, hdop, vdop;
  } cases[] = {
      {"one GSA per system, numbers as each talker sends them",
       tools::Nmea_Gsa(3, {1, 3}, {2.1, 1.1, 1.7}) + tools::Nmea_Gsa(3, {70}, {2.1, 1.1, 1.7}, {"GL"}),
       3, {1, 3, 70}, 2.1, 1.1, 1.7},
      {"a GSA after another sentence starts the list over",
       tools::Nmea_Rmc({}) + tools::Nmea_Gsa(2, {2}, {3.5, 2.5, 2.4}), 2, {2}, 3.5, 2.5, 2.4},
      {"combined receivers say the system in the last field",
       tools::Nmea_Rmc({}) + tools::Nmea_Gsa(3, {1, 2}, {}, {"GN"}, 1) +
           tools::Nmea_Gsa(3, {6}, {}, {"GN"}, 2) + tools::Nmea_Gsa(3, {5}, {}, {"GN"}, 3),
       3, {1, 2, 70, 305}, 1.8, 0.9, 1.5},
      {"combined receivers of older form number GLONASS from 65",
       tools::Nmea_Rmc({}) + tools::Nmea_Gsa(3, {3}, {}, {"GN"}) + tools::Nmea_Gsa(3, {65}, {}, {"GN"}),
       3, {3, 65}, 1.8, 0.9, 1.5},
      {"no fix names no satellite", tools::Nmea_Rmc({}) + tools::Nmea_Gsa(1, {}, {99.9, 99.9, 99.9}), 1,
       {}, 99.9, 99.9, 99.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Feed(c.sentences);
    EXPECT_EQ(gps_.label[kGpsTailFixMode], c.mode);
    EXPECT_EQ(Used(gps_), c.used);
    EXPECT_NEAR(GpsTail_U16(gps_, kGpsTailPdop), c.pdop, 1e-9);
    EXPECT_FLOAT_EQ(gps_.hdop, static_cast<float>(c.hdop));
    EXPECT_NEAR(GpsTail_U16(gps_, kGpsTailVdop), c.vdop, 1e-9);
    EXPECT_EQ(gps_.label[3], '\0');
  }
  // The marks follow the satellites when the table changes.
  Feed(tools::Nmea_Rmc({}) + tools::Nmea_Gsa(3, {2, 3}, {}));
  Feed(tools::Nmea_Gsv({{3, 10, 10, 32}, {2, 10, 10, 31}}));
  EXPECT_EQ(Prns(gps_), (std::vector<int32_t>{3, 2, 65, 70, 305}));
  EXPECT_EQ(Used(gps_), (std::vector<int32_t>{3, 2}));
  // A fix mode out of range and a broken dilution keep what was there.
  Feed(S("GPGSA,A,7,02,03,,,,,,,,,,,,,1e40"));
  EXPECT_EQ(gps_.label[kGpsTailFixMode], 3);
  EXPECT_NEAR(GpsTail_U16(gps_, kGpsTailPdop), 1.8, 1e-9);
}

// Leading blanks and a sign are accepted, reading stops at the first character that is no digit,
// and text without digits is a valid 0. The difference from atoi is at the ends of the range: a
// number beyond 32 bits returns false, where atoi leaves the result undefined.
TEST(NmeaFields, IntegersAreReadAsAtoiReadsThemWithin32Bits) {
  struct Case {
    const char* text;
    bool fits;
    int32_t value;
  } cases[] = {
      {"0", true, 0},          {"084.4", true, 84},        {"  12", true, 12},
      {"+7", true, 7},         {"-12x", true, -12},        {"abc", true, 0},
      {"2147483647", true, 2147483647}, {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0}, {"-2147483649", false, 0}, {"99999999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NmeaField f{};
    std::strcpy(f.text, c.text);
    // A field carries its length beside its text, so a field built by hand has to set both.
    f.length = static_cast<int32_t>(std::strlen(c.text));
    int32_t v = 0;
    EXPECT_EQ(NmeaField_Int(f, &v), c.fits);
    // The value is compared where the number fits; for the others the false return is what callers
    // go by.
    if (c.fits) {
      EXPECT_EQ(v, c.value);
    }
  }
}

}  // namespace
