// roavel_drive: plans a route on a map folder and drives it, simulated or
// replayed from a GPX track or an NMEA capture, writing the frames as PNG.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/map/map_geo.h"
#include "core/view/map_view.h"
#include "core/view/view_frame.h"
#include "platform/platform.h"
#include "platform/screen_window.h"
#include "tools/drive/drive_session.h"
#include "tools/lib/command_line.h"
#include "tools/lib/track_file.h"
#include "tools/render/map_session.h"

namespace {

namespace fs = std::filesystem;

// Prefixes the messages on both output streams and names the program to the option parser and to
// UsageError; the desktop window's title repeats the name as its own literal.
constexpr char kProgram[] = "roavel_drive";

// Several defaults quoted here live elsewhere: 600 m, 10 frames a second, speed step 4, type 2 and
// 2000 frames are the initial values in drive::Options, and the default ends are computed in main.
// A change in either place needs the other one changed too.
constexpr char kHelp[] =
    "usage: roavel_drive [options] <data folder> <output folder>\n"
    "\n"
    "Starts the navigator's map engine on <data folder> (the folder that holds the\n"
    "map package ROAVEL_MAP_A_2.PKG, as roavel_democity or roavel_mapc write it),\n"
    "plans a route between two points (in one region map or across region maps)\n"
    "and drives it: the\n"
    "simulated drive of the navigator (10 km/h at the start, 1 km/h faster a\n"
    "step, slower before each turn), or a replay of a recorded track. Every\n"
    "frame follows the car over the map under it and the region maps around\n"
    "(the navigator switching its region map as the route crosses into the next),\n"
    "with the route drawn (the part driven in grey,\n"
    "arrows on the part ahead, start and destination flags), the next turn and\n"
    "the distance and time left written on it (the navigator's guidance; on a\n"
    "replayed track the distances along the route), and goes to <output folder> as\n"
    "frame-0000.png, frame-0001.png, ...; with ffmpeg installed the frames also\n"
    "become drive.mp4, with the prompts' sound: each prompt begins while the frame\n"
    "it was given at shows (where one still speaks when the next is given, the\n"
    "frames between show longer), and the video lasts as long as its sound.\n"
    "\n"
    "The route:\n"
    "  --from LON,LAT      start in degrees (default: west of the map's centre)\n"
    "  --to LON,LAT        destination in degrees (default: east of the centre)\n"
    "  --from-at X,Y       start in map units of the package\n"
    "  --to-at X,Y         destination in map units\n"
    "  --type N            1 shortest, 2 fastest (default 2)\n"
    "\n"
    "The drive:\n"
    "  --gpx FILE          replay the track points of a GPX file instead of simulating\n"
    "                      (the route then runs from its first to its last point\n"
    "                      unless --from and --to are given)\n"
    "  --nmea FILE         replay the fixes of an NMEA capture (RMC sentences)\n"
    "  --every N           write every N-th step as a frame (default 1)\n"
    "  --max-frames N      stop after N frames (default 2000)\n"
    "  --speed-step K      the simulation's speed step (default 4: 8 m a step at most)\n"
    "  --voice DIR         the folder holding the voice package ROAVEL_SND.PKG (as\n"
    "                      roavel_voicepack writes it; default: the data folder's\n"
    "                      eng/ or cn/ folder, or the data folder, whichever holds one)\n"
    "  --silent            say nothing\n"
    "\n"
    "The picture:\n"
    "  --size WxH          window size in pixels (default 800x480)\n"
    "  --width METRES      ground width across the window (default 600)\n"
    "  --north-up          keep north up (default: the car's heading up)\n"
    "  --3d                perspective view\n"
    "  --window            also show the screen in a desktop window (SDL2)\n"
    "  --fps N             frame rate of the video (default 10)\n"
    "  --code-page N, --fonts DIR   as roavel_render\n"
    "  -h, --help          this text\n"
    "\n"
    "Voice prompts: each prompt the navigator's guidance gives (the turns ahead at\n"
    "their far, middle and near distances, then the destination; a roundabout with\n"
    "the exit to take; a distance a prompt has just covered, or a turn the car is\n"
    "already at, is passed over) is printed with its clip list and played from\n"
    "the voice package; what was played, in order, goes to\n"
    "<output folder>/voice.wav.\n"
    "\n"
    "Example:\n"
    "  roavel_drive --from-at 12700,5900 --to-at 13300,6300 build/release/demo out/\n";

// The voice package a data folder brings: English first, then Mandarin,
// then one beside the maps.
std::string VoiceFolderOf(const std::string& data) {
  // The first folder that holds the package wins, so with one in both eng and cn the English voice
  // speaks.
  for (const char* sub : {"eng", "cn", ""}) {
    const fs::path folder = fs::path(data) / sub;
    if (fs::exists(folder / "ROAVEL_SND.PKG")) return folder.string();
  }
  // An empty folder makes the drive silent, so a data folder without a voice package is no error.
  return {};
}

}  // namespace

// Runs in a fixed order: the options are parsed, old results cleared, the session started, a
// replay's fixes read, the view set, the driver bound, the route planned, the drive run, then the
// sound and the video written. Everything from the output folder on runs inside one try block, so
// a failure at any of those steps ends in the same message and exit code 1.
int main(int argc, char** argv) {
  // The driver keeps a reference to these options, not a copy, so they are declared outside the
  // try block and outlive it. The replay branch below still fills in route ends, which it does
  // before the driver is built.
  drive::Options o;
  std::vector<std::string> files;
  bool silent = false, voiceGiven = false;
  // The cast drops a fraction, so 2.9 counts as 2. The callers that need a range apply it
  // afterwards: --every 0 becomes 1, --speed-step 50 becomes 40 and --fps 100 becomes 60.
  auto number = [](const std::string& a, const std::string& v) {
    return static_cast<int32_t>(tools::OptionNumber(a, v));
  };
  tools::OptionParser options(kProgram, kHelp);
  options
      .Value({"--from", "--from-at"}, [&](const std::string& a, const std::string& v) {
        // Degrees are checked as positions on the earth; map units as numbers.
        if (a == "--from") tools::OptionLonLat(a, v, &o.fromX, &o.fromY);
        else tools::OptionPair(a, v, ',', &o.fromX, &o.fromY);
        o.fromGiven = true;
        // Both spellings write the same two numbers, so this flag must be set each time: with
        // --from-at followed by --from, the later one wins and its numbers are read as degrees.
        o.fromUnits = a == "--from-at";
      })
      .Value({"--to", "--to-at"}, [&](const std::string& a, const std::string& v) {
        if (a == "--to") tools::OptionLonLat(a, v, &o.toX, &o.toY);
        else tools::OptionPair(a, v, ',', &o.toX, &o.toY);
        o.toGiven = true;
        o.toUnits = a == "--to-at";
      })
      .Value({"--type"}, [&](const std::string& a, const std::string& v) { o.routeType = number(a, v); })
      .Text({"--gpx"}, &o.gpx)
      .Text({"--nmea"}, &o.nmea)
      .Value({"--every"}, [&](const std::string& a, const std::string& v) { o.every = std::max(1, number(a, v)); })
      .Value({"--max-frames"},
             [&](const std::string& a, const std::string& v) { o.maxFrames = std::max(1, number(a, v)); })
      .Value({"--speed-step"},
             [&](const std::string& a, const std::string& v) { o.speedStep = std::clamp(number(a, v), 1, 40); })
      .Value({"--voice"}, [&](const std::string&, const std::string& v) {
        o.voiceFolder = v;
        // Remembered apart from the folder itself, so that a folder named by the user is never
        // replaced by the search through the data folder.
        voiceGiven = true;
      })
      .Flag({"--silent"}, [&] { silent = true; })
      .Value({"--size"}, [&](const std::string& a, const std::string& v) {
        // OptionPair fills doubles while the session's size is whole pixels, hence the
        // temporaries: 800x480 arrives as 800.0 and 480.0.
        double w = 0, h = 0;
        tools::OptionPair(a, v, 'x', &w, &h);
        o.session.width = static_cast<int32_t>(w);
        o.session.height = static_cast<int32_t>(h);
      })
      .Value({"--width"}, [&](const std::string& a, const std::string& v) { o.widthMetres = tools::OptionNumber(a, v); })
      .Flag({"--north-up"}, [&] { o.northUp = true; })
      .Flag({"--3d"}, [&] { o.perspective = true; })
      .Flag({"--window"}, [&] { o.window = true; })
      .Value({"--fps"}, [&](const std::string& a, const std::string& v) { o.fps = std::clamp(number(a, v), 1, 60); })
      .Value({"--code-page"},
             [&](const std::string& a, const std::string& v) { o.session.codePage = number(a, v); })
      .Text({"--fonts"}, &o.session.fontFolder);
  // A status of zero or more is the program's exit code and ends the run here; only a negative one
  // lets it go on.
  if (const int status = options.Parse(argc, argv, &files); status >= 0) return status;
  if (files.size() != 2)
    return tools::UsageError(kProgram, "give the data folder and the output folder");
  o.session.dataFolder = files[0];
  const std::string out = files[1];
  // Decided after parsing, so --silent beats --voice in whichever order they were given.
  if (silent)
    o.voiceFolder.clear();
  else if (!voiceGiven)
    o.voiceFolder = VoiceFolderOf(o.session.dataFolder);
  try {
    fs::create_directories(out);
    // Results of an earlier run go first, or a shorter drive would leave the tail of a longer one:
    // after 300 frames, a drive of 120 would keep frame-0120 to frame-0299. Whatever begins with
    // "frame-" is removed, whatever its extension; other files stay.
    for (const auto& entry : fs::directory_iterator(out))
      if (entry.path().filename().string().rfind("frame-", 0) == 0 ||
          entry.path().filename() == "voice.wav" || entry.path().filename() == "drive.mp4")
        fs::remove(entry.path());
    Platform_SetScreenSize(o.session.width, o.session.height);
    // A window that fails to open is only reported: the drive goes on and still writes its files.
    if (o.window && !Platform_OpenScreenWindow("roavel_drive"))
      std::fprintf(stderr, "%s: no desktop window (%s); drawing off screen\n", kProgram,
                   Platform_ScreenWindowError());
    // Declared before the driver, which holds a reference to it, so it is destroyed after the
    // driver. Both are gone before the screen window is closed, on the normal path and after an
    // exception alike.
    render::MapSession session(o.session);
    // A replay plans from its first fix to its last unless told otherwise.
    std::vector<tools::TrackPoint> fixes;
    const bool replay = !o.gpx.empty() || !o.nmea.empty();
    if (replay) {
      // Reading needs the running session, because NMEA sentences go through the navigator's own
      // parser.
      fixes = drive::ReadFixes(o, session.Engine()->nav);
      // Each end is filled in on its own, so --from alone with a replay still takes the
      // destination from the last fix. Fixes are in degrees, so the units flag is cleared with
      // them.
      if (!o.fromGiven) {
        o.fromGiven = true;
        o.fromUnits = false;
        o.fromX = fixes.front().lon;
        o.fromY = fixes.front().lat;
      }
      if (!o.toGiven) {
        o.toGiven = true;
        o.toUnits = false;
        o.toX = fixes.back().lon;
        o.toY = fixes.back().lat;
      }
    }
    render::ViewSettings view;
    view.widthMetres = o.widthMetres;
    view.perspective = o.perspective;
    // The view opens on the start, including one just taken from a replay's first fix. Without a
    // start the session's default centre stays, and the default ends below are measured from it.
    if (o.fromGiven) {
      view.centre = o.fromUnits ? render::CentreKind::kMapUnits : render::CentreKind::kLonLat;
      view.x = o.fromX;
      view.y = o.fromY;
    }
    session.SetView(view);
    drive::Driver driver(o, session, out);
    driver.Bind();
    // Used only to convert the ends, before the drive begins; the navigator may switch the view's
    // map once the car crosses into another region.
    MapHandle map = session.View()->mapCell;
    // The ends as given, in degrees (an end given in map units, or the
    // default ends around the view's centre, converted once): planned as
    // roavel_route plans them, each in the region map that holds its road.
    auto toDegrees = [&](bool units, double x, double y) {
      // Degrees pass through unchanged and keep double precision; only map units go through float
      // and the map's projection.
      if (!units) return routeplan::LonLat{x, y};
      float lon = 0, lat = 0;
      if (!Map_MapToLonLat(map, static_cast<float>(x), static_cast<float>(y), &lon, &lat))
        throw std::runtime_error("a route end lies off the map");
      return routeplan::LonLat{lon, lat};
    };
    const routeplan::LonLat from =
        o.fromGiven ? toDegrees(o.fromUnits, o.fromX, o.fromY)
                    : toDegrees(true, session.CentreX() - Geo_MetresToMapUnits(map, 400), session.CentreY());
    // The default destination lies 400 m along x and 200 m along y from the view's centre. With
    // the default start 400 m to the other side, the ends are about 825 m apart in a straight
    // line; with only a start given, the view is centred on it and the distance is about 447 m.
    const routeplan::LonLat to =
        o.toGiven ? toDegrees(o.toUnits, o.toX, o.toY)
                  : toDegrees(true, session.CentreX() + Geo_MetresToMapUnits(map, 400),
                              session.CentreY() + Geo_MetresToMapUnits(map, 200));
    // A replay is planned too, since its panel line is worked out from the route point nearest the
    // car. Without a route this throws, and no frame is written.
    driver.Plan(from, to);
    if (replay)
      driver.Replay(fixes);
    else
      driver.Simulate();
    std::printf("%s: frames in %s\n", kProgram, fs::absolute(out).c_str());
    // Must come before the video: it waits until the queued prompts have been spoken, and the
    // video's track is laid from the sound played by then.
    driver.Voice();
    driver.Video();
  } catch (const std::exception& e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
    Platform_CloseScreenWindow();
    return 1;
  }
  Platform_CloseScreenWindow();
  return 0;
}
