// RoavelWakeUp (wakeup.h).
#include <cstdio>
#include <cstring>

#include "programs/wakeup/wakeup.h"

namespace {

constexpr char kHelp[] =
    "usage: RoavelWakeUp\n"
    "\n"
    "Run by the system each time the device wakes from suspend: after a second it\n"
    "gives the question sound, so that the driver hears the navigator is back, and\n"
    "ends. The navigator copies it into the device's \\Windows\\ folder and\n"
    "registers it for the wake-up event (\\Windows\\RunAppAtEvent.txt under the\n"
    "device root); it takes no arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  // The body returns on its first pass, so only the first argument counts: "--help x" prints the
  // help and gives 0, "x --help" reports x and gives 1.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    std::fprintf(stderr, "RoavelWakeUp: takes no arguments (%s); see RoavelWakeUp --help\n", argv[i]);
    return 1;
  }
  // Reached only with no arguments, which is how the system starts it.
  return wakeup::WakeUp_Main();
}
