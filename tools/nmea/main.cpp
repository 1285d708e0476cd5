// roavel_nmea: reads an NMEA capture through the navigator's own parsers and
// prints what the GPS record holds after each sentence as JSON lines named
// as gpsd names them (TPV and SKY objects), so the two decodings of one
// capture can be laid side by side.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "tools/lib/command_line.h"
#include "tools/nmea/gpsd_report.h"
#include "tools/nmea/road_matcher.h"

namespace {

// Goes to standard output for --help or -h. The text restates behaviour set elsewhere, such as the
// 80 m of kMatchDistance in road_matcher.cpp, and has to change along with it.
constexpr char kUsage[] =
    "usage: roavel_nmea [--match <data folder>] <capture.log>\n"
    "       roavel_nmea [--match <data folder>] -   (reads the capture from standard input)\n"
    "\n"
    "Reads NMEA 0183 sentences, one a line (lines ended by CR LF, LF or CR),\n"
    "through the navigator's parsers, as the shell hands them on: RMC and VTG\n"
    "to the RMC parser, GGA to the GGA parser, GSV to the GSV parser, from the\n"
    "talkers GP (GPS), GL (GLONASS), GA (Galileo), GB and BD (BeiDou) and GN\n"
    "(combined), e.g. \"$GPRMC,\" or \"$GNRMC,\". Other sentences (GSA, GLL,\n"
    "ZDA, ...) and lines starting with '#' are skipped. A sentence whose\n"
    "checksum fails is dropped.\n"
    "\n"
    "Prints one JSON object a line, with gpsd's field names:\n"
    "  after each RMC, VTG and GGA sentence taken, the fix:\n"
    "    {\"class\":\"TPV\",\"mode\":M,\"time\":\"yyyy-mm-ddThh:mm:ss.sssZ\",\"lat\":..,\n"
    "     \"lon\":..,\"speed\":..,\"track\":..}\n"
    "    mode 1 without a fix (status V, or a GGA that uses no satellite;\n"
    "    position, speed and track are then left out), 2 with one (the record\n"
    "    does not tell 2D from 3D fixes);\n"
    "    time is UTC to the millisecond, of the sentence that brought the fix:\n"
    "    an RMC's time and date, a GGA's time with the last RMC's date (no time\n"
    "    before an RMC brought a date);\n"
    "    lat and lon in degrees, speed in m/s (the record keeps the hundredths\n"
    "    of a km/h),\n"
    "    track in degrees clockwise from true north (whole degrees), only after\n"
    "    an RMC or VTG that brought one the record took (above 8 km/h): a course\n"
    "    held from before is left out;\n"
    "  after each GGA sentence, {\"class\":\"SKY\",\"uSat\":N,\"hdop\":H}, the\n"
    "    satellites used;\n"
    "  after the last GSV message of a whole set, {\"class\":\"SKY\",\"uSat\":N,\n"
    "    \"nSat\":S,\"satellites\":[{\"PRN\":..,\"el\":..,\"az\":..,\"ss\":..},...]},\n"
    "    the satellites seen: each system's last whole set, those with a signal\n"
    "    strength, numbered as gpsd numbers them (GLONASS 65-96, Galileo\n"
    "    301-336, BeiDou 401-463).\n"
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

// One tally for the whole run: RoadFields adds to it, and main prints it only when a matcher was
// built.
struct MatchCounts {
  int fixes = 0;    // RMC fixes
  int matched = 0;  // of them, put on a road
};

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  // Unsigned, because UTF-8 bytes from 0x80 up would be negative as signed char and fall into the
  // control character test below.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c < 0x20) {
      // Room for the six characters of an escape and the closing zero.
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", c);
      out += code;
      continue;
    }
    out += static_cast<char>(c);
  }
  return out + "\"";
}

// The matched road's fields of a TPV object.
std::string RoadFields(nmea::RoadMatcher* matcher, const GpsRecord& g, MatchCounts* counts) {
  // GpsdReport calls this only for an RMC sentence with status 'A', so other sentences do not add
  // to `fixes`.
  ++counts->fixes;
  const auto road = matcher->Match(g.lon, g.lat, g.speed, g.course);
  // Both results begin with a comma, since Tpv puts them between its own fields and the closing
  // brace.
  if (!road) return ",\"road\":null";
  ++counts->matched;
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, ",\"roadLat\":%.7f,\"roadLon\":%.7f,\"roadDistance\":%.1f",
                road->lat, road->lon, road->metres);
  return ",\"road\":" + JsonText(road->road) + numbers + ",\"map\":" + JsonText(road->map);
}

// Runs one capture through a fresh GpsdReport and prints the objects of each line as it ends. A
// null matcher leaves `road` empty, and the report then adds no road fields.
nmea::ReportCounts Read(std::istream& in, nmea::RoadMatcher* matcher, MatchCounts* matches) {
  std::function<std::string(const GpsRecord&)> road;
  // The lambda refers to this call's parameters, which holds because `report`, the keeper of the
  // function, ends with the call.
  if (matcher) road = [&](const GpsRecord& g) { return RoadFields(matcher, g, matches); };
  nmea::GpsdReport report(road);
  // A line ends at CR LF, CR or LF alone, as receivers end them (the empty
  // line between a CR and its LF is no sentence).
  std::string line;
  const auto take = [&] {
    for (const std::string& object : report.Take(line)) std::printf("%s\n", object.c_str());
    line.clear();
  };
  // Reading by character lets CR, LF and CR LF all end a line. After a sentence ended by CR LF,
  // take() runs twice: once with the sentence, and once with an empty line that Take ignores.
  for (char c; in.get(c);) {
    if (c == '\r' || c == '\n') {
      take();
    } else {
      line += c;
    }
  }
  // Hands over a last line that has no line end; otherwise the line is empty and prints nothing.
  take();
  return report.Counts();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::cout << kUsage;
    return 0;
  }
  std::unique_ptr<nmea::RoadMatcher> matcher;
  int at = 1;
  // The matcher is built before the capture is opened, so a data folder that cannot be loaded ends
  // the run with 1 before any JSON is printed. The order is fixed: option, folder, capture.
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
  // A lone "-" means standard input; anything longer that starts with a dash is refused, including
  // "--match" given alone.
  if (capture[0] == '-' && capture[1])
    return tools::UsageError("roavel_nmea", std::string("unknown option ") + capture);
  nmea::ReportCounts counts;
  MatchCounts matches;
  bool readWhole = true;
  std::error_code ec;
  if (!std::strcmp(capture, "-")) {
    counts = Read(std::cin, matcher.get(), &matches);
    // An ordinary end of input sets eof and fail, so only bad tells of a read error. As cin runs
    // on top of C stdio by default, the error may show only in stdin's own flag.
    readWhole = !std::cin.bad() && !std::ferror(stdin);
  } else if (std::filesystem::is_directory(capture, ec)) {
    // On Linux a folder can open as a stream and fail only when read, so it is turned away first.
    // With `ec` given, a missing path answers false instead of throwing and is reported by the
    // open below.
    std::cerr << "roavel_nmea: cannot read " << capture << ": is a folder\n";
    return 1;
  } else {
    std::ifstream in(capture, std::ios::binary);
    if (!in) {
      std::cerr << "roavel_nmea: cannot read " << capture << "\n";
      return 1;
    }
    counts = Read(in, matcher.get(), &matches);
    readWhole = !in.bad();
  }
  // Empties the output buffer first, so the messages on standard error follow the JSON when both
  // go to one terminal.
  std::fflush(stdout);
  // What was read is printed; a capture that could not be read to its end
  // is a failure all the same.
  if (!readWhole) {
    std::fprintf(stderr, "roavel_nmea: cannot read %s to its end (%d sentences read)\n",
                 std::strcmp(capture, "-") ? capture : "standard input", counts.lines);
    return 1;
  }
  std::fprintf(stderr, "roavel_nmea: %d sentences, %d taken, %d dropped (checksum), %d skipped\n",
               counts.lines, counts.taken, counts.dropped, counts.skipped);
  if (matcher)
    std::fprintf(stderr, "roavel_nmea: %d fixes, %d matched to a road\n", matches.fixes,
                 matches.matched);
  return 0;
}
