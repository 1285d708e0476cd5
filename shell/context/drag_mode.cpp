/*
 * Resolves the drag word afresh on each call, so reads and writes follow the panel pointer at
 * once; no mode is copied between the two words.
 */
#include "shell/context/drag_mode.h"

#include "shell/context/nav_core.h"

int32_t& DragMode_Word(NavCoreContext* c) { return c->panel ? c->panel->shared->dragMode : c->drag->ownMode; }

int32_t DragMode_Now(NavCoreContext* c) { return NavCore_Load(DragMode_Word(c)); }

void DragMode_Set(NavCoreContext* c, int32_t mode) { NavCore_Store(DragMode_Word(c), mode); }

bool NavCore_Dragging(NavCoreContext* c) {
  const int32_t mode = DragMode_Now(c);
  return c->drag->pointerDown && (mode == kDragMap || mode == kDragSecond);
}
