// The switch between dialogs: a dialog code becomes the dialog object on
// screen (the others closed first, running searches stopped), a negative
// code accepts; and the two ends of a modal run, accept (result 1, with the
// edit's text and the list's row kept for a later "Last Step") and close
// (result 2). The switch reaches the dialogs through their kinds'
// operations (DlgKindOps), which the library's load installs.
//
// Threads: the window thread. The switch holds a flag for its run; another
// thread waits for it in 100-ms steps, and the switch's own thread entering
// it again (a dialog's create switching once more) is refused with -1.
#pragma once

#include <cstdint>

#include "dialogs/records/dlg_records.h"

// Opens the dialog of the code (the table in dialog_codes.h) and returns
// returnValue; -1 without the module or when this thread is already in the
// switch.
int32_t MsgDlg_OpenByCode(MsgDlgHandle* handle, int32_t returnValue, int32_t code);
// Each open dialog's destroy, in the library's order.
void MsgDlg_CloseAll();
// Stops the searches of the open dialogs (road and name, select map).
void MsgDlg_StopSearches();
void MsgDlg_Accept();
void MsgDlg_Close();
// The dialog object of a kind, or null.
void* MsgDlg_Object(DlgKindId kind);
// The first open dialog's form, or the main form.
DlgForm* MsgDlg_ActiveForm();
