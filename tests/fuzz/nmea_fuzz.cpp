// NMEA sentences over arbitrary bytes: the input as one sentence to every
// parser, then behind each tag the parsers take, then line by line. Nothing
// is read past the input, and the record always holds what a record may: a
// speed of 0 to 600 km/h, a position on the globe, at most 36 satellites,
// a UTC time of the calendar and a confidence of 0 to 10; its 748-byte form
// reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/gps/gps_record.h"
#include "core/gps_wire.h"
#include "core/gps/nmea_field.h"
#include "core/gps/nmea_parser.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/nmea_writer.h"

namespace {

// Whole sentences as a receiver sends them: a fix before any date (a GGA
// alone), the same fix with its date, a sky, and all of them in a stream.
std::vector<std::string> Seeds() {
  tools::NmeaFix fix;
  fix.hour = 23;
  fix.minute = 59;
  fix.second = 59.5;
  fix.lat = 42.5;
  fix.lon = 1.52;
  fix.knots = 30;
  fix.courseDeg = 90;
  const std::vector<tools::NmeaSatellite> sky = {{3, 40, 120, 38}, {7, 10, 300, -1}, {12, 75, 45, 44},
                                                 {19, 5, 200, 20}, {24, 60, 10, 41}};
  const std::string gga = tools::Nmea_Gga(fix), rmc = tools::Nmea_Rmc(fix), gsv = tools::Nmea_Gsv(sky);
  return {gga, rmc, gsv, tools::Nmea_Vtg(fix), gga + gsv + rmc + tools::Nmea_Vtg(fix) + gga};
}

void Check(const GpsRecord& g, const SYSTEMTIME& start) {
  if (g.speed < 0 || g.speed > kNmeaSpeedMax) std::abort();
  if (!(g.lat >= -90.0f && g.lat <= 90.0f && g.lon >= -180.0f && g.lon <= 180.0f)) std::abort();
  if (g.satellitesInView < 0 || g.satellitesInView > kNmeaSatellitesMax) std::abort();
  if (g.fixConfidence < 0 || g.fixConfidence > kNmeaConfidenceMax) std::abort();
  const SYSTEMTIME& t = g.utcTime;
  // A fix before any sentence brought a date holds its time of day and no
  // date: year, month, day and weekday all 0.
  const bool noDate = t.wYear == 0 && t.wMonth == 0 && t.wDay == 0 && t.wDayOfWeek == 0;
  const bool date = t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 && t.wDay <= 31 && t.wDayOfWeek <= 6;
  if (std::memcmp(&t, &start, sizeof t) != 0 &&
      (!(noDate || date) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 || t.wMilliseconds > 999))
    std::abort();
  uint8_t wire[kGpsRecordWireSize], again[kGpsRecordWireSize];
  GpsRecord_WriteWire(g, wire);
  GpsRecord back{};
  GpsRecord_ReadWire(wire, &back);
  GpsRecord_WriteWire(back, again);
  if (std::memcmp(wire, again, sizeof wire) != 0) std::abort();
}

// Hands `text` (exactly its bytes) to every parser.
void ParseAll(NmeaParser* parser, GpsRecord* gps, const std::string& text, int32_t interval) {
  char* bytes = static_cast<char*>(std::malloc(text.size() ? text.size() : 1));
  std::memcpy(bytes, text.data(), text.size());
  const auto n = static_cast<int32_t>(text.size());
  Nmea_ParseRmc(parser, bytes, n, gps, interval);
  Nmea_ParseGga(parser, bytes, n, gps);
  Nmea_ParseGsv(parser, bytes, n, gps);
  std::free(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteSeedsIfAsked(Seeds);
  const std::string input(reinterpret_cast<const char*>(data), size);
  NmeaParser* parser = NmeaParser_Create(nullptr);
  GpsRecord gps{};
  GpsRecord_Defaults(&gps);
  const SYSTEMTIME start = gps.utcTime;
  const int32_t interval = size ? data[0] % 4 : 0;  // sometimes sets the process's clock
  ParseAll(parser, &gps, input, interval);
  for (const char* tag : {"$GPRMC,", "$GPVTG,", "$GPGGA,", "$GPGSV,"})
    ParseAll(parser, &gps, tag + input, interval);
  for (size_t at = 0; at < input.size();) {
    size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    ParseAll(parser, &gps, input.substr(at, end - at), interval);
    at = end + 1;
  }
  Check(gps, start);
  NmeaParser_Free(parser);
  return 0;
}
