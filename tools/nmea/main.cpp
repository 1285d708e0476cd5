// roavel_nmea: reads an NMEA capture through the navigator's own parsers and
// prints what the GPS record holds after each sentence as JSON lines named
// as gpsd names them (TPV and SKY objects), so the two decodings of one
// capture can be laid side by side.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/gps/gps_record.h"
#include "core/gps/nmea_field.h"
#include "core/gps/nmea_parser.h"
#include "core/gps/nmea_sentence.h"
#include "tools/lib/command_line.h"
#include "tools/nmea/road_matcher.h"

namespace {

constexpr char kUsage[] =
    "usage: roavel_nmea [--match <data folder>] <capture.log>\n"
    "       roavel_nmea [--match <data folder>] -   (reads the capture from standard input)\n"
    "\n"
    "Reads NMEA 0183 sentences, one a line, through the navigator's parsers,\n"
    "as the shell hands them on: \"$GPRMC,\" and \"$GPVTG,\" to the RMC parser,\n"
    "\"$GPGGA,\" to the GGA parser, \"$GPGSV,\" to the GSV parser. Other sentences\n"
    "(other talkers such as $GN and $GL, GSA, GLL, ZDA, ...) and lines starting\n"
    "with '#' are skipped. A sentence whose checksum fails is dropped.\n"
    "\n"
    "Prints one JSON object a line, with gpsd's field names:\n"
    "  after each RMC, VTG and GGA sentence taken, the fix:\n"
    "    {\"class\":\"TPV\",\"mode\":M,\"time\":\"yyyy-mm-ddThh:mm:ssZ\",\"lat\":..,\n"
    "     \"lon\":..,\"speed\":..,\"track\":..}\n"
    "    mode 1 without a fix (status V; position, speed and track are then\n"
    "    left out), 2 with one (the record does not tell 2D from 3D fixes);\n"
    "    time is UTC in whole seconds, from the last RMC with a valid date;\n"
    "    lat and lon in degrees, speed in m/s (the record keeps whole km/h),\n"
    "    track in degrees clockwise from true north (whole degrees, kept while\n"
    "    the speed is above 8 km/h);\n"
    "  after each GGA sentence, {\"class\":\"SKY\",\"uSat\":N,\"hdop\":H}, the\n"
    "    satellites used;\n"
    "  after the last GSV message of a set, {\"class\":\"SKY\",\"uSat\":N,\"nSat\":S,\n"
    "    \"satellites\":[{\"PRN\":..,\"el\":..,\"az\":..,\"ss\":..},...]}, the\n"
    "    satellites seen: the record keeps those with a signal strength.\n"
    "A summary goes to standard error.\n"
    "\n"
    "Captures with gpsd's own decoding beside them (.chk files) show where the\n"
    "two agree.\n"
    "\n"
    "--match <data folder>: the folder that holds the map package\n"
    "  (ROAVEL_MAP_A_2.PKG). Each fix of an RMC sentence is matched to the roads\n"
    "  of the region map that holds it, as the navigator matches a fix without a\n"
    "  route (within 80 m, with the fix's speed and course), and its TPV object\n"
    "  gets the matched road: \"road\" (its name, \"\" for an unnamed road, null\n"
    "  when no road is near), \"roadLat\" and \"roadLon\" (the point on the road),\n"
    "  \"roadDistance\" (metres from the fix) and \"map\" (the region map).\n"
    "  Example: roavel_nmea --match demo/data drive.nmea\n";

struct Counts {
  int fixes = 0;    // RMC fixes
  int matched = 0;  // of them, put on a road
  int lines = 0;
  int taken = 0;
  int dropped = 0;  // checksum failed
  int skipped = 0;  // not a sentence the parsers take
};

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", c);
      out += code;
      continue;
    }
    out += static_cast<char>(c);
  }
  return out + "\"";
}

// The matched road's fields of a TPV object, or "" without a matcher.
std::string RoadFields(nmea::RoadMatcher* matcher, const GpsRecord& g, Counts* counts) {
  if (!matcher || g.status != 'A') return "";
  ++counts->fixes;
  const auto road = matcher->Match(g.lon, g.lat, g.speed, g.course);
  if (!road) return ",\"road\":null";
  ++counts->matched;
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, ",\"roadLat\":%.7f,\"roadLon\":%.7f,\"roadDistance\":%.1f",
                road->lat, road->lon, road->metres);
  return ",\"road\":" + JsonText(road->road) + numbers + ",\"map\":" + JsonText(road->map);
}

void PrintTpv(const GpsRecord& g, const std::string& extra = "") {
  const bool fix = g.status == 'A';
  std::printf("{\"class\":\"TPV\",\"mode\":%d", fix ? 2 : 1);
  const SYSTEMTIME& t = g.utcTime;
  if (t.wYear)
    std::printf(",\"time\":\"%04u-%02u-%02uT%02u:%02u:%02uZ\"", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond);
  if (fix)
    std::printf(",\"lat\":%.7f,\"lon\":%.7f,\"speed\":%.3f,\"track\":%.4f", g.lat, g.lon,
                g.speed / 3.6, g.course / kNmeaRadiansPerDegree);
  std::printf("%s}\n", extra.c_str());
}

void PrintUsed(const GpsRecord& g) {
  std::printf("{\"class\":\"SKY\",\"uSat\":%d,\"hdop\":%.2f}\n", g.satellitesUsed, g.hdop);
}

void PrintSky(const GpsRecord& g) {
  std::printf("{\"class\":\"SKY\",\"uSat\":%d,\"nSat\":%d,\"satellites\":[", g.satellitesUsed,
              g.satellitesInView);
  for (int i = 0; i < g.satellitesInView && i < kNmeaSatellitesMax; ++i) {
    const SatelliteInfo& s = g.satellites[i];
    std::printf("%s{\"PRN\":%d,\"el\":%d,\"az\":%d,\"ss\":%.1f}", i ? "," : "", s.prn, s.elevation,
                s.azimuth, s.snr);
  }
  std::printf("]}\n");
}

bool StartsWith(const std::string& line, const char* tag) {
  return line.compare(0, std::strlen(tag), tag) == 0;
}

void Read(std::istream& in, Counts* counts, nmea::RoadMatcher* matcher) {
  NmeaParser* parser = NmeaParser_Create(nullptr);
  GpsRecord gps{};
  GpsRecord_Defaults(&gps);
  gps.utcTime = SYSTEMTIME{};  // no time until a sentence brings one
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    ++counts->lines;
    const char* text = line.data();
    const auto length = static_cast<int32_t>(line.size());
    const bool rmc = StartsWith(line, "$GPRMC,") || StartsWith(line, "$GPVTG,");
    const bool gga = StartsWith(line, "$GPGGA,");
    const bool gsv = StartsWith(line, "$GPGSV,");
    if (!rmc && !gga && !gsv) {
      ++counts->skipped;
      continue;
    }
    if (!NmeaSentence_ChecksumPasses(text, length)) {
      ++counts->dropped;
      continue;
    }
    ++counts->taken;
    // The clock interval 0 leaves the process's clock alone.
    if (rmc && Nmea_ParseRmc(parser, text, length, &gps, 0))
      PrintTpv(gps, StartsWith(line, "$GPRMC,") ? RoadFields(matcher, gps, counts) : "");
    if (gga && Nmea_ParseGga(parser, text, length, &gps)) {
      PrintTpv(gps);
      PrintUsed(gps);
    }
    if (gsv) {
      parser->gsvMessages = 0;  // a message without its counts is no set's last
      Nmea_ParseGsv(parser, text, length, &gps);
      if (parser->gsvMessages > 0 && parser->gsvMessage >= parser->gsvMessages) PrintSky(gps);
    }
  }
  NmeaParser_Free(parser);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::cout << kUsage;
    return 0;
  }
  std::unique_ptr<nmea::RoadMatcher> matcher;
  int at = 1;
  if (argc == 4 && !std::strcmp(argv[1], "--match")) {
    try {
      matcher = std::make_unique<nmea::RoadMatcher>(argv[2]);
    } catch (const std::exception& e) {
      std::cerr << "roavel_nmea: " << argv[2] << ": " << e.what() << "\n";
      return 1;
    }
    at = 3;
  } else if (argc != 2) {
    return tools::UsageError("roavel_nmea", "one capture file is needed");
  }
  const char* capture = argv[at];
  if (capture[0] == '-' && capture[1])
    return tools::UsageError("roavel_nmea", std::string("unknown option ") + capture);
  Counts counts;
  if (!std::strcmp(capture, "-")) {
    Read(std::cin, &counts, matcher.get());
  } else {
    std::ifstream in(capture, std::ios::binary);
    if (!in) {
      std::cerr << "roavel_nmea: cannot read " << capture << "\n";
      return 1;
    }
    Read(in, &counts, matcher.get());
  }
  std::fflush(stdout);
  std::fprintf(stderr, "roavel_nmea: %d sentences, %d taken, %d dropped (checksum), %d skipped\n",
               counts.lines, counts.taken, counts.dropped, counts.skipped);
  if (matcher)
    std::fprintf(stderr, "roavel_nmea: %d fixes, %d matched to a road\n", counts.fixes,
                 counts.matched);
  return 0;
}
