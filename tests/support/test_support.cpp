#include "tests/support/test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <stdexcept>

#include "platform/platform.h"

namespace test {

DeviceRoot::DeviceRoot() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "roavel-test-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  Platform_SetDeviceRoot(dir_.c_str());
}

DeviceRoot::~DeviceRoot() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

Window::Window(RECT place, DWORD style) {
  static const ATOM kClass = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = DefWindowProcW;
    c.lpszClassName = u"RoavelTestWindow";
    return RegisterClassW(&c);
  }();
  handle_ = CreateWindowExW(0, MAKEINTATOM(kClass), u"", style, place.left,
                            place.top, place.right - place.left, place.bottom - place.top,
                            nullptr, nullptr, nullptr, nullptr);
  if (!handle_) throw std::runtime_error("cannot make a window");
}

Window::~Window() { DestroyWindow(handle_); }

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool HaveProgram(const char* program) {
  return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

std::string CommandOutput(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0;) out.append(buf, n);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

CommandRun RunCommand(const std::string& command) {
  CommandRun r;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string ProgramFolder() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
}

bool PumpMessagesUntil(const std::function<bool()>& done, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace test

// Blocks that outside libraries keep for the life of the process (espeak-ng's
// dictionaries, pocketsphinx's grammars, the sound server's client that
// espeak-ng's audio library starts) are theirs, not ours.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libespeak-ng.so\nleak:libpocketsphinx.so\nleak:libsphinxbase.so\n"
         "leak:libpulse\nleak:libmd.so\nleak:libxcb.so\n";
}
