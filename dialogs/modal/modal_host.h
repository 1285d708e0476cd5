// The modal host: DoModal runs a dialog by its code in a window over the
// map with a message loop of its own on the host's window thread (the
// loops of the message window and others may nest inside it), until the
// dialog accepts or closes (a destroy message posted to the dialog window)
// or a quit arrives; then it closes everything it made, passes a quit on to
// the loop around it, and reports the end to the shell.
//
// Threads: the host's window thread; MsgDlgA_OnTimer from any thread.
#pragma once

#include <cstdint>

#include "dialogs/records/dlg_records.h"

inline constexpr WCHAR kDialogClass[] = u"RoavelMsgDlg_A";

int32_t MsgDlgA_DoModal(MsgDlgHandle* handle, int32_t code);
LRESULT MsgDlgA_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The first open of a DoModal: the view's reference point, then the
// dialog to resume or the one of the code.
int32_t MsgDlg_OpenInitial(MsgDlgHandle* handle);

// The shell's timer call. On the dialog's window thread it runs the timer
// step; from another thread it posts the step to the dialog window (one at
// a time), so that searches and paints never run beside the switch.
// Always -1.
int32_t MsgDlgA_OnTimer(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
// The step itself: the dialogs' pending searches, then the repaint pacing.
void MsgDlg_TimerStep(intptr_t c, intptr_t d);
