// roavel_guide: guidance along a planned route: the maneuvers, or a drive
// with its voice prompts and camera alerts written as a WAV file.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/guide/maneuver.h"
#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "kit/code_page.h"
#include "platform/platform.h"
#include "tools/guide/guide_drive.h"
#include "tools/lib/command_line.h"
#include "tools/lib/text_codes.h"
#include "tools/mapmake/route_pairs.h"
#include "tools/route/route_planner.h"

namespace {

constexpr char kProgram[] = "roavel_guide";

constexpr char kHelp[] =
    "usage: roavel_guide <data folder> --from LON,LAT --to LON,LAT [options]\n"
    "       roavel_guide <data folder> --pairs FILE [--fastest | --shortest]\n"
    "\n"
    "Plans a route as roavel_route does and guides along it as the navigator\n"
    "does. By default it drives the route at a steady speed and prints each\n"
    "prompt as it is said: the time, the metres driven, the distance to the\n"
    "maneuver, the announcement stage and the clips played, then the camera\n"
    "alerts. With --maneuvers it prints the route's maneuvers instead, one a line:\n"
    "\n"
    "  maneuver <step> <turn> <road kind> <lon> <lat> <approach> <departure> <road>\n"
    "\n"
    "turn: right, straight, left, back, keep-right, keep-left, keep-middle (or the\n"
    "exit count leaving a roundabout); bearings in degrees counter-clockwise from\n"
    "north; the road in UTF-8.\n"
    "\n"
    "Options:\n"
    "  --from LON,LAT   the start          --to LON,LAT   the destination\n"
    "  --fastest        the quickest route (default)   --shortest  the shortest\n"
    "  --maneuvers      print the maneuvers, drive nothing\n"
    "  --junctions      also print every junction the route passes, one a line:\n"
    "                   junction <step> <turn class> <turn> <lon> <lat> <approach>\n"
    "                   <departure> <metres from the start> (turn 180 is straight on,\n"
    "                   90 a right angle to the right)\n"
    "  --pairs FILE     plan one route a line of FILE (\"lon lat lon lat\") and print\n"
    "                   each one's maneuvers after a line \"route <n> <metres>\" (or\n"
    "                   \"route <n> none\")\n"
    "  --route-pairs EXTRACT  print the 500 start and destination pairs the route\n"
    "                   checks draw from an extract's junctions (seed 19), one\n"
    "                   \"lon lat lon lat\" line each, for --pairs; needs no data folder\n"
    "  --speed KMH      the drive's speed (default 50)\n"
    "  --voice DIR      the folder holding ROAVEL_SND.PKG (as roavel_voicepack\n"
    "                   writes it); without it the drive is silent\n"
    "  --wav FILE       write what was said, in order, as one WAV file\n"
    "  --imperial       distances in feet and miles\n"
    "  --variant N      the voice variant: 86001 says 50 as \"5 10\", 0 (default)\n"
    "                   combines tens\n"
    "  --code-page N    the map code page (as roavel_route)\n"
    "  -h, --help       this text\n"
    "\n"
    "The camera package ROAVEL_PLM_A_2.PKG beside the map package is read when it\n"
    "is there. Example, on the demo city of scripts/demo.sh:\n"
    "  roavel_guide build/release/demo --from 112.27,30.01 --to 112.33,29.99 \\\n"
    "    --voice build/release/demo/eng --wav drive.wav\n";

// Both end points are read through this helper, so --from and --to accept the same notation.
routeplan::LonLat Point(const std::string& option, const std::string& text) {
  routeplan::LonLat p;
  tools::OptionLonLat(option, text, &p.lon, &p.lat);
  return p;
}

// Returns null for kind -9, where the class number is a roundabout exit count and not a turn. The
// caller then prints the number itself: class 3 is "left" on an ordinary road but "exit3" when
// leaving a roundabout.
const char* TurnName(int32_t c, int32_t kind) {
  if (kind == -9) return nullptr;
  switch (c) {
    case 1: return "right";
    case 2: return "straight";
    case 3: return "left";
    case 4: return "back";
    case 5: return "keep-right";
    case 6: return "keep-left";
    case 7: return "keep-middle";
    default: return "?";
  }
}

// Converts by way of UTF-16, reading the bytes in the code page of the map's engine, so map must
// not be null.
std::string Utf8(const MapContext* map, const std::string& text) {
  WCHAR wide[kit::kCodePageText];
  kit::CodePage_AnsiToWideNoShape(map->engine->codePage, text.c_str(), -1, wide);
  return tools::Utf8Of(wide);
}

// Reads the planner's last leg and map, so it is meaningful only after a Plan call that found a
// route. PrintManeuvers has the same precondition.
void PrintJunctions(const routeplan::RoutePlanner& planner) {
  for (const guidedrive::Junction& j : guidedrive::RouteJunctions(planner.LastLeg(), planner.LastMap()))
    std::printf("junction %d %d %.1f %.6f %.6f %.1f %.1f %.0f\n", j.step, j.turnClass, j.turn, j.lon,
                j.lat, j.angleIn, j.angleOut, j.along);
}

void PrintManeuvers(const routeplan::RoutePlanner& planner, bool junctions) {
  // Junction lines come out as a block ahead of the maneuver lines; the step numbers connect the
  // two.
  if (junctions) PrintJunctions(planner);
  const MapContext* map = MapHandle_Context(planner.LastMap());
  for (const guidedrive::RouteManeuver& m :
       guidedrive::RouteManeuvers(planner.LastLeg(), planner.LastMap())) {
    const char* turn = TurnName(m.turnClass, m.roadKind);
    // The exit text and the UTF-8 road name are temporaries. They live until the end of this full
    // statement, which is long enough for printf to read them.
    std::printf("maneuver %d %s %d %.6f %.6f %.1f %.1f %s\n", m.step,
                turn ? turn : ("exit" + std::to_string(m.turnClass)).c_str(), m.roadKind, m.lon,
                m.lat, m.angleIn, m.angleOut, Utf8(map, m.road).c_str());
  }
}

}  // namespace

// Works in three stages: parse the options, check that they fit together, then plan. The outcome
// is a list of pairs, the maneuvers of many routes, the maneuvers of one route, or a simulated
// drive. Mistakes in the arguments end as usage errors, while failures of the work itself are
// printed to stderr and return 1.
int main(int argc, char** argv) {
  std::vector<std::string> files;
  routeplan::LonLat from{}, to{};
  // Separate flags are needed because 0, 0 is a valid position and cannot stand for an option that
  // was not given.
  bool haveFrom = false, haveTo = false, maneuvers = false, junctions = false;
  std::string pairs, voice, wav, routePairs;
  guidedrive::DriveOptions drive;
  // Type 2 is the quickest route and 1 the shortest, as the two flags below set them.
  int32_t type = 2, codePage = 0;
  tools::OptionParser options(kProgram, kHelp);
  options
      .Value({"--from"}, [&](const std::string& a, const std::string& v) { from = Point(a, v); haveFrom = true; })
      .Value({"--to"}, [&](const std::string& a, const std::string& v) { to = Point(a, v); haveTo = true; })
      .Flag({"--fastest"}, [&] { type = 2; })
      .Flag({"--shortest"}, [&] { type = 1; })
      .Flag({"--maneuvers"}, [&] { maneuvers = true; })
      .Flag({"--junctions"}, [&] { junctions = true; })
      .Text({"--pairs"}, &pairs)
      .Text({"--route-pairs"}, &routePairs)
      .Value({"--speed"}, [&](const std::string& a, const std::string& v) {
        drive.speedKmh = tools::OptionNumber(a, v);
        // Written as a negated range so that a NaN, for which both comparisons are false, is
        // rejected too. The lower bound also keeps the car moving, which Drive needs in order to
        // finish.
        if (!(drive.speedKmh >= 5 && drive.speedKmh <= 250))
          throw std::invalid_argument("--speed takes 5 to 250 km/h");
      })
      .Text({"--voice"}, &voice)
      .Text({"--wav"}, &wav)
      .Flag({"--imperial"}, [&] { drive.unitMode = 1; })
      .Value({"--variant"}, [&](const std::string& a, const std::string& v) {
        drive.voiceVariant = static_cast<int32_t>(tools::OptionNumber(a, v));
      })
      .Value({"--code-page"}, [&](const std::string& a, const std::string& v) {
        codePage = static_cast<int32_t>(tools::OptionNumber(a, v));
      });
  // A status of zero or more is an exit code and ends the program here; a negative one means carry
  // on.
  if (const int status = options.Parse(argc, argv, &files); status >= 0) return status;
  try {
    // Handled ahead of the argument checks because this mode needs neither a data folder nor end
    // points.
    if (!routePairs.empty()) {
      for (const mapmake::RoutePair& p : mapmake::RoutePairs(routePairs))
        std::printf("%.7f %.7f %.7f %.7f\n", p.from.lon, p.from.lat, p.to.lon, p.to.lat);
      return 0;
    }
    if (files.size() != 1) throw std::invalid_argument("give the data folder");
    // With --pairs the end points come from the file, so --from and --to are required only without
    // it.
    if (pairs.empty() && (!haveFrom || !haveTo)) throw std::invalid_argument("give --from and --to");
  } catch (const std::exception& e) {
    // Covers the whole block, so an exception from drawing the route pairs is reported in this way
    // as well.
    return tools::UsageError(kProgram, e.what());
  }
  try {
    // One planner serves all lines of a pairs file. It is built inside the try block, so a failure
    // to open the data ends in the message below and exit code 1.
    routeplan::RoutePlanner planner(files[0], codePage);
    if (!pairs.empty()) {
      std::ifstream in(pairs);
      if (!in) throw std::runtime_error("cannot read " + pairs);
      std::string line;
      int n = 0;
      while (std::getline(in, line)) {
        std::istringstream fields(line);
        routeplan::LonLat a{}, b{};
        // A line without four leading numbers is skipped and takes no number. In a file of three
        // lines with the second blank, the routes are 0 and 1.
        if (!(fields >> a.lon >> a.lat >> b.lon >> b.lat)) continue;
        const routeplan::Route route = planner.Plan({a, b}, type);
        // A pair without a route still uses up a number, so the numbers keep matching the usable
        // lines of the file. PrintManeuvers is not reached, as there is no new leg to print.
        if (!route.found) {
          std::printf("route %d none\n", n++);
          continue;
        }
        std::printf("route %d %.1f\n", n++, route.metres);
        PrintManeuvers(planner, junctions);
      }
      // Pairs mode stops here; it drives nothing, even if voice or WAV options were given.
      return 0;
    }
    const routeplan::Route route = planner.Plan({from, to}, type);
    if (!route.found) {
      std::cerr << kProgram << ": no route: " << route.failure << "\n";
      return 1;
    }
    // --junctions alone is enough to come here, and the maneuvers are then printed as well.
    if (maneuvers || junctions) {
      PrintManeuvers(planner, junctions);
      return 0;
    }
    if (!voice.empty()) {
      // Drive opens the voice package by device path, so the host folder is mounted under one
      // first. The path is made absolute so that it does not depend on the working directory.
      Platform_Mount(u"\\RoavelVoice", std::filesystem::absolute(voice).c_str());
      drive.voiceFolder = "\\RoavelVoice\\";
    }
    // Set without checking for a camera package: if loading fails, Drive goes on without cameras
    // and the summary says "none".
    drive.cameraFolder = "\\RoavelMaps\\";
    // The camera table is picked by region, so the name has to come from the map this route was
    // planned on.
    drive.regionName = route.map;
    // Empties the sound sink before driving, so that the WAV file and its frame count cover this
    // drive alone.
    Platform_ClearSounds();
    // Returns when the whole drive is over; the lines below therefore print a finished result, not
    // a running log.
    const guidedrive::DriveResult r = guidedrive::Drive(planner.LastLeg(), planner.LastMap(), drive);
    std::printf("drive of %.0f m at %.0f km/h; cameras: %s\n", r.metres, drive.speedKmh,
                r.cameraTable == 1 ? "older table" : r.cameraTable == 2 ? "versioned table" : "none");
    std::printf("%8s %8s %9s %5s %5s %8s  %s\n", "time s", "driven m", "to turn m", "event",
                "stage", "frames", "clips");
    // Camera alerts need no loop of their own, because Drive enters them among the prompts too.
    // They appear in order of time, with 0 as the distance to the turn.
    for (const guidedrive::Prompt& p : r.prompts)
      std::printf("%8.0f %8.0f %9.0f %5d %5d %8u  %s\n", p.seconds, p.along, p.toManeuver, p.code,
                  p.stage, p.frames, p.clips.c_str());
    std::printf("frames played: %llu\n", static_cast<unsigned long long>(r.framesPlayed));
    if (!wav.empty()) {
      // Writes what the sink gathered during the drive. A failure is thrown, so the program
      // returns 1 although the table has already been printed.
      if (!Platform_WriteSoundWav(wav.c_str())) throw std::runtime_error("cannot write " + wav);
      std::printf("wrote %s: %u frames\n", wav.c_str(), Platform_SoundSamples());
    }
  } catch (const std::exception& e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
