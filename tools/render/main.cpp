// roavel_render: draws one frame of a map package and saves it as PNG.
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/view/map_view.h"
#include "platform/platform.h"
#include "tools/lib/command_line.h"
#include "tools/render/map_session.h"
#include "tools/render/screen_host.h"

namespace {

constexpr char kProgram[] = "roavel_render";

constexpr char kHelp[] =
    "usage: roavel_render [options] <data folder> <picture.png>\n"
    "\n"
    "Starts the navigator's map engine on <data folder> (the folder that holds the\n"
    "map package ROAVEL_MAP_A_2.PKG, as roavel_democity or roavel_mapc write it),\n"
    "opens the region map under the view's centre with the other region maps the\n"
    "view covers (at a border, or where four maps meet, the frame shows them all)\n"
    "and the overview map, draws one frame on the view's render thread and saves\n"
    "it as an 8-bit RGB PNG.\n"
    "\n"
    "Where to look (the map's centre when neither is given):\n"
    "  --lonlat LON,LAT   centre in degrees of longitude and latitude\n"
    "  --at X,Y           centre in map units of the package\n"
    "  --map NAME         the region map to draw (default: the one holding the centre)\n"
    "  --width METRES     ground width across the window (default 1500); in 3D the\n"
    "                     width at the centre line\n"
    "  --rotation DEG     the direction that points up, in degrees clockwise from\n"
    "                     north (default 0: north up)\n"
    "  --3d               perspective view with extruded buildings and landmarks\n"
    "  --window           also show the map in a desktop window (SDL2) and move it by\n"
    "                     hand: drag with the mouse, hold the button still to glide,\n"
    "                     arrow keys pan, + and - (or Page Up, Page Down) zoom;\n"
    "                     close the window or press Escape to end\n"
    "\n"
    "How to draw:\n"
    "  --size WxH         window size in pixels (default 800x480)\n"
    "  --roads-only       leave out areas and points of interest\n"
    "  --style N          style number of the map's style set (default 0)\n"
    "  --code-page N      the map code page (default 936; a package that carries\n"
    "                     MapCodePage.T is read with its table, as 1252 unless given)\n"
    "  --fonts DIR        folder with the map font map.ft and its fallback map.fta\n"
    "                     (default: the data folder's, else DejaVu Sans with\n"
    "                     WenQuanYi Micro Hei for the characters it lacks)\n"
    "  -h, --help         this text\n"
    "\n"
    "Example:\n"
    "  roavel_render --3d --width 800 build/release/demo build/release/demo/city-3d.png\n";


}  // namespace

// The options are gathered in plain structs, whose defaults stand for whatever is not given, and
// the engine does not start until the command line has been accepted. Then the session is built,
// aimed, drawn and saved in that order, each step needing the one before.
int main(int argc, char** argv) {
  render::SessionOptions options;
  render::ViewSettings view;
  render::FrameSwitches frame;
  bool window = false;
  std::vector<std::string> files;
  tools::OptionParser parser(kProgram, kHelp);
  parser
      .Value({"--lonlat"}, [&](const std::string& a, const std::string& v) {
        // --lonlat and --at share view.x and view.y, and `centre` records how to read them, so
        // when both are given the later one counts.
        view.centre = render::CentreKind::kLonLat;
        tools::OptionLonLat(a, v, &view.x, &view.y);
      })
      .Value({"--at"}, [&](const std::string& a, const std::string& v) {
        view.centre = render::CentreKind::kMapUnits;
        tools::OptionPair(a, v, ',', &view.x, &view.y);
      })
      .Text({"--map"}, &view.map)
      .Value({"--width"}, [&](const std::string& a, const std::string& v) { view.widthMetres = tools::OptionNumber(a, v); })
      .Value({"--rotation"}, [&](const std::string& a, const std::string& v) {
        view.rotationDegrees = tools::OptionNumber(a, v);
        // SetView checks the width but not the angle. A NaN or an infinity would spread through
        // the sine and cosine into the view's rotation, so it is refused here.
        if (!std::isfinite(view.rotationDegrees))
          throw std::invalid_argument("--rotation takes a number of degrees");
      })
      .Flag({"--3d"}, [&] { view.perspective = true; })
      .Flag({"--window"}, [&] { window = true; })
      .Value({"--size"}, [&](const std::string& a, const std::string& v) {
        double w = 0, h = 0;
        tools::OptionPair(a, v, 'x', &w, &h);
        // The casts drop fractions: "800.5x480" gives 800 by 480. The range of 1 to 4096 is
        // checked later, when the session starts the engine.
        options.width = static_cast<int32_t>(w);
        options.height = static_cast<int32_t>(h);
      })
      .Flag({"--roads-only"}, [&] { frame.areas = frame.points = false; })
      .Value({"--style"}, [&](const std::string& a, const std::string& v) {
        view.styleNumber = static_cast<int32_t>(tools::OptionNumber(a, v));
      })
      .Value({"--code-page"}, [&](const std::string& a, const std::string& v) {
        // A value of 0 counts as not given: the session then chooses by whether the package
        // carries its own code page table.
        options.codePage = static_cast<int32_t>(tools::OptionNumber(a, v));
      })
      .Text({"--fonts"}, &options.fontFolder);
  // A status of 0 or more ends the program with that status; a negative one means that the options
  // stand and the run goes on.
  if (const int status = parser.Parse(argc, argv, &files); status >= 0) return status;
  if (files.size() != 2)
    return tools::UsageError(kProgram, "give the data folder and the picture to write");
  options.dataFolder = files[0];
  try {
    // The screen size is set ahead of the session because the session's constructor already
    // creates a window of the same width and height.
    if (window) Platform_SetScreenSize(options.width, options.height);
    // The session lives inside the try block, so when something throws it is closed before the
    // handler prints the message.
    render::MapSession session(options);
    session.SetView(view);
    if (!session.Render(frame))
      throw std::runtime_error(
          !session.View()->styleRefused
              ? "no frame could be drawn: the render request was refused, or the view's scale, "
                "rotation or the map's extent cannot be used"
              : "no frame drawn: the map's style could not be read (its style member is damaged "
                "or missing)");
    // The picture is saved before the desktop window opens, so it shows the view asked for on the
    // command line and not the place the user moved it to afterwards.
    if (!session.SavePng(files[1])) throw std::runtime_error("cannot write " + files[1]);
    // Centre and map name come from the session, since `view` need not hold them: without --map or
    // a position they are worked out in SetView.
    std::printf("roavel_render: %s (%dx%d%s, map %s, centre %.0f,%.0f map units, %.3f units/pixel)\n",
                std::filesystem::absolute(files[1]).c_str(), options.width, options.height,
                view.perspective ? ", 3D" : "", session.MapName().c_str(), session.CentreX(),
                session.CentreY(), session.Scale());
    std::string error;
    // A window that cannot open is reported but leaves the exit status at 0, because the picture
    // has been written by then.
    if (window && !render::RunScreenWindow(session, "roavel_render", &error))
      std::cerr << "roavel_render: no desktop window: " << error << "\n";
  } catch (const std::exception& e) {
    std::cerr << "roavel_render: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
