// Pen input inside the platform library (win_input.cpp): a pen message
// delivered to this process's windows, as the session's receiver delivers
// one another process of the session sent here.
//
// Threads: any; called without the window table's lock.
#pragma once

#include "platform/win_types.h"

namespace platform::win {

// A pen message for this process's windows only (see Platform_InjectPen);
// `holder`, when not null, takes it in place of the window under the point
// unless a window has the capture.
BOOL InjectPenHere(UINT message, LONG x, LONG y, HWND holder = nullptr);

}  // namespace platform::win
