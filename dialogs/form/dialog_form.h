// A dialog's form: its ring of at most 16 focusable controls (edit fields,
// lists, buttons), the routing of keys (arrows and Enter of a focused text
// field go to the input method), and its eight layout cells: key cells type
// their character into the form's edit field, control cells toggle the
// keyboard, move the list's selection or run a panel variable.
//
// Threads: the window thread.
#pragma once

#include <cstdint>

#include "dialogs/records/dlg_records.h"

DlgForm* DlgForm_Create(MsgDlgHandle* owner, DlgRepaintFn repaint);
void DlgForm_Free(DlgForm* form);
// 1, or 0 when 16 controls are already held.
int32_t DlgForm_AddControl(DlgForm* form, int32_t kind, HWND window, void* object);
int32_t DlgForm_FindControl(const DlgForm* form, int32_t* index, const void* object);
int32_t DlgForm_SetFocus(DlgForm* form, HWND window, void* object);
int32_t DlgForm_HasFocus(const DlgForm* form, const void* object);
// 0 when the message was consumed, 1 to pass it on.
int32_t DlgForm_OnKey(DlgForm* form, const MSG* message);
// 1 when it moved the focus to the edit, else the list's own answer.
int32_t DlgForm_OnListKey(DlgForm* form, EditCtl* edit, DlgList* list, const MSG* message);
int32_t DlgForm_OnCellMessage(DlgForm* form, const MSG* message);
// A pen tap on a dialog's list: the list focused and given the tap. The
// list's hit (3 a row with data, see ListCtl_HitTest), 0 when the tap is
// not on the list.
int32_t DlgForm_ListTap(DlgForm* form, HWND window, DlgList* list, const MSG* message);
// Which of the layout's OK (1) and Cancel (2) buttons a key or a tap
// presses, 0 neither.
int32_t DlgForm_OkOrCancel(const PageButton* ok, const PageButton* cancel, const MSG* message);
int32_t DlgForm_OnCtrlCellMessage(DlgForm* form, const MSG* message);
// Puts the on-screen keyboard away when it shows, the focus staying where
// it is (the edit keeps its text and takes typed keys; touching it brings
// the keyboard back). 1 when the keyboard was put away, 0 when none showed.
int32_t DlgForm_PutKeyboardAway(DlgForm* form);
// A tap on a text field: when it is the focused one and its keyboard was
// put away, the keyboard comes back. 1 when it did.
int32_t DlgForm_TapOnField(DlgForm* form, HWND window);
// Frees the images of the form's cells.
void DlgForm_FreeCells(DlgForm* form);
