/*
 * Runs the input method's window. The context travels as the creation parameter into the window's
 * extra cell, and the procedure fetches it from there for each later message and hands the work to
 * the keyboard, pad, candidate and paint code. Commands set or clear the edit window that receives
 * the characters, and showing the window moves it to the current layout's place.
 */
#include "programs/ime/ime_window.h"

#include "programs/ime/ime_api.h"
#include "programs/ime/ime_candidates.h"
#include "programs/ime/ime_keyboard.h"
#include "programs/ime/ime_keys.h"
#include "programs/ime/ime_layout.h"
#include "programs/ime/ime_pad.h"
#include "programs/ime/ime_paint.h"

namespace ime {
namespace {

constexpr int kContextCell = 0;  // the window's first cell holds the context
constexpr UINT_PTR kWindowId = 100;

POINT PointOf(LPARAM lp) { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }

void OnPenDown(ImeContext* c, POINT p) {
  // Moves and the pen-up then reach this window even when the pen leaves it.
  SetCapture(c->window);
  // Tells a waiting pen-up thread to begin its count again.
  c->waitWord.store(0);
  const int key = Ime_KeyAt(c->layout, p);
  if (key >= 0) {
    ImeKeys_Tap(c, key);
    return;
  }
  if (ImeCandidates_Tap(c, p)) return;
  ImePad_PenDown(c, p);
}

LRESULT WndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CREATE) {
    SetWindowLongW(w, kContextCell,
                   reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW*>(lp)->lpCreateParams));
    // What the dialog library sends, allowed before it can find the
    // window: the commands and the keys it forwards.
    for (UINT allowed : {static_cast<UINT>(WM_COMMAND), static_cast<UINT>(WM_KEYDOWN), static_cast<UINT>(WM_KEYUP)})
      ChangeWindowMessageFilterEx(w, allowed, MSGFLT_ALLOW, nullptr);
    return 0;
  }
  auto* c = reinterpret_cast<ImeContext*>(GetWindowLongW(w, kContextCell));
  // Some messages arrive before WM_CREATE has filled the cell; they get the default handling.
  if (!c) return DefWindowProcW(w, m, wp, lp);
  switch (m) {
    case WM_COMMAND:
      // Posted, so the command returns to its sender before the quit is handled.
      if (wp == kCommandEnd) PostMessageW(w, WM_DESTROY, 0, 0);
      else if (wp == kCommandAttach) c->target.store(reinterpret_cast<HWND>(lp));
      return 0;
    case WM_PAINT:
      ImePaint(c);
      return 0;
    case WM_SHOWWINDOW:
      // The platform tells showing by WM_SHOWWINDOW alone: shown, the window
      // goes on top of everything at the layout's place; hidden, it forgets
      // its edit window.
      if (wp) {
        const RECT r = ImeKeyboard_Rect(c);
        // Without WS_EX_NOACTIVATE a tap could take the activation from the dialog being typed
        // into.
        SetWindowLongW(w, GWL_EXSTYLE, WS_EX_NOACTIVATE | WS_EX_TOPMOST);
        SetWindowPos(w, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
      } else {
        // ImeTarget_Send posts nothing while this is null.
        c->target.store(nullptr);
      }
      return 0;
    case WM_KEYDOWN:
      ImeKeys_OnKey(c, wp);
      return 0;
    case WM_KEYUP:
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (m == WM_LBUTTONDOWN) OnPenDown(c, PointOf(lp));
      else ImePad_PenUp(c, PointOf(lp));
      return 0;
    case WM_MOUSEMOVE:
      ImePad_PenMove(c, PointOf(lp), (wp & MK_LBUTTON) != 0);
      return 0;
    case WM_LBUTTONUP:
      ImePad_PenUp(c, PointOf(lp));
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

}  // namespace

bool ImeWindow_Register(HINSTANCE instance) {
  WNDCLASSW c{};
  c.style = CS_IME | CS_GLOBALCLASS;
  c.lpfnWndProc = WndProc;
  // Room for the context pointer; without it, storing into cell 0 fails.
  c.cbWndExtra = sizeof(LONG_PTR);
  c.hInstance = instance;
  c.lpszClassName = kWindowClass;
  return RegisterClassW(&c) != 0;
}

bool ImeWindow_Create(ImeContext* c) {
  const RECT r = ImeKeyboard_Rect(c);
  // c->window is set only when this call returns, so code that handles messages during creation
  // must use the handle it was passed.
  c->window = CreateWindowExW(0, kWindowClass, kWindowTitle, 0, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, nullptr, reinterpret_cast<HMENU>(kWindowId), c->instance, c);
  if (!c->window) return false;
  SetWindowLongW(c->window, GWL_EXSTYLE, WS_EX_NOACTIVATE | WS_EX_TOPMOST);
  SetWindowLongW(c->window, GWL_STYLE, 0);
  SetWindowTextW(c->window, kWindowTitle);
  return true;
}

}  // namespace ime
