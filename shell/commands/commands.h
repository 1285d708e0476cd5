// The panel's operator events and the shell's button commands: ten
// families tried in a fixed order (homes, favourites and dealer lists,
// warning points, programs and devices, the address book, streets, house
// numbers and postcodes, map choice, traces and points, text-to-speech),
// "Exit" and "Del Stop"; what follows a dialog is the dialog runner's
// (shell/commands/command_run.h). Names compare as the panel stores them
// (8-bit text); most have an English name and a GBK synonym. A command the
// shell does not know, and every command while a simulation runs, is
// declined (-1) and the panel runs its own.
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
// After a press or a command by name (events 2 and 4): the maneuver
// message of the sound-control library cleared when a simulation stops,
// the settings saved when a route is cancelled. 1 or -1.
int32_t Cmd_SecondAction(NavCoreContext* context, int32_t id, const char* text);
