/*
 * Wraps an edit window behind calls that read, set and clear its text. Under the Arabic code page
 * the text is kept in the control's own buffer, ending in a one-space placeholder, and the window
 * shows a shaped copy; otherwise the window itself holds the text. Typed characters for the own
 * buffer go through EditCtl_OnCharOwn, which edits it and hands it to EditCtl_SetTextWide for
 * display. The window class must be registered before such windows are created.
 */
#include "dialogs/form/edit_ctl.h"

#include <algorithm>
#include <cstring>

#include "dialogs/records/dialog_text.h"
#include "kit/code_page.h"
#include "kit/zeroed.h"

namespace {

bool OwnText() { return Dlg_CodePage() == kit::kCodePageArabic; }

// Stops at max, so a buffer without a terminator is not read past its end.
size_t WideLength(const WCHAR* text, size_t max) {
  size_t n = 0;
  while (n < max && text[n]) ++n;
  return n;
}

}  // namespace

EditCtl* EditCtl_Create(MsgDlgHandle* owner) {
  auto* e = kit::Zeroed<EditCtl>();
  if (!e) return nullptr;
  e->owner = owner;
  // The own buffer starts with its placeholder, the same state EditCtl_Clear restores.
  e->own[0] = u' ';
  return e;
}

// Frees the record alone; the window is not destroyed here.
void EditCtl_Free(EditCtl* e) { std::free(e); }

void EditCtl_Show(EditCtl* e) {
  if (e && e->window && !IsWindowVisible(e->window)) ShowWindow(e->window, SW_SHOW);
}

int32_t EditCtl_Hide(EditCtl* e) {
  if (e && e->window && IsWindowVisible(e->window)) ShowWindow(e->window, SW_HIDE);
  return 0;
}

bool EditCtl_Visible(const EditCtl* e) { return e && e->window && IsWindowVisible(e->window); }

int32_t EditCtl_GetTextWide(EditCtl* e, WCHAR* out, int32_t max) {
  if (!out || max <= 0) return 0;
  out[0] = 0;
  // One place is kept for the terminator: max 10 gives at most 9 characters.
  const int32_t limit = std::min(max, kEditTextChars) - 1;
  if (!e || limit <= 0) return 0;
  if (OwnText()) {
    const size_t n = std::min<size_t>(WideLength(e->own, kEditOwnChars), static_cast<size_t>(limit));
    std::memcpy(out, e->own, n * sizeof(WCHAR));
    out[n] = 0;
    return static_cast<int32_t>(n);
  }
  if (!e->window) return 0;
  return GetWindowTextW(e->window, out, limit + 1);
}

int32_t EditCtl_GetTextAnsi(EditCtl* e, char* out, int32_t max) {
  if (!out || max <= 0) return 0;
  out[0] = '\0';
  const int32_t limit = std::min(max, kEditTextChars) - 1;
  if (!e || limit <= 0) return 0;
  WCHAR wide[kEditOwnChars] = {};
  if (OwnText()) {
    // The own buffer without its placeholder.
    const size_t n = WideLength(e->own, kEditOwnChars);
    // With "AB " n is 3 and two characters are copied; the zeroed array supplies the terminator.
    std::memcpy(wide, e->own, (n ? n - 1 : 0) * sizeof(WCHAR));
  } else if (e->window) {
    GetWindowTextW(e->window, wide, limit + 1);
  } else {
    return 0;
  }
  Dlg_ToAnsi(wide, out, static_cast<size_t>(limit) + 1);
  return OwnText() ? limit : static_cast<int32_t>(std::strlen(out));
}

int32_t EditCtl_SetTextWide(EditCtl* e, const WCHAR* text) {
  if (!e) return 1;
  if (!text) text = u"";
  if (OwnText()) {
    const size_t n = std::min<size_t>(WideLength(text, kEditOwnChars), kEditOwnChars - 1);
    // EditCtl_OnCharOwn passes the buffer itself, which needs no copy; memmove also covers text
    // from inside it.
    if (text != e->own) std::memmove(e->own, text, n * sizeof(WCHAR));
    e->own[n] = 0;
    if (e->window && g_dlg.api) {
      // Shaping goes to a separate array so that the own buffer keeps the unshaped text for
      // editing and reading.
      WCHAR shaped[kit::kCodePageText] = {};
      g_dlg.api->Arabic_Shape(e->own, shaped);
      g_dlg.api->WinText_SetWide(g_dlg.core->engine, e->window, shaped);
    }
    return 1;
  }
  if (!e->window) return 1;
  SetWindowTextW(e->window, text);
  int32_t length = static_cast<int32_t>(WideLength(text, kEditTextChars));
  // The caret goes before a trailing space: "AB " puts it at 2.
  if (length > 0 && text[length - 1] == u' ') --length;
  SendMessageW(e->window, EM_SETSEL, static_cast<WPARAM>(length), static_cast<LPARAM>(length));
  return 1;
}

// Edits happen just before the placeholder: "AB " with C typed becomes "ABC ", and backspace on
// "AB " leaves "A ".
int32_t EditCtl_OnCharOwn(EditCtl* e, const MSG* m) {
  if (!e || !m) return 0;
  const size_t n = WideLength(e->own, kEditOwnChars);
  const WCHAR c = static_cast<WCHAR>(m->wParam);
  if (c == VK_BACK) {
    // At length 1 only the placeholder is left, so backspace does nothing.
    if (n >= 2) {
      e->own[n - 2] = e->own[n - 1];
      e->own[n - 1] = 0;
    }
  } else if (n >= 1 && n + 1 < kEditOwnChars) {
    e->own[n] = e->own[n - 1];
    e->own[n - 1] = c;
    e->own[n + 1] = 0;
  }
  EditCtl_SetTextWide(e, e->own);
  if (e->window) SendMessageW(e->window, EM_GETSEL, 0, 0);
  return 0;
}

// The own buffer needs its placeholder, because EditCtl_OnCharOwn inserts nothing into an empty
// one.
void EditCtl_Clear(EditCtl* e) { EditCtl_SetTextWide(e, OwnText() ? u" " : u""); }

bool EditCtl_HasFocus(const EditCtl* e) { return e && e->window && GetFocus() == e->window; }

LRESULT EditCtl_Send(EditCtl* e, UINT message, WPARAM wParam, LPARAM lParam) {
  return e && e->window ? SendMessageW(e->window, message, wParam, lParam) : 0;
}

// Relies on systemEdit, which EditClass_Register stores before the class can be used.
LRESULT EditSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(g_dlg.systemEdit, window, message, wParam, lParam);
}

bool EditClass_Register(HINSTANCE instance) {
  WNDCLASSW info{};
  if (!GetClassInfoW(nullptr, u"Edit", &info)) return false;
  // Saved before it is replaced, or the new procedure would have nothing to forward to. The rest
  // of the system class, its extra window bytes included, is kept because that procedure depends
  // on it.
  g_dlg.systemEdit = info.lpfnWndProc;
  info.lpfnWndProc = EditSubclassProc;
  info.hInstance = instance;
  info.lpszClassName = kEditClass;
  return RegisterClassW(&info) != 0;
}

// Windows of the class must be destroyed first, or the system refuses to unregister it.
void EditClass_Unregister(HINSTANCE instance) { UnregisterClassW(kEditClass, instance); }
