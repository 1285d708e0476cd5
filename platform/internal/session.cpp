#include "platform/internal/session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/internal/clock.h"
#include "platform/internal/window_records.h"
#include "platform/win_base.h"

namespace platform {
// The namespace of shared-memory names (win_mapping.cpp).
std::string ObjectNamespace();
}  // namespace platform

namespace platform::session {
namespace {

constexpr char kMagic[16] = "RoavelSession1";
constexpr int kMaxWindows = 256;
constexpr int kNameUnits = 64;  // UTF-16 units of a class name or title kept, with the zero
constexpr int kPollMs = 5;      // real milliseconds between looks while a peer answers
constexpr int kConnectTries = 200;

constexpr uint32_t kUsed = 1, kShown = 2, kDisabled = 4, kTopmost = 8;  // registry flags

struct SharedWindow {
  uint32_t handle;
  int32_t slot;
  uint32_t flags;
  int32_t rect[4];
  int64_t stamp;  // raise order: larger is nearer the top
  char16_t cls[kNameUnits];
  char16_t title[kNameUnits];
};

struct SharedProcess {
  int32_t pid;  // 0: free
};

struct Block {
  char magic[16];
  pthread_mutex_t lock;
  int32_t width, height;
  int64_t nextStamp;
  SharedProcess procs[kMaxProcesses];
  SharedWindow windows[kMaxWindows];
};

// A request on a peer's socket, and its answer.
struct Request {
  uint32_t op;
  uint32_t message;
  uint64_t window;
  uint64_t wParam;
  int64_t lParam;
};
struct Reply {
  int64_t result;
  uint32_t error;
  uint32_t pad;
};

struct State {
  std::once_flag joined;
  std::atomic<bool> active{false};
  std::string name;  // the block's shared-memory name
  Block* block = nullptr;
  int slot = 0;
  int listener = -1;
  uint8_t* layer = nullptr;
  size_t layerBytes = 0;
  int penSlot = -1;  // the process that took the pen down; guarded by penLock
  std::mutex penLock;
  // Other slots' pictures, mapped when first composed.
  std::mutex layersLock;
  struct Mapped {
    int32_t pid = 0;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
  } layers[kMaxProcesses];
};

State& S() {
  static State* s = new State;
  return *s;
}

// Installed by the platform's wiring when the library loads, before any
// thread of the session runs; read by every thread after.
Services g_services{};

bool Alive(int32_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// Holds the block's lock; a holder that died leaves it to the next.
class BlockLock {
 public:
  explicit BlockLock(Block* b) : b_(b) {
    if (::pthread_mutex_lock(&b_->lock) == EOWNERDEAD) ::pthread_mutex_consistent(&b_->lock);
  }
  ~BlockLock() { ::pthread_mutex_unlock(&b_->lock); }

 private:
  Block* b_;
};

std::string LayerName(int slot) { return S().name + ".screen." + std::to_string(slot); }

sockaddr_un Address(int slot, socklen_t* length) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const std::string text = "roavel" + S().name + "." + std::to_string(slot);
  const size_t n = std::min(text.size(), sizeof a.sun_path - 1);
  std::memcpy(a.sun_path + 1, text.data(), n);  // the abstract namespace: no file
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return a;
}

bool ReadAll(int fd, void* data, size_t n) {
  auto* p = static_cast<uint8_t*>(data);
  while (n > 0) {
    const ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t n) {
  auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    const ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// The receiver: one connection, one request, one answer. It never waits on
// the process clock (it is no thread of the program's).
void Receive(int listener) {
  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    ucred peer{};
    socklen_t n = sizeof peer;
    Request q{};
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &n) == 0 && peer.uid == ::getuid() &&
        ReadAll(fd, &q, sizeof q)) {
      Reply r{0, ERROR_INVALID_PARAMETER, 0};
      const auto window = reinterpret_cast<HWND>(static_cast<uintptr_t>(q.window));
      const auto op = static_cast<Op>(q.op);
      if (g_services.serve) {
        DWORD error = ERROR_SUCCESS;
        r.result = g_services.serve(op, q.message, window, static_cast<WPARAM>(q.wParam),
                                    static_cast<LPARAM>(q.lParam), &error);
        r.error = error;
      }
      WriteAll(fd, &r, sizeof r);
      // A posted message is queued once its answer is on its way (Services).
      if (op == Op::Post && r.result && g_services.postAfterAnswer)
        g_services.postAfterAnswer(window, q.message, static_cast<WPARAM>(q.wParam), static_cast<LPARAM>(q.lParam));
    }
    ::close(fd);
  }
}

bool Listen(int slot) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  socklen_t length;
  sockaddr_un a = Address(slot, &length);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), length) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return false;
  }
  S().listener = fd;
  std::thread(Receive, fd).detach();
  return true;
}

// Lock held. Takes a free slot (or one whose process is gone, with its windows).
int TakeSlot(Block* b) {
  for (int i = 0; i < kMaxProcesses; ++i) {
    if (b->procs[i].pid != 0 && Alive(b->procs[i].pid)) continue;
    b->procs[i].pid = static_cast<int32_t>(::getpid());
    for (SharedWindow& w : b->windows)
      if ((w.flags & kUsed) && w.slot == i) w.flags = 0;
    return i;
  }
  return -1;
}

void LeaveAtExit() {
  State& s = S();
  if (!s.active.exchange(false)) return;
  {
    BlockLock g(s.block);
    for (SharedWindow& w : s.block->windows)
      if ((w.flags & kUsed) && w.slot == s.slot) w.flags = 0;
    s.block->procs[s.slot].pid = 0;
  }
  if (s.layer) ::shm_unlink(LayerName(s.slot).c_str());
  if (s.slot == 0) ::shm_unlink(s.name.c_str());
}

Block* MapBlock(int fd) {
  void* p = ::mmap(nullptr, sizeof(Block), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<Block*>(p);
}

bool Enter(const std::string& name, Block* block, int slot) {
  State& s = S();
  s.name = name;
  s.block = block;
  s.slot = slot;
  if (!Listen(slot)) {
    BlockLock g(block);
    block->procs[slot].pid = 0;
    return false;
  }
  s.active.store(true);
  static std::once_flag atExit;
  std::call_once(atExit, [] { std::atexit(LeaveAtExit); });
  return true;
}

// A child's join, from ROAVEL_SESSION.
void JoinFromEnvironment() {
  const char* env = std::getenv("ROAVEL_SESSION");
  if (!env || env[0] != '/' || std::strlen(env) > 200 || std::strchr(env + 1, '/')) return;
  const int fd = ::shm_open(env, O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) return;
  struct stat st;
  Block* b = nullptr;
  if (::fstat(fd, &st) == 0 && st.st_uid == ::getuid() &&
      static_cast<size_t>(st.st_size) == sizeof(Block))
    b = MapBlock(fd);
  ::close(fd);
  if (!b) return;
  if (std::memcmp(b->magic, kMagic, sizeof kMagic) != 0) {
    ::munmap(b, sizeof(Block));
    return;
  }
  int slot;
  {
    BlockLock g(b);
    slot = TakeSlot(b);
  }
  if (slot < 0 || !Enter(env, b, slot)) ::munmap(b, sizeof(Block));
}

void CopyName(char16_t* out, const std::u16string& text) {
  const size_t n = std::min<size_t>(text.size(), kNameUnits - 1);
  std::memcpy(out, text.data(), n * sizeof(char16_t));
  out[n] = 0;
}

char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool SameName(const char16_t* kept, const WCHAR* wanted) {
  if (!wanted) return true;
  size_t i = 0;
  for (; wanted[i]; ++i) {
    if (i >= kNameUnits - 1 || Fold(kept[i]) != Fold(wanted[i])) return false;
  }
  return kept[i] == 0;
}

int SlotOf(HWND window) {
  const auto v = reinterpret_cast<uintptr_t>(window);
  if (v < kFirstHandle || v >= kFirstHandle + kSlotSpan * kMaxProcesses) return -1;
  return static_cast<int>((v - kFirstHandle) / kSlotSpan);
}

// Asks the peer that owns `window`; false when it cannot be reached. While
// it answers, messages sent to this thread by its own process's threads are
// served (two processes sending to each other never lock up).
bool Ask(int slot, Request q, Reply* r) {
  State& s = S();
  if (slot < 0 || slot >= kMaxProcesses || slot == s.slot) return false;
  {
    BlockLock g(s.block);
    if (!Alive(s.block->procs[slot].pid)) return false;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  socklen_t length;
  sockaddr_un a = Address(slot, &length);
  bool connected = false;
  for (int i = 0; i < kConnectTries && !connected; ++i) {
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), length) == 0;
    if (!connected && errno != EAGAIN && errno != EINTR) break;
    if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  bool ok = connected && WriteAll(fd, &q, sizeof q);
  if (ok) {
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, kPollMs);
      if (ready > 0) break;
      if (ready < 0 && errno != EINTR) break;
      if (g_services.serveSentToThisThread) g_services.serveSentToThisThread();
      clock::RunWaitHookIfDue();
    }
    ok = ReadAll(fd, r, sizeof *r);
  }
  ::close(fd);
  return ok;
}

LRESULT AskWindow(Op op, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Reply r{};
  Request q{static_cast<uint32_t>(op), message, reinterpret_cast<uintptr_t>(window),
            static_cast<uint64_t>(wParam), static_cast<int64_t>(lParam)};
  if (!Ask(SlotOf(window), q, &r)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  SetLastError(r.error);
  return static_cast<LRESULT>(r.result);
}

// Lock held. The registry entry of a window, or a free one (null when full).
SharedWindow* EntryOf(Block* b, uint32_t handle, bool make) {
  SharedWindow* free = nullptr;
  for (SharedWindow& w : b->windows) {
    if ((w.flags & kUsed) && w.handle == handle) return &w;
    if (!(w.flags & kUsed) && !free) free = &w;
  }
  return make ? free : nullptr;
}

// Lock held. The live windows of the registry, topmost first.
std::vector<SharedWindow> Ordered(Block* b) {
  std::vector<SharedWindow> out;
  for (const SharedWindow& w : b->windows)
    if ((w.flags & kUsed) && w.slot >= 0 && w.slot < kMaxProcesses && Alive(b->procs[w.slot].pid))
      out.push_back(w);
  std::stable_sort(out.begin(), out.end(), [](const SharedWindow& a, const SharedWindow& c) {
    const bool ta = a.flags & kTopmost, tc = c.flags & kTopmost;
    if (ta != tc) return ta;
    return a.stamp > c.stamp;
  });
  return out;
}

const uint8_t* LayerOf(int slot, int32_t pid, size_t bytes) {
  State& s = S();
  if (slot == s.slot) return s.layer;
  std::lock_guard<std::mutex> g(s.layersLock);
  State::Mapped& m = s.layers[slot];
  if (m.bytes && m.pid == pid && m.size == bytes) return m.bytes;
  if (m.bytes) ::munmap(const_cast<uint8_t*>(m.bytes), m.size);
  m = State::Mapped{};
  const int fd = ::shm_open(LayerName(slot).c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  struct stat st;
  void* p = MAP_FAILED;
  if (::fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) == bytes)
    p = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) return nullptr;
  m = State::Mapped{pid, static_cast<const uint8_t*>(p), bytes};
  return m.bytes;
}

}  // namespace

bool Active() {
  State& s = S();
  std::call_once(s.joined, [] {
    if (!S().active.load()) JoinFromEnvironment();
  });
  return s.active.load();
}

int Slot() { return Active() ? S().slot : 0; }

std::string Name() { return Active() ? S().name : std::string(); }

uintptr_t FirstHandle() { return kFirstHandle + kSlotSpan * static_cast<uintptr_t>(Slot()); }

bool Foreign(HWND window) {
  if (!Active()) return false;
  const int slot = SlotOf(window);
  return slot >= 0 && slot != S().slot;
}

void Publish(const win::Window& w) {
  if (!Active() || w.Child()) return;
  State& s = S();
  BlockLock g(s.block);
  SharedWindow* e = EntryOf(s.block, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w.handle)), true);
  if (!e) return;  // full: the window stays this process's own
  e->handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w.handle));
  e->slot = s.slot;
  e->flags = kUsed | ((w.style & WS_VISIBLE) ? kShown : 0) | ((w.style & WS_DISABLED) ? kDisabled : 0) |
             ((w.exStyle & WS_EX_TOPMOST) ? kTopmost : 0);
  e->rect[0] = w.rect.left;
  e->rect[1] = w.rect.top;
  e->rect[2] = w.rect.right;
  e->rect[3] = w.rect.bottom;
  e->stamp = w.zstamp;
  CopyName(e->cls, w.cls->name);
  CopyName(e->title, w.text);
}

void Raise(win::Window& w, bool toBottom) {
  if (!Active() || w.Child()) return;
  State& s = S();
  {
    BlockLock g(s.block);
    const int64_t stamp = ++s.block->nextStamp;
    w.zstamp = toBottom ? -stamp : stamp;
  }
  Publish(w);
}

void Withdraw(HWND window) {
  if (!Active()) return;
  State& s = S();
  BlockLock g(s.block);
  if (SharedWindow* e = EntryOf(s.block, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)), false))
    e->flags = 0;
}

HWND FindForeign(const WCHAR* className, const WCHAR* windowName) {
  if (!Active()) return nullptr;
  State& s = S();
  BlockLock g(s.block);
  for (const SharedWindow& w : Ordered(s.block)) {
    if (w.slot == s.slot) continue;
    if (SameName(w.cls, className) && SameName(w.title, windowName))
      return reinterpret_cast<HWND>(static_cast<uintptr_t>(w.handle));
  }
  return nullptr;
}

int ForeignVisible(HWND window) {
  if (!Foreign(window)) return -1;
  State& s = S();
  BlockLock g(s.block);
  SharedWindow* e = EntryOf(s.block, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)), false);
  return e ? ((e->flags & kShown) ? 1 : 0) : -1;
}

BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return AskWindow(Op::Post, window, message, wParam, lParam) ? TRUE : FALSE;
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return AskWindow(Op::Send, window, message, wParam, lParam);
}

BOOL Show(HWND window, int command) {
  return AskWindow(Op::Show, window, 0, static_cast<WPARAM>(command), 0) ? TRUE : FALSE;
}

BOOL Invalidate(HWND window, BOOL erase) {
  return AskWindow(Op::Invalidate, window, 0, erase ? 1 : 0, 0) ? TRUE : FALSE;
}

BOOL Alive(HWND window) { return AskWindow(Op::Alive, window, 0, 0, 0) ? TRUE : FALSE; }

bool RoutePen(UINT message, LONG x, LONG y, BOOL* delivered) {
  if (!Active()) return false;
  State& s = S();
  int target = -1;
  {
    std::lock_guard<std::mutex> pg(s.penLock);
    if (s.penSlot >= 0) {
      target = s.penSlot;
    } else {
      BlockLock g(s.block);
      for (const SharedWindow& w : Ordered(s.block)) {
        if (!(w.flags & kShown)) continue;
        if (x >= w.rect[0] && x < w.rect[2] && y >= w.rect[1] && y < w.rect[3]) {
          target = w.slot;
          break;
        }
      }
    }
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) s.penSlot = target == s.slot ? -1 : target;
    if (message == WM_LBUTTONUP) s.penSlot = -1;
  }
  if (target < 0 || target == s.slot) return false;
  Reply r{};
  Request q{static_cast<uint32_t>(Op::Pen), message, 0,
            static_cast<uint64_t>(static_cast<int64_t>(x)), static_cast<int64_t>(y)};
  if (!Ask(target, q, &r)) {
    std::lock_guard<std::mutex> pg(s.penLock);
    s.penSlot = -1;
    return false;  // gone: the pen stays here
  }
  *delivered = r.result ? TRUE : FALSE;
  return true;
}

uint8_t* LayerBytes(LONG* width, LONG* height, LONG* stride) {
  if (!Active()) return nullptr;
  State& s = S();
  *width = s.block->width;
  *height = s.block->height;
  *stride = (*width * 2 + 3) / 4 * 4;
  if (s.layer) return s.layer;
  const size_t bytes = static_cast<size_t>(*stride) * static_cast<size_t>(*height);
  const std::string name = LayerName(s.slot);
  ::shm_unlink(name.c_str());  // one a process of this slot left behind
  const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  void* p = MAP_FAILED;
  if (::ftruncate(fd, static_cast<off_t>(bytes)) == 0)
    p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) {
    ::shm_unlink(name.c_str());
    return nullptr;
  }
  s.layer = static_cast<uint8_t*>(p);
  s.layerBytes = bytes;
  return s.layer;
}

bool Compose(uint16_t* out, LONG width, LONG height, LONG stride) {
  if (!Active()) return false;
  State& s = S();
  if (!s.layer || width != s.block->width || height != s.block->height) return false;
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
  std::vector<SharedWindow> order;
  int32_t pids[kMaxProcesses];
  {
    BlockLock g(s.block);
    order = Ordered(s.block);
    for (int i = 0; i < kMaxProcesses; ++i) pids[i] = s.block->procs[i].pid;
  }
  const uint8_t* base = pids[0] && Alive(pids[0]) ? LayerOf(0, pids[0], bytes) : nullptr;
  std::memcpy(out, base ? base : s.layer, bytes);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (!(it->flags & kShown)) continue;
    const uint8_t* from = LayerOf(it->slot, pids[it->slot], bytes);
    if (!from) continue;
    const LONG left = std::max<LONG>(it->rect[0], 0), right = std::min<LONG>(it->rect[2], width);
    const LONG top = std::max<LONG>(it->rect[1], 0), bottom = std::min<LONG>(it->rect[3], height);
    if (left >= right) continue;
    for (LONG y = top; y < bottom; ++y) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(left) * 2;
      std::memcpy(reinterpret_cast<uint8_t*>(out) + at, from + at, static_cast<size_t>(right - left) * 2);
    }
  }
  return true;
}

void InstallServices(const Services& services) { g_services = services; }

namespace {

constexpr char kSharedMemoryFolder[] = "/dev/shm";

// Sessions whose starting host is gone (killed, crashed) are removed, their
// pictures of the screen with them: nothing else would ever remove them.
void RemoveStaleSessions() {
  DIR* dir = ::opendir(kSharedMemoryFolder);
  if (!dir) return;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(dir)) {
    const char* at = std::strstr(e->d_name, kNameWord);
    if (!at) continue;
    const char* digits = at + sizeof kNameWord - 1;
    if (*digits < '0' || *digits > '9') continue;
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    if (*end != '.' || pid <= 0 || pid > INT32_MAX || Alive(static_cast<int32_t>(pid))) continue;
    stale.push_back("/" + std::string(e->d_name));
  }
  ::closedir(dir);
  for (const std::string& name : stale) ::shm_unlink(name.c_str());
}

}  // namespace

BOOL Start(LONG width, LONG height) {
  State& s = S();
  if (s.active.load()) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  RemoveStaleSessions();
  static std::atomic<int> started{0};
  const std::string name = "/" + platform::ObjectNamespace() + kNameWord +
                           std::to_string(::getpid()) + "." + std::to_string(started++);
  ::shm_unlink(name.c_str());  // one a process of this number left behind
  const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  Block* b = nullptr;
  if (::ftruncate(fd, sizeof(Block)) == 0) b = MapBlock(fd);
  ::close(fd);
  if (!b) {
    ::shm_unlink(name.c_str());
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  pthread_mutexattr_t attr;
  ::pthread_mutexattr_init(&attr);
  ::pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  ::pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  ::pthread_mutex_init(&b->lock, &attr);
  ::pthread_mutexattr_destroy(&attr);
  b->width = width;
  b->height = height;
  b->procs[0].pid = static_cast<int32_t>(::getpid());
  std::memcpy(b->magic, kMagic, sizeof kMagic);
  std::call_once(s.joined, [] {});  // no joining another from the environment
  if (!Enter(name, b, 0)) {
    ::munmap(b, sizeof(Block));
    ::shm_unlink(name.c_str());
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL Leave() {
  State& s = S();
  if (!s.active.load() || s.slot != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LeaveAtExit();
  ::shutdown(s.listener, SHUT_RDWR);  // the receiver's accept fails and it ends
  ::close(s.listener);
  s.listener = -1;
  {
    std::lock_guard<std::mutex> g(s.layersLock);
    for (State::Mapped& m : s.layers) {
      if (m.bytes) ::munmap(const_cast<uint8_t*>(m.bytes), m.size);
      m = State::Mapped{};
    }
  }
  return TRUE;
}

void DropLayer() {
  State& s = S();
  if (s.layer) ::munmap(s.layer, s.layerBytes);
  s.layer = nullptr;
  s.layerBytes = 0;
  ::munmap(s.block, sizeof(Block));
  s.block = nullptr;
}

}  // namespace platform::session
