/*
 * Starts host programs from device paths and tracks them through process handles. CreateProcessW
 * splits the command line, finds the executable, builds the child's environment, spawns it and
 * registers a ProcessObject holding its pid. Waiting, reading the exit code and terminating all go
 * through EndedLocked, which reaps the child once and keeps its exit code under the object's lock.
 * A child that outlives its last handle moves to the orphan list, which the next CreateProcessW
 * call checks, so ended children do not stay behind as zombies.
 */
#include "platform/win_process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/internal/clock.h"
#include "platform/internal/device_path_impl.h"
#include "platform/internal/kernel_object.h"
#include "platform/internal/session.h"
#include "platform/internal/utf.h"
#include "platform/win_base.h"
#include "platform/win_thread.h"

extern char** environ;

namespace platform {
// The namespace of shared-memory names (win_mapping.cpp).
std::string ObjectNamespace();
namespace {

constexpr int kPollMs = 5;  // real milliseconds between looks at a running child
// A child ended by a signal reports 128 plus its number: signal 11 gives 139.
constexpr DWORD kSignalBase = 128;

// Children whose last handle went while they ran: reaped when they end.
std::mutex g_orphansLock;
std::vector<pid_t> g_orphans;  // guarded by g_orphansLock

void ReapOrphans() {
  std::lock_guard<std::mutex> g(g_orphansLock);
  for (auto it = g_orphans.begin(); it != g_orphans.end();) {
    int status = 0;
    const pid_t r = ::waitpid(*it, &status, WNOHANG);
    // Zero means still running. A reaped child leaves the list, and so does one waitpid fails on,
    // as there is nothing more to wait for.
    it = r == 0 ? it + 1 : g_orphans.erase(it);
  }
}

// Owns the duty to reap one child. The pid may be used only while reaped is false: after that the
// system can give the number to another process.
struct ProcessObject : KernelObject {
  explicit ProcessObject(pid_t p) : KernelObject(ObjectKind::Process), pid(p) {}
  ~ProcessObject() override {
    std::lock_guard<std::mutex> g(lock);
    if (reaped) return;
    int status = 0;
    // Non-zero means the child was reaped just now or cannot be waited for; only a running one
    // becomes an orphan.
    if (::waitpid(pid, &status, WNOHANG) != 0) return;
    std::lock_guard<std::mutex> o(g_orphansLock);
    g_orphans.push_back(pid);
  }
  // Looks at the child once, reaping it when it has ended. Lock held.
  bool EndedLocked(bool block) {
    if (reaped) return true;
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    reaped = true;
    // The status could not be collected, so the code given to TerminateProcess is used, or 1 if
    // there was none.
    if (r < 0) {
      exitCode = terminated ? terminateCode : 1;
    } else if (terminated) {
      // Checked before the status, otherwise the SIGKILL sent by TerminateProcess would show as
      // 137 instead of the caller's code.
      exitCode = terminateCode;
    } else if (WIFEXITED(status)) {
      exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    } else {
      exitCode = kSignalBase + static_cast<DWORD>(WTERMSIG(status));
    }
    return true;
  }
  bool Wait(DWORD ms) override {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      {
        std::lock_guard<std::mutex> g(lock);
        if (EndedLocked(ms == INFINITE)) return true;
      }
      // Tested after the look at the child, so a wait of 0 ms still notices one that has ended.
      // The lock is free while sleeping, which lets other threads query or terminate the child
      // between looks.
      if (ms != INFINITE && std::chrono::steady_clock::now() >= end) return false;
      platform::clock::RunWaitHookIfDue();
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
  }

  const pid_t pid;
  std::mutex lock;
  bool reaped = false;      // guarded by lock
  bool terminated = false;  // guarded by lock
  DWORD terminateCode = 0;  // guarded by lock
  DWORD exitCode = STILL_ACTIVE;  // guarded by lock
};

bool Executable(const std::string& path) {
  struct stat st;
  // The regular-file test matters because directories usually pass the X_OK check too.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The host file of a program's device path, "" when there is none.
std::string ResolveProgram(const std::u16string& device) {
  std::string host = MapDevicePath(device);
  if (Executable(host)) return host;
  if (device.size() > 4) {
    std::u16string ext = device.substr(device.size() - 4);
    for (char16_t& c : ext)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    // The exact name wins; only then is the ending dropped, so "\Tools\App.exe" can start a host
    // file named "App".
    if (ext == u".exe") {
      host = MapDevicePath(device.substr(0, device.size() - 4));
      if (Executable(host)) return host;
    }
  }
  return {};
}

// The words of a command line: blanks separate them, double quotes keep
// blanks inside one.
std::vector<std::u16string> Words(const std::u16string& line) {
  std::vector<std::u16string> words;
  std::u16string word;
  // "any" records that a word has begun even if it is empty, so a pair of quotes alone yields an
  // empty word. Quotes may open inside a word: x"y z" is the single word xy z. A backslash is an
  // ordinary character, as device paths need, and an unclosed quote runs to the end.
  bool quoted = false, any = false;
  for (char16_t c : line) {
    if (c == u'"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == u' ' || c == u'\t')) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word.push_back(c);
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

// This process's environment with the device root set.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  const std::string key = "ROAVEL_DEVICE_ROOT=";
  const std::string sessionKey = "ROAVEL_SESSION=";
  const std::string spaceKey = "ROAVEL_OBJECT_NAMESPACE=";
  // Inherited values of these three variables are left out, so the ones added below are not
  // duplicates. The session and namespace are added only when this process has them.
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, key.c_str(), key.size()) != 0 &&
        std::strncmp(*e, sessionKey.c_str(), sessionKey.size()) != 0 &&
        std::strncmp(*e, spaceKey.c_str(), spaceKey.size()) != 0)
      env.emplace_back(*e);
  env.push_back(key + MapDevicePath(u"\\"));
  // The session this process is in, which the child joins (win_session.h).
  if (session::Active()) env.push_back(sessionKey + session::Name());
  // Its shared-memory names live beside this process's (win_mapping.h).
  const std::string space = ObjectNamespace();
  if (!space.empty()) env.push_back(spaceKey + space);
  return env;
}

std::shared_ptr<ProcessObject> LookupProcess(HANDLE h) {
  return Lookup<ProcessObject>(h, ObjectKind::Process);
}

}  // namespace
}  // namespace platform

PLATFORM_API BOOL CreateProcessW(const WCHAR* application, const WCHAR* commandLine, void*, void*,
                                 BOOL, DWORD, void*, const WCHAR*, void*,
                                 PROCESS_INFORMATION* info) {
  platform::ReapOrphans();
  std::vector<std::u16string> words = platform::Words(commandLine ? commandLine : u"");
  std::u16string program;
  if (application && *application) {
    // With an application given, every word of the command line is an argument. Without one, the
    // first word names the program and is removed from the arguments.
    program = application;
  } else if (!words.empty()) {
    program = words.front();
    words.erase(words.begin());
  }
  if (program.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string host = platform::ResolveProgram(program);
  if (host.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::vector<std::string> args{host};
  for (const std::u16string& w : words) args.push_back(platform::Utf16ToUtf8(w));
  std::vector<char*> argv;
  // argv and envp point into the strings of args and env, so those vectors must stay unchanged and
  // alive until the spawn returns.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = platform::ChildEnvironment();
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv.data(), envp.data());
  if (error != 0) {
    SetLastError(error == ENOENT || error == EACCES ? ERROR_FILE_NOT_FOUND : ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  HANDLE h = platform::RegisterObject(std::make_shared<platform::ProcessObject>(pid));
  // There is no thread handle or thread id to give, so those fields are null and 0.
  if (info) *info = PROCESS_INFORMATION{h, nullptr, static_cast<DWORD>(pid), 0};
  return TRUE;
}

PLATFORM_API BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
  auto p = platform::LookupProcess(process);
  if (!p || !exitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(p->lock);
  // Refreshes exitCode if the child has ended; while it runs, the value stays STILL_ACTIVE.
  p->EndedLocked(false);
  *exitCode = p->exitCode;
  return TRUE;
}

PLATFORM_API BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  auto p = platform::LookupProcess(process);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(p->lock);
  // A child that has already ended keeps its own exit code, and the call fails.
  if (p->EndedLocked(false)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Not reaped yet, so the pid is still this child's.
  p->terminated = true;
  // Stored before the lock is released, so whoever reaps the child reports this code. The kill is
  // not waited for: GetExitCodeProcess may still say STILL_ACTIVE just afterwards.
  p->terminateCode = exitCode;
  ::kill(p->pid, SIGKILL);
  return TRUE;
}
