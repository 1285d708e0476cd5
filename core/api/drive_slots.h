// The drive on screen wired into the core by the composition root: the view
// commands, the navigator's overlay, the simulated drive and the route
// drawing as the navigator's services; the base API slots of the view
// drawing interface, the moving objects, panning, the navigation map and
// the simulation.
//
// Threads: the host's thread (the services' installation at the core's
// load and the slots); the wings behind the slots take their own words.
#pragma once

#include <cstdint>

#include "core/base_api.h"

// Sets the navigator's services this module provides where the installed
// table has none (a table a test installed keeps its own entries).
void DriveSetup_Install();
// Fills slots 20, 22, 23, 27-30, 63, 143 and 144.
void DriveSlots_Fill(BaseApiTable* table);
// Slot 30: a pan of the picture through the navigator (its overlay drawn).
int32_t Api_PanView(HDC target, MapView* view, int32_t dx, int32_t dy, FrameHookFn frameHook,
                    PaintHookFn paintHook, void* hookUser, int32_t requestFrames);
