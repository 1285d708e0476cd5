// What roavel_nmea prints after each line of a capture: the sentence handed
// to the navigator's parsers as the shell hands it on (RMC and VTG to the
// RMC parser, GGA to the GGA parser, GSV to the GSV parser, from every
// talker the parsers take) and what the GPS record then holds, as JSON objects named
// as gpsd names them (TPV and SKY), so the two decodings of a capture can
// be laid side by side.
//
// Threads: the caller's; one report reads one capture.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/nav_records.h"

struct NmeaParser;

namespace nmea {

struct ReportCounts {
  int lines = 0;
  int taken = 0;
  int dropped = 0;  // checksum failed
  int skipped = 0;  // not a sentence the parsers take
};

class GpsdReport {
 public:
  // `roadFields`, when given, adds fields to the TPV object of each RMC
  // sentence (the road the fix is matched to).
  explicit GpsdReport(std::function<std::string(const GpsRecord&)> roadFields = nullptr);
  ~GpsdReport();
  GpsdReport(const GpsdReport&) = delete;
  GpsdReport& operator=(const GpsdReport&) = delete;

  // The objects printed after one line (without its line end), none for a
  // comment, an empty line or a sentence that is not taken:
  //  - after an RMC, VTG or GGA sentence taken, the fix: TPV with mode (1
  //    without a fix, 2 with one), the time of the record (whole seconds),
  //    and with a fix lat, lon, speed (m/s) and, when this sentence brought
  //    it, track (degrees);
  //  - after a GGA, SKY with the satellites used and the HDOP;
  //  - after the last GSV message of a whole set, SKY with the satellites
  //    heard.
  std::vector<std::string> Take(const std::string& line);
  const ReportCounts& Counts() const { return counts_; }
  const GpsRecord& Record() const { return gps_; }

 private:
  std::string Tpv(bool withCourse, const std::string& extra) const;

  std::function<std::string(const GpsRecord&)> roadFields_;
  NmeaParser* parser_;
  GpsRecord gps_{};
  ReportCounts counts_;
};

}  // namespace nmea
