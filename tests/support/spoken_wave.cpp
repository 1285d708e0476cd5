/*
 * Makes the wave by running two outside programs in turn: espeak-ng speaks the text into a scratch
 * file, and sox converts that into the file at the caller's path. Each is waited for before the
 * next step.
 */
#include "tests/support/spoken_wave.h"

#include <fcntl.h>
#include <cstdio>
#include <string>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace test {
namespace {

// Runs a program with its arguments (no shell sees them); true on exit 0.
bool Run(const char* const* argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int r = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns an error number and leaves no child to wait for.
  if (r != 0) return false;
  int status = 0;
  // A child ended by a signal counts as a failure too.
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool SpeakForRecogniser(const std::string& text, const std::string& path) {
  return SpeakForRecogniser(text, path, "en-us", 175);
}

bool SpeakForRecogniser(const std::string& text, const std::string& path, const std::string& voice,
                        int wordsPerMinute, Quiet quiet) {
  // For "a.wav" the scratch file is "a.wav.22k.wav", so calls running at once need different
  // paths.
  std::string raw = path + ".22k.wav";
  const std::string speed = std::to_string(wordsPerMinute);
  // The array only borrows these strings' bytes, so speed needs a named variable that outlives the
  // run.
  const char* speak[] = {"espeak-ng", "-v", voice.c_str(), "-s", speed.c_str(), "-w", raw.c_str(), text.c_str(), nullptr};
  const char* dither = quiet == Quiet::kDithered ? "-R" : "--no-dither";  // -R: the same seed
  const char* sox[] = {"sox", dither, raw.c_str(), "-r", "16000", "-c", "1", "-b", "16", path.c_str(), nullptr};
  bool ok = Run(speak) && Run(sox);
  // Removed after a failure as well; if the file was never made, the failed remove is ignored.
  std::remove(raw.c_str());
  return ok;
}

}  // namespace test
