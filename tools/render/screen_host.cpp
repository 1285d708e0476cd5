/*
 * Runs a message loop that turns pen and key messages into view commands and shows the view after
 * them. HostProc handles each message and keeps the pen's state in g_host, which the loop reads to
 * decide when a held pen starts to glide. Drags and key presses only present the view again; a new
 * frame is rendered when the pen or an arrow key is released. The session must already have a
 * view, since it is used without a check.
 */
#include "tools/render/screen_host.h"

#include <atomic>
#include <cstdlib>

#include "core/map/view_request.h"
#include "core/view/map_view.h"
#include "core/view/render_thread.h"
#include "core/view/view_motion.h"
#include "platform/platform.h"
#include "platform/screen_window.h"

namespace render {

namespace {

constexpr DWORD kLoopMs = 30;
// Compared with an unsigned tick difference, which stays right when the counter wraps: from
// 0xFFFFFF00 to 0x100 is 512 ms, so the glide starts.
constexpr DWORD kHoldMs = 500;
constexpr DWORD kPresentPollMs = 5;

struct Host {
  MapSession* session = nullptr;
  bool down = false;
  bool gliding = false;
  POINT pen{};
  DWORD still = 0;  // tick of the pen's last move
  bool quit = false;
};

Host g_host;

MapView* View() { return g_host.session->View(); }

// The committed frame presented on the view's screen surface and the
// screen surface shown on the screen.
void Show() {
  // Waits until no render request is pending, then works from one copy of the applied parameters,
  // so the present and the copy to the screen use the same size.
  MapView* view = View();
  while (std::atomic_ref<int32_t>(view->render.requestPending).load() != 0) Sleep(kPresentPollMs);
  ViewParams a;
  ViewParams_Copy(&a, MapView_GetAppliedParams(view));
  MapView_Present(view, a.presentDest.x, a.presentDest.y, a.viewWidth, a.viewHeight,
                  a.presentSource.x, a.presentSource.y, view->presentDC);
  MapView_PaintToTarget(view, 0, nullptr, nullptr, nullptr);
  HDC screen = GetDC(nullptr);
  BitBlt(screen, 0, 0, a.viewWidth, a.viewHeight, view->screenDC, 0, 0, SRCCOPY);
  ReleaseDC(nullptr, screen);
}

void Command(int32_t command, int32_t sub, int32_t x, int32_t y) {
  MapView_Command(View(), command, sub, x, y, nullptr, nullptr, nullptr, nullptr);
}

// A redraw after a command that moved the view's centre.
void Redraw() {
  g_host.session->Render();
  Show();
}

LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Read as signed, because a captured pen can be left of or above the window: a low word of
  // 0xFFFF is -1.
  const int32_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  Host& h = g_host;
  switch (message) {
    case WM_LBUTTONDOWN:
      SetCapture(window);
      h.down = true;
      h.gliding = false;
      h.pen = {x, y};
      h.still = GetTickCount();
      Command(kCmdPointer, kPenDown, x, y);
      return 0;
    case WM_MOUSEMOVE:
      if (!h.down) return 0;
      // A move message with an unchanged position does not restart the hold time.
      if (x != h.pen.x || y != h.pen.y) h.still = GetTickCount();
      h.pen = {x, y};
      Command(kCmdPointer, kPenMove, x, y);
      Show();
      return 0;
    case WM_LBUTTONUP:
      ReleaseCapture();
      h.down = false;
      h.gliding = false;
      // The result decides whether a new frame is needed, so this call does not go through
      // Command, which drops it.
      if (MapView_Command(View(), kCmdPointer, kPenUp, x, y, nullptr, nullptr, nullptr, nullptr))
        Redraw();
      return 0;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_LEFT: Command(kCmdKeyLeft, kKeyPanOnce, 0, 0); break;
        case VK_RIGHT: Command(kCmdKeyRight, kKeyPanOnce, 0, 0); break;
        case VK_UP: Command(kCmdKeyUp, kKeyPanOnce, 0, 0); break;
        case VK_DOWN: Command(kCmdKeyDown, kKeyPanOnce, 0, 0); break;
        case VK_PRIOR: Command(kCmdZoomIn, 0, 0, 0); break;
        case VK_NEXT: Command(kCmdZoomOut, 0, 0, 0); break;
        case VK_ESCAPE: h.quit = true; return 0;
        default: return 0;
      }
      Show();
      return 0;
    case WM_KEYUP:
      // The four arrow codes are consecutive, so the range covers them all. Whichever arrow is
      // released, the commit goes out under the left key's command.
      if (wParam >= VK_LEFT && wParam <= VK_DOWN) {
        Command(kCmdKeyLeft, kKeyPanCommit, 0, 0);
        Redraw();
      }
      return 0;
    case WM_CHAR:
      if (wParam == '+' || wParam == '=') Command(kCmdZoomIn, 0, 0, 0);
      if (wParam == '-') Command(kCmdZoomOut, 0, 0, 0);
      Show();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

bool RunScreenWindow(MapSession& session, const std::string& title, std::string* error) {
  // Clears the quit flag and pen state of an earlier run.
  g_host = Host{};
  g_host.session = &session;
  if (!Platform_OpenScreenWindow(title.c_str())) {
    if (error) *error = Platform_ScreenWindowError();
    return false;
  }
  // Registered once per process; a second run reuses the atom, as registering the same name again
  // would fail.
  static const ATOM kClass = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = HostProc;
    c.lpszClassName = u"RoavelScreenHost";
    return RegisterClassW(&c);
  }();
  LONG w = 0, h = 0;
  Platform_ScreenSize(&w, &h);
  HWND window = CreateWindowExW(0, MAKEINTATOM(kClass), u"", WS_POPUP | WS_VISIBLE, 0, 0, w, h,
                                nullptr, nullptr, nullptr, nullptr);
  SetFocus(window);
  Show();
  while (!g_host.quit && Platform_PumpScreenWindow()) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    // A pen held still glides the map toward it.
    if (g_host.down && GetTickCount() - g_host.still > kHoldMs) {
      // The request is published once per hold, while the command below is repeated on every turn
      // of the loop.
      if (!g_host.gliding) {
        ViewRequest glide{View(), kCmdPointer, kPenGlide, 0, 0, 0, 0, 0};
        ViewRequest_Publish(session.Engine(), glide);
        g_host.gliding = true;
      }
      Command(kCmdPointer, kPenGlide, g_host.pen.x, g_host.pen.y);
      Show();
    }
    // Also paces the glide, to at most about 33 steps a second.
    Sleep(kLoopMs);
  }
  DestroyWindow(window);
  Platform_CloseScreenWindow();
  return true;
}

}  // namespace render
