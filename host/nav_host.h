// The host program's part: the main window with the map window and the
// guide panel window inside it, the message loop that hands paint, pen,
// key and timer messages to the shell's exports, the host's own keys for
// zooming and panning when the shell leaves a key alone, a script played
// as a driver would, screenshots, and the end on WM_COMMAND 40001.
//
// Headless, time runs on the platform's quiet virtual clock: a script's
// waits and the system's polls cost no real time, unless the host's real
// clock is asked for (a GPS line fed from outside runs in real time). With
// a desktop window the real clock runs and the window is pumped between
// messages, and what the navigator says plays on the computer's sound
// device (SDL's audio) as it says it. What the navigator said can be written
// to a WAV file at the end.
//
// Threads: the host's one window thread; the shell adds its own.
#pragma once

#include <cstdint>
#include <string>

namespace host {

struct HostOptions {
  std::string installFolder;  // host folder
  std::string deviceRoot;     // host folder; empty: "device" beside the install folder
  std::string programFolder;  // where roavel_nav and the libraries are
  std::string scriptPath;     // empty: no script
  std::string shotsFolder;    // empty: the working folder
  std::string voiceWav;       // empty: the sound sink is not written
  bool window = false;
  // With the desktop window: play what the navigator says on the sound
  // device (false: silent, as headless); soundDevice names an output of
  // SDL's audio driver, empty for its default.
  bool sound = true;
  std::string soundDevice;
  bool realClock = false;     // headless on the host's clock
  int zoom = 1;
  int32_t width = 800;
  int32_t height = 480;
  int32_t codePage = 936;
  int32_t region = 86001;
  int32_t engineMode = 0;
};

// Runs the navigator; the process's exit code (0 done, 1 failed).
int Host_Run(const HostOptions& options);

}  // namespace host
