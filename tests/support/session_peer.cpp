// A second process of a session for the platform's tests: one topmost
// window "SessionPeerWnd" of class "SessionPeerCls" at (100, 100, 200, 150),
// painted blue, that answers the test's messages and reports the pen back
// to the test's window (class "SessionTestCls").
//   session_peer window     the window; ends with the code WM_COMMAND 40001 gives in lParam
//   session_peer mutex NAME exits 3 when the named mutex was held already, else 0
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/platform.h"
#include "platform/win_session.h"

namespace {

constexpr UINT kEcho = WM_USER + 1;       // posted: posts kEchoed with wParam x 2 back
constexpr UINT kAdd = WM_USER + 2;        // sent: answers wParam + lParam
constexpr UINT kEchoed = WM_USER + 3;
constexpr UINT kReadShared = WM_USER + 4;  // sent: the first byte of the named mapping
constexpr UINT kPenSeen = WM_USER + 10;   // to the test: message in wParam, point in lParam
constexpr UINT kRefused = WM_USER + 9;    // never allowed

int g_code = 0;

HWND TestWindow() { return FindWindowW(u"SessionTestCls", nullptr); }

LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case kEcho:
      PostMessageW(TestWindow(), kEchoed, wp * 2, 0);
      return 0;
    case kAdd:
      return static_cast<LRESULT>(wp) + lp;
    case kReadShared: {
      HANDLE h = OpenFileMappingW(FILE_MAP_READ, FALSE, u"SessionPeerBlock");
      if (!h) return -1;
      auto* p = static_cast<const uint8_t*>(MapViewOfFile(h, FILE_MAP_READ, 0, 0, 0));
      LRESULT v = p ? p[0] : -1;
      if (p) UnmapViewOfFile(p);
      CloseHandle(h);
      return v;
    }
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      PostMessageW(TestWindow(), kPenSeen, m, lp);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT r{0, 0, 100, 50};
      HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
      FillRect(dc, &r, blue);
      DeleteObject(blue);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_CREATE:
      // Allowed before any other process can find the window.
      for (UINT allowed : {kEcho, kAdd, kReadShared, static_cast<UINT>(WM_COMMAND)})
        ChangeWindowMessageFilterEx(w, allowed, MSGFLT_ALLOW, nullptr);
      return 0;
    case WM_COMMAND:
      if (wp == 40001) {
        g_code = static_cast<int>(lp);
        DestroyWindow(w);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(g_code);
      return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

int Window() {
  WNDCLASSW c{};
  c.lpfnWndProc = Proc;
  c.lpszClassName = u"SessionPeerCls";
  if (!RegisterClassW(&c)) return 10;
  HWND w = CreateWindowExW(WS_EX_TOPMOST, u"SessionPeerCls", u"SessionPeerWnd", WS_POPUP, 100, 100,
                           100, 50, nullptr, nullptr, nullptr, nullptr);
  if (!w) return 11;
  (void)kRefused;
  ShowWindow(w, SW_SHOW);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return static_cast<int>(msg.wParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "window") == 0) return Window();
  if (argc >= 3 && std::strcmp(argv[1], "mutex") == 0) {
    std::u16string name(argv[2], argv[2] + std::strlen(argv[2]));
    HANDLE m = CreateMutexW(nullptr, FALSE, name.c_str());
    const int code = !m ? 4 : GetLastError() == ERROR_ALREADY_EXISTS ? 3 : 0;
    if (m) CloseHandle(m);
    return code;
  }
  return 2;
}
