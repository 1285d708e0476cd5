/*
 * Keeps track of which control of a dialog has the focus and routes its keys, taps and on-screen
 * keyboard. Controls are registered in a ring and focus is an index into it, -1 for none; moving
 * the focus to a control of positive kind shows the input method, to another kind hides it.
 * Messages go through DlgForm_OnKey, which handles a focused text field first and then offers
 * mouse messages to the key and control cells. Control cells act on the list last passed to
 * DlgForm_OnListKey, and on the form's primary edit.
 */
#include "dialogs/form/dialog_form.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dialogs/form/edit_ctl.h"
#include "dialogs/form/ime_link.h"
#include "dialogs/skin/dialog_paint.h"
#include "dialogs/skin/skin_button.h"
#include "kit/zeroed.h"
#include "panel/oprt_api.h"

namespace {

constexpr WPARAM kKeyIgnored = 92;

// Three display values switch a cell off for taps: 0, -1 and -2.
bool Usable(const DlgCell& c) { return c.display != 0 && c.display != -1 && c.display != -2; }

// The macros keep the sign, so points left of or above the client area stay negative.
POINT PointOf(const MSG* m) { return POINT{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)}; }

}  // namespace

// Returns null when memory runs out. Without a module the form has no edits and no primary edit,
// so later code tests that pointer.
DlgForm* DlgForm_Create(MsgDlgHandle* owner, DlgRepaintFn repaint) {
  auto* f = kit::Zeroed<DlgForm>();
  if (!f) return nullptr;
  f->owner = owner;
  f->repaint = repaint;
  f->keyboardMode = 1;
  f->focus = -1;
  if (MsgDlgModule* m = g_dlg.module) {
    m->mainForm.repaint = repaint;
    for (int e = 0; e < kDlgEdits; ++e) {
      // A plain copy, so it shares the brush handle with the main form; DlgForm_Free leaves
      // brushes alone for that reason.
      f->edits[e] = m->mainForm.edits[e];
      f->edits[e].keyboard[0] = '\0';
    }
    f->primaryEdit = m->edits[0];
  }
  return f;
}

void DlgForm_FreeCells(DlgForm* f) {
  for (DlgCell& c : f->cells)
    for (DlgImage* image : {&c.up, &c.down, &c.select}) Dlg_FreeImage(image);
}

void DlgForm_Free(DlgForm* f) {
  if (!f) return;
  MsgDlgModule* m = g_dlg.module;
  // Cleared only if it is still this form's callback, so that a form created later with another
  // one keeps its own.
  if (m && m->mainForm.repaint == f->repaint) m->mainForm.repaint = nullptr;
  // Takes the form, so it must come before the memory is freed.
  Ime_Hide(f);
  DlgForm_FreeCells(f);
  std::free(f);
}

// The position in the ring is the index that focus holds; entries are not removed one by one.
int32_t DlgForm_AddControl(DlgForm* f, int32_t kind, HWND window, void* object) {
  if (f->controlCount >= kDlgRing) return 0;
  f->ring[f->controlCount++] = DlgControl{kind, window, object};
  return 1;
}

// On failure the index is left untouched; a null index asks only whether the object is present.
int32_t DlgForm_FindControl(const DlgForm* f, int32_t* index, const void* object) {
  for (int32_t i = 0; i < f->controlCount; ++i)
    if (f->ring[i].object == object) {
      if (index) *index = i;
      return 1;
    }
  return 0;
}

// An object not in the ring leaves the form's focus as it was, yet the window still receives the
// system focus.
int32_t DlgForm_SetFocus(DlgForm* f, HWND window, void* object) {
  int32_t i = -1;
  if (DlgForm_FindControl(f, &i, object)) {
    f->focus = i;
    if (f->ring[i].kind > 0) Ime_Show(f, f->ring[i].window);
    else Ime_Hide(f);
  }
  if (window) SetFocus(window);
  return 1;
}

int32_t DlgForm_HasFocus(const DlgForm* f, const void* object) {
  return f->focus >= 0 && f->focus < f->controlCount && f->ring[f->focus].object == object ? 1 : 0;
}

// Messages for windows outside the ring are passed on untouched.
int32_t DlgForm_OnKey(DlgForm* f, const MSG* m) {
  int32_t i = -1;
  for (int32_t k = 0; k < f->controlCount; ++k)
    if (f->ring[k].window == m->hwnd) {
      i = k;
      break;
    }
  if (i < 0) return 1;
  const DlgControl& c = f->ring[i];
  // Must precede the focus test below, so that a field focused by this move already counts as
  // focused.
  if (c.kind > 0 && m->message == WM_MOUSEMOVE) DlgForm_SetFocus(f, c.window, c.object);
  const bool focused = c.kind > 0 && GetFocus() == c.window;
  if (m->message == WM_KEYDOWN && focused) {
    switch (m->wParam) {
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN:
      case VK_RETURN:
        // To the input method; without one the key goes on to the dialog.
        if (!g_dlg.imeWindow) return 1;
        SendMessageW(g_dlg.imeWindow, m->message, m->wParam, m->lParam);
        return 0;
      case kKeyIgnored: return 0;
      default: return 1;
    }
  }
  // These three characters are swallowed in a focused text field; others go on to the edit.
  if (m->message == WM_CHAR && focused)
    return m->wParam == '\\' || m->wParam == '\'' || m->wParam == '`' ? 0 : 1;
  if (m->message == WM_KEYDOWN || m->message == WM_CHAR) return 1;
  if (DlgForm_OnCellMessage(f, m) || DlgForm_OnCtrlCellMessage(f, m)) return 0;
  return 1;
}

// Remembers the list for the up and down control cells. The line-up key on row 0 has no row above
// it, so it moves to the edit.
int32_t DlgForm_OnListKey(DlgForm* f, EditCtl* edit, DlgList* list, const MSG* m) {
  f->currentList = &list->list;
  if (list->list.selected == 0 && m->message == WM_KEYDOWN &&
      static_cast<int32_t>(m->wParam) == list->list.keyLineUp && edit && edit->window) {
    DlgForm_SetFocus(f, edit->window, edit);
    return 1;
  }
  if (!g_dlg.api) return 0;
  const kit::MsgRecord record{m->hwnd, m->message, m->wParam, m->lParam};
  return g_dlg.api->ListCtl_OnMessage(&list->list, &record);
}

int32_t DlgForm_OnCellMessage(DlgForm* f, const MSG* m) {
  if (m->message != WM_LBUTTONDOWN && m->message != WM_LBUTTONDBLCLK) return 0;
  const POINT p = PointOf(m);
  for (DlgCell& c : f->cells) {
    // A key cell answers only with press equal to 1, a condition control cells do not have.
    if (c.kind != kCellKey || !Usable(c) || c.press != 1 || !PtInRect(&c.rect, p)) continue;
    DlgCell_Press(&c, f);
    EditCtl* edit = f->primaryEdit;
    // The second tap of a double click presses the cell but types nothing.
    if (m->message != WM_LBUTTONDBLCLK && c.key != 0 && EditCtl_Visible(edit)) {
      // Posted, so the edit handles the character after the current message; the cast keeps just
      // the low 16 bits.
      PostMessageW(edit->window, WM_CHAR, static_cast<WPARAM>(static_cast<uint16_t>(c.key)), 1);
      PostMessageW(edit->window, WM_KEYDOWN, 0, 1);
    }
    return 1;
  }
  return 0;
}

int32_t DlgForm_PutKeyboardAway(DlgForm* f) {
  if (!f || !g_dlg.imeWindow || !IsWindowVisible(g_dlg.imeWindow)) return 0;
  Ime_Hide(f);
  return 1;
}

// Acts only when the keyboard is hidden and the tapped window already has the form's focus;
// setting the same focus again brings the keyboard up.
int32_t DlgForm_TapOnField(DlgForm* f, HWND window) {
  if (!f || !window || !g_dlg.imeWindow || IsWindowVisible(g_dlg.imeWindow)) return 0;
  if (f->focus < 0 || f->focus >= f->controlCount) return 0;
  const DlgControl& c = f->ring[f->focus];
  if (c.kind <= 0 || c.window != window) return 0;
  DlgForm_SetFocus(f, c.window, c.object);
  return 1;
}

int32_t DlgForm_OnCtrlCellMessage(DlgForm* f, const MSG* m) {
  if (m->message != WM_LBUTTONDOWN) return 0;
  const POINT p = PointOf(m);
  for (DlgCell& c : f->cells) {
    if (c.kind != kCellControl || !Usable(c) || !PtInRect(&c.rect, p)) continue;
    DlgCell_Press(&c, f);
    // Key 0 toggles: if there was no keyboard to put away, focusing the primary edit shows it.
    if (c.key == 0) {
      EditCtl* edit = f->primaryEdit;
      if (DlgForm_PutKeyboardAway(f) == 0 && edit && edit->window) DlgForm_SetFocus(f, edit->window, edit);
    } else if (c.key == 3) {
      if (std::strcmp(c.variable, "VCurDateTime") == 0) {
        MsgDlgHostContext* host = g_dlg.handle ? g_dlg.handle->host : nullptr;
        auto* panel = host && host->serviceLookup
                          ? reinterpret_cast<OprtShared*>(host->serviceLookup(kServiceOprtShared, 0))
                          : nullptr;
        char text[128] = {};
        if (panel && panel->dateTimeCommand) panel->dateTimeCommand(0, c.variable, text);
      } else if (kit::ListCtl* list = f->currentList;
                 list && (std::strcmp(c.variable, "Lst_Sel_Up") == 0 ||
                          std::strcmp(c.variable, "Lst_Sel_Down") == 0)) {
        // "Lst_Sel_" is eight characters long, so index 8 is the "U" of Up or the "D" of Down.
        const int32_t step = c.variable[8] == 'U' ? -1 : 1;
        // In a list of 10, stepping down from row 9 stays at 9; an empty list gives 0.
        const int32_t sel = std::clamp(list->selected + step, 0, std::max(list->count - 1, 0));
        list->selected = sel;
        list->anchor = sel;
        std::memset(list->rowStates, 0, sizeof list->rowStates);
        if (list->window) InvalidateRect(list->window, nullptr, FALSE);
      }
    }
    return 1;
  }
  return 0;
}

int32_t DlgForm_ListTap(DlgForm* f, HWND window, DlgList* list, const MSG* m) {
  // Tested before anything changes, so a tap beside the list leaves the focus alone.
  const int32_t hit = ListCtl_HitTest(&list->list, GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam));
  if (hit == 0) return 0;
  DlgForm_SetFocus(f, window, list);
  if (g_dlg.api) {
    // The message is set to a button-down whatever arrived, so a double click reaches the list as
    // a plain tap.
    const kit::MsgRecord record{m->hwnd, WM_LBUTTONDOWN, m->wParam, m->lParam};
    g_dlg.api->ListCtl_OnMessage(&list->list, &record);
  }
  return hit;
}

// OK is tested first and wins if both buttons share a key or overlap. A negative key means the
// button has none, while Enter and Escape work regardless.
int32_t DlgForm_OkOrCancel(const PageButton* ok, const PageButton* cancel, const MSG* m) {
  if (m->message == WM_KEYDOWN) {
    const int32_t key = static_cast<int32_t>(m->wParam);
    if (key == VK_RETURN || (ok->button.key >= 0 && key == ok->button.key)) return 1;
    if (key == VK_ESCAPE || (cancel->button.key >= 0 && key == cancel->button.key)) return 2;
    return 0;
  }
  if (m->message != WM_LBUTTONDOWN && m->message != WM_LBUTTONDBLCLK) return 0;
  const POINT p = PointOf(m);
  if (PtInRect(&ok->button.rect, p)) return 1;
  if (PtInRect(&cancel->button.rect, p)) return 2;
  return 0;
}
