// roavel_nav: the navigator as a person runs it. Loads the shell library
// SmartRoavelDll by file name, makes the host's windows and runs the
// navigator on an install folder, headless or in a desktop window, driven
// by a script of pen, key and text steps or by the mouse and keys.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "host/nav_host.h"

namespace {

// Goes to stdout when asked for and to stderr after a usage error. The defaults it quotes, such as
// 800x480 and 936, are not set by the parser below, which only overwrites HostOptions fields, so a
// changed default or range has to be changed in this text too.
constexpr char kHelp[] =
    "usage: roavel_nav [options] INSTALLFOLDER\n"
    "\n"
    "Runs the navigator on INSTALLFOLDER, the device's storage as the navigator\n"
    "reads it: roavel_nav.cfg and roavel_nav.txt (the configuration and the GPS\n"
    "port line), the map folder map\\ with ROAVEL_MAP_A_2.PKG, the voice folders.\n"
    "scripts/install.sh DIR writes a whole one for the demo city, and\n"
    "scripts/install.sh DIR EXTRACT.osm.pbf one for an OpenStreetMap extract (the\n"
    "map, skins, voice, input method and wake-up program). Files of the device's\n"
    "own folders (\\Windows\\) go to the device root beside it.\n"
    "\n"
    "  --window          show the device's screen in a desktop window: the mouse is\n"
    "                    the pen, the keys are the device's keys, and + and - (which\n"
    "                    the device has not) zoom the map; in the demo skin F1\n"
    "                    opens the menu and Escape goes back to the map;\n"
    "                    what the navigator says plays on the computer's sound\n"
    "                    device (SDL's audio: SDL_AUDIODRIVER chooses the driver)\n"
    "  --no-sound        with --window, silent\n"
    "  --sound-device D  with --window, play on output D of SDL's audio driver\n"
    "  --zoom N          the desktop window N times the screen's size (1 to 4)\n"
    "  --real-clock      headless on the host's real clock, not the virtual one: for\n"
    "                    a GPS receiver or a capture fed through a serial line in\n"
    "                    real time (a script's waits then take real time)\n"
    "  --voice FILE      at the end, write what the navigator said (its prompts, the\n"
    "                    clips, the system's sounds) to FILE as a 16-bit mono WAV\n"
    "  --script FILE     play a script, one step a line:\n"
    "                      tap X Y | drag X1 Y1 X2 Y2 [MS] | stroke X,Y X,Y ... |\n"
    "                      hold X Y MS | key NAME |\n"
    "                      text UTF8 | wait MS | pause MS | shot NAME | quit\n"
    "                    (key names: LEFT RIGHT UP DOWN RETURN ESCAPE SPACE BACK TAB\n"
    "                    PAGEUP PAGEDOWN PLUS MINUS F1-F12 A-Z 0-9). Headless, time is\n"
    "                    the platform's virtual clock: waits take no real time.\n"
    "                    The navigator ends after the last step. First steps\n"
    "                    `splash NAME` save the screen as the navigator starts,\n"
    "                    its loading splash over it; the others wait for the\n"
    "                    map's first frame. `pause MS` waits real time while\n"
    "                    other programs (the input method) go on working.\n"
    "  --shots DIR       where `shot NAME` and `splash NAME` save NAME.png, the\n"
    "                    whole screen\n"
    "  --size WxH        the screen's size (800x480)\n"
    "  --device-root DIR the device's root folder (default: device beside the\n"
    "                    install folder)\n"
    "  --code-page N     the map code page when the configuration names none (936)\n"
    "  --region N        the region code likewise (86001)\n"
    "  --engine-mode N   the engine mode word (0; 1 for plane coordinates)\n"
    "\n"
    "Headless without a script it runs until interrupted (Ctrl-C).\n"
    "\n"
    "Several navigators side by side: give each its own install folder and device\n"
    "root, and each after the first ROAVEL_OBJECT_NAMESPACE=NAME. (letters, digits,\n"
    "'.', '_', '-') in its environment: NAME. goes before its shared-memory names,\n"
    "the GPS block (/dev/shm/NAME.ShareGpsData; the first keeps ShareGpsData) and\n"
    "the download queue, and the programs it starts take it too.\n";

// Accepts a text only when the whole of it is a decimal number from low to high; on false, value
// keeps what it held.
bool Int(const char* text, int low, int high, int* value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // An empty text fails the first test and "4x" the second, since end stops at the 'x'. A number
  // too big for long comes back as the largest or smallest long, which the range test refuses, so
  // errno need not be read.
  if (!*text || *end || v < low || v > high) return false;
  *value = static_cast<int>(v);
  return true;
}

// Follows the system's link to the running executable, so the result does not depend on the
// current directory or on how the program was called.
std::string ProgramFolder() {
  char path[4096];
  // readlink writes no terminating zero, so the string below is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  // When the link cannot be read, the current directory stands in.
  if (n <= 0) return ".";
  // "/opt/nav/bin/roavel_nav" gives "/opt/nav/bin".
  return std::filesystem::path(std::string(path, static_cast<size_t>(n))).parent_path().string();
}

}  // namespace

// Reads the arguments from left to right into one HostOptions and stops at the first bad one with
// status 2. Fields whose option is absent keep the defaults of the struct, and nothing is started
// until the whole line has been accepted.
int main(int argc, char** argv) {
  // What it prints reaches a pipe line by line, as it happens (a feeder
  // waits for the first frame).
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  host::HostOptions o;
  o.programFolder = ProgramFolder();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // True when a value can follow. An option that needs one but stands last fails its own test,
    // falls through the chain and is reported as unexpected.
    const bool more = i + 1 < argc;
    // Acts as soon as it is reached, so a bad argument before it is reported instead, while one
    // after it is not looked at.
    if (a == "-h" || a == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (a == "--window") {
      o.window = true;
    } else if (a == "--no-sound") {
      o.sound = false;
    } else if (a == "--sound-device" && more) {
      // The increment steps over the value, so the loop does not read it as an argument of its
      // own; a value that begins with '-' is taken as it stands.
      o.soundDevice = argv[++i];
    } else if (a == "--real-clock") {
      o.realClock = true;
    } else if (a == "--voice" && more) {
      o.voiceWav = argv[++i];
    } else if (a == "--zoom" && more) {
      if (!Int(argv[++i], 1, 4, &o.zoom)) {
        std::fprintf(stderr, "roavel_nav: --zoom wants 1 to 4\n");
        return 2;
      }
    } else if (a == "--script" && more) {
      o.scriptPath = argv[++i];
    } else if (a == "--shots" && more) {
      o.shotsFolder = argv[++i];
    } else if (a == "--size" && more) {
      const std::string size = argv[++i];
      const size_t x = size.find('x');
      // For "800x480" x is 3, and the parts "800" and "480" are checked apart. The missing 'x' is
      // tested first because the substr calls need a real position. "800x" fails on its empty
      // height, and "800x480x2" on the "480x2" after the first 'x'.
      if (x == std::string::npos || !Int(size.substr(0, x).c_str(), 1, 8192, &o.width) ||
          !Int(size.substr(x + 1).c_str(), 1, 8192, &o.height)) {
        std::fprintf(stderr, "roavel_nav: --size wants WxH, 1 to 8192 each\n");
        return 2;
      }
    } else if (a == "--device-root" && more) {
      o.deviceRoot = argv[++i];
    } else if ((a == "--code-page" || a == "--region" || a == "--engine-mode") && more) {
      // Three options share one check and differ only in the field they fill; -1 is the lowest
      // value let through.
      int* target = a == "--code-page" ? &o.codePage : a == "--region" ? &o.region : &o.engineMode;
      if (!Int(argv[++i], -1, 999999, target)) {
        std::fprintf(stderr, "roavel_nav: %s wants a number\n", a.c_str());
        return 2;
      }
    } else if (a.empty() || a[0] == '-' || !o.installFolder.empty()) {
      // Takes what no branch above accepted: an empty argument, an unknown option, one without its
      // value, or a second folder. It has to stay after the option tests, which also begin with
      // '-'.
      std::fprintf(stderr, "roavel_nav: unexpected %s\n\n%s", a.c_str(), kHelp);
      return 2;
    } else {
      // The folder may stand before, between or after the options.
      o.installFolder = a;
    }
  }
  // Options alone are not enough to run; unlike --help, this case ends with status 2.
  if (o.installFolder.empty()) {
    std::fputs(kHelp, stderr);
    return 2;
  }
  // What the host returns becomes the exit status of the process.
  return host::Host_Run(o);
}
