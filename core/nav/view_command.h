// View commands through the navigator (slot 34) and the deferred ones the
// navigation worker runs from the pending view request: zooms, repeated key
// pans, and a pointer held still that becomes a glide.
//
// Threads: Nav_ViewCommand runs on the caller's thread (the window thread);
// the Nav_Run functions on the worker. The view-command flag of the thread
// record is a busy flag (one command at a time); the cycle counter is
// shared with the worker and changed atomically.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"
#include "core/nav_records.h"

// View commands the navigator treats itself.
enum NavViewCommand : int32_t {
  kViewPointer = 1,     // a: 11 held still, 12 gliding
  kViewZoomIn = 4,
  kViewZoomOut = 5,
  kViewPanLeft = 6,     // arrow keys 6 to 9; a: 1 repeat, 2 fast / key repeat
  kViewPanDown = 9,
  kViewFitMap = 10,
  kViewZoomInAt = 104,  // zooms that first re-select the region map under the centre
  kViewZoomOutAt = 105,
};
inline constexpr intptr_t kPointerHeld = 11;
inline constexpr intptr_t kPointerGlide = 12;

// Slot 34 on the view's navigator. A key repeat that comes within 160 ms
// of the last command is dropped (returns 1). A zoom with b = 0 is left to
// the worker (returns 1 at once); other commands run now through the view
// commands and return their result (0 while another command runs).
int32_t Nav_ViewCommand(NavContext* nav, MapView* view, int32_t command, int32_t a, int32_t b,
                        int32_t c, FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser);

// The worker's deferred commands; each returns 1 when it ran (ending the
// cycle).
int32_t Nav_RunPendingZoom(NavContext* nav);
int32_t Nav_RunPendingPan(NavContext* nav);
// A pointer held still for 500 ms becomes a glide (map event 2); a glide is
// stepped every cycle.
int32_t Nav_RunHeldPointer(NavContext* nav);
