// The shell's side of the dialog library RoavelMsgDlg_A_Dll: its host
// record, the open dialog's window as the paint, key and timer paths ask for
// it, a dialog opened by code, and the worker's timer step while a dialog
// is open. The callbacks written into the host record when the library is
// bound are the composition root's (Dialog_HandCallbacks, shell/start.h).
//
// Threads: the dialogs themselves on the host's window thread (a dialog's
// modal loop nests inside the panel's tap that opened it). The worker calls
// Dialog_TimerStep: the library posts its step to the dialog's window
// thread, so no search or paint runs on the worker.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct NavCoreContext;
struct MsgDlgHostContext;

// The bound library's host record, or null.
MsgDlgHostContext* Dialog_Host(const NavCoreContext* context);
// The open dialog's window, null when none (read atomically: the worker asks).
HWND Dialog_Window(const NavCoreContext* context);
// Runs the dialog of `code` modally: 1 (a result was chosen), 2 (closed),
// or 0 without the library.
int32_t Dialog_DoModal(NavCoreContext* context, int32_t code);
// The worker's step while a dialog is open: the library's timer operation.
// True when a dialog was open.
bool Dialog_TimerStep(NavCoreContext* context);
