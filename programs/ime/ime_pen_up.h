// The pen-up thread: after each pen-up it waits the layout's
// "Pen_Wait_Time" for more strokes (each pen event starts the wait again),
// then ends the character, recognises it and sends the best candidate to
// the edit window. One runs at a time; the window thread starts it and
// joins the one before.
//
// Threads: started and stopped by the window thread; the thread itself
// works under the context's `penLock`, reads `waitWord` and `stop`
// atomically and repaints the window through an invalidation.
#pragma once

#include "programs/ime/ime_context.h"

namespace ime {

// Starts the thread unless one is running already.
void ImePenUp_Start(ImeContext* context);
// The thread told to stop and waited for (at most 2 s), its handle closed.
void ImePenUp_Stop(ImeContext* context);

}  // namespace ime
