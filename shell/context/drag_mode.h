// The map window's drag mode: the panel's OprtShared::dragMode, shared with
// it, or the shell's own word while no panel is bound (so that the map
// drags on its own then), and whether the pen drags the map now. The map
// drag writes it (shell/events/map_drag.h); the paint reads it.
//
// Threads: the host's window thread; the word is read and written
// atomically, since the panel reads it on its own paths.
#pragma once

#include <cstdint>

struct NavCoreContext;

// The drag mode word of the context (kDragNone, kDragMap, ...).
int32_t& DragMode_Word(NavCoreContext* context);
int32_t DragMode_Now(NavCoreContext* context);
void DragMode_Set(NavCoreContext* context, int32_t mode);
// The pen is down on the map and drags it (or the second view).
bool NavCore_Dragging(NavCoreContext* context);
