// Base API slots of the navigator that adapt their arguments: a slot whose
// first argument is a view reaches the navigator through the view's engine.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"
#include "core/nav_records.h"

// The NavContext of a view (its engine's back pointer); null for a null
// view or a view without an engine.
NavContext* MapView_GetNavContext(MapView* view);
// Slot 34: Nav_ViewCommand on the view's navigator; 1 for a null view.
int32_t Api_ViewCommand(MapView* view, int32_t command, int32_t a, int32_t b, int32_t c,
                        FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser);
// Slots 119 and 120: the wave-output volume of the loaded core's navigator.
// Without the volume module the get writes -1, -1 and both return 0.
int32_t Api_GetVolume(void* ignored, int32_t* left, int32_t* right);
int32_t Api_SetVolume(void* ignored, const int32_t* left, const int32_t* right);
// Slot 122: clears the record the held road match points at, when there is
// one. Returns 1.
int32_t Api_ClearHeldMatch(NavContext* nav);
