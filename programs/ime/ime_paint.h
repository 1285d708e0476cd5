// The window's picture: the layout the dialog library asks for loaded
// first, the window's handle published, the window kept at the layout's
// rectangle, then the keyboard picture, the candidates (when the layout
// has a pad) and the focus frame drawn into a 16-bit back buffer and copied
// to the window.
//
// Threads: the window thread (WM_PAINT).
#pragma once

#include "programs/ime/ime_context.h"

namespace ime {

void ImePaint(ImeContext* context);

}  // namespace ime
