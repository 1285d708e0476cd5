// Pressing a button: the press flash and sound, the kept-page slots of its
// target code, the shell's say first (event 1), the command through the
// dispatcher, and the page the press leads to; and a command run by name
// (slot 18) as a press or through the dispatcher.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); one press at a time under PanelState::pressBusy (kit
// busy flag, atomic test-and-set).
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

// 1 when pressed, 0 when refused (indexes outside 0..127 and 0..47, or,
// without force, another press under way). `repaint` (may be null) says
// whether the map window is to be painted again.
int32_t Oprt_PressButton(int32_t page, int32_t button, int32_t force, int32_t* repaint);
// The same, then invalidates the map window when a repaint is wanted.
int32_t Oprt_Press(int32_t page, int32_t button, int32_t force);
// Slot 18: presses the button (page and button both 0 or more), else runs
// the text by name: event 3, the dispatcher unless the shell took it, event
// 4. 1 when either handled it; 0 for an empty text.
int32_t Oprt_RunButton(int32_t page, int32_t button, const char* text);

// Resolves a kept-page slot code (N x 1,000,000 + f x 1,000 + g, N 1 to 8):
// f = 999 gives the page kept in slot N; otherwise f is kept in slot N and
// the result is g. Any other code comes back unchanged.
int32_t Oprt_ResolveKeptSlot(int32_t code);

// Shows a pressed image on the map window for a moment: it becomes
// OprtShared::pressImage, the shell paints the map at once, and 50 ms later
// it is cleared.
void Oprt_FlashPressed(const kit::DibHeader* image, HBITMAP bitmap);

// The button's sound "<install><skin folder><name>.wav": through the shell's
// speak function, else played from the file. Names that are not a plain
// file name are not played.
void Oprt_PlayButtonSound(const char* sound);
