// Arabic presentation forms for text in logical order, and the right-to-left
// display order of code page 1256 text.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace kit {

// Shapes a zero-terminated text into dest (room for 512 characters); returns
// the characters written before the zero (at most 511). An empty text gives
// 0 and leaves dest alone. A LAM followed by ALEF becomes one ligature.
int32_t Arabic_Shape(const WCHAR* text, WCHAR* dest);

// The form of `current` between its neighbours, 0 when nothing is written
// (an ALEF the LAM before it has taken into its ligature).
WCHAR Arabic_FormOf(WCHAR previous, WCHAR current, WCHAR next);

// Reverses the text in place, keeping each run of characters that stay
// left to right (space, "%", "," to ":", Latin letters, Arabic-Indic digits)
// in its own order. A text longer than 511 characters is cut there first.
WCHAR* CodePage_ReorderRtl(WCHAR* text);

}  // namespace kit
