/*
 * Runs socat as a child that links two pseudo-terminals under a scratch folder, and talks through
 * the peer end with plain reads and writes. The constructor leaves pid_ at -1 on failure, which is
 * what ok() reads, and the destructor undoes whatever had been set up by then.
 */
#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/test_support.h"

extern char** environ;

namespace test {

PtyPair::PtyPair() {
  if (!HaveProgram("socat")) return;
  char tmpl[] = "/tmp/roavel_pty_XXXXXX";
  if (!mkdtemp(tmpl)) return;
  dir_ = tmpl;
  port_ = dir_ + "/port";
  peer_ = dir_ + "/peer";
  std::string a = "pty,rawer,link=" + port_, b = "pty,rawer,link=" + peer_;
  const char* argv[] = {"socat", a.c_str(), b.c_str(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "socat", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return;
  pid_ = pid;
  struct stat st;
  // Socat makes the links some time after it starts, so this polls for up to 200 x 10 ms, about 2
  // seconds. stat follows a link, so both terminals must exist, not just their names.
  for (int i = 0; i < 200; ++i) {
    if (::stat(port_.c_str(), &st) == 0 && ::stat(peer_.c_str(), &st) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  peerFd_ = ::open(peer_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (peerFd_ < 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    // The child is already reaped; -1 makes ok() false and keeps the destructor from signalling
    // that number again.
    pid_ = -1;
  }
}

PtyPair::~PtyPair() {
  if (peerFd_ >= 0) ::close(peerFd_);
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

bool PtyPair::Send(const std::string& bytes) {
  size_t done = 0;
  // A write may take only part of the bytes, so the rest is offered again.
  while (done < bytes.size()) {
    ssize_t n = ::write(peerFd_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string PtyPair::Receive(int ms, size_t want) {
  std::string out;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // `want` ends the loop but does not cap the result: with `want` 10, one read can still bring up
  // to 512 bytes.
  while (out.size() < want) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    end - std::chrono::steady_clock::now())
                                    .count());
    if (left <= 0) break;
    pollfd p = {peerFd_, POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) break;
    char buf[512];
    ssize_t n = ::read(peerFd_, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

std::string PtyPair::SttyOfPort() const { return CommandOutput("stty -a -F " + port_); }

}  // namespace test
