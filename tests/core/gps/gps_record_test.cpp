// The GPS record: its values when the navigator starts, its 748-byte form
// (every field at its offset, pointers as 0, and back again), and the NMEA
// slots of the loaded core working on the navigator's record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base_api.h"
#include "core/gps/gps_record.h"
#include "core/gps_wire.h"
#include "core/gps/nmea_parser.h"
#include "kit/le_bytes.h"
#include "platform/platform.h"
#include "tests/core/gps/nmea_test_support.h"

namespace {

// A record with a distinct value in every field.
GpsRecord Filled() {
  // Zeroed first, so what is not set below, such as the reserved byte at offset 59, is known to be
  // 0.
  GpsRecord g{};
  // The pointers are made-up numbers and must not be followed. They are non-zero so that a writer
  // copying them, instead of writing 0, is noticed.
  g.view = reinterpret_cast<MapView*>(uintptr_t{0x1234});
  g.trailCapacity = 3;
  g.trailStep = 10.5f;
  g.trailCount = 2;
  g.trail = reinterpret_cast<MapPointF*>(uintptr_t{0x5678});
  g.objectId = 77;
  g.lon = 11.5f;
  g.lat = 48.25f;
  g.altitude = 545.5f;
  g.carLon = 11.75f;
  g.carLat = 48.5f;
  g.carAltitude = 530.25f;
  g.carX = 1000.5f;
  g.carY = -2000.25f;
  g.speed = 599;
  g.status = 'A';
  g.satellitesUsed = 9;
  g.hdop = 0.875f;
  g.satellitesInView = 36;
  for (int i = 0; i < 36; ++i) g.satellites[i] = {i + 1, 2 * i, 10 * i, 0.5f * i};
  // Fifteen characters and the terminator fill the 16 bytes from offset 648 to the marker colour
  // at 664.
  std::strcpy(g.label, "car label 15 ch");
  std::memcpy(g.markerColour, "\x01\x02\x03", 3);
  std::memcpy(g.textColour, "\x04\x05\x06", 3);
  // SYSTEMTIME has the day of the week third: 4 is Thursday, 29 February 2024. The local time
  // below is eight hours on, Friday 1 March, so the two times can't be swapped unnoticed.
  g.utcTime = {2024, 2, 4, 29, 23, 59, 58, 999};
  g.lonFine = -127;
  g.latFine = 86;
  g.course = 1.25f;
  g.iconRotation = -0.5f;
  g.carBitmap = reinterpret_cast<void*>(uintptr_t{0x9abc});
  g.carImage = reinterpret_cast<void*>(uintptr_t{0xdef0});
  g.imageWidth = 360;
  g.imageHeight = 20;
  g.drawWords[0] = 18;
  g.drawWords[1] = 5;
  g.panelWord = 2;
  g.reserved724 = 724;
  g.localTime = {2024, 3, 5, 1, 7, 59, 58, 123};
  g.fixConfidence = 10;
  return g;
}

TEST(GpsRecordWire, EveryFieldLiesAtItsOffsetLittleEndianWithPointersWrittenAsZero) {
  const GpsRecord g = Filled();
  // The 0xEE filling shows bytes the writer skips: the pointers and the reserved byte have to be
  // written as 0, not merely left alone.
  std::vector<uint8_t> bytes(kGpsRecordWireSize, 0xEE);
  GpsRecord_WriteWire(g, bytes.data());
  const uint8_t* b = bytes.data();
  // A pointer takes four bytes in the wire form whatever its size in memory: the one at 0 is
  // followed by trailCapacity at 4.
  for (size_t at : {0u, 16u, 696u, 700u}) EXPECT_EQ(kit::LoadLeU32(b + at), 0u) << "pointer at " << at;
  EXPECT_EQ(kit::LoadLeI32(b + 4), 3);
  EXPECT_EQ(kit::LoadLeF32(b + 8), 10.5f);
  EXPECT_EQ(kit::LoadLeI32(b + 12), 2);
  EXPECT_EQ(kit::LoadLeI32(b + 20), 77);
  EXPECT_EQ(kit::LoadLeF32(b + 24), 11.5f);
  EXPECT_EQ(kit::LoadLeF32(b + 28), 48.25f);
  EXPECT_EQ(kit::LoadLeF32(b + 32), 545.5f);
  EXPECT_EQ(kit::LoadLeF32(b + 36), 11.75f);
  EXPECT_EQ(kit::LoadLeF32(b + 40), 48.5f);
  EXPECT_EQ(kit::LoadLeF32(b + 44), 530.25f) << "the car altitude after the datum step";
  EXPECT_EQ(kit::LoadLeF32(b + 48), 1000.5f);
  EXPECT_EQ(kit::LoadLeF32(b + 52), -2000.25f);
  EXPECT_EQ(kit::LoadLeU16(b + 56), 599);
  EXPECT_EQ(b[58], 'A');
  EXPECT_EQ(b[59], 0) << "reserved";
  EXPECT_EQ(kit::LoadLeI32(b + 60), 9);
  EXPECT_EQ(kit::LoadLeF32(b + 64), 0.875f);
  EXPECT_EQ(kit::LoadLeI32(b + 68), 36);
  for (int i = 0; i < 36; ++i) {
    // A satellite is 16 bytes, three integers and a float, so 36 of them run from 72 to 72 + 576 =
    // 648, where the label starts.
    const uint8_t* s = b + 72 + 16 * i;
    EXPECT_EQ(kit::LoadLeI32(s), i + 1);
    EXPECT_EQ(kit::LoadLeI32(s + 4), 2 * i);
    EXPECT_EQ(kit::LoadLeI32(s + 8), 10 * i);
    EXPECT_EQ(kit::LoadLeF32(s + 12), 0.5f * i);
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 648)), "car label 15 ch");
  EXPECT_EQ(std::vector<uint8_t>(b + 664, b + 670), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  const uint16_t utc[] = {2024, 2, 4, 29, 23, 59, 58, 999};
  // The two colours end at 670, which is no multiple of four, so the time's words follow without
  // padding. Eight of them reach 686; the two fine bytes then bring the course to 688.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(kit::LoadLeU16(b + 670 + 2 * i), utc[i]);
  // Stored as the byte 129; without the signed cast the comparison would see 129 instead of -127.
  EXPECT_EQ(static_cast<int8_t>(b[686]), -127);
  EXPECT_EQ(static_cast<int8_t>(b[687]), 86);
  EXPECT_EQ(kit::LoadLeF32(b + 688), 1.25f);
  EXPECT_EQ(kit::LoadLeF32(b + 692), -0.5f);
  EXPECT_EQ(kit::LoadLeI32(b + 704), 360);
  EXPECT_EQ(kit::LoadLeI32(b + 708), 20);
  EXPECT_EQ(kit::LoadLeI32(b + 712), 18);
  EXPECT_EQ(kit::LoadLeI32(b + 716), 5);
  EXPECT_EQ(kit::LoadLeI32(b + 720), 2);
  EXPECT_EQ(kit::LoadLeI32(b + 724), 724);
  EXPECT_EQ(kit::LoadLeU16(b + 728), 2024);
  // The milliseconds are the eighth word of the local time, 728 + 14. The last field at 744 then
  // ends the record at 748.
  EXPECT_EQ(kit::LoadLeU16(b + 742), 123);
  EXPECT_EQ(kit::LoadLeI32(b + 744), 10);
}

TEST(GpsRecordWire, ARecordComesBackWholeWithItsPointersNull) {
  const GpsRecord g = Filled();
  std::vector<uint8_t> bytes(kGpsRecordWireSize);
  GpsRecord_WriteWire(g, bytes.data());
  // Starts out with non-null pointers, so the null checks below prove that reading clears them.
  GpsRecord back = Filled();
  GpsRecord_ReadWire(bytes.data(), &back);
  EXPECT_EQ(back.view, nullptr);
  EXPECT_EQ(back.trail, nullptr);
  EXPECT_EQ(back.carBitmap, nullptr);
  EXPECT_EQ(back.carImage, nullptr);
  // Written again, the same bytes.
  std::vector<uint8_t> again(kGpsRecordWireSize);
  GpsRecord_WriteWire(back, again.data());
  EXPECT_EQ(again, bytes);
  // Filled gives satellite i a strength of 0.5 * i, so the last, 35, has 17.5.
  EXPECT_EQ(back.satellites[35].snr, 17.5f);
  EXPECT_EQ(back.localTime.wMilliseconds, 123);
}

TEST(GpsRecordWire, AParsedFixCrossesWhole) {
  nmeatest::ExactBytes rmc("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A");
  NmeaParser* parser = NmeaParser_Create(nullptr);
  GpsRecord gps{};
  GpsRecord_Defaults(&gps);
  Nmea_ParseRmc(parser, rmc.data(), rmc.size(), &gps, 0);
  // The parser can go before the record is written out, since the parsed values are in gps itself.
  NmeaParser_Free(parser);
  uint8_t bytes[kGpsRecordWireSize];
  GpsRecord_WriteWire(gps, bytes);
  EXPECT_EQ(kit::LoadLeF32(bytes + 28), gps.lat);
  // 22.4 knots * 1.852 = 41.48 km/h, kept as 41.
  EXPECT_EQ(kit::LoadLeU16(bytes + 56), 41);
  EXPECT_EQ(bytes[58], 'A');
  // The sentence's date 230394 is day, month and two-digit year; 94 is taken as 1994.
  EXPECT_EQ(kit::LoadLeU16(bytes + 670), 1994);
  EXPECT_EQ(kit::LoadLeF32(bytes + 688), gps.course);
}

TEST(GpsRecord, TheNavigatorStartsWithoutAFixAsABlueCarLabelledXx) {
  // Set before the load, so that the time read further down can equal the one stored at creation
  // to the millisecond. With a running clock the two would drift apart.
  Platform_UseVirtualClock(FALSE);
  BaseApiRecord* r = BaseApi_Load();
  ASSERT_NE(r, nullptr);
  const GpsRecord* g = r->shared->gps;
  EXPECT_EQ(g, r->nav->gps);
  EXPECT_EQ(g->status, 'V');
  EXPECT_EQ(g->satellitesUsed, -1);
  EXPECT_EQ(g->trailCapacity, 1);
  EXPECT_STREQ(g->label, "xx");
  EXPECT_EQ(std::vector<uint8_t>(g->markerColour, g->markerColour + 3), (std::vector<uint8_t>{0, 0, 224}));
  EXPECT_EQ(std::vector<uint8_t>(g->textColour, g->textColour + 3),
            (std::vector<uint8_t>{255, 255, 255}));
  SYSTEMTIME now{};
  GetSystemTime(&now);
  // SYSTEMTIME is eight 16-bit words without padding, so comparing its raw bytes is sound.
  EXPECT_EQ(std::memcmp(&g->utcTime, &now, sizeof now), 0) << "the system time at creation";
  EXPECT_EQ(g->fixConfidence, 0);
  EXPECT_EQ(r->nav->nmea->context, r->nav);
  EXPECT_EQ(r->nav->nmea->clockCounter, 80);
  BaseApi_Exit();
  Platform_UseRealClock();
}

// The slots of the loaded core, as the shell calls them.
class NmeaSlots : public ::testing::Test {
 protected:
  // Loads the core afresh for each test. If the assertion fails, GoogleTest skips the test body
  // but still calls TearDown.
  void SetUp() override {
    record_ = BaseApi_Load();
    ASSERT_NE(record_, nullptr);
  }
  void TearDown() override { BaseApi_Exit(); }
  int32_t Call64(const std::string& s) {
    nmeatest::ExactBytes b(s);
    return record_->api->Nmea_InputRmcVtg(record_->nav, b.data(), b.size(), gps(), 0);
  }
  int32_t Call65(const std::string& s) {
    nmeatest::ExactBytes b(s);
    return record_->api->Nmea_InputGga(record_->nav, b.data(), b.size(), gps());
  }
  int32_t Call66(const std::string& s) {
    nmeatest::ExactBytes b(s);
    return record_->api->Nmea_InputGsv(record_->nav, b.data(), b.size(), gps());
  }
  // Fetched from the shared record at each use; the slots get the same record that the tests then
  // inspect.
  GpsRecord* gps() { return record_->shared->gps; }
  BaseApiRecord* record_ = nullptr;
};

TEST_F(NmeaSlots, TheShellsSentencesFillTheSharedRecord) {
  EXPECT_EQ(Call64("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A"), 1);
  EXPECT_EQ(Call64(nmeatest::S("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K")), 1);
  // GSA goes in through the RMC/VTG slot and returns 0, unlike the two sentences before it.
  EXPECT_EQ(Call64(nmeatest::S("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1")), 0);
  EXPECT_EQ(Call65("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47"), 1);
  EXPECT_EQ(Call66(nmeatest::S("GPGSV,1,1,01,05,45,347,44")), 0);
  // The VTG came after the RMC, so its 10.2 km/h replaces the RMC's 41.
  EXPECT_EQ(gps()->speed, 10);
  // From the GGA's 08; the GSA before it lists five satellites.
  EXPECT_EQ(gps()->satellitesUsed, 8);
  EXPECT_EQ(gps()->satellitesInView, 1);
  EXPECT_EQ(gps()->satellites[0].prn, 5);
  EXPECT_EQ(record_->api->Nmea_InputGga(nullptr, "$GPGGA,", 7, gps()), 0) << "no navigator";
}

TEST_F(NmeaSlots, WhileTheDriveIsSimulatedRmcIsNotParsedAndGgaKeepsThePosition) {
  record_->nav->settings->simulation = 1;
  // A position far from the sentences' 48 degrees, so that any write to it shows.
  gps()->lat = 1.0f;
  EXPECT_EQ(Call64("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A"), 1);
  // The slot returned 1 although nothing was parsed; the status is still the 'V' of the start.
  EXPECT_EQ(gps()->status, 'V');
  EXPECT_EQ(gps()->lat, 1.0f);
  EXPECT_EQ(Call65("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47"), 1);
  EXPECT_EQ(gps()->status, 'A');
  EXPECT_EQ(gps()->satellitesUsed, 8);
  EXPECT_EQ(gps()->lat, 1.0f) << "the simulated car's position stays";
  record_->nav->settings->simulation = 0;
  EXPECT_EQ(Call65("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47"), 1);
  // 4807.038 is 48 + 7.038 / 60 = 48.1173. Floats near 48 lie 3.8e-6 apart, so rounding alone can
  // cost 1.9e-6, just inside the tolerance.
  EXPECT_NEAR(gps()->lat, 48.1173, 2e-6);
}

}  // namespace
