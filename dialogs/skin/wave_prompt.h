// The wave prompts of buttons, rows and cells: a sound file of the skin
// folder, played when the panel's wave switch lets buttons and rows speak.
//
// Threads: the window thread.
#pragma once

#include <cstdint>

#include "dialogs/records/dlg_records.h"

// Plays "<install folder><skin folder><name>.wav": spoken through the shell
// ("####" and the path) when it gave a speak callback, else by the system's
// sound player. 1 when a name was given.
int32_t Wave_Play(DlgForm* form, const char* name);
// Whether the wave switch lets buttons and rows speak.
bool Dlg_WavesOn();
