// The network link over TCP on the loopback address (see inet_api.h).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "outside/inet/inet_api.h"

namespace {

constexpr int kBacklog = 1;
constexpr int kSendTimeoutMs = 200;
// A partner whose last this many bytes hold no sentence start ("$", any
// talker) is dropped: a flood of junk would keep the link busy reading long
// after it left.
constexpr int64_t kJunkMaxBytes = 65536;
constexpr char kSentenceMark = '$';
// The navigator reads one buffer (kInetReceiveCapacity) a GPS poll of 300
// ms, about 6.5 KB a second. A partner that sends faster would have it read
// a backlog of old fixes for minutes after a flood, and a partner waiting
// behind it go unanswered all that time. Beyond this much waiting at a
// poll after the partner's first (what it sent faster than the reader
// takes), the backlog is skipped: only the newest buffer's worth is read,
// so the newest fix counts and the link is current again at once.
constexpr int kBacklogMaxBytes = 16384;
constexpr size_t kSkipPiece = 65536;

std::mutex g_lock;
int g_listener = -1;
int g_partner = -1;
int64_t g_junkBytes = 0;  // received since the last sentence start
bool g_partnerRead = false;  // the partner was read at an earlier poll

void SetState(int32_t state);

void ClosePartner() {
  if (g_partner >= 0) ::close(g_partner);
  g_partner = -1;
}

// Takes a waiting partner, if any (the listener is non-blocking).
void AcceptPartner() {
  if (g_partner >= 0 || g_listener < 0) return;
  const int fd = ::accept4(g_listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  timeval timeout{0, kSendTimeoutMs * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  g_partner = fd;
  g_junkBytes = 0;
  g_partnerRead = false;
  SetState(kInetPartner);
}

// Counts received (or skipped) bytes since the last sentence start; false
// when the partner sent only junk for too long.
bool CountJunk(const char* chunk, size_t size) {
  const char* last = static_cast<const char*>(memrchr(chunk, kSentenceMark, size));
  g_junkBytes = last ? chunk + size - last : g_junkBytes + static_cast<int64_t>(size);
  return g_junkBytes <= kJunkMaxBytes;
}

// Reads and drops the oldest bytes waiting beyond `keep`; false when the
// partner left or sent only junk meanwhile.
bool SkipBacklog(int keep) {
  int waiting = 0;
  if (::ioctl(g_partner, FIONREAD, &waiting) != 0 || waiting <= kBacklogMaxBytes) return true;
  static char scratch[kSkipPiece];
  size_t skip = static_cast<size_t>(waiting - keep);
  while (skip > 0) {
    const ssize_t got = ::recv(g_partner, scratch, std::min(skip, sizeof scratch), MSG_DONTWAIT);
    if (got > 0) {
      if (!CountJunk(scratch, static_cast<size_t>(got))) return false;
      skip -= static_cast<size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  return true;
}

int32_t Receive(char* buffer, const int32_t* fill) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_listener < 0 || !buffer || !fill) return -1;
  AcceptPartner();
  if (g_partner < 0) return 0;
  const int32_t room = kInetReceiveCapacity - *fill;
  if (*fill < 0 || room <= 0) return 0;
  if (g_partnerRead && !SkipBacklog(room)) {
    ClosePartner();
    SetState(kInetListening);
    return -1;
  }
  g_partnerRead = true;
  const ssize_t got = ::recv(g_partner, buffer + *fill, static_cast<size_t>(room), MSG_DONTWAIT);
  if (got > 0) {
    if (CountJunk(buffer + *fill, static_cast<size_t>(got))) return static_cast<int32_t>(got);
  } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    return 0;
  }
  // The partner left, or sent only junk: the next one may come.
  ClosePartner();
  SetState(kInetListening);
  return -1;
}

int32_t Send(const char* text, int32_t length) {
  std::lock_guard<std::mutex> hold(g_lock);
  AcceptPartner();
  if (g_partner < 0 || !text || length < 0) return -1;
  int32_t sent = 0;
  while (sent < length) {
    const ssize_t n = ::send(g_partner, text + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ClosePartner();
      SetState(kInetListening);
      return -1;
    }
    sent += static_cast<int32_t>(n);
  }
  return sent;
}

int32_t CloseLocked() {
  ClosePartner();
  if (g_listener >= 0) ::close(g_listener);
  g_listener = -1;
  SetState(kInetClosed);
  return 1;
}

int32_t Close() {
  std::lock_guard<std::mutex> hold(g_lock);
  return CloseLocked();
}

int32_t Open(const char*, uint16_t port) {
  std::lock_guard<std::mutex> hold(g_lock);
  CloseLocked();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // this machine only
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, kBacklog) != 0) {
    ::close(fd);
    return 0;
  }
  g_listener = fd;
  SetState(kInetListening);
  return 1;
}

int32_t Start() { return 1; }

}  // namespace

extern "C" {
__attribute__((visibility("default"))) InetLinkTable g_Roavel_Inet_Func = {
    nullptr, Receive, Send, Open, Close, Start, kInetClosed};
}

namespace {
void SetState(int32_t state) { std::atomic_ref<int32_t>(g_Roavel_Inet_Func.state).store(state); }
}  // namespace
