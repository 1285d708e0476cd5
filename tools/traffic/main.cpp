// roavel_traffic: writes a city's traffic overlay files from an extract.
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/lib/command_line.h"
#include "tools/lib/traffic_writer.h"
#include "tools/mapmake/osm_reader.h"

namespace {

constexpr char kProgram[] = "roavel_traffic";

constexpr char kHelp[] =
    "usage: roavel_traffic [options] <extract> <city> <folder>\n"
    "\n"
    "Writes the traffic overlay's files for one city: <folder>/<city>.bin, the link\n"
    "index (every road of the extract that the map compiler keeps, in the order it\n"
    "reads them: link id = that index, points in longitude and latitude; the\n"
    "navigator converts it to map units once and keeps that as <city>.bi1), and\n"
    "<folder>/<city>.com, the traffic state of the links.\n"
    "\n"
    "  <extract>   an OpenStreetMap extract (.osm.pbf, .osm, .osm.bz2)\n"
    "  <city>      the city code: the name of the map the navigator shows (letters\n"
    "              and digits, at most 11), for example the name roavel_mapc gave\n"
    "  <folder>    where to write; the navigator reads \"Tflow\\\" of its user folder\n"
    "\n"
    "Options:\n"
    "  --seed N        the states cycle through 0 to 4 (0 light blue, 1 red, 2 yellow,\n"
    "                  3 green, 4 blue) from N along the link ids (default 0)\n"
    "  --status N      every link gets status N (0 to 4) instead\n"
    "  --no-states     write the link index only\n"
    "\n"
    "The state file can name links 0 to 65,535 only: later links stay uncoloured.\n"
    "Example:\n"
    "  roavel_traffic andorra.osm.pbf andorra build/demo/Tflow\n";

// Accepts 1 to 11 letters and digits. The code becomes a file name under the output folder, so
// separators, dots and spaces are refused along with empty text.
bool CityCode(const std::string& city) {
  if (city.empty() || city.size() > 11) return false;
  // The cast matters for bytes above 127: where char is signed they would reach isalnum as
  // negative values, for which its behaviour is undefined.
  for (char c : city)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A status of -1 means that --status was not given; the option itself accepts 0 to 4, so no
  // given value can be mistaken for it.
  int32_t seed = 0, status = -1;
  bool states = true;
  tools::OptionParser parser(kProgram, kHelp);
  parser.Value({"--seed"}, [&](const std::string& o, const std::string& v) {
    seed = static_cast<int32_t>(tools::OptionNumber(o, v));
  });
  parser.Value({"--status"}, [&](const std::string& o, const std::string& v) {
    const double n = tools::OptionNumber(o, v);
    // The range is tested before the cast, so a huge number is refused without being converted.
    // The last test refuses fractions: 2.5 converts to 2, which differs from 2.5.
    if (n < 0 || n > 4 || n != static_cast<int32_t>(n)) throw std::invalid_argument(o + " takes 0 to 4");
    status = static_cast<int32_t>(n);
  });
  parser.Flag({"--no-states"}, [&] { states = false; });
  std::vector<std::string> args;
  // A result of 0 or more ends the program with that exit status; a negative one means go on with
  // the collected arguments.
  if (const int r = parser.Parse(argc, argv, &args); r >= 0) return r;
  if (args.size() != 3) return tools::UsageError(kProgram, "needs <extract> <city> <folder>");
  if (!CityCode(args[1])) return tools::UsageError(kProgram, "the city code takes 1 to 11 letters and digits");
  try {
    std::vector<tools::TrafficLink> links;
    mapmake::OsmCounts counts;
    // The callback runs for the features of the extract and keeps roads with at least two points,
    // since a link needs a line to draw.
    mapmake::ReadOsm(args[0], {}, [&](mapmake::OsmFeature&& f) {
      if (f.kind != tools::FeatureKind::kRoad || f.points.size() < 2) return;
      tools::TrafficLink link;
      // The id is the link's index in the list, taken before the push. Skipped features use up no
      // id, so ids run 0, 1, 2 without gaps, and the state file refers to links by these numbers.
      // Changing the filter above renumbers the links after it.
      link.id = static_cast<int32_t>(links.size());
      // Longitude comes first, then latitude, both narrowed to 32-bit floats.
      for (const mapmake::GeoPoint& p : f.points)
        link.points.emplace_back(static_cast<float>(p.lon), static_cast<float>(p.lat));
      links.push_back(std::move(link));
    }, &counts);
    // Done after the extract has been read, so an extract that throws leaves no new folder behind.
    std::filesystem::create_directories(args[2]);
    const std::string base = (std::filesystem::path(args[2]) / args[1]).string();
    // The index is written before the states. If the state file then fails, the program ends with
    // status 1 but the new index stays in place.
    if (!tools::WriteTrafficFile(base + ".bin", tools::LinkIndexBytes(links)))
      throw std::runtime_error("cannot write " + base + ".bin");
    std::cout << links.size() << " links in " << base << ".bin\n";
    if (states) {
      // The list is built from the link count, so it follows the ids given above. Its own size is
      // what gets printed, as it may cover fewer links than the index.
      std::vector<tools::TrafficState> list = tools::CyclingStates(static_cast<int32_t>(links.size()), seed);
      // A given --status replaces the cycled values, so with --seed 3 --status 1 each listed link
      // gets 1 and the seed has no effect.
      if (status >= 0)
        for (tools::TrafficState& s : list) s.status = status;
      if (!tools::WriteTrafficFile(base + ".com", tools::TrafficStateBytes(list)))
        throw std::runtime_error("cannot write " + base + ".com");
      std::cout << list.size() << " link states in " << base << ".com\n";
    }
  } catch (const std::exception& e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
