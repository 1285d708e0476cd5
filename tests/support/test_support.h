// Shared helpers of the tests: a scratch folder mounted as the device root.
#pragma once

#include <functional>
#include <string>

#include "platform/win_window.h"

namespace test {

// A fresh host folder, removed when the object goes away. While it lives it
// is the device root, so "\x.pkg" names <folder>/x.pkg.
class DeviceRoot {
 public:
  DeviceRoot();
  ~DeviceRoot();
  DeviceRoot(const DeviceRoot&) = delete;
  DeviceRoot& operator=(const DeviceRoot&) = delete;
  // Host path of a file inside the folder.
  std::string Host(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

// A plain window of the platform (DefWindowProcW), hidden unless a style
// says otherwise, destroyed with the object. Made on the calling thread.
class Window {
 public:
  explicit Window(RECT place = RECT{0, 0, 100, 100}, DWORD style = WS_POPUP);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  HWND get() const { return handle_; }

 private:
  HWND handle_;
};

void WriteHostFile(const std::string& path, const std::string& bytes);
std::string ReadHostFile(const std::string& path);

// Whether a program of that name is on the PATH (the outside checks skip
// cleanly without it).
bool HaveProgram(const char* program);
// What a shell command prints on its standard output, its last newline
// cut; empty when it cannot run.
std::string CommandOutput(const std::string& command);
// A command run through the shell: its exit status (-1 when it did not
// exit) and what it printed on both streams, in order.
struct CommandRun {
  int status = -1;
  std::string out;
};
CommandRun RunCommand(const std::string& command);
// The folder of the running test program (the build's bin folder, where
// the programs a test runs lie beside it).
std::string ProgramFolder();

// Bytes a test needs that cost long to make and are the same on every
// make (a dictionary learnt from our own drawings): `make` runs once for a
// run of the test command, whose shards share a folder for them
// (ROAVEL_SHARED_FIXTURES, named afresh by scripts/run-tests.sh; the first
// process to need `name` makes it there while the others wait on its lock,
// then each reads it), and once a process otherwise. `name` names the bytes
// and how they are made.
std::string SharedFixture(const std::string& name, const std::function<std::string()>& make);

// Serves the calling thread's messages until `done` holds (true) or
// `seconds` of real time pass (false): for waits on another process, which
// runs on the real clock.
bool PumpMessagesUntil(const std::function<bool()>& done, int seconds = 15);

}  // namespace test
