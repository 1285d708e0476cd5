// The steps every list dialog takes alike: the order its messages are
// handled in (its window's paint, the form's key routing, then keys,
// characters and pen taps on its window), a pen tap (OK and Cancel act
// as their keys, buttons of the dialog's own come next, then the list takes
// the tap and the focus, the count label is drawn again, and a double tap on
// a row is OK; otherwise the dialog is repainted; on a form without a list
// the tap puts the keyboard away), the keys of a dialog
// with an edit (the plus key, OK and Cancel, the edit's own keys, the
// dialog's own keys, then the list's), and the loading of its rows (the
// list and the module's rows emptied, a row added, the first selected).
//
// Threads: the window thread (the modal loop's messages); no busy word of
// its own: each dialog keeps its own.
//
// Templates over the dialog record, which has the members every list
// dialog has (form, window, list, ok, cancel): the steps stay typed, and a
// dialog names only what it does differently.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dialogs/form/common_skin.h"
#include "dialogs/form/dialog_form.h"
#include "dialogs/form/edit_ctl.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/records/result_rows.h"
#include "dialogs/skin/dialog_paint.h"
#include "dialogs/skin/skin_button.h"

inline constexpr int32_t kListHitRow = 3;  // a row with data (ListCtl_HitTest)
inline constexpr UINT kListHoldBeep = 64;  // MB_ICONASTERISK: the press is held
// A typed character goes on to a dialog's edit while its text is at most
// 30 bytes (shorter than this).
inline constexpr int32_t kListEditTextMax = 31;
// The search edits (the road and name queries, the select-map dialog) hold
// at most 30 bytes: a character goes on only while the text with it still
// fits, so the 31st byte is refused. (The rule could also be read as "while
// the text is shorter than 31 bytes", which lets a 31st byte in; the
// searches read at most 30, so the edit keeps no more.)
inline constexpr int32_t kSearchEditTextMax = 30;

template <class Dialog>
struct ListDialogSteps {
  void (*ok)(Dialog*) = nullptr;      // the OK button, and a double tap on a row
  void (*cancel)(Dialog*) = nullptr;  // the Cancel button
  // The count label after the list moved, or none.
  void (*count)(Dialog*) = nullptr;
  // Buttons of the dialog's own, tried before the list: 0 when one took
  // the tap, 1 when none did.
  int32_t (*ownButtons)(Dialog*, POINT) = nullptr;
  // A tap on a row, before the double tap is looked at (a long press
  // starts there), or none.
  void (*rowTapped)(Dialog*) = nullptr;
  bool okCancelButtons = true;  // false: the dialog's own buttons only
  // false: a form without a list; a tap elsewhere on it puts the keyboard
  // away (it covers the form's OK and Cancel) and goes on otherwise.
  bool listTaps = true;
  bool doubleTapOk = true;
  // Keys: the host's plus key types "+" into the focused edit.
  bool plusKey = false;
  // A key of the dialog's own, tried when the edit has no focus and before
  // the list's keys: 0 when it took the key, 1 when not.
  int32_t (*ownKey)(Dialog*, int32_t key) = nullptr;
  bool repaintAfterListKey = true;
  int32_t buttonChars = 1;  // what the OK and Cancel keys' characters return
};

// A pen tap (WM_LBUTTONDOWN, WM_LBUTTONDBLCLK) on a list dialog: 0 when it
// was taken, 1 when it goes on to the modal loop.
template <class Dialog>
int32_t ListDialog_Tap(Dialog* d, const MSG* m, const ListDialogSteps<Dialog>& steps) {
  if (m->hwnd != d->window) return 1;
  if (steps.okCancelButtons) {
    if (const int32_t button = DlgForm_OkOrCancel(&d->ok, &d->cancel, m); button != 0) {
      if (button == 1 && steps.ok) steps.ok(d);
      if (button == 2 && steps.cancel) steps.cancel(d);
      return 0;
    }
  }
  if (steps.ownButtons && steps.ownButtons(d, POINT{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)}) == 0)
    return 0;
  if (!steps.listTaps) return DlgForm_PutKeyboardAway(d->form) == 1 ? 0 : 1;
  const int32_t hit = DlgForm_ListTap(d->form, d->window, &d->list, m);
  if (hit == 0) return 1;
  if (steps.count) steps.count(d);
  if (hit == kListHitRow && steps.rowTapped) steps.rowTapped(d);
  if (m->message == WM_LBUTTONDBLCLK && hit == kListHitRow && steps.doubleTapOk && steps.ok)
    steps.ok(d);
  else
    InvalidateRect(d->window, nullptr, FALSE);
  return 0;
}

// A press held on a row (the dialog's `hold`, set by a row tap, cleared
// when the pen lifts), counted by the dialog's timer: a beep at the second
// tick, `held` (the delete question) at the third. 1: the timer goes on.
template <class Dialog>
int32_t ListDialog_HoldTick(Dialog* d, void (*held)(Dialog*)) {
  if (d->hold <= 0) return 1;
  if (++d->hold == 2) {
    MessageBeep(kListHoldBeep);
  } else if (d->hold >= 3) {
    d->hold = 0;
    held(d);
  }
  return 1;
}

// The dialog's edit (its member `edit`), or null for a dialog without one.
template <class Dialog>
EditCtl* ListDialog_Edit(Dialog* d) {
  if constexpr (requires { d->edit; }) return d->edit;
  else return nullptr;
}

template <class Dialog>
bool ListDialog_EditFocused(Dialog* d) {
  if constexpr (requires { d->edit; }) return DlgForm_HasFocus(d->form, d->edit) == 1;
  else return false;
}

// A key pressed (WM_KEYDOWN): 0 when taken, 1 when it goes on to the
// focused edit.
template <class Dialog>
int32_t ListDialog_KeyDown(Dialog* d, const MSG* m, const ListDialogSteps<Dialog>& keys) {
  const int32_t key = static_cast<int32_t>(m->wParam);
  const bool typing = ListDialog_EditFocused(d);
  const MsgDlgHostContext* host = g_dlg.handle ? g_dlg.handle->host : nullptr;
  if (keys.plusKey && typing && host && host->plusKey > 0 && key == host->plusKey) {
    EditCtl_Send(ListDialog_Edit(d), WM_CHAR, u'+', 1);
    return 0;
  }
  if (key == VK_RETURN || (d->ok.button.key >= 0 && key == d->ok.button.key)) {
    if (keys.ok) keys.ok(d);
    return 0;
  }
  if (key == VK_ESCAPE || (d->cancel.button.key >= 0 && key == d->cancel.button.key)) {
    if (keys.cancel) keys.cancel(d);
    return 0;
  }
  if (typing) return 1;
  if (keys.ownKey && keys.ownKey(d, key) == 0) return 0;
  DlgForm_OnListKey(d->form, ListDialog_Edit(d), &d->list, m);
  if (keys.count) keys.count(d);
  if (keys.repaintAfterListKey) InvalidateRect(d->window, nullptr, FALSE);
  return 0;
}

// A character (WM_CHAR): Enter and Esc typed into the edit are OK and
// Cancel (elsewhere they are swallowed: 0), the OK and Cancel keys'
// characters return `buttonChars`; -1 for any other character, which the
// dialog handles itself.
template <class Dialog>
int32_t ListDialog_Char(Dialog* d, const MSG* m, const ListDialogSteps<Dialog>& keys) {
  const WPARAM c = m->wParam;
  if (c == VK_RETURN || c == VK_ESCAPE) {
    if (!ListDialog_EditFocused(d)) return 0;
    void (*step)(Dialog*) = c == VK_RETURN ? keys.ok : keys.cancel;
    if (step) step(d);
    return 0;
  }
  const int32_t code = static_cast<int32_t>(c);
  if ((d->ok.button.key > 0 && code == d->ok.button.key) || (d->cancel.button.key > 0 && code == d->cancel.button.key))
    return keys.buttonChars;
  return -1;
}

// Whether a typed character goes on to the edit: Backspace always, any
// other while the edit's text is shorter than `maxBytes`. 1 or 0.
template <class Dialog>
int32_t ListDialog_CharFits(Dialog* d, const MSG* m, int32_t maxBytes) {
  if (m->wParam == VK_BACK) return 1;
  char text[kEditTextChars];
  return EditCtl_GetTextAnsi(d->edit, text, sizeof text) < maxBytes ? 1 : 0;
}

// Whether a typed character goes on to the edit: Backspace always, any
// other while the text with it (its bytes in the map's code page) holds at
// most `maxBytes`. 1 or 0.
template <class Dialog>
int32_t ListDialog_CharFitsWithin(Dialog* d, const MSG* m, int32_t maxBytes) {
  if (m->wParam == VK_BACK) return 1;
  char text[kEditTextChars];
  const WCHAR typed[2] = {static_cast<WCHAR>(m->wParam), 0};
  char bytes[8] = {};
  Dlg_ToAnsi(typed, bytes, sizeof bytes);
  const int32_t width = std::max<int32_t>(1, static_cast<int32_t>(std::strlen(bytes)));
  return EditCtl_GetTextAnsi(d->edit, text, sizeof text) + width <= maxBytes ? 1 : 0;
}

// Loading the rows: the list and the module's result rows emptied.
template <class Dialog>
void ListDialog_ClearRows(Dialog* d) {
  if (g_dlg.api) g_dlg.api->ListCtl_Clear(&d->list.list);
  ResultRows_Reset(g_dlg.rows, &d->rowCount);
}

// The next of the module's result rows, zeroed, for a place (no distance)
// and the caller's number; the caller keeps the count within the rows.
template <class Dialog>
ResultRow& ListDialog_NewRow(Dialog* d, int32_t extra, float x, float y) {
  ResultRow& row = g_dlg.rows[d->rowCount++];
  std::memset(&row, 0, sizeof row);
  row.distance = -1.0f;
  row.x = x;
  row.y = y;
  row.extra = extra;
  return row;
}

// The first row selected, when there is one.
template <class Dialog>
void ListDialog_SelectFirst(Dialog* d) {
  if (g_dlg.api && d->rowCount > 0) g_dlg.api->ListCtl_SetSel(&d->list.list, 0);
}

// The paint of a list dialog: its frame (layout, Cancel, OK and list), the
// common skin, a button of its own when given and shown, then `extra` (a
// meter), and the frame ended. 1.
template <class Dialog>
int32_t ListDialog_Paint(Dialog* d, SkinButton* own = nullptr, void (*extra)(Dialog*, HDC) = nullptr) {
  HDC dc = Dlg_BeginPaint(nullptr, d->form, d->window, &d->layout, &d->cancel, &d->ok, &d->list);
  if (dc) {
    CommonSkin_Draw(dc);
    if (own) SkinButton_DrawIfShown(own, dc);
    if (extra) extra(d, dc);
  }
  Dlg_EndPaint(d->form, d->window, &d->layout);
  return 1;
}

template <class Dialog>
struct ListDialogHandlers {
  void (*paint)(Dialog*) = nullptr;  // the dialog's repaint
  int32_t (*keyDown)(Dialog*, const MSG*) = nullptr;
  int32_t (*character)(Dialog*, const MSG*) = nullptr;
  int32_t (*tap)(Dialog*, const MSG*) = nullptr;  // on the dialog's window only
  // Keys and taps the handlers above do not take, by these steps, or none.
  const ListDialogSteps<Dialog>* steps = nullptr;
};

// A message of the modal loop to a list dialog: 0 consumed, any other
// value lets the loop translate and dispatch it (a character reaches the
// edit only so).
template <class Dialog>
int32_t ListDialog_OnMessage(Dialog* d, const MSG* m, const ListDialogHandlers<Dialog>& h) {
  if (m->message == WM_PAINT && m->hwnd == d->window) {
    if (h.paint) h.paint(d);
    return 0;
  }
  if (DlgForm_OnKey(d->form, m) == 0) return 0;
  switch (m->message) {
    case WM_KEYDOWN: return h.keyDown ? h.keyDown(d, m) : h.steps ? ListDialog_KeyDown(d, m, *h.steps) : 1;
    case WM_CHAR: return h.character ? h.character(d, m) : 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (m->hwnd != d->window) return 1;
      return h.tap ? h.tap(d, m) : h.steps ? ListDialog_Tap(d, m, *h.steps) : 1;
  }
  return 1;
}
