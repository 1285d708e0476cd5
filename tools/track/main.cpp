// roavel_track: converts track logs between the navigator's ".tce" files
// and GPX, so a recorded drive can be opened in any map program and a GPX
// track can be loaded by the navigator.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/lib/host_file.h"
#include "tools/lib/track_file.h"

namespace {

// Goes to standard output for --help and to standard error when the arguments are wrong, so a
// script can tell the two apart by stream as well as by exit status.
constexpr char kUsage[] =
    "usage:\n"
    "  roavel_track to-gpx <track.tce> <track.gpx>\n"
    "  roavel_track from-gpx <track.gpx> <track.tce>\n"
    "\n"
    "to-gpx    Writes the positions of a track log (12-byte records: longitude,\n"
    "          latitude as 32-bit floats, a zero word) as one GPX 1.1 track.\n"
    "          A file that is not whole records is refused.\n"
    "from-gpx  Writes the track points of a GPX file (every <trkpt>, in order)\n"
    "          as a track log that the navigator loads (base API slot 69).\n"
    "\n"
    "Both refuse a position off the earth (not a number, latitude beyond 90 or\n"
    "longitude beyond 180 degrees), naming the record or point, and write\n"
    "nothing then.\n"
    "\n"
    "The navigator records its logs while recording is on (slot 117), one file a\n"
    "start, named T<yyyymmddhhmmss>.tce after the start's UTC time.\n";

// Prints the reason and yields exit status 1, so callers can return it directly. Status 2 is kept
// for wrong usage.
int Fail(const std::string& message) {
  std::cerr << "roavel_track: " << message << "\n";
  return 1;
}

// Gives the GPX track its name from the input path: "logs/run.1/a.b.tce" becomes "a.b". The
// directory goes first, so a dot in a folder name cannot cut the result. Only the last extension
// is dropped.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::cout << kUsage;
    return 0;
  }
  if (argc != 4) {
    std::cerr << kUsage;
    return 2;
  }
  // argc is 4 here, so all three arguments exist.
  const std::string command = argv[1], in = argv[2], out = argv[3];
  if (command != "to-gpx" && command != "from-gpx") {
    std::cerr << "roavel_track: unknown command " << command << " (to-gpx or from-gpx)\n\n" << kUsage;
    return 2;
  }
  std::string bytes, error;
  // The whole input is held in memory before the output is touched.
  if (!tools::ReadHostFile(in, &bytes, &error)) return Fail("cannot read " + in + ": " + error);
  // Declared outside the try block because the closing message still needs the count.
  std::vector<tools::TrackPoint> points;
  try {
    if (command == "to-gpx") {
      // A refused input returns before SaveReplacing is reached, so an existing output file stays
      // as it was. The from-gpx branch keeps the same order.
      if (!tools::Track_ReadTce(bytes, &points, &error))
        return Fail(in + " is not a track log: " + error);
      tools::SaveReplacing(out, tools::Track_WriteGpx(points, BaseName(in)));
    } else {
      if (!tools::Track_ReadGpx(bytes, &points, &error)) return Fail(in + ": " + error);
      tools::SaveReplacing(out, tools::Track_WriteTce(points));
    }
  } catch (const std::exception& e) {
    // Turns an exception from the conversion or the save into the same message and status 1 as a
    // refused input.
    return Fail(e.what());
  }
  std::cout << points.size() << " points written to " << out << "\n";
  return 0;
}
