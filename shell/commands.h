// The panel's operator events and the shell's button commands that open
// the dialogs: the search, place, recent-destination, favourites and map
// dialogs by their dialog codes, with the pages the panel goes to when a
// dialog ends. Names compare as the panel stores them (8-bit text); most
// have an English name and a GBK synonym. A command the shell does not
// know is declined (-1) and the panel runs its own.
//
// Threads: the host's window thread, inside the panel's tap, key and timer
// handling (a dialog's modal loop nests inside the tap that opened it).
#pragma once

#include <cstdint>

struct NavCoreContext;
struct OprtButton;

// The panel's OprtEventHook: presses (type 1, a = page << 16 | button) and
// commands run by name (type 3, a = the text) go to Cmd_Dispatch; 1 when
// the shell took them, -1 when the panel should run its own.
intptr_t Cmd_OnOperatorEvent(int32_t type, intptr_t a, intptr_t b, intptr_t c, intptr_t d);
// Runs one command: id is page << 16 | button of the calling button, which
// may be absent (a command run by name). 1 handled, -1 declined.
int32_t Cmd_Dispatch(NavCoreContext* context, int32_t id, const char* text, OprtButton* button);
// After a dialog ended with a result (1): the page the dialog chose, or the
// calling button's target.
void Cmd_AfterDialogOk(NavCoreContext* context, const OprtButton* button);
// After a dialog was closed (2): the page a go-to-map button chose, or the
// page remembered before a dialog jumped away.
void Cmd_AfterDialogCancel(NavCoreContext* context);
