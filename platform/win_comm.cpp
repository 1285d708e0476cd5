/*
 * Carries the Win32 serial port calls on Linux terminal devices. OpenCommPort turns a port name
 * into a device path, claims the device, makes the line raw and registers a CommObject, which the
 * other calls find again through its handle. The descriptor is non-blocking, so reads, writes and
 * event waits block in PollPort instead, by the time-outs stored in the object. Line settings are
 * not cached: they are read from and written to the device. One global lock guards the port names
 * and claims, and a lock in each object guards its time-outs and error counters.
 */
#include "platform/win_comm.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/internal/comm_port.h"
#include "platform/internal/kernel_object.h"
#include "platform/win_base.h"
#include "platform/win_file.h"

namespace platform {
namespace {

// PortNumber's limit of two digits goes with this value; a larger one needs both changed.
constexpr int kMaxPort = 99;
// How often a blocked wait looks at the modem lines, which a Linux device
// reports by value only (a pseudo-terminal has none).
constexpr int kModemPollMs = 100;

// Owns both descriptors and the claim on the device. Calls hold it by shared_ptr, so the
// descriptors stay open until the last call using them has returned, even if the handle is gone by
// then.
struct CommObject : KernelObject {
  CommObject(int f, int w, std::string d)
      : KernelObject(ObjectKind::Comm), fd(f), wake(w), device(std::move(d)) {}
  ~CommObject() override;
  const int fd;
  const int wake;  // an eventfd: SetCommMask wakes WaitCommEvent through it
  const std::string device;
  std::atomic<DWORD> mask{0};
  // Counts the calls of SetCommMask, so that a waiter notices a mask set again to the same value.
  std::atomic<uint32_t> maskGeneration{0};
  std::mutex lock;  // guards the fields below
  COMMTIMEOUTS timeouts{};
  DWORD inQueue = 0, outQueue = 0;
  serial_icounter_struct counts{};
  // False until the first ClearCommError has stored counters to compare with.
  bool haveCounts = false;
};

std::mutex g_portsLock;
std::map<int, std::string> g_portDevices;  // Platform_SetCommPort
// Keyed by device path, not port number, so two COM numbers mapped to one path also exclude each
// other.
std::set<std::string> g_openDevices;        // one open handle per device

CommObject::~CommObject() {
  ::flock(fd, LOCK_UN);
  ::close(fd);
  ::close(wake);
  // The claim is given up after the descriptor is closed; the other way round, a new open could
  // meet the old one still holding the device.
  std::lock_guard<std::mutex> g(g_portsLock);
  g_openDevices.erase(device);
}

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// Null when the handle is not an open port; each caller tests for that first.
std::shared_ptr<CommObject> PortOf(HANDLE h) { return Lookup<CommObject>(h, ObjectKind::Comm); }

// The port number of "COMn:", or 0.
int PortNumber(const WCHAR* p) {
  if (!p) return 0;
  auto upper = [](WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - 32) : c; };
  // The tests run left to right and stop at the first mismatch, so a short string is not read past
  // its terminator.
  if (upper(p[0]) != u'C' || upper(p[1]) != u'O' || upper(p[2]) != u'M') return 0;
  int n = 0, digits = 0;
  const WCHAR* q = p + 3;
  // Stopping at three digits keeps n below 1000 whatever the input, and lets the next line tell
  // "COM100:" (three digits, refused) from "COM10:". "COM01:" is port 1.
  for (; *q >= u'0' && *q <= u'9' && digits < 3; ++q, ++digits) n = n * 10 + (*q - u'0');
  if (digits == 0 || digits > 2 || q[0] != u':' || q[1] != 0 || n < 1 || n > kMaxPort) return 0;
  return n;
}

// A mapping set by the host wins over the environment variable, whose name ends in the plain port
// number. An empty result means that the port has no device. The path is returned as a copy, since
// the map may change once the lock is released.
std::string DeviceOf(int n) {
  {
    std::lock_guard<std::mutex> g(g_portsLock);
    auto it = g_portDevices.find(n);
    if (it != g_portDevices.end()) return it->second;
  }
  std::string var = "ROAVEL_COM" + std::to_string(n);
  const char* env = std::getenv(var.c_str());
  return env ? std::string(env) : std::string();
}

struct BaudSpeed {
  DWORD baud;
  speed_t speed;
};
// A speed_t constant need not equal its rate, so both directions go through this table. A rate not
// listed is refused by SetCommState, and a speed not listed reads as 0 in GetCommState.
constexpr BaudSpeed kBauds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool SpeedOf(DWORD baud, speed_t* speed) {
  for (const BaudSpeed& b : kBauds)
    if (b.baud == baud) {
      *speed = b.speed;
      return true;
    }
  return false;
}

DWORD BaudOf(speed_t speed) {
  for (const BaudSpeed& b : kBauds)
    if (b.speed == speed) return b.baud;
  return 0;
}

DWORD ErrnoToError(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK: return ERROR_ACCESS_DENIED;
    case ENOTTY:
    case EINVAL: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
  }
}

// Real monotonic time, not the process clock: serial time-outs run at the device's pace even while
// the process clock is virtual.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int BytesWaiting(int fd) {
  int n = 0;
  // A failed query counts as nothing waiting.
  return ::ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? n : 0;
}

// Waits for `events` on the port (and its wake descriptor) up to `ms`
// (-1 for ever); the poll flags of the port, 0 on time-out.
short PollPort(const CommObject& c, short events, int ms, bool* woken) {
  // Poll reports POLLHUP and POLLERR whether asked for or not, so `events` may be 0 and a hang-up
  // still shows.
  pollfd fds[2] = {{c.fd, events, 0}, {c.wake, POLLIN, 0}};
  for (;;) {
    int r = ::poll(fds, 2, ms);
    if (r < 0 && errno == EINTR) continue;
    // A failed poll also gives 0, as does a wake-up with nothing on the port. Callers therefore
    // cannot take 0 as proof that the time is up.
    if (r <= 0) return 0;
    if (fds[1].revents & POLLIN) {
      // Reading an eventfd resets its counter to 0; left set, it would make every later poll
      // return at once. It is non-blocking, so the read cannot hang if another thread drained it
      // first.
      uint64_t drained;
      if (::read(c.wake, &drained, sizeof drained) < 0) { /* already drained */ }
      if (woken) *woken = true;
    }
    return fds[0].revents;
  }
}

}  // namespace

// Judges the form of the name alone; whether a device stands behind it is found out on opening.
bool IsCommPortName(const WCHAR* path) { return PortNumber(path) != 0; }

// Expects a name that IsCommPortName accepts and does not test the number again. The steps are
// claim, open, lock, raw mode, eventfd; each failure undoes the steps before it and sets the last
// error after the clean-up.
HANDLE OpenCommPort(const WCHAR* name, DWORD access, DWORD creation) {
  int n = PortNumber(name);
  if (creation != OPEN_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string device = DeviceOf(n);
  if (device.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  {
    std::lock_guard<std::mutex> g(g_portsLock);
    // Claimed before the open, so that of two threads racing for one device just one gets as far
    // as opening it. The lock is not held during the open itself.
    if (!g_openDevices.insert(device).second) {
      SetLastError(ERROR_ACCESS_DENIED);  // ports are never shared
      return INVALID_HANDLE_VALUE;
    }
  }
  // Needed on each failure path until the CommObject exists; from then on its destructor releases
  // the claim.
  auto unclaim = [&] {
    std::lock_guard<std::mutex> g(g_portsLock);
    g_openDevices.erase(device);
  };
  bool rd = access & GENERIC_READ, wr = access & GENERIC_WRITE;
  // O_NOCTTY keeps the device from becoming the controlling terminal. O_NONBLOCK keeps the open
  // from waiting for a carrier and makes an idle read or write fail with EAGAIN, which the
  // transfer loops turn into a poll.
  int flags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (rd && wr ? O_RDWR : wr ? O_WRONLY : O_RDONLY);
  int fd = ::open(device.c_str(), flags);
  if (fd < 0) {
    // Translated before unclaim runs, which could change errno.
    DWORD e = ErrnoToError(errno);
    unclaim();
    SetLastError(e);
    return INVALID_HANDLE_VALUE;
  }
  termios t;
  // Regular files and other non-terminals are refused. The flock is advisory: it keeps out other
  // processes that lock the device too, while g_openDevices covers this process.
  if (::isatty(fd) != 1 || ::tcgetattr(fd, &t) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    DWORD e = errno == EWOULDBLOCK ? ERROR_ACCESS_DENIED : ERROR_NOT_SUPPORTED;
    ::close(fd);
    unclaim();
    SetLastError(e);
    return INVALID_HANDLE_VALUE;
  }
  // A port carries bytes as they are: the line is raw from the start, at the
  // speed it had.
  speed_t in = cfgetispeed(&t), out = cfgetospeed(&t);
  cfmakeraw(&t);
  // CLOCAL ignores the modem control lines, so a missing carrier does not end the connection;
  // CREAD turns the receiver on.
  t.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&t, in);
  cfsetospeed(&t, out);
  ::tcsetattr(fd, TCSANOW, &t);
  int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    ::close(fd);
    unclaim();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return RegisterObject(std::make_shared<CommObject>(fd, wake, device));
}

// Returns -1 for a handle that is no port, FALSE for a failed read and TRUE otherwise. Running out
// of time is no failure: it gives TRUE with fewer bytes than asked for, possibly 0.
int CommReadFile(HANDLE h, void* buffer, DWORD count, DWORD* read) {
  auto c = PortOf(h);
  if (!c) return -1;
  if (read) *read = 0;
  if (count && !buffer) return Fail(ERROR_INVALID_PARAMETER);
  // Copied under the lock so that one set of time-outs holds for the whole read, and
  // SetCommTimeouts is not blocked while the read waits.
  COMMTIMEOUTS to;
  {
    std::lock_guard<std::mutex> g(c->lock);
    to = c->timeouts;
  }
  // This combination means take what is there and do not wait.
  const bool atOnce = to.ReadIntervalTimeout == MAXDWORD && to.ReadTotalTimeoutMultiplier == 0 &&
                      to.ReadTotalTimeoutConstant == 0;
  // Interval MAXDWORD with both totals set (the constant below MAXDWORD):
  // wait up to the constant for the first byte, then return what is there.
  const bool firstByte = to.ReadIntervalTimeout == MAXDWORD &&
                         to.ReadTotalTimeoutMultiplier == MAXDWORD &&
                         to.ReadTotalTimeoutConstant > 0 && to.ReadTotalTimeoutConstant < MAXDWORD;
  // With multiplier 10, constant 50 and count 100 the limit is 1050 ms. The product is taken in 64
  // bits, as two DWORDs can overflow 32.
  const uint64_t total = firstByte ? to.ReadTotalTimeoutConstant
                                   : static_cast<uint64_t>(to.ReadTotalTimeoutMultiplier) * count +
                                         to.ReadTotalTimeoutConstant;
  // A total of 0 outside the at-once mode means no limit, not an immediate time-out.
  const bool bounded = firstByte || (!atOnce && total > 0);
  // Capped because poll takes its time-out as an int; the time left computed below then always
  // fits.
  const int64_t deadline = NowMs() + static_cast<int64_t>(std::min<uint64_t>(total, INT32_MAX));
  // 0 stands for no limit on the gap between bytes.
  const DWORD interval =
      atOnce || firstByte || to.ReadIntervalTimeout == MAXDWORD ? 0 : to.ReadIntervalTimeout;
  DWORD done = 0;
  while (done < count) {
    ssize_t n = ::read(c->fd, static_cast<char*>(buffer) + done, count - done);
    if (n > 0) {
      done += static_cast<DWORD>(n);
      // One successful read has already taken what was waiting, up to count.
      if (firstByte) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      // Bytes that arrived before the error are still reported.
      if (read) *read = done;
      return Fail(ErrnoToError(errno));
    }
    if (n == 0 && done == 0 && atOnce) break;  // the other side hung up: nothing waits
    if (atOnce) break;
    int wait = -1;
    if (bounded) {
      int64_t left = deadline - NowMs();
      // Checked after the read, so bytes already waiting are returned even when the deadline has
      // passed.
      if (left <= 0) break;
      wait = static_cast<int>(left);
    }
    // The gap counts from the first byte on; before that the total alone limits the wait. With
    // 1050 ms left and an interval of 20, the poll lasts 1050 ms before the first byte and 20 ms
    // after it.
    if (interval && done > 0 && (wait < 0 || static_cast<DWORD>(wait) > interval))
      wait = static_cast<int>(interval);
    short ev = PollPort(*c, POLLIN, wait, nullptr);
    if (ev == 0 && (bounded || (interval && done > 0))) {
      if (bounded && deadline - NowMs() <= 0) break;
      if (interval && done > 0) break;
    }
    // With POLLIN set there are still bytes to take, so the loop goes on. Without it the hang-up
    // would make each poll return at once and the loop would spin.
    if ((ev & (POLLHUP | POLLERR)) && !(ev & POLLIN)) break;
  }
  if (read) *read = done;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Has the same three results as CommReadFile, but one total limit and no interval. TRUE means that
// the driver took the bytes, not that they have left the line.
int CommWriteFile(HANDLE h, const void* buffer, DWORD count, DWORD* written) {
  auto c = PortOf(h);
  if (!c) return -1;
  if (written) *written = 0;
  if (count && !buffer) return Fail(ERROR_INVALID_PARAMETER);
  COMMTIMEOUTS to;
  {
    std::lock_guard<std::mutex> g(c->lock);
    to = c->timeouts;
  }
  // Multiplier 2, constant 100 and 50 bytes give 200 ms; 0 means no limit.
  const uint64_t total =
      static_cast<uint64_t>(to.WriteTotalTimeoutMultiplier) * count + to.WriteTotalTimeoutConstant;
  const int64_t deadline = NowMs() + static_cast<int64_t>(std::min<uint64_t>(total, INT32_MAX));
  DWORD done = 0;
  while (done < count) {
    ssize_t n = ::write(c->fd, static_cast<const char*>(buffer) + done, count - done);
    if (n > 0) {
      // The driver may take part of the data, so the next turn goes on from there.
      done += static_cast<DWORD>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      if (written) *written = done;
      return Fail(ErrnoToError(errno));
    }
    int wait = -1;
    if (total > 0) {
      int64_t left = deadline - NowMs();
      if (left <= 0) break;
      wait = static_cast<int>(left);
    }
    // A result of 0 needs no case of its own: the next turn tries the write again, then the
    // deadline test ends the loop.
    short ev = PollPort(*c, POLLOUT, wait, nullptr);
    if (ev & (POLLHUP | POLLERR)) break;
  }
  if (written) *written = done;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace platform

using platform::CommObject;

// Builds the DCB from the device's present termios settings, so it shows what is in force, whoever
// set it.
PLATFORM_API BOOL GetCommState(HANDLE port, DCB* dcb) {
  auto c = platform::PortOf(port);
  if (!c) return platform::Fail(ERROR_INVALID_HANDLE);
  if (!dcb) return platform::Fail(ERROR_INVALID_PARAMETER);
  termios t;
  if (::tcgetattr(c->fd, &t) != 0) return platform::Fail(platform::ErrnoToError(errno));
  // Fields that termios is not asked about below stay 0.
  std::memset(dcb, 0, sizeof *dcb);
  dcb->DCBlength = sizeof(DCB);
  // Taken from the output speed; SetCommState sets both directions alike.
  dcb->BaudRate = platform::BaudOf(cfgetospeed(&t));
  dcb->fBinary = 1;
  dcb->fParity = (t.c_cflag & PARENB) ? 1 : 0;
  dcb->fOutxCtsFlow = (t.c_cflag & CRTSCTS) ? 1 : 0;
  // termios has one flag for hardware flow control in both directions, so CTS and RTS are reported
  // together.
  dcb->fRtsControl = (t.c_cflag & CRTSCTS) ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  dcb->fDtrControl = DTR_CONTROL_ENABLE;
  dcb->fOutX = (t.c_iflag & IXON) ? 1 : 0;
  dcb->fInX = (t.c_iflag & IXOFF) ? 1 : 0;
  // Under the CSIZE mask the sizes are values of one field, not separate bits, hence a switch.
  switch (t.c_cflag & CSIZE) {
    case CS5: dcb->ByteSize = 5; break;
    case CS6: dcb->ByteSize = 6; break;
    case CS7: dcb->ByteSize = 7; break;
    default: dcb->ByteSize = 8; break;
  }
  if (!(t.c_cflag & PARENB)) dcb->Parity = NOPARITY;
  else if (t.c_cflag & CMSPAR) dcb->Parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
  else dcb->Parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
  dcb->StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
  dcb->XonChar = static_cast<char>(t.c_cc[VSTART]);
  dcb->XoffChar = static_cast<char>(t.c_cc[VSTOP]);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Checks the whole DCB before it touches the device, applies it, then reads the settings back. If
// the device did not take the frame or the speed, the former settings are put back and the call
// fails.
PLATFORM_API BOOL SetCommState(HANDLE port, DCB* dcb) {
  auto c = platform::PortOf(port);
  if (!c) return platform::Fail(ERROR_INVALID_HANDLE);
  if (!dcb) return platform::Fail(ERROR_INVALID_PARAMETER);
  speed_t speed;
  if (!platform::SpeedOf(dcb->BaudRate, &speed)) return platform::Fail(ERROR_INVALID_PARAMETER);
  tcflag_t size;
  switch (dcb->ByteSize) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return platform::Fail(ERROR_INVALID_PARAMETER);
  }
  // Relies on SPACEPARITY being the highest of the parity values.
  if (dcb->Parity > SPACEPARITY) return platform::Fail(ERROR_INVALID_PARAMETER);
  // One and a half stop bits exist only with five data bits, and termios has
  // no form for them.
  if (dcb->StopBits != ONESTOPBIT && dcb->StopBits != TWOSTOPBITS)
    return platform::Fail(ERROR_INVALID_PARAMETER);
  termios t;
  if (::tcgetattr(c->fd, &t) != 0) return platform::Fail(platform::ErrnoToError(errno));
  cfmakeraw(&t);
  // cfmakeraw leaves stop bits, sticky parity and hardware flow control as they were, so the old
  // values must go before the new ones are set.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= size | CLOCAL | CREAD;
  switch (dcb->Parity) {
    case ODDPARITY: t.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: t.c_cflag |= PARENB; break;
    // With CMSPAR the parity bit is fixed, and PARODD chooses its value: set for mark, clear for
    // space.
    case MARKPARITY: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (dcb->fParity && dcb->Parity != NOPARITY) t.c_iflag |= INPCK;
  if (dcb->StopBits == TWOSTOPBITS) t.c_cflag |= CSTOPB;
  // Either field turns on the single termios flag, so asking for CTS flow alone brings RTS
  // handshaking with it.
  if (dcb->fOutxCtsFlow || dcb->fRtsControl == RTS_CONTROL_HANDSHAKE) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~(IXON | IXOFF);
  if (dcb->fOutX) t.c_iflag |= IXON;
  if (dcb->fInX) t.c_iflag |= IXOFF;
  // A zero character keeps the one the device already has.
  if (dcb->XonChar) t.c_cc[VSTART] = static_cast<cc_t>(dcb->XonChar);
  if (dcb->XoffChar) t.c_cc[VSTOP] = static_cast<cc_t>(dcb->XoffChar);
  // With at least one byte required, an empty non-blocking read fails with EAGAIN, which
  // CommReadFile waits on. With VMIN 0 it could return 0, which looks like a hang-up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  // Kept for putting things back if the device turns out not to have taken the frame.
  termios before;
  if (::tcgetattr(c->fd, &before) != 0 || ::tcsetattr(c->fd, TCSANOW, &t) != 0)
    return platform::Fail(platform::ErrnoToError(errno));
  // A device takes what it can and drops the rest without a word (a
  // pseudo-terminal keeps eight data bits and no parity): look at what it
  // took, and refuse rather than pretend.
  termios took;
  constexpr tcflag_t kFrame = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
  // Flow control is not among the bits compared, so a device that drops it is still accepted. Of
  // the speeds, the output one is compared.
  if (::tcgetattr(c->fd, &took) != 0 || (took.c_cflag & kFrame) != (t.c_cflag & kFrame) ||
      cfgetospeed(&took) != speed) {
    ::tcsetattr(c->fd, TCSANOW, &before);
    return platform::Fail(ERROR_NOT_SUPPORTED);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

PLATFORM_API BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts) {
  auto c = platform::PortOf(port);
  if (!c) return platform::Fail(ERROR_INVALID_HANDLE);
  if (!timeouts) return platform::Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> g(c->lock);
  *timeouts = c->timeouts;
  return TRUE;
}

// Any values are accepted. A transfer already running keeps the copy it made at its start; the new
// ones count from the next call.
PLATFORM_API BOOL SetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts) {
  auto c = platform::PortOf(port);
  if (!c) return platform::Fail(ERROR_INVALID_HANDLE);
  if (!timeouts) return platform::Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> g(c->lock);
  c->timeouts = *timeouts;
  return TRUE;
}

PLATFORM_API BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue) {
  auto c = platform::PortOf(port);
  if (!c) return platform::Fail(ERROR_INVALID_HANDLE);
  std::lock_guard<std::mutex> g(c->lock);
  c->inQueue = inQueue;
  c->outQueue = outQueue;
  return TRUE;
}

PLATFORM_API BOOL SetCommMask(HANDLE port, DWORD mask) {
  auto c = platform::PortOf(port);
  if (!c) return platform::Fail(ERROR_INVALID_HANDLE);
  // The mask goes first, then the generation, then the wake-up, so a waiter that sees the new
  // generation finds the new mask already in place.
  c->mask.store(mask);
  c->maskGeneration.fetch_add(1);
  uint64_t one = 1;
  if (::write(c->wake, &one, sizeof one) < 0) { /* the counter is already set */ }
  return TRUE;
}

PLATFORM_API BOOL GetCommMask(HANDLE port, DWORD* mask) {
  auto c = platform::PortOf(port);
  if (!c) return platform::Fail(ERROR_INVALID_HANDLE);
  if (!mask) return platform::Fail(ERROR_INVALID_PARAMETER);
  *mask = c->mask.load();
  return TRUE;
}

namespace {

// The modem-line events of the mask whose lines differ between two states.
DWORD ModemEvents(DWORD mask, int before, int now) {
  DWORD ev = 0;
  int changed = before ^ now;
  if ((mask & EV_CTS) && (changed & TIOCM_CTS)) ev |= EV_CTS;
  if ((mask & EV_DSR) && (changed & TIOCM_DSR)) ev |= EV_DSR;
  if ((mask & EV_RLSD) && (changed & TIOCM_CD)) ev |= EV_RLSD;
  // Ring is reported when the signal ends, not when it starts. As two samples are compared, a
  // pulse that falls wholly between them is not seen.
  if ((mask & EV_RING) && (changed & TIOCM_RI) && !(now & TIOCM_RI)) ev |= EV_RING;
  return ev;
}

}  // namespace

// Blocks until an event of the mask occurs or the mask is set again; the latter returns TRUE with
// *events 0. Overlapped waits are refused.
PLATFORM_API BOOL WaitCommEvent(HANDLE port, DWORD* events, OVERLAPPED* overlapped) {
  if (events) *events = 0;
  auto c = platform::PortOf(port);
  if (!c) return platform::Fail(ERROR_INVALID_HANDLE);
  if (!events || overlapped) return platform::Fail(ERROR_INVALID_PARAMETER);
  // Read before the mask: if SetCommMask comes between the two loads, the first turn of the loop
  // sees a different generation and returns rather than wait on a mixed state.
  const uint32_t generation = c->maskGeneration.load();
  const DWORD mask = c->mask.load();
  if (mask == 0) return platform::Fail(ERROR_INVALID_PARAMETER);
  // The starting state of the modem lines; changes are counted from this call, not from an earlier
  // one.
  int lines = 0;
  const bool haveLines = ::ioctl(c->fd, TIOCMGET, &lines) == 0;
  for (;;) {
    if (c->maskGeneration.load() != generation) return TRUE;  // the mask changed: *events 0
    DWORD ev = 0;
    // Tests for unread bytes, not for new arrivals, so the call returns at once as long as input
    // is left in the queue.
    if ((mask & EV_RXCHAR) && platform::BytesWaiting(c->fd) > 0) ev |= EV_RXCHAR;
    int now = 0;
    if (haveLines && ::ioctl(c->fd, TIOCMGET, &now) == 0) {
      ev |= ModemEvents(mask, lines, now);
      // Moves on with each look, so that a change is compared once, whether or not the mask wanted
      // it.
      lines = now;
    }
    if (ev) {
      *events = ev;
      return TRUE;
    }
    bool woken = false;
    // Without EV_RXCHAR, arriving bytes do not end the poll. Lines that can be read set a limit on
    // it, because their changes do not wake a poll; otherwise it waits without limit.
    short r = platform::PollPort(*c, (mask & EV_RXCHAR) ? POLLIN : 0,
                                 haveLines ? platform::kModemPollMs : -1, &woken);
    if ((r & (POLLHUP | POLLERR)) && !(r & POLLIN)) {
      // The other side hung up: nothing comes until it is back; look again
      // now and then rather than spin.
      pollfd wake = {c->wake, POLLIN, 0};
      // The port is left out of this poll, since its hang-up would end it at once; a new mask
      // still cuts the pause short.
      if (::poll(&wake, 1, platform::kModemPollMs) > 0) {
        uint64_t drained;
        if (::read(c->wake, &drained, sizeof drained) < 0) { /* drained */ }
      }
    }
    (void)woken;
  }
}

// The driver's error counters run on for ever, so errors are found by comparing them with those of
// the last call. If the frame count was 3 and is now 5, CE_FRAME is reported once; the next call
// at 5 reports nothing. The first call on a port just stores the counters.
PLATFORM_API BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* stat) {
  auto c = platform::PortOf(port);
  if (!c) return platform::Fail(ERROR_INVALID_HANDLE);
  DWORD e = 0;
  serial_icounter_struct now{};
  // A device without such counters reports no errors, and the call still succeeds.
  if (::ioctl(c->fd, TIOCGICOUNT, &now) == 0) {
    std::lock_guard<std::mutex> g(c->lock);
    if (c->haveCounts) {
      if (now.buf_overrun != c->counts.buf_overrun) e |= CE_RXOVER;
      if (now.overrun != c->counts.overrun) e |= CE_OVERRUN;
      if (now.parity != c->counts.parity) e |= CE_RXPARITY;
      if (now.frame != c->counts.frame) e |= CE_FRAME;
      if (now.brk != c->counts.brk) e |= CE_BREAK;
    }
    // Stored even when the caller passes no `errors`, so those errors are then gone for later
    // calls.
    c->counts = now;
    c->haveCounts = true;
  }
  if (errors) *errors = e;
  if (stat) {
    std::memset(stat, 0, sizeof *stat);
    stat->cbInQue = static_cast<DWORD>(platform::BytesWaiting(c->fd));
    int out = 0;
    if (::ioctl(c->fd, TIOCOUTQ, &out) == 0 && out > 0) stat->cbOutQue = static_cast<DWORD>(out);
  }
  return TRUE;
}

PLATFORM_API BOOL PurgeComm(HANDLE port, DWORD flags) {
  auto c = platform::PortOf(port);
  if (!c) return platform::Fail(ERROR_INVALID_HANDLE);
  if (flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
    return platform::Fail(ERROR_INVALID_PARAMETER);
  // The abort flags flush their direction just as the clear flags do. With no flag set, nothing is
  // done and the result is TRUE.
  bool in = flags & (PURGE_RXCLEAR | PURGE_RXABORT);
  bool out = flags & (PURGE_TXCLEAR | PURGE_TXABORT);
  if (in || out) {
    int which = in && out ? TCIOFLUSH : in ? TCIFLUSH : TCOFLUSH;
    if (::tcflush(c->fd, which) != 0) return platform::Fail(platform::ErrnoToError(errno));
  }
  return TRUE;
}

// SETIR fails and CLRIR succeeds without touching the device: infrared mode is not offered, so it
// is already off.
PLATFORM_API BOOL EscapeCommFunction(HANDLE port, DWORD function) {
  auto c = platform::PortOf(port);
  if (!c) return platform::Fail(ERROR_INVALID_HANDLE);
  int bits = 0, r = 0;
  switch (function) {
    case SETIR: return platform::Fail(ERROR_NOT_SUPPORTED);
    case CLRIR: return TRUE;
    // TIOCMBIS sets and TIOCMBIC clears just the bits named, so changing RTS leaves DTR alone and
    // the reverse.
    case SETRTS: bits = TIOCM_RTS; r = ::ioctl(c->fd, TIOCMBIS, &bits); break;
    case CLRRTS: bits = TIOCM_RTS; r = ::ioctl(c->fd, TIOCMBIC, &bits); break;
    case SETDTR: bits = TIOCM_DTR; r = ::ioctl(c->fd, TIOCMBIS, &bits); break;
    case CLRDTR: bits = TIOCM_DTR; r = ::ioctl(c->fd, TIOCMBIC, &bits); break;
    // The break lasts until CLRBREAK; no time limit is set here.
    case SETBREAK: r = ::ioctl(c->fd, TIOCSBRK); break;
    case CLRBREAK: r = ::ioctl(c->fd, TIOCCBRK); break;
    // Suspends this side's output, as if an XOFF had been received; SETXON resumes it.
    case SETXOFF: r = ::tcflow(c->fd, TCOOFF); break;
    case SETXON: r = ::tcflow(c->fd, TCOON); break;
    default: return platform::Fail(ERROR_INVALID_PARAMETER);
  }
  if (r != 0) return platform::Fail(platform::ErrnoToError(errno));
  return TRUE;
}

// The mapping is read when a port is opened, so a change does not touch ports already open.
PLATFORM_API BOOL Platform_SetCommPort(int number, const char* hostDevice) {
  if (number < 1 || number > platform::kMaxPort) return platform::Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> g(platform::g_portsLock);
  // Null or an empty path removes the mapping, and the environment variable counts again for that
  // number.
  if (!hostDevice || !*hostDevice) platform::g_portDevices.erase(number);
  else platform::g_portDevices[number] = hostDevice;
  return TRUE;
}
