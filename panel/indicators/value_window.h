// The panel's value pop-ups through RoavelShowValue_A_Dll: the library is
// bound by name at the first pop-up and kept (its handle in the fourth word
// of OprtHandle); without it the values still change and no window shows.
//
// Threads: the window thread.
#pragma once

#include <cstdint>

#include "windows/show_value/show_value_api.h"

// The bound library's handle, binding it on first use; null without it.
ShowValueHandle* Oprt_LoadShowValue();
// At panel exit: closes the open pop-ups and hands the library its exit;
// the library itself stays loaded.
void Oprt_ReleaseShowValue(ShowValueParams* const* open, int32_t count);
// -1 without params or library, 2 when the window is open already, else the
// library's Create result.
int32_t Oprt_ShowValueWindow(ShowValueParams* params);
void Oprt_CloseValueWindow(ShowValueParams* params);
void Oprt_SetValueWindow(ShowValueParams* params, float value, int32_t direction, const char* text);
// Redraws the open windows' animations (every timer tick while one is open).
void Oprt_FlashValueWindows();
bool Oprt_ValueWindowOpen(const ShowValueParams* params);
// Parameters of a pop-up over the map window with a layout of the skin.
void Oprt_InitValueParams(ShowValueParams* params, float minimum, float maximum, float step,
                          const char* layout);
// One tick of a pop-up's close countdown: closed after its limit, else its
// animations drawn; true while it stays open.
bool Oprt_TickValueWindow(ShowValueParams* params);
