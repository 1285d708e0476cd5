/*
 * Creates, destroys, arranges and looks up windows, which live in one table shared by the process
 * and guarded by Lock(). A call typically finds its window and changes it under the lock,
 * publishes the change to the session where other processes need it, then releases the lock before
 * sending messages, because window procedures call back into these same functions. State needed
 * after the lock is released is copied out first, since the window may be gone by then. Sibling
 * lists run from top to bottom and give both the stacking and the search order. Some calls pass
 * handles of other processes on to the session.
 */
#include "platform/win_window.h"

#include <unistd.h>

#include <algorithm>

#include "platform/internal/clock.h"
#include "platform/internal/message_queue.h"
#include "platform/internal/session.h"
#include "platform/internal/utf.h"
#include "platform/internal/window_table.h"
#include "platform/win_base.h"
#include "platform/win_input.h"
#include "platform/win_message.h"
#include "platform/win_thread.h"

namespace platform::win {
namespace {

constexpr int kBytesPerCell = 4;  // window bytes of the device per pointer-sized cell

// Lets one return statement both set the thread's last error and give the failure value; the type
// is spelled out where 0 or nullptr alone would not fix it.
template <class T>
T Fail(DWORD code, T value) {
  SetLastError(code);
  return value;
}

LONG ClampLong(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A negative width or height counts as 0. The far edge is added in 64 bits and clamped, so x =
// 2147483647 with width 10 keeps right at 2147483647 instead of wrapping to a negative number.
RECT MakeRect(int x, int y, int width, int height) {
  return RECT{x, y, ClampLong(int64_t{x} + std::max(width, 0)),
              ClampLong(int64_t{y} + std::max(height, 0))};
}

// Folds a to z only: 'a' (97) becomes 'A' (65), while an accented letter has to match exactly.
char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool SameName(const std::u16string& a, const WCHAR* b) {
  size_t n = platform::WideLen(b);
  if (n != a.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// Lock held. A class by name (ASCII letters without case) or atom.
std::shared_ptr<WindowClass> FindClass(const WCHAR* name) {
  auto value = reinterpret_cast<uintptr_t>(name);
  for (auto& c : TheTable().classes) {
    // A value below 0x10000 is an atom carried in the pointer argument and must not be read as a
    // string. Null is neither, and matches no class.
    if (value != 0 && value < 0x10000) {
      if (c->atom == value) return c;
    } else if (name && SameName(c->name, name)) {
      return c;
    }
  }
  return nullptr;
}

// Lock held. The top-level window a window belongs to.
HWND TopLevelOf(HWND h) {
  Window* w = Find(h);
  while (w && w->Child()) w = Find(w->parent);
  // Climbs through parents only, not owners. The result is null when the window, or a parent on
  // the way up, is not in the table.
  return w ? w->handle : nullptr;
}

// Lock held. The window and everything below it, parents before children.
void CollectTree(HWND h, std::vector<HWND>* out) {
  // Children follow their parent in the list, so walking it backwards meets each child before its
  // parent; DestroyTree depends on that.
  Window* w = Find(h);
  if (!w) return;
  out->push_back(h);
  for (HWND c : w->children) CollectTree(c, out);
}

// Lock held: the whole window and its children are to be painted.
void InvalidateTree(HWND h) {
  std::vector<HWND> tree;
  CollectTree(h, &tree);
  for (HWND t : tree) {
    // Not checked for null: CollectTree lists only windows it found, and the lock has been held
    // since.
    Window* w = Find(t);
    AddUpdate(*w, RECT{0, 0, w->Width(), w->Height()}, true);
  }
}

// Sends WM_DESTROY down the tree and WM_NCDESTROY back up, then takes the
// windows out. Any thread; the lock is not held.
void DestroyTree(HWND root) {
  std::vector<HWND> tree;
  RECT covered{0, 0, 0, 0};
  {
    std::lock_guard<std::mutex> g(Lock());
    Window* w = Find(root);
    // The destroying mark, set on the whole tree before the first message, makes a second call
    // return here, such as one from a WM_DESTROY handler.
    if (!w || w->destroying) return;
    CollectTree(root, &tree);
    for (HWND h : tree) Find(h)->destroying = true;
    // Has to be measured before WS_VISIBLE is cleared, while the window still counts as shown.
    covered = VisibleRect(*w);
    w->style &= ~WS_VISIBLE;
  }
  // For A with child B and grandchild C the order is WM_DESTROY to A, B, C, then WM_NCDESTROY to
  // C, B, A. The handles stay valid throughout the first pass.
  for (HWND h : tree) SendMessageW(h, WM_DESTROY, 0, 0);
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    SendMessageW(*it, WM_NCDESTROY, 0, 0);
    // Taken anew for each window, after its message, so the procedure runs without the lock and
    // can still look its own window up.
    std::lock_guard<std::mutex> g(Lock());
    Unlink(*it);
  }
  {
    std::lock_guard<std::mutex> g(Lock());
    // Only now are all the windows out, so what lay beneath them can be repainted.
    Expose(covered, nullptr);
  }
  clock::Notify();
}

}  // namespace
}  // namespace platform::win

using namespace platform::win;
using platform::win::Fail;

PLATFORM_API ATOM RegisterClassW(const WNDCLASSW* windowClass) {
  // A class name below 0x10000 would be read as an atom by FindClass, so it is refused. A negative
  // cbWndExtra would turn into a huge cell count when a window is made.
  if (!windowClass || !windowClass->lpszClassName || !windowClass->lpszClassName[0] ||
      reinterpret_cast<uintptr_t>(windowClass->lpszClassName) < 0x10000 ||
      !windowClass->lpfnWndProc || windowClass->cbWndExtra < 0)
    return Fail<ATOM>(ERROR_INVALID_PARAMETER, 0);
  std::lock_guard<std::mutex> g(Lock());
  auto& t = TheTable();
  if (FindClass(windowClass->lpszClassName)) return Fail<ATOM>(ERROR_CLASS_ALREADY_EXISTS, 0);
  // A next atom of 0 is taken to mean that the numbers have run out. Atoms of unregistered classes
  // are not given out again.
  if (t.nextAtom == 0) return Fail<ATOM>(ERROR_NOT_ENOUGH_MEMORY, 0);
  auto c = std::make_shared<WindowClass>();
  c->name = windowClass->lpszClassName;
  c->atom = t.nextAtom++;
  c->info = *windowClass;
  // The copied structure still points at the caller's strings, which may not outlive this call.
  // The name is kept in c->name and the menu name is dropped.
  c->info.lpszClassName = nullptr;
  c->info.lpszMenuName = nullptr;
  t.classes.push_back(c);
  return c->atom;
}

PLATFORM_API BOOL UnregisterClassW(const WCHAR* className, HINSTANCE) {
  std::lock_guard<std::mutex> g(Lock());
  auto c = FindClass(className);
  if (!c) return Fail<BOOL>(ERROR_CLASS_DOES_NOT_EXIST, FALSE);
  // CreateWindowExW counts each window it makes into its class, so a class in use cannot be
  // removed.
  if (c->windows > 0) return Fail<BOOL>(ERROR_CLASS_HAS_WINDOWS, FALSE);
  auto& classes = TheTable().classes;
  classes.erase(std::find(classes.begin(), classes.end(), c));
  return TRUE;
}

PLATFORM_API BOOL GetClassInfoW(HINSTANCE, const WCHAR* className, WNDCLASSW* out) {
  if (!out) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  std::lock_guard<std::mutex> g(Lock());
  auto c = FindClass(className);
  if (!c) return Fail<BOOL>(ERROR_CLASS_DOES_NOT_EXIST, FALSE);
  *out = c->info;
  // Gives back the caller's own pointer or atom, because the stored copy has none.
  out->lpszClassName = className;
  return TRUE;
}

PLATFORM_API HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* windowName,
                                  DWORD style, int x, int y, int width, int height, HWND parent,
                                  HMENU menu, HINSTANCE instance, void* param) {
  HWND handle;
  {
    // The window is built and entered in the table in one locked stretch, so other threads do not
    // find it half made. WM_CREATE follows once the lock is released.
    std::lock_guard<std::mutex> g(Lock());
    auto cls = FindClass(className);
    if (!cls) return Fail<HWND>(ERROR_CANNOT_FIND_WND_CLASS, nullptr);
    Window* p = parent ? Find(parent) : nullptr;
    if (parent && (!p || p->destroying)) return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    const bool child = (style & WS_CHILD) != 0;
    if (child && !p) return Fail<HWND>(ERROR_TLW_WITH_WSCHILD, nullptr);
    // A default x also sets y to 0, whatever y was passed.
    if (x == CW_USEDEFAULT) x = y = 0;
    // A default width replaces the height as well: a top-level window fills the screen, a child
    // starts out empty.
    if (width == CW_USEDEFAULT) {
      RECT screen = ScreenBounds();
      width = child ? 0 : screen.right;
      height = child ? 0 : screen.bottom;
    }
    auto& t = TheTable();
    if (!t.nextHandle) t.nextHandle = platform::session::FirstHandle();
    // Handles rise in steps of 4 within this process's own span and are not reused, so a stale
    // handle cannot come to name a newer window. When the span is used up, creation fails.
    if (t.nextHandle >= platform::session::FirstHandle() + platform::session::kSlotSpan)
      return Fail<HWND>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    auto w = std::make_shared<Window>();
    handle = reinterpret_cast<HWND>(t.nextHandle);
    t.nextHandle += 4;
    w->handle = handle;
    w->cls = cls;
    // Copied per window, so replacing it through SetWindowLongW affects this window and not the
    // class.
    w->proc = cls->info.lpfnWndProc;
    w->style = style;
    w->exStyle = exStyle;
    w->rect = MakeRect(x, y, width, height);
    w->text = windowName ? std::u16string(windowName, platform::WideLen(windowName)) : u"";
    w->instance = instance;
    // One cell for each whole 4 bytes asked for: 8 extra bytes give two cells, 6 give one.
    w->cells.assign(static_cast<size_t>(cls->info.cbWndExtra / kBytesPerCell), 0);
    w->thread = GetCurrentThreadId();
    if (child) {
      w->parent = parent;
      w->id = reinterpret_cast<LONG_PTR>(menu);
      // The front of the list is the top of the stack, so a new window starts above its siblings.
      p->children.insert(p->children.begin(), handle);
    } else {
      // An owner is a top-level window: if a child is passed as the parent, the window it belongs
      // to becomes the owner.
      w->owner = parent ? TopLevelOf(parent) : nullptr;
      t.topLevel.insert(t.topLevel.begin(), handle);
    }
    QueueOf(w->thread, true);
    cls->windows++;
    t.windows.emplace(reinterpret_cast<uintptr_t>(handle), w);
    if (style & WS_VISIBLE) AddUpdate(*w, RECT{0, 0, w->Width(), w->Height()}, true);
  }
  // Height comes before width and y before x, as the structure lays them out. The values are those
  // after the defaults were filled in, and the two names are the caller's pointers, good only
  // during the send.
  CREATESTRUCTW create{param, instance, menu, parent, height, width, y, x,
                       static_cast<LONG>(style), windowName, className, exStyle};
  // A procedure that answers -1 refuses the window. It was already in the table, so it is taken
  // down in the full way and still gets WM_DESTROY and WM_NCDESTROY.
  if (SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyTree(handle);
    return Fail<HWND>(ERROR_INVALID_PARAMETER, nullptr);
  }
  {
    // Other processes see the window once it is made (its WM_CREATE may
    // allow the messages it takes from them).
    std::lock_guard<std::mutex> g(Lock());
    // Looked up again because the WM_CREATE handler may have destroyed the window.
    if (Window* w = Find(handle)) platform::session::Raise(*w, false);
  }
  platform::clock::Notify();
  return handle;
}

PLATFORM_API BOOL DestroyWindow(HWND window) {
  std::vector<HWND> owned;
  {
    std::lock_guard<std::mutex> g(Lock());
    Window* w = Find(window);
    if (!w) return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // Only the thread that created a window may destroy it.
    if (w->thread != GetCurrentThreadId()) return Fail<BOOL>(ERROR_ACCESS_DENIED, FALSE);
    if (w->destroying) return TRUE;
    // Owned windows go first, while their owner still exists. They are gathered under the lock and
    // destroyed after it is released, because DestroyTree takes the lock itself.
    for (HWND top : TopLevel())
      if (Find(top)->owner == window) owned.push_back(top);
  }
  for (HWND h : owned) DestroyTree(h);
  DestroyTree(window);
  return TRUE;
}

PLATFORM_API BOOL IsWindow(HWND window) {
  if (platform::session::Foreign(window)) return platform::session::Alive(window);
  std::lock_guard<std::mutex> g(Lock());
  return Find(window) ? TRUE : FALSE;
}

// Returns whether the window was visible before, not whether the call worked. Each command other
// than SW_HIDE simply shows it.
PLATFORM_API BOOL ShowWindow(HWND window, int command) {
  if (platform::session::Foreign(window)) return platform::session::Show(window, command);
  const bool show = command != SW_HIDE;
  bool was;
  {
    std::lock_guard<std::mutex> g(Lock());
    Window* w = Find(window);
    if (!w) return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    was = (w->style & WS_VISIBLE) != 0;
    // No change means no repaint and no WM_SHOWWINDOW.
    if (was == show) return was;
    if (show) {
      w->style |= WS_VISIBLE;
      InvalidateTree(window);
    } else {
      // Measured while the window is still visible; afterwards the area it covered could not be
      // told.
      RECT covered = VisibleRect(*w);
      w->style &= ~WS_VISIBLE;
      Expose(covered, window);
    }
    platform::session::Publish(*w);
  }
  SendMessageW(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  platform::clock::Notify();
  return was;
}

PLATFORM_API BOOL ShowWindowAsync(HWND window, int command) {
  if (platform::session::Foreign(window)) {  // its process carries it out on its own thread
    platform::session::Show(window, command);
    return TRUE;
  }
  DWORD owner;
  {
    std::lock_guard<std::mutex> g(Lock());
    Window* w = Find(window);
    if (!w) return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    owner = w->thread;
  }
  // On the window's own thread the change happens before this returns; for another thread it is
  // queued there and the caller does not wait. TRUE therefore says nothing about the earlier
  // visibility.
  if (owner == GetCurrentThreadId()) {
    ShowWindow(window, command);
    return TRUE;
  }
  // The lock was released after the owner was read, so the window may have gone meanwhile, and
  // queueing can fail.
  if (!QueueOnWindowThread(window, [window, command] { return ShowWindow(window, command); }))
    return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  return TRUE;
}

PLATFORM_API BOOL IsWindowVisible(HWND window) {
  if (platform::session::Foreign(window)) return platform::session::ForeignVisible(window) == 1;
  std::lock_guard<std::mutex> g(Lock());
  Window* w = Find(window);
  return w && Shown(*w) ? TRUE : FALSE;
}

PLATFORM_API BOOL IsWindowEnabled(HWND window) {
  std::lock_guard<std::mutex> g(Lock());
  Window* w = Find(window);
  // Looks at the window's own flag only: a child of a disabled parent still counts as enabled.
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

PLATFORM_API BOOL EnableWindow(HWND window, BOOL enable) {
  bool wasDisabled;
  {
    std::lock_guard<std::mutex> g(Lock());
    Window* w = Find(window);
    if (!w) return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    wasDisabled = (w->style & WS_DISABLED) != 0;
    // Equal means nothing to do: for an enabled window (false) and enable = TRUE, !enable is false
    // as well. The negation also brings any nonzero enable down to a plain bool.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
    platform::session::Publish(*w);
  }
  // A disabled window must not keep the keyboard. This runs after the lock is released and before
  // WM_ENABLE, so the handler already sees the focus gone.
  if (!enable && GetFocus() == window) SetFocus(nullptr);
  SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

namespace {

// The window's client rectangle, or its place on the screen.
BOOL RectOf(HWND window, RECT* rect, bool onScreen) {
  std::lock_guard<std::mutex> g(Lock());
  Window* w = Find(window);
  if (!w || !rect) return Fail<BOOL>(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE, FALSE);
  *rect = onScreen ? ScreenRect(*w) : RECT{0, 0, w->Width(), w->Height()};
  return TRUE;
}

// Moves a point by the window's screen position, times `sign`.
BOOL ShiftPoint(HWND window, POINT* point, LONG sign) {
  RECT at;
  if (!RectOf(window, &at, true)) return FALSE;
  if (!point) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  // For a window at (100, 50), the client point (10, 10) becomes (110, 60) with sign 1, and sign
  // -1 takes it back.
  point->x += sign * at.left;
  point->y += sign * at.top;
  return TRUE;
}

}  // namespace

// No border or caption is taken off: the client area is as large as the window and shares its top
// left corner.
PLATFORM_API BOOL GetClientRect(HWND window, RECT* rect) { return RectOf(window, rect, false); }

PLATFORM_API BOOL GetWindowRect(HWND window, RECT* rect) { return RectOf(window, rect, true); }

PLATFORM_API BOOL ClientToScreen(HWND window, POINT* point) { return ShiftPoint(window, point, 1); }

PLATFORM_API BOOL ScreenToClient(HWND window, POINT* point) { return ShiftPoint(window, point, -1); }

PLATFORM_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  // SWP_NOZORDER makes the null insertAfter meaningless, so the stacking stays as it is.
  return SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

// Checks the request, applies position, order and visibility under the lock, then reports what
// really changed. Repainting takes two parts: what the window used to cover is exposed and its new
// place is invalidated.
PLATFORM_API BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                               UINT flags) {
  bool moved, sized, showChanged = false, shownNow;
  RECT now;
  {
    std::lock_guard<std::mutex> g(Lock());
    Window* w = Find(window);
    if (!w) return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    auto& siblings = Siblings(*w);
    const bool reorder = !(flags & SWP_NOZORDER);
    const bool special = insertAfter == HWND_TOP || insertAfter == HWND_BOTTOM ||
                         insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST;
    // A window can only be put behind one of its own siblings, and not behind itself. The check
    // comes before the first change, so a refused call alters nothing.
    if (reorder && !special &&
        (insertAfter == window ||
         std::find(siblings.begin(), siblings.end(), insertAfter) == siblings.end()))
      return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    const bool wasShown = Shown(*w);
    // The old visibility and area must be read before the rectangle, order and style change below.
    const RECT covered = VisibleRect(*w);
    RECT r = w->rect;
    // Position and size are applied one after the other, so either flag can leave its half
    // untouched.
    if (!(flags & SWP_NOMOVE)) r = MakeRect(x, y, w->Width(), w->Height());
    if (!(flags & SWP_NOSIZE)) r = MakeRect(r.left, r.top, width, height);
    moved = r.left != w->rect.left || r.top != w->rect.top;
    sized = r.right - r.left != w->Width() || r.bottom - r.top != w->Height();
    w->rect = r;
    bool restacked = false;
    if (reorder) {
      // A copy to compare with later, so that a reorder which ends in the same order causes no
      // repaint.
      auto before = siblings;
      siblings.erase(std::find(siblings.begin(), siblings.end(), window));
      // Looked up after the erase, which invalidates earlier iterators. Moving A behind C in A, B,
      // C leaves B, C, then inserts after C and gives B, C, A.
      auto at = insertAfter == HWND_BOTTOM ? siblings.end()
                : special                  ? siblings.begin()
                                           : std::find(siblings.begin(), siblings.end(), insertAfter) + 1;
      siblings.insert(at, window);
      restacked = siblings != before;
      // Topmost is kept as a style bit; in this list the window just goes to the front, as with
      // HWND_TOP.
      if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
      if (special) platform::session::Raise(*w, insertAfter == HWND_BOTTOM);
    }
    if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
      w->style |= WS_VISIBLE;
      showChanged = true;
    } else if ((flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
      w->style &= ~WS_VISIBLE;
      showChanged = true;
    }
    shownNow = Shown(*w);
    platform::session::Publish(*w);
    if (!(flags & SWP_NOREDRAW) && (moved || sized || restacked || showChanged)) {
      if (wasShown) Expose(covered, window);
      if (shownNow) InvalidateTree(window);
    }
    // Copied out because the messages are sent after the lock is released, when w may no longer be
    // valid.
    now = r;
  }
  // Sent only for real changes and in a fixed order: move, size, show. MAKELPARAM keeps the low 16
  // bits of each value.
  if (moved) SendMessageW(window, WM_MOVE, 0, MAKELPARAM(now.left, now.top));
  if (sized)
    SendMessageW(window, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(now.right - now.left, now.bottom - now.top));
  if (showChanged) SendMessageW(window, WM_SHOWWINDOW, shownNow ? TRUE : FALSE, 0);
  platform::clock::Notify();
  return TRUE;
}

PLATFORM_API HWND GetWindow(HWND window, UINT command) {
  std::lock_guard<std::mutex> g(Lock());
  Window* w = Find(window);
  if (!w) return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
  if (command == GW_OWNER) return w->owner;
  if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  auto& siblings = Siblings(*w);
  auto it = std::find(siblings.begin(), siblings.end(), window);
  switch (command) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    // Next means further down the stack and previous further up; at either end the answer is null
    // without an error.
    case GW_HWNDNEXT: return it + 1 == siblings.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == siblings.begin() ? nullptr : *(it - 1);
  }
  return Fail<HWND>(ERROR_INVALID_PARAMETER, nullptr);
}

PLATFORM_API HWND GetParent(HWND window) {
  std::lock_guard<std::mutex> g(Lock());
  Window* w = Find(window);
  if (!w) return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
  if (w->Child()) return w->parent;
  // Only a popup reports its owner here. For other owned top-level windows GetWindow with GW_OWNER
  // gives it.
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

PLATFORM_API HWND WindowFromPoint(POINT point) {
  std::lock_guard<std::mutex> g(Lock());
  return HitTest(point);
}

PLATFORM_API HWND FindWindowW(const WCHAR* className, const WCHAR* windowName) {
  std::lock_guard<std::mutex> g(Lock());
  std::shared_ptr<WindowClass> cls;
  if (className) cls = FindClass(className);
  // The class may still be registered in another process, so an unknown name is passed to the
  // session instead of failing.
  if (className && !cls) return platform::session::FindForeign(className, windowName);
  // Goes from the top down, so the uppermost match wins, and this process's windows come before
  // those of others. A null class or window name matches anything.
  for (HWND h : TopLevel()) {
    const Window* w = Find(h);
    if (!w || w->destroying) continue;
    if (cls && w->cls != cls) continue;
    if (windowName && !SameName(w->text, windowName)) continue;
    return h;
  }
  return platform::session::FindForeign(className, windowName);
}

namespace {
HWND g_foreground = nullptr;  // guarded by Lock()
}  // namespace

PLATFORM_API BOOL SetForegroundWindow(HWND window) {
  HWND top;
  {
    std::lock_guard<std::mutex> g(Lock());
    // A child may be passed; the window brought forward is the top-level one it belongs to.
    top = TopLevelOf(window);
    if (!top) return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    g_foreground = top;
  }
  return SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

PLATFORM_API HWND GetForegroundWindow(void) {
  std::lock_guard<std::mutex> g(Lock());
  // The remembered window may have been destroyed since, so it is checked on each call. As handles
  // are not reused, an old value cannot match a new window.
  return Find(g_foreground) ? g_foreground : nullptr;
}

PLATFORM_API DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
  std::lock_guard<std::mutex> g(Lock());
  Window* w = Find(window);
  if (!w) return Fail<DWORD>(ERROR_INVALID_WINDOW_HANDLE, 0);
  if (processId) *processId = static_cast<DWORD>(::getpid());
  return w->thread;
}

namespace {

constexpr DWORD kErrorInvalidIndex = 1413;  // ERROR_INVALID_INDEX

// Lock held. The cell an index names, or null.
LONG_PTR* CellOf(Window& w, int index) {
  // Negative indexes name fixed fields, others are byte offsets into the extra memory. With 8
  // extra bytes, offsets 0 and 4 give cells 0 and 1, while 6 and 8 give null. Each cell holds a
  // whole pointer, though offsets step by 4.
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR*>(&w.proc);
    case GWL_ID: return &w.id;
    case GWL_USERDATA: return &w.userData;
  }
  if (index < 0 || index % kBytesPerCell != 0) return nullptr;
  size_t cell = static_cast<size_t>(index / kBytesPerCell);
  return cell < w.cells.size() ? &w.cells[cell] : nullptr;
}

}  // namespace

// CellOf hands out the procedure pointer as a LONG_PTR, which needs the two to be the same size.
static_assert(sizeof(WNDPROC) == sizeof(LONG_PTR));

PLATFORM_API LONG_PTR GetWindowLongW(HWND window, int index) {
  std::lock_guard<std::mutex> g(Lock());
  Window* w = Find(window);
  if (!w) return Fail<LONG_PTR>(ERROR_INVALID_WINDOW_HANDLE, 0);
  // Zero is a valid stored value, so the caller tells it from a failure by the last error, which
  // is cleared for that purpose.
  SetLastError(ERROR_SUCCESS);
  switch (index) {
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->Child() ? w->parent : w->owner);
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
  }
  LONG_PTR* cell = CellOf(*w, index);
  if (!cell) return Fail<LONG_PTR>(kErrorInvalidIndex, 0);
  return *cell;
}

PLATFORM_API LONG_PTR SetWindowLongW(HWND window, int index, LONG_PTR value) {
  std::lock_guard<std::mutex> g(Lock());
  Window* w = Find(window);
  if (!w) return Fail<LONG_PTR>(ERROR_INVALID_WINDOW_HANDLE, 0);
  SetLastError(ERROR_SUCCESS);
  LONG_PTR old;
  switch (index) {
    case GWL_STYLE:
      old = static_cast<LONG_PTR>(w->style);
      // Whether it is a child is fixed at creation.
      w->style = (static_cast<DWORD>(value) & ~WS_CHILD) | (w->style & WS_CHILD);
      return old;
    case GWL_EXSTYLE:
      old = static_cast<LONG_PTR>(w->exStyle);
      w->exStyle = static_cast<DWORD>(value);
      platform::session::Publish(*w);
      return old;
    case GWL_WNDPROC:
      // A null procedure would leave the window with nothing to call when a message arrives.
      if (!value) return Fail<LONG_PTR>(ERROR_INVALID_PARAMETER, 0);
      break;
  }
  // The instance and parent indexes can be read but not set: they have no cell, so they end in the
  // invalid index error.
  LONG_PTR* cell = CellOf(*w, index);
  if (!cell) return Fail<LONG_PTR>(kErrorInvalidIndex, 0);
  old = *cell;
  *cell = value;
  return old;
}

PLATFORM_API BOOL SetWindowTextW(HWND window, const WCHAR* text) {
  // Copied before the lock is taken, which keeps the locked part short; null text becomes an empty
  // title.
  std::u16string value = text ? std::u16string(text, platform::WideLen(text)) : std::u16string();
  std::lock_guard<std::mutex> g(Lock());
  Window* w = Find(window);
  if (!w) return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  w->text = std::move(value);
  platform::session::Publish(*w);
  return TRUE;
}

PLATFORM_API int GetWindowTextW(HWND window, WCHAR* buffer, int maxCount) {
  std::lock_guard<std::mutex> g(Lock());
  Window* w = Find(window);
  if (!w) return Fail<int>(ERROR_INVALID_WINDOW_HANDLE, 0);
  if (!buffer || maxCount < 1) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
  // maxCount includes the terminator: "Hello" with maxCount 4 stores "Hel" and returns 3.
  size_t n = std::min(w->text.size(), static_cast<size_t>(maxCount - 1));
  w->text.copy(buffer, n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

PLATFORM_API int GetWindowTextLengthW(HWND window) {
  std::lock_guard<std::mutex> g(Lock());
  Window* w = Find(window);
  if (!w) return Fail<int>(ERROR_INVALID_WINDOW_HANDLE, 0);
  // Counts UTF-16 units without the terminator, so a buffer for GetWindowTextW needs one more.
  return static_cast<int>(w->text.size());
}
