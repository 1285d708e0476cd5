// The input method's side of the dialogs: the keyboard shown or hidden for
// a form's text field (the input method started from the install folder
// when its window is not found), with the layout the field wants written
// into the input method's shared block "RoavelImeState" (and the one
// before put back), and the test that lets typing interrupt a long search.
//
// Threads: the window thread. The shared block is the input method's, a
// process of its own: this side writes only the layout name and reads the
// point count.
#pragma once

#include <cstdint>

#include "dialogs/records/dlg_records.h"

int32_t Ime_Show(DlgForm* form, HWND editWindow);
int32_t Ime_Hide(DlgForm* form);
// Writes a keyboard layout name (not empty) into the input method's block.
void Ime_WriteLayoutName(const char* name);
// 1 while the user writes on the input method's pad (its point count above
// 0, seen while the block is mapped), which cancels the core's keyword
// search unless the plug-in search is open; else 0.
int32_t MsgDlg_IsInputBusy();
// The input method's block mapped for the length of a search (so that
// MsgDlg_IsInputBusy sees the user writing), and unmapped after it.
void MsgDlg_OpenImeState();
void MsgDlg_CloseImeState();
// Cancels the core's running keyword search.
void MsgDlg_CancelSearch();
