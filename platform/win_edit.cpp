/*
 * Runs a one-line text field as a window procedure. The text itself lives in the window; a map
 * beside it holds each field's selection, font and scroll, from WM_CREATE to WM_NCDESTROY.
 * Handlers take a copy with Get, clamp it where the text may have changed, alter it and store it
 * with Put, then invalidate so that Paint draws the result. Typing and deleting both go through
 * Replace. The lock covers just the map access, because window calls can send messages that come
 * back into this procedure and take it again.
 */
#include "platform/win_edit.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/win_gdi_objects.h"
#include "platform/win_gdi_draw.h"
#include "platform/win_input.h"
#include "platform/win_message.h"
#include "platform/win_paint.h"
#include "platform/win_rect.h"
#include "platform/win_text.h"

namespace {

constexpr int kMargin = 3;       // pixels between the frame and the text
constexpr int kCaretWidth = 2;

// Offsets count UTF-16 units. `start` may lie after `end`, so users of the range take the min and
// max; equal values mean a bare caret. A null font stands for the system font.
struct Field {
  int start = 0;  // selection; the caret is at `end`
  int end = 0;
  HFONT font = nullptr;
  int scroll = 0;  // pixels of text hidden at the left
};

std::mutex g_lock;
// The map is never destroyed, so a message handled while the process exits still finds it.
std::unordered_map<HWND, Field>& Fields() {
  static auto* fields = new std::unordered_map<HWND, Field>;
  return *fields;
}

// Returns a copy; a window without an entry gets the defaults, and no entry is made for it.
Field Get(HWND w) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = Fields().find(w);
  return it == Fields().end() ? Field{} : it->second;
}

void Put(HWND w, const Field& f) {
  std::lock_guard<std::mutex> g(g_lock);
  Fields()[w] = f;
}

std::u16string Text(HWND w) {
  const int n = GetWindowTextLengthW(w);
  std::u16string s(static_cast<size_t>(n) + 1, u'\0');
  // The buffer has room for the terminator; the resize then cuts it to the count really copied,
  // which drops the terminator too.
  s.resize(static_cast<size_t>(GetWindowTextW(w, s.data(), n + 1)));
  return s;
}

// The selection kept within the text, start before end.
void Clamp(Field* f, int length) {
  // Each end is limited on its own and the two are not swapped.
  f->start = std::clamp(f->start, 0, length);
  f->end = std::clamp(f->end, 0, length);
}

// Puts `with` in place of the selection and leaves a bare caret behind it. With text "abcd" and a
// selection of 1 to 3, "X" gives "aXd" and a caret at 2. An empty `with` deletes.
void Replace(HWND w, Field f, const std::u16string& with) {
  std::u16string text = Text(w);
  Clamp(&f, static_cast<int>(text.size()));
  const int from = std::min(f.start, f.end), to = std::max(f.start, f.end);
  text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), with);
  SetWindowTextW(w, text.c_str());
  // This must follow SetWindowTextW: the WM_SETTEXT handler sets selection and scroll to 0, and
  // storing the local copy afterwards brings the scroll back and places the caret.
  f.start = f.end = from + static_cast<int>(with.size());
  Put(w, f);
  InvalidateRect(w, nullptr, TRUE);
}

// The text's width up to each character, in the field's font.
int WidthOf(HDC dc, const std::u16string& text, int count) {
  if (count <= 0) return 0;
  SIZE size{};
  GetTextExtentExPointW(dc, text.c_str(), count, 0, nullptr, nullptr, &size);
  return size.cx;
}

// The caller owns the DC: it selects `*old` back before DeleteDC, so that the field's font is not
// left selected.
HDC MeasuringDc(HWND w, const Field& f, HGDIOBJ* old) {
  HDC dc = CreateCompatibleDC(nullptr);
  *old = SelectObject(dc, f.font ? f.font : GetStockObject(SYSTEM_FONT));
  (void)w;
  return dc;
}

// The character nearest to a point of the client area.
int CaretAt(HWND w, const Field& f, int x) {
  const std::u16string text = Text(w);
  HGDIOBJ old;
  HDC dc = MeasuringDc(w, f, &old);
  RECT client;
  GetClientRect(w, &client);
  const LONG style = static_cast<LONG>(GetWindowLongW(w, GWL_STYLE));
  const int total = WidthOf(dc, text, static_cast<int>(text.size()));
  const int origin = (style & ES_RIGHT) && total < client.right - 2 * kMargin
                         ? client.right - kMargin - total
                         : kMargin - f.scroll;
  int best = 0;
  // Walks the character edges from the left and stops at the first one beyond x. A point before
  // the text gives 0, one after it gives the text's length.
  for (int i = 0; i <= static_cast<int>(text.size()); ++i) {
    if (origin + WidthOf(dc, text, i) <= x) best = i;
    else {
      // Picks the closer of the two edges around x. With edges at 10 and 20, x = 14 stays with the
      // left one and x = 16 takes the right; the middle, 15, goes left.
      if (i > 0 && x - (origin + WidthOf(dc, text, i - 1)) > origin + WidthOf(dc, text, i) - x) best = i;
      break;
    }
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return best;
}

void Paint(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  if (!dc) return;
  Field f = Get(w);
  const std::u16string text = Text(w);
  Clamp(&f, static_cast<int>(text.size()));
  RECT client;
  GetClientRect(w, &client);
  // Defaults are set before the parent is asked, so colours it sets on the DC while answering
  // WM_CTLCOLOREDIT win.
  SetTextColor(dc, 0x000000);
  SetBkMode(dc, TRANSPARENT);
  HBRUSH brush = nullptr;
  if (HWND parent = GetParent(w))
    brush = reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLOREDIT,
                                                  reinterpret_cast<WPARAM>(dc),
                                                  reinterpret_cast<LPARAM>(w)));
  FillRect(dc, &client, brush ? brush : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ old = SelectObject(dc, f.font ? f.font : GetStockObject(SYSTEM_FONT));
  const LONG style = static_cast<LONG>(GetWindowLongW(w, GWL_STYLE));
  // Room for the caret bar is taken off so that it still fits after the last character; at least 1
  // keeps a tiny window from giving zero or less.
  const int room = std::max<int>(client.right - 2 * kMargin - kCaretWidth, 1);
  const int total = WidthOf(dc, text, static_cast<int>(text.size()));
  // For a client 100 wide, room is 92. A caret at 120 with scroll 0 moves the scroll to 28, so the
  // text starts at -25 and the bar covers 95 to 97, just inside the clip.
  const int caret = WidthOf(dc, text, f.end);
  // Scrolled so that the caret stays in view.
  if (caret - f.scroll > room) f.scroll = caret - room;
  if (caret < f.scroll) f.scroll = caret;
  if (total <= room) f.scroll = 0;
  // The scroll is settled only here, while painting, so it is stored for the next paint and for
  // CaretAt.
  Put(w, f);
  int x = kMargin - f.scroll;
  if ((style & ES_RIGHT) && total <= room) x = client.right - kMargin - kCaretWidth - total;
  else if ((style & ES_CENTER) && total <= room) x = (client.right - total) / 2;
  SIZE line{};
  // The height of one "M" serves as line height, so an empty field still has a caret of full
  // height.
  GetTextExtentExPointW(dc, u"M", 1, 0, nullptr, nullptr, &line);
  const int y = std::max<int>((client.bottom - line.cy) / 2, 0);
  const RECT inside{kMargin, 0, client.right - kMargin, client.bottom};
  ExtTextOutW(dc, x, y, ETO_CLIPPED, &inside, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  if (GetFocus() == w) {
    // The caret takes the text colour, which the parent may have changed.
    const COLORREF ink = GetTextColor(dc);
    HBRUSH caretBrush = CreateSolidBrush(ink);
    const RECT bar{x + caret, y, x + caret + kCaretWidth, y + line.cy};
    RECT shown{};
    if (IntersectRect(&shown, &bar, &inside)) FillRect(dc, &shown, caretBrush);
    DeleteObject(caretBrush);
  }
  SelectObject(dc, old);
  EndPaint(w, &ps);
}

LRESULT OnKey(HWND w, WPARAM key) {
  Field f = Get(w);
  const int length = GetWindowTextLengthW(w);
  Clamp(&f, length);
  switch (key) {
    // The comparison counts as 1 for a bare caret and 0 for a selection: a caret at 3 moves to 2,
    // while a selection of 2 to 5 collapses to 2 without a further step. VK_RIGHT mirrors this at
    // the other end.
    case VK_LEFT: f.start = f.end = std::max(std::min(f.start, f.end) - (f.start == f.end), 0); break;
    case VK_RIGHT:
      f.start = f.end = std::min(std::max(f.start, f.end) + (f.start == f.end), length);
      break;
    case VK_HOME: f.start = f.end = 0; break;
    case VK_END: f.start = f.end = length; break;
    case VK_DELETE:
      // Without a selection the next character is selected and then removed; at the end of the
      // text the range stays empty.
      if (f.start == f.end && f.end < length) f.end = f.end + 1;
      Replace(w, f, u"");
      return 0;
    default: return 0;
  }
  Put(w, f);
  InvalidateRect(w, nullptr, TRUE);
  return 0;
}

LRESULT OnChar(HWND w, WPARAM ch) {
  Field f = Get(w);
  if (ch == VK_BACK) {
    Clamp(&f, GetWindowTextLengthW(w));
    // Backspace on a bare caret selects the character before it; at 0 the range stays empty and
    // nothing is removed.
    if (f.start == f.end) f.start = std::max(f.end - 1, 0);
    Replace(w, f, u"");
  } else if (ch >= 0x20 && ch != 0x7F && ch <= 0xFFFF) {
    Replace(w, f, std::u16string(1, static_cast<char16_t>(ch)));
  }
  return 0;
}

}  // namespace

PLATFORM_API LRESULT Platform_EditProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: Put(w, Field{}); return 0;
    case WM_NCDESTROY: {
      std::lock_guard<std::mutex> g(g_lock);
      Fields().erase(w);
      return 0;
    }
    case WM_SETTEXT: {
      // The default procedure stores the text first; selection and scroll belonged to the old text
      // and start again at 0.
      const LRESULT r = DefWindowProcW(w, message, wParam, lParam);
      Field f = Get(w);
      f.start = f.end = 0;
      f.scroll = 0;
      Put(w, f);
      InvalidateRect(w, nullptr, TRUE);
      return r;
    }
    case WM_CHAR: return OnChar(w, wParam);
    case WM_KEYDOWN: return OnKey(w, wParam);
    case EM_GETSEL: {
      Field f = Get(w);
      Clamp(&f, GetWindowTextLengthW(w));
      const DWORD from = static_cast<DWORD>(std::min(f.start, f.end)),
                  to = static_cast<DWORD>(std::max(f.start, f.end));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = from;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = to;
      // The result holds 16 bits for each end, so offsets above 65535 come back whole only through
      // the pointers.
      return static_cast<LRESULT>(MAKELPARAM(from, to));
    }
    case EM_SETSEL: {
      Field f = Get(w);
      const int length = GetWindowTextLengthW(w);
      // Read as signed so that -1 can be told from an offset. In a text of 5, (0, -1) selects 0 to
      // 5 and (-1, 2) leaves a caret at 2. `end` is settled first because a negative start copies
      // it.
      const auto start = static_cast<intptr_t>(wParam), end = static_cast<intptr_t>(lParam);
      f.end = end < 0 ? length : static_cast<int>(std::min<intptr_t>(end, length));
      f.start = start < 0 ? f.end : static_cast<int>(std::min<intptr_t>(start, length));
      Put(w, f);
      InvalidateRect(w, nullptr, TRUE);
      return 0;
    }
    case WM_SETFONT: {
      Field f = Get(w);
      // Only the handle is kept; the field never deletes the font, so it must stay valid while it
      // is set here.
      f.font = reinterpret_cast<HFONT>(wParam);
      Put(w, f);
      if (lParam) InvalidateRect(w, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(Get(w).font);
    case WM_LBUTTONDOWN: {
      SetFocus(w);
      Field f = Get(w);
      f.start = f.end = CaretAt(w, f, GET_X_LPARAM(lParam));
      Put(w, f);
      InvalidateRect(w, nullptr, TRUE);
      return 0;
    }
    case WM_SETFOCUS:
    // Focus decides whether Paint draws the caret, so both changes need a repaint.
    case WM_KILLFOCUS: InvalidateRect(w, nullptr, FALSE); return 0;
    case WM_ERASEBKGND: return 1;  // the paint fills the field
    case WM_PAINT: Paint(w); return 0;
  }
  return DefWindowProcW(w, message, wParam, lParam);
}
