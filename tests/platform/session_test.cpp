// The platform across processes: a session started here and a second real
// process (tests/support/session_peer.cpp) that joins it. Windows are found
// and messaged both ways with number arguments only, handles are unique
// across the two, a window takes from the other process only what it
// allowed, named mappings and mutexes are shared, both draw into one device
// screen, and the pen goes to the window under the point whichever process
// owns it. Real processes run on the real clock: waits are bounded polls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/session_tag.h"
#include "platform/win_session.h"
#include "tests/support/test_support.h"

namespace {

constexpr UINT kEcho = WM_USER + 1;
constexpr UINT kAdd = WM_USER + 2;
constexpr UINT kEchoed = WM_USER + 3;
constexpr UINT kReadShared = WM_USER + 4;
constexpr UINT kRefused = WM_USER + 9;
constexpr UINT kPenSeen = WM_USER + 10;

std::vector<MSG> g_got;  // what the test window received, in order

LRESULT TestProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kEchoed || m == kPenSeen || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) {
    g_got.push_back(MSG{w, m, wp, lp, 0, {0, 0}});
    return 0;
  }
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT r;
    GetClientRect(w, &r);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &r, red);
    DeleteObject(red);
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}


const MSG* Got(UINT message) {
  for (const MSG& m : g_got)
    if (m.message == message) return &m;
  return nullptr;
}

uint16_t ScreenAt(LONG x, LONG y) {
  LONG stride = 0;
  const uint16_t* p = Platform_ScreenPixels(&stride);
  return p[y * (stride / 2) + x];
}

constexpr uint16_t kRed565 = 0xF800, kBlue565 = 0x001F;

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    // Names of our own, apart from other runs beside this one.
    ASSERT_TRUE(Platform_SetObjectNamespace(("session" + std::to_string(::getpid()) + ".").c_str()));
    ASSERT_TRUE(Platform_SetScreenSize(800, 480));
    ASSERT_TRUE(Platform_StartSession());
    EXPECT_FALSE(Platform_StartSession()) << "one session a process";
    EXPECT_FALSE(Platform_SetScreenSize(640, 480)) << "the session's size is fixed";
    g_got.clear();
    std::filesystem::create_symlink(SESSION_PEER, root_.Host("session_peer"));
    WNDCLASSW c{};
    c.lpfnWndProc = TestProc;
    c.lpszClassName = u"SessionTestCls";
    ASSERT_TRUE(RegisterClassW(&c));
    mine_ = CreateWindowExW(0, u"SessionTestCls", u"SessionTest", WS_POPUP | WS_VISIBLE, 0, 0, 800, 480,
                            nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(mine_, nullptr);
    for (UINT m : {kEchoed, kPenSeen}) ChangeWindowMessageFilterEx(mine_, m, MSGFLT_ALLOW, nullptr);
  }
  void TearDown() override {
    DestroyWindow(mine_);
    UnregisterClassW(u"SessionTestCls", nullptr);
    if (peer_) {
      DWORD code = 0;
      if (GetExitCodeProcess(peer_, &code) && code == STILL_ACTIVE) TerminateProcess(peer_, 1);
      CloseHandle(peer_);
    }
    EXPECT_TRUE(Platform_EndSession());
    EXPECT_FALSE(Platform_InSession());
    EXPECT_TRUE(Platform_SetScreenSize(800, 480)) << "a screen of our own again";
    Platform_SetObjectNamespace("");
  }
  HANDLE Start(const char16_t* line) {
    PROCESS_INFORMATION info{};
    EXPECT_TRUE(CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    return info.hProcess;
  }
  HWND StartPeerWindow() {
    peer_ = Start(u"\\session_peer window");
    HWND found = nullptr;
    test::PumpMessagesUntil([&] { return (found = FindWindowW(u"sessionpeercls", u"SessionPeerWnd")) != nullptr; });
    return found;
  }
  DWORD ExitCodeWithin(HANDLE p) {
    EXPECT_EQ(WaitForSingleObject(p, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(p, &code);
    return code;
  }

  test::DeviceRoot root_;
  HWND mine_ = nullptr;
  HANDLE peer_ = nullptr;
};

TEST_F(Session, WindowsOfTwoProcessesFindAndMessageEachOtherWithNumbers) {
  HWND peer = StartPeerWindow();
  ASSERT_NE(peer, nullptr) << "the peer's window is found by class and title";
  EXPECT_NE(peer, mine_) << "handles are unique across the session";
  EXPECT_TRUE(IsWindow(peer));
  EXPECT_EQ(FindWindowW(u"SessionTestCls", nullptr), mine_) << "our own windows come first";
  EXPECT_EQ(SendMessageW(peer, kAdd, 5, 7), 12) << "sent, and answered by the other process";
  ASSERT_TRUE(PostMessageW(peer, kEcho, 21, 0));
  ASSERT_TRUE(test::PumpMessagesUntil([] { return Got(kEchoed) != nullptr; }));
  EXPECT_EQ(Got(kEchoed)->wParam, 42u) << "the peer posted back to our window";
  EXPECT_FALSE(PostMessageW(peer, kRefused, 1, 2)) << "a message the window did not allow";
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SendMessageW(peer, WM_SETTEXT, 0, 12345), 0) << "pointer messages never cross";
  // A named mapping is one block for both.
  HANDLE block = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, u"SessionPeerBlock");
  ASSERT_NE(block, nullptr);
  auto* bytes = static_cast<uint8_t*>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, 0));
  bytes[0] = 77;
  EXPECT_EQ(SendMessageW(peer, kReadShared, 0, 0), 77);
  UnmapViewOfFile(bytes);
  CloseHandle(block);
  // 40001 ends the peer with the code it carries.
  EXPECT_TRUE(PostMessageW(peer, WM_COMMAND, 40001, 9));
  EXPECT_EQ(ExitCodeWithin(peer_), 9u);
  EXPECT_FALSE(IsWindow(peer)) << "a process that ended has no windows";
  EXPECT_EQ(FindWindowW(u"SessionPeerCls", nullptr), nullptr);
  EXPECT_FALSE(PostMessageW(peer, kEcho, 1, 0));
}

// A message that ends the peer as soon as it is handled is answered as
// posted: the peer answers before it queues the message, so its end never
// cuts the answer off (the post was read as failed, often under load).
TEST_F(Session, APostThatEndsThePeerAtOnceIsAnsweredAsPosted) {
  for (int run = 1; run <= 12; ++run) {
    HWND peer = StartPeerWindow();
    ASSERT_NE(peer, nullptr) << "run " << run;
    EXPECT_TRUE(PostMessageW(peer, WM_COMMAND, 40001, run)) << "run " << run;
    EXPECT_EQ(ExitCodeWithin(peer_), static_cast<DWORD>(run));
    CloseHandle(peer_);
    peer_ = nullptr;
  }
}

TEST_F(Session, BothProcessesDrawIntoOneScreenAndThePenGoesToTheWindowUnderIt) {
  UpdateWindow(mine_);
  HWND peer = StartPeerWindow();
  ASSERT_NE(peer, nullptr);
  ASSERT_TRUE(test::PumpMessagesUntil([] { return ScreenAt(150, 120) == kBlue565; }))
      << "the peer's topmost window shows over ours";
  EXPECT_EQ(ScreenAt(10, 10), kRed565) << "ours shows around it";
  EXPECT_EQ(ScreenAt(99, 120), kRed565);
  // A picture of the screen DC is the device screen too.
  const std::string png = root_.Host("screen.png");
  HDC screen = GetDC(nullptr);
  EXPECT_TRUE(Platform_SavePng(screen, png.c_str()));
  ReleaseDC(nullptr, screen);
  EXPECT_GT(std::filesystem::file_size(png), 100u);

  // The pen over the peer's window goes to the peer, in its client coordinates,
  // and stays with it until it lifts, even outside its window.
  EXPECT_TRUE(Platform_InjectPen(WM_LBUTTONDOWN, 150, 120));
  EXPECT_TRUE(Platform_InjectPen(WM_MOUSEMOVE, 20, 20));
  EXPECT_TRUE(Platform_InjectPen(WM_LBUTTONUP, 20, 20));
  ASSERT_TRUE(test::PumpMessagesUntil([] {
    int n = 0;
    for (const MSG& m : g_got) n += m.message == kPenSeen;
    return n == 3;
  }));
  EXPECT_EQ(g_got[0].wParam, WM_LBUTTONDOWN);
  EXPECT_EQ(g_got[0].lParam, MAKELPARAM(50, 20));
  EXPECT_EQ(g_got[2].wParam, WM_LBUTTONUP);
  EXPECT_EQ(g_got[2].lParam, MAKELPARAM(-80, -80));
  // Beside it, the pen is ours.
  g_got.clear();
  EXPECT_TRUE(Platform_InjectPen(WM_LBUTTONDOWN, 10, 10));
  ASSERT_TRUE(test::PumpMessagesUntil([] { return Got(WM_LBUTTONDOWN) != nullptr; }));
  Platform_InjectPen(WM_LBUTTONUP, 10, 10);

  // Hidden from here, the peer's window leaves the screen to ours.
  EXPECT_TRUE(IsWindowVisible(peer));
  ShowWindow(peer, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(peer));
  EXPECT_EQ(ScreenAt(150, 120), kRed565);
  g_got.clear();
  EXPECT_TRUE(Platform_InjectPen(WM_LBUTTONDOWN, 150, 120));
  ASSERT_TRUE(test::PumpMessagesUntil([] { return Got(WM_LBUTTONDOWN) != nullptr; })) << "nothing of the peer is there now";
  Platform_InjectPen(WM_LBUTTONUP, 150, 120);
  ShowWindow(peer, SW_SHOW);
  InvalidateRect(peer, nullptr, TRUE);
  EXPECT_TRUE(test::PumpMessagesUntil([] { return ScreenAt(150, 120) == kBlue565; }));
  PostMessageW(peer, WM_COMMAND, 40001, 0);
  EXPECT_EQ(ExitCodeWithin(peer_), 0u);
  EXPECT_TRUE(test::PumpMessagesUntil([] { return ScreenAt(150, 120) == kRed565; })) << "an ended process leaves the screen";
}

TEST_F(Session, ANamedMutexTellsASecondHolderInAnotherProcess) {
  const std::string name = "SessionTestMutex" + std::to_string(::getpid());
  const std::u16string wide(name.begin(), name.end());
  const std::u16string line = u"\\session_peer mutex " + wide;
  HANDLE free = Start(line.c_str());
  EXPECT_EQ(ExitCodeWithin(free), 0u) << "nobody held it";
  CloseHandle(free);
  HANDLE held = CreateMutexW(nullptr, FALSE, wide.c_str());
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = Start(line.c_str());
  EXPECT_EQ(ExitCodeWithin(second), 3u) << "the other process sees it held";
  CloseHandle(second);
  CloseHandle(held);
  HANDLE again = Start(line.c_str());
  EXPECT_EQ(ExitCodeWithin(again), 0u) << "released with its last handle";
  CloseHandle(again);
}

// The tag that names a session's own objects: none outside a session, and
// another one for each session started, so that what one navigator's
// programs hold never holds another's.
TEST_F(Session, EachSessionHasATagOfItsOwnAndNoneIsOutside) {
  WCHAR first[64] = {};
  ASSERT_GT(Platform_SessionTag(first, 64), 0);
  WCHAR tooSmall[2] = {};
  EXPECT_EQ(Platform_SessionTag(tooSmall, 2), 0);
  ASSERT_TRUE(Platform_EndSession());
  WCHAR outside[64] = {};
  EXPECT_EQ(Platform_SessionTag(outside, 64), 0);
  ASSERT_TRUE(Platform_StartSession());
  WCHAR second[64] = {};
  ASSERT_GT(Platform_SessionTag(second, 64), 0);
  EXPECT_NE(std::u16string(first), std::u16string(second));
}

// A process killed in its session leaves the session's block and its
// pictures of the screen behind; the next session started removes those
// whose process is gone and keeps those of processes still running.
bool ShmExists(const std::string& name) { return std::filesystem::exists("/dev/shm" + name); }

void MakeShm(const std::string& name) {
  const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << name;
  ASSERT_EQ(::ftruncate(fd, 4096), 0);
  ::close(fd);
}

TEST(SessionStart, SessionsOfProcessesThatAreGoneAreRemoved) {
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  const std::string space = "stale" + std::to_string(::getpid()) + ".";
  ASSERT_TRUE(Platform_SetObjectNamespace(space.c_str()));
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  const std::string gone = "/" + space + "RoavelSession." + std::to_string(child) + ".0";
  const std::string running = "/" + space + "RoavelSession." + std::to_string(::getppid()) + ".7";
  const std::string other = "/" + space + "NotASession." + std::to_string(child);
  for (const std::string& name : {gone, gone + ".screen.0", gone + ".screen.3", running, running + ".screen.0", other})
    MakeShm(name);
  ASSERT_TRUE(Platform_StartSession());
  EXPECT_FALSE(ShmExists(gone));
  EXPECT_FALSE(ShmExists(gone + ".screen.0"));
  EXPECT_FALSE(ShmExists(gone + ".screen.3"));
  EXPECT_TRUE(ShmExists(running));
  EXPECT_TRUE(ShmExists(running + ".screen.0"));
  EXPECT_TRUE(ShmExists(other));
  EXPECT_TRUE(Platform_EndSession());
  for (const std::string& name : {running, running + ".screen.0", other}) ::shm_unlink(name.c_str());
  Platform_SetObjectNamespace("");
}

}  // namespace
