// The dialog library's load and exit: the handle with its host record and
// operations, the module with its main form, edit records and memory DC,
// the window classes, and the dialog kinds this library has. The
// composition root: the load installs each kind's operations (DlgKindOps),
// the seam through which the switch, the modal host and the timer step
// reach the dialogs above them.
//
// Threads: the host's window thread. One module per process: a second load
// while one is held is refused.
#pragma once

#include <cstdint>

#include "dialogs/records/dlg_records.h"

MsgDlgHandle* MsgDlg_Load(BaseApiRecord* core, HINSTANCE instance);
int32_t MsgDlg_Exit(MsgDlgHandle* handle);
int32_t MsgDlgA_ReloadSkin();
int32_t MsgDlgA_Stub();
