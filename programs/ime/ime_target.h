// The edit window the characters go to: what the program sends it
// (ime_api.h `kMessagesToEdit`), only while one is attached and the window
// has painted.
//
// Threads: the window thread and the pen-up thread; the edit window is read
// atomically from the context.
#pragma once

#include "platform/platform.h"
#include "programs/ime/ime_context.h"

namespace ime {

// WM_CHAR with the character, then WM_KEYDOWN 0, posted to the edit window.
void ImeTarget_Send(ImeContext* context, WCHAR c);

}  // namespace ime
