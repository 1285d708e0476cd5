// The handwriting pad: the strokes the pen writes inside the layout's pad
// rectangle, kept as point pairs (a stroke ends with -1, 0; the character
// with -1, -1), published into the shared block as they grow and drawn as
// ink; a pen-up starts the pen-up thread that recognises them.
//
// Threads: the window thread; the strokes are changed under the context's
// `penLock`, and every pen event clears the pen-up wait word.
#pragma once

#include "platform/platform.h"
#include "programs/ime/ime_context.h"

namespace ime {

// A pen-down on the pad starts a stroke (the pad shown without the old ink
// at a character's first); nothing outside the pad or without a dictionary.
void ImePad_PenDown(ImeContext* context, POINT p);
// A move with the pen down adds a point when it went far enough, and draws
// the stroke so far.
void ImePad_PenMove(ImeContext* context, POINT p, bool down);
// The stroke ended, the pen-up thread started when there are strokes.
void ImePad_PenUp(ImeContext* context, POINT p);
// Into `dc`: without a dictionary, a line on the pad saying that
// handwriting is off and why (the dictionary damaged or missing).
void ImePad_DrawWithoutDictionary(ImeContext* context, HDC dc);

}  // namespace ime
