// The candidates of the last character written, in the layout's grid of
// cells: the cell under a point, a tap that replaces the character sent
// with another candidate, and the candidates drawn (the current one in its
// own colour).
//
// Threads: the window thread; the candidates are read under the context's
// `penLock`, since the pen-up thread fills them.
#pragma once

#include "platform/platform.h"
#include "programs/ime/ime_context.h"

namespace ime {

// A pen-down on the candidates: false when the point is on none. Another
// candidate than the current one is shown pressed and replaces the
// character sent (a backspace, then the candidate).
bool ImeCandidates_Tap(ImeContext* context, POINT p);
// The candidates into `dc` in the layout's face, centred in their cells.
void ImeCandidates_Draw(ImeContext* context, HDC dc);
// The pad's font: the layout's face and character set at `height` pixels
// (the caller deletes it).
HFONT ImeCandidates_Font(const ImeContext* context, LONG height);

}  // namespace ime
