// The input method's window: its class, the window made at the first
// layout's place (never activated, above every other), and its procedure,
// which routes the dialog library's commands, the paint, the keys and the
// pen: a pen-down goes to a key, else to a candidate, else to the pad.
//
// The procedure finds the context in the window's first cell, put there at
// WM_CREATE from the creation parameter, so no file keeps it in a global.
//
// Threads: the window thread.
#pragma once

#include "platform/platform.h"
#include "programs/ime/ime_context.h"

namespace ime {

// The window class; false when it cannot be registered.
bool ImeWindow_Register(HINSTANCE instance);
// The window of the context's layout (`context->window`); false when it
// cannot be made.
bool ImeWindow_Create(ImeContext* context);

}  // namespace ime
