#include "tests/support/test_support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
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

namespace {

// A shared fixture's file: its length in 16 hex digits, a newline, then
// its bytes. A file cut short or of another length is never taken for the
// fixture.
constexpr size_t kFixtureHeader = 17;

std::string FixtureFile(const std::string& bytes) {
  char header[kFixtureHeader + 1];
  std::snprintf(header, sizeof header, "%016zx\n", bytes.size());
  return std::string(header, kFixtureHeader) + bytes;
}

// The bytes of a fixture file, or false when it is absent, cut or damaged.
bool ReadFixtureFile(const std::string& path, std::string* bytes) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return false;
  const std::string file = ReadHostFile(path);
  if (file.size() < kFixtureHeader || file[kFixtureHeader - 1] != '\n') return false;
  char* end = nullptr;
  const std::string digits = file.substr(0, kFixtureHeader - 1);
  const unsigned long long length = std::strtoull(digits.c_str(), &end, 16);
  if (end != digits.c_str() + digits.size() || length != file.size() - kFixtureHeader) return false;
  *bytes = file.substr(kFixtureHeader);
  return true;
}

// The fixture made in the shared folder `shared`, or read there when
// another process made it.
std::string SharedFixtureIn(const std::string& shared, const std::string& name,
                            const std::function<std::string()>& make) {
  std::filesystem::create_directories(shared);
  const std::string path = shared + "/" + name;
  // The lock is let go however this returns: a make that throws leaves the
  // next caller, of this process or another, to make the fixture again.
  struct Lock {
    int fd;
    ~Lock() {
      if (fd >= 0) ::close(fd);
    }
  } const lock{::open((path + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)};
  if (lock.fd < 0 || ::flock(lock.fd, LOCK_EX) != 0)
    throw std::runtime_error(path + ".lock: " + std::strerror(errno));
  std::string bytes;
  if (!ReadFixtureFile(path, &bytes)) {
    bytes = make();
    // Written beside it and renamed: a reader never sees half a file.
    WriteHostFile(path + ".new", FixtureFile(bytes));
    std::filesystem::rename(path + ".new", path);
  }
  return bytes;
}

}  // namespace

std::string SharedFixture(const std::string& name, const std::function<std::string()>& make) {
  static std::mutex mutex;
  static std::map<std::string, std::string> made;
  const std::lock_guard<std::mutex> hold(mutex);
  if (const auto it = made.find(name); it != made.end()) return it->second;
  const char* shared = std::getenv("ROAVEL_SHARED_FIXTURES");
  std::string bytes = shared && *shared ? SharedFixtureIn(shared, name, make) : make();
  return made.emplace(name, std::move(bytes)).first->second;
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
