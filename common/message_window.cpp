/*
 * Shows one modal window made of a background picture and image buttons, and returns the id of the
 * button chosen. GenMsgWnd_DoModal publishes its state in g_state, reads the layout, creates the
 * window and runs a message loop of its own. That loop handles taps, keys and painting directly,
 * while the window procedure finds the same state through g_state for messages that reach it
 * another way. Choosing a button stores its id and posts WM_DESTROY, which the loop takes as its
 * signal to end; the window is destroyed after that, and then its images are released.
 */
#include "common/message_window.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/rect_fields.h"
#include "kit/bitmap_file.h"
#include "kit/pkg.h"
#include "kit/text_table.h"
#include "kit/zeroed.h"
#include "platform/platform.h"

namespace {

constexpr DWORD kFlashMs = 100;
// White pixels of a pressed image are not drawn, so what is already on the window shows through
// them.
constexpr COLORREF kKeyColour = 0xFFFFFF;
constexpr DWORD kDialogModalFrame = 0x00000001;

struct Button {
  int32_t id;
  RECT rect;
  // 0 when no key chooses the button; KeyTest skips such buttons.
  int32_t key;
  kit::DibHeader* upHeader;
  HBITMAP up;
  kit::DibHeader* downHeader;
  HBITMAP down;
};

// Made zero-filled, so a null bitmap means "not loaded"; Flash and Release rely on that.
struct GenMsgWndState {
  GenMsgWndState* self;
  int32_t result;
  RECT rect;
  kit::DibHeader* backgroundHeader;
  HBITMAP background;
  HWND window;
  HDC memoryDc;
  HINSTANCE instance;
  int32_t buttonCount;
  Button buttons[kMsgWndButtons];
};

// Non-null from the start of a call to its end. It is both the guard that admits one window at a
// time and the window procedure's way to the state.
std::atomic<GenMsgWndState*> g_state{nullptr};

bool Starts(const char* line, const char* key) { return std::strncmp(line, key, std::strlen(key)) == 0; }

// A missing field leaves the destination as it was, which is empty after the parser's clearing.
// strncpy writes no terminator when the field fills the space, so the last byte is set by hand: a
// 64-byte name keeps 63 characters.
void CopyName(char* dest, size_t size, const char* field) {
  if (!field) return;
  std::strncpy(dest, field, size - 1);
  dest[size - 1] = '\0';
}

// The folder or package of the layout: its path up to its last backslash
// or comma (that character kept).
std::string PlaceOf(const char* layout) {
  const std::string path(layout);
  // "\Skin\Box.pkg,Ask" gives "\Skin\Box.pkg,", so an image name can be appended directly. A path
  // with neither character gives an empty place.
  const size_t cut = path.find_last_of("\\,");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool LoadImage(kit::PkgArchive** cache, const std::string& path, HDC dc, kit::DibHeader** header,
               HBITMAP* bitmap, int32_t* width, int32_t* height) {
  if (path.size() >= static_cast<size_t>(kit::kPkgPathMax)) return false;
  return kit::Bitmap_LoadFile(cache, path.c_str(), dc, header, bitmap, width, height) == 1 && *bitmap;
}

// Shows the press before the window closes. With a down image it is drawn over the button and the
// thread sleeps 100 ms so that it can be seen; without one the button's rectangle is inverted and
// there is no pause.
void Flash(GenMsgWndState* s, const Button& b) {
  HDC dc = GetDC(s->window);
  if (!dc) return;
  if (b.down) {
    HGDIOBJ old = SelectObject(s->memoryDc, b.down);
    const int32_t w = kit::Bitmap_Width(b.downHeader), h = kit::Bitmap_Height(b.downHeader);
    TransparentBlt(dc, b.rect.left, b.rect.top, w, h, s->memoryDc, 0, 0, w, h, kKeyColour);
    // The old bitmap goes back in, since a bitmap still selected into a DC cannot be deleted
    // later.
    SelectObject(s->memoryDc, old);
    ReleaseDC(s->window, dc);
    Sleep(kFlashMs);
    return;
  }
  PatBlt(dc, b.rect.left, b.rect.top, b.rect.right - b.rect.left, b.rect.bottom - b.rect.top, DSTINVERT);
  ReleaseDC(s->window, dc);
}

void Choose(GenMsgWndState* s, const Button& b) {
  Flash(s, b);
  s->result = b.id;
  // Posted, not destroyed here: the window still exists when the loop reads this message and
  // stops, and GenMsgWnd_DoModal then destroys it itself.
  PostMessageW(s->window, WM_DESTROY, 0, 0);
}

// The first button containing the point wins where two overlap, and the right and bottom edges
// count as outside. A tap on no button only asks for a repaint.
void ClickTest(GenMsgWndState* s, LPARAM point) {
  const POINT p{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  for (int32_t i = 0; i < s->buttonCount; ++i)
    if (PtInRect(&s->buttons[i].rect, p)) {
      Choose(s, s->buttons[i]);
      return;
    }
  InvalidateRect(s->window, nullptr, FALSE);
}

void KeyTest(GenMsgWndState* s, WPARAM key) {
  for (int32_t i = 0; i < s->buttonCount; ++i)
    if (s->buttons[i].key != 0 && static_cast<WPARAM>(s->buttons[i].key) == key) {
      Choose(s, s->buttons[i]);
      return;
    }
}

void Paint(GenMsgWndState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(s->window, &ps);
  if (!dc) return;
  RECT client;
  GetClientRect(s->window, &client);
  HGDIOBJ old = SelectObject(s->memoryDc, s->background);
  BitBlt(dc, 0, 0, client.right, client.bottom, s->memoryDc, 0, 0, SRCCOPY);
  SelectObject(s->memoryDc, old);
  EndPaint(s->window, &ps);
}

LRESULT GenMsgWnd_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  GenMsgWndState* s = g_state.load();
  switch (message) {
    case WM_KEYDOWN:
      if (s && s->window == window) KeyTest(s, wParam);
      return 0;
    case WM_LBUTTONDOWN:
      if (s && s->window == window) ClickTest(s, lParam);
      return 0;
    // WM_DESTROY posts no quit message, as that would end the caller's loops too.
    case WM_CREATE:
    case WM_DESTROY:
    case WM_SIZE:
    case WM_COMMAND:
      return 0;
    case WM_PAINT:
      // UpdateWindow sends WM_PAINT straight here, past the modal loop. Until the window handle is
      // stored in the state, the comparison fails and the default handling applies.
      if (s && s->window == window) Paint(s);
      else DefWindowProcW(window, message, wParam, lParam);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Fills the state from "<layout>.T" and the images beside it. On failure, what was already loaded
// stays in the state for Release to free.
bool ReadLayout(GenMsgWndState* s, const char* layout, kit::PkgArchive** cache) {
  const std::string path = std::string(layout) + ".T";
  if (path.size() >= static_cast<size_t>(kit::kPkgPathMax)) return false;
  *cache = kit::Pkg_Open(*cache, path.c_str(), "rb");
  if (!*cache || (*cache)->current < 0) return false;
  // One zeroed byte more than is read, so a text of the full 2,048 bytes still ends in a
  // terminator.
  char text[kMsgWndLayoutBytes + 1] = {};
  if (kit::Pkg_Read(*cache, nullptr, -1, text, kMsgWndLayoutBytes) < 0) return false;
  MsgWndLayoutEntries entries{};
  GenMsgWnd_ParseLayout(text, &entries);
  if (!entries.background[0]) return false;
  const std::string place = PlaceOf(layout);
  int32_t w = 0, h = 0;
  if (!LoadImage(cache, place + entries.background, s->memoryDc, &s->backgroundHeader, &s->background, &w, &h))
    return false;
  s->rect = entries.all;
  // The background's size replaces the width and height of "All": a place of 40, 60 with a 240 x
  // 120 picture gives right 280 and bottom 180.
  s->rect.right = s->rect.left + w;
  s->rect.bottom = s->rect.top + h;
  s->buttonCount = entries.buttonCount;
  for (int32_t i = 0; i < entries.buttonCount; ++i) {
    const MsgWndButtonEntry& in = entries.buttons[i];
    Button& b = s->buttons[i];
    b.id = in.id;
    b.key = in.key;
    b.rect = in.rect;
    if (!in.image[0]) continue;
    int32_t bw = 0, bh = 0;
    // Image "Yes" loads "Yes.B" and "Yes_D.B". The up image sets the button's tap area; if it does
    // not load, the layout's rectangle stays.
    if (LoadImage(cache, place + in.image + ".B", s->memoryDc, &b.upHeader, &b.up, &bw, &bh)) {
      b.rect.right = b.rect.left + bw;
      b.rect.bottom = b.rect.top + bh;
    }
    LoadImage(cache, place + in.image + "_D.B", s->memoryDc, &b.downHeader, &b.down, nullptr, nullptr);
  }
  return true;
}

// Call only once the window is gone, because Paint draws from these bitmaps. Unused button slots
// are all null and are passed over.
void Release(GenMsgWndState* s) {
  for (Button& b : s->buttons) {
    if (b.up) kit::Bitmap_Free(&b.upHeader, &b.up);
    if (b.down) kit::Bitmap_Free(&b.downHeader, &b.down);
  }
  if (s->background) kit::Bitmap_Free(&s->backgroundHeader, &s->background);
  if (s->memoryDc) DeleteDC(s->memoryDc);
}

}  // namespace

void GenMsgWnd_ParseLayout(char* text, MsgWndLayoutEntries* entries) {
  *entries = MsgWndLayoutEntries{};
  for (char* line = text; line;) {
    char* next = kit::Tok_NextLine(line);
    char* cursor = line;
    if (Starts(line, "All")) {
      kit::Tok_NextField(&cursor);
      TField_ReadRectXYWH(&entries->all, &cursor);
    } else if (Starts(line, "Btn_")) {
      kit::Tok_NextField(&cursor);
      if (entries->buttonCount < kMsgWndButtons) {
        MsgWndButtonEntry& b = entries->buttons[entries->buttonCount++];
        CopyName(b.image, sizeof b.image, kit::Tok_NextField(&cursor));
        const char* id = kit::Tok_NextField(&cursor);
        const char* key = id ? kit::Tok_NextField(&cursor) : nullptr;
        b.id = id ? kit::Tok_Int(id) : 0;
        b.key = key ? kit::Tok_Int(key) : 0;
        TField_ReadRectXYWH(&b.rect, &cursor);
      }
    } else if (Starts(line, "Bmp_File")) {
      kit::Tok_NextField(&cursor);
      CopyName(entries->background, sizeof entries->background, kit::Tok_NextField(&cursor));
    }
    line = next;
  }
}

int32_t GenMsgWnd_DoModal(HINSTANCE instance, HWND parent, const char* layout, intptr_t) {
  if (!layout) return -1;
  auto* s = kit::Zeroed<GenMsgWndState>();
  if (!s) return -1;
  GenMsgWndState* none = nullptr;
  if (!g_state.compare_exchange_strong(none, s)) {  // one window at a time
    std::free(s);
    return -1;
  }
  s->self = s;
  s->instance = instance;
  s->result = -1;
  WNDCLASSW c{};
  c.style = CS_HREDRAW | CS_VREDRAW;
  c.lpfnWndProc = GenMsgWnd_WndProc;
  c.hInstance = instance;
  c.lpszClassName = kMsgWndClass;
  const bool registered = RegisterClassW(&c) != 0;
  s->memoryDc = CreateCompatibleDC(nullptr);
  kit::PkgArchive* cache = nullptr;
  const bool read = registered && s->memoryDc && ReadLayout(s, layout, &cache);
  // The images are in memory by now, so the package need not stay open while the window shows.
  cache = kit::Pkg_Close(cache);
  if (read) {
    // WS_CHILD needs a parent, so without an owner the window is a popup. Its real place and size
    // come from MoveWindow below.
    HWND owner = parent ? parent : GetFocus();
    s->window = CreateWindowExW(kDialogModalFrame, kMsgWndClass, u"",
                                (owner ? WS_CHILD : WS_POPUP) | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance, nullptr);
  }
  bool quit = false;
  int quitCode = 0;
  // The window that has the keys now gets them back once the window is
  // gone: destroying the focused window leaves no window focused, and the
  // keys of the list that asked (its arrows, OK, its delete key) would go
  // nowhere until a tap.
  const HWND focused = GetFocus();
  if (s->window) {
    MoveWindow(s->window, s->rect.left, s->rect.top, s->rect.right - s->rect.left,
               s->rect.bottom - s->rect.top, TRUE);
    ShowWindow(s->window, SW_SHOW);
    UpdateWindow(s->window);
    SetFocus(s->window);
    InvalidateRect(s->window, nullptr, TRUE);
    MSG m;
    for (;;) {
      const BOOL got = GetMessageW(&m, nullptr, 0, 0);
      if (got == 0) {
        quit = true;
        quitCode = static_cast<int>(m.wParam);
        break;
      }
      if (got < 0) break;
      const bool mine = m.hwnd == s->window;
      if (mine && m.message == WM_DESTROY) break;
      if (m.message == WM_PAINT && mine) {
        Paint(s);
        continue;
      }
      if (m.message == WM_TIMER) InvalidateRect(s->window, nullptr, FALSE);
      if (mine && m.message == WM_LBUTTONDOWN) {
        // Without the continue, dispatching would bring the same tap to the procedure and choose
        // the button twice.
        ClickTest(s, m.lParam);
        continue;
      }
      if (mine && m.message == WM_KEYDOWN) {
        KeyTest(s, m.wParam);
        continue;
      }
      const bool pen = m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP ||
                       m.message == WM_LBUTTONDBLCLK || m.message == WM_MOUSEMOVE;
      if (pen && !mine) continue;  // the window is modal
      TranslateMessage(&m);
      DispatchMessageW(&m);
      // A window beneath whose procedure leaves its painting to its own
      // loop (a dialog's) stays invalid while this loop runs: validated
      // here, or its paint would come again at once for ever, ahead of
      // every timer, and the thread would spin.
      if (m.message == WM_PAINT && GetUpdateRect(m.hwnd, nullptr, FALSE)) DefWindowProcW(m.hwnd, WM_PAINT, 0, 0);
    }
    DestroyWindow(s->window);
    // The nested loop may have let that window be destroyed meanwhile, hence the check.
    if (focused && IsWindow(focused)) SetFocus(focused);
  }
  const int32_t result = s->result;
  Release(s);
  // Unregistered before g_state is cleared, so the next call admitted can register the same class
  // name.
  if (registered) UnregisterClassW(kMsgWndClass, instance);
  g_state.store(nullptr);
  std::free(s);
  if (quit) PostQuitMessage(quitCode);
  return result;
}
