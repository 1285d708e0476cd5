/*
 * Feeds NMEA lines one at a time to the navigator's parsers and reports the resulting GPS record
 * as JSON. Take checks the sentence type, then the checksum, and picks the parser; the parser
 * writes into gps_, and the objects are formatted from there. Record and parser live as long as
 * the report and carry values from one line to the next, so lines have to arrive in capture order.
 */
#include "tools/nmea/gpsd_report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "core/gps/gps_record.h"
#include "core/gps/nmea_field.h"
#include "core/gps/nmea_parser.h"
#include "core/gps/nmea_sentence.h"
#include "core/gps_tail.h"

namespace nmea {
namespace {

// The clock interval 0 leaves the process's clock alone.
constexpr int32_t kNoClock = 0;
constexpr double kKmhPerMetrePerSecond = 3.6;

bool Is(const std::string& line, const char* type) {
  return Nmea_IsType(line.data(), static_cast<int32_t>(line.size()), type);
}

// The result is cut at 255 characters, so longer objects are joined from several calls, and text
// of open length, such as the road fields, is appended without passing through here.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

}  // namespace

GpsdReport::GpsdReport(std::function<std::string(const GpsRecord&)> roadFields)
    : roadFields_(std::move(roadFields)), parser_(NmeaParser_Create(nullptr)) {
  if (!parser_) throw std::runtime_error("no memory for the parser");
  GpsRecord_Defaults(&gps_);
  gps_.utcTime = SYSTEMTIME{};  // no time until a sentence brings one
}

GpsdReport::~GpsdReport() { NmeaParser_Free(parser_); }

std::string GpsdReport::Tpv(bool withCourse, const std::string& extra) const {
  const GpsRecord& g = gps_;
  const bool fix = g.status == 'A';
  std::string out = Format("{\"class\":\"TPV\",\"mode\":%d", fix ? 2 : 1);
  const SYSTEMTIME& t = g.utcTime;
  if (t.wYear)
    out += Format(",\"time\":\"%04u-%02u-%02uT%02u:%02u:%02u.%03uZ\"", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  if (fix) {
    // Speed goes from km/h to m/s (36 gives 10.000), and the course below from radians to degrees.
    out += Format(",\"lat\":%.7f,\"lon\":%.7f,\"speed\":%.3f", GpsRecord_ReceivedLat(g),
                  GpsRecord_ReceivedLon(g),
                  GpsRecord_SpeedKmh(g) / kKmhPerMetrePerSecond);
    if (withCourse) out += Format(",\"track\":%.4f", g.course / kNmeaRadiansPerDegree);
  }
  return out + extra + "}";
}

std::vector<std::string> GpsdReport::Take(const std::string& line) {
  std::vector<std::string> out;
  // Returns before counting, so the empty line between a CR and its LF does not show in the
  // counts.
  if (line.empty() || line[0] == '#') return out;
  ++counts_.lines;
  const char* text = line.data();
  const auto length = static_cast<int32_t>(line.size());
  const bool rmc = Is(line, "RMC") || Is(line, "VTG");
  const bool gga = Is(line, "GGA");
  const bool gsv = Is(line, "GSV");
  if (!rmc && !gga && !gsv) {
    ++counts_.skipped;
    return out;
  }
  if (!NmeaSentence_ChecksumPasses(text, length)) {
    ++counts_.dropped;
    return out;
  }
  // Counted before parsing: a sentence its parser then turns down still counts as taken, and
  // `lines` stays the sum of taken, dropped and skipped.
  ++counts_.taken;
  if (rmc && Nmea_ParseRmc(parser_, text, length, &gps_, kNoClock)) {
    const bool fixOfRmc = Is(line, "RMC");
    // courseTaken is read straight after the parse, so a course held in gps_ from an earlier
    // sentence is not printed as this one's. A VTG comes through here too, but gets no road
    // fields.
    out.push_back(Tpv(parser_->courseTaken != 0,
                      fixOfRmc && roadFields_ && gps_.status == 'A' ? roadFields_(gps_) : ""));
  }
  if (gga && Nmea_ParseGga(parser_, text, length, &gps_)) {
    out.push_back(Tpv(false, ""));  // a GGA brings no course
    out.push_back(
        Format("{\"class\":\"SKY\",\"uSat\":%d,\"hdop\":%.2f}", gps_.satellitesUsed, gps_.hdop));
  }
  if (gsv) {
    Nmea_ParseGsv(parser_, text, length, &gps_);
    if (parser_->gsvSetDone) {
      std::string sky = Format("{\"class\":\"SKY\",\"uSat\":%d,\"nSat\":%d,\"satellites\":[",
                               gps_.satellitesUsed, gps_.satellitesInView);
      // The record's count is capped at kNmeaSatellitesMax before it is used to index the
      // satellites.
      for (int i = 0; i < gps_.satellitesInView && i < kNmeaSatellitesMax; ++i) {
        const SatelliteInfo& s = gps_.satellites[i];
        sky += Format("%s{\"PRN\":%d,\"el\":%d,\"az\":%d,\"ss\":%.1f}", i ? "," : "", s.prn,
                      s.elevation, s.azimuth, s.snr);
      }
      out.push_back(sky + "]}");
    }
  }
  return out;
}

}  // namespace nmea
