// The panel's start and its timer: Oprt_Init builds the skin prefix, sets
// the display defaults, reads the settings files and loads the images,
// bars, fonts and page files; Oprt_OnTimer runs the automatic zoom, the
// held simulation and the automatic press of the page shown.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); the timer tick is guarded by PanelMain::ticking (kit busy
// flag, atomic test-and-set) so a slow tick is skipped, not re-entered.
#pragma once

#include <cstdint>

// Slot 2. Also after a skin or code-page change. Returns 1.
int32_t Oprt_Init();
// Slot 3.
void Oprt_OnTimer();
// Releases every image, font and bar the panel holds.
void Oprt_FreeAll();
// "<install><skin folder>ROAVEL_OPRT_A.PKG,"; false when it does not fit.
bool Oprt_BuildSkinPrefix();
