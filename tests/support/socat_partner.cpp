#include "tests/support/socat_partner.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

extern char** environ;

namespace test {

SocatPartner::SocatPartner(uint16_t port) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const std::string address = "TCP:127.0.0.1:" + std::to_string(port) + ",retry=40,interval=0.05";
  const char* argv[] = {"socat", "-", address.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "socat", &actions, nullptr, const_cast<char**>(argv), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  toSocat_ = in[1];
  fromSocat_ = out[0];
}

SocatPartner::~SocatPartner() {
  if (toSocat_ >= 0) ::close(toSocat_);
  if (fromSocat_ >= 0) ::close(fromSocat_);
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

// A socat that has ended (its connection reset) leaves the pipe without a
// reader: the write then fails with EPIPE, which the test reports, instead of
// a SIGPIPE that would end the whole test program without a word. The signal
// is blocked on this thread alone for the write, and one it raised is taken
// before the mask goes back.
bool SocatPartner::Send(const std::string& bytes) {
  sigset_t pipeOnly, before;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &before);
  size_t done = 0;
  bool whole = true;
  while (done < bytes.size()) {
    const ssize_t n = ::write(toSocat_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      whole = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (!whole) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &now) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return whole;
}

std::string SocatPartner::Receive(int ms, size_t want) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (got.size() < want) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fromSocat_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::read(fromSocat_, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// A port the kernel hands out for port 0 lies in its ephemeral range, the
// range every outgoing connection's own end is taken from too (socat's,
// another test program's): between this answer and the link's listen such a
// port may be taken, and socat then reaches a stranger that resets it. The
// port is drawn at random below that range instead, where nothing is handed
// out unasked, and tried with a bind; the kernel's answer is the last resort.
uint16_t FreeLoopbackPort() {
  const auto bindable = [](uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return uint16_t{0};
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    socklen_t size = sizeof a;
    uint16_t got = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
      got = ntohs(a.sin_port);
    ::close(fd);
    return got;
  };
  int ephemeralLow = 32768;
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  range >> ephemeralLow;
  constexpr int kLowest = 10000;
  if (ephemeralLow > kLowest + 1000) {
    std::mt19937 draw(static_cast<uint32_t>(::getpid()) * 2654435761u ^
                      static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> pick(kLowest, ephemeralLow - 1);
    for (int tries = 0; tries < 64; ++tries) {
      const uint16_t port = bindable(static_cast<uint16_t>(pick(draw)));
      if (port != 0) return port;
    }
  }
  return bindable(0);
}

namespace {

// The local addresses (hex as the kernel writes them) of the sockets that
// listen on `port`.
std::vector<std::string> ListeningAddresses(uint16_t port) {
  std::vector<std::string> found;
  char portHex[8];
  std::snprintf(portHex, sizeof portHex, "%04X", port);
  for (const char* file : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      const size_t colon = local.find(':');
      if (state != "0A" || colon == std::string::npos || local.substr(colon + 1) != portHex) continue;
      found.push_back(local.substr(0, colon));
    }
  }
  return found;
}

}  // namespace

bool ListensBeyondLoopback(uint16_t port) {
  for (const std::string& address : ListeningAddresses(port))
    if (address != "0100007F") return true;
  return false;
}

bool ListensOnLoopback(uint16_t port) {
  for (const std::string& address : ListeningAddresses(port))
    if (address == "0100007F") return true;
  return false;
}

}  // namespace test
