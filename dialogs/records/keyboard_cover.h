// Whether the on-screen keyboard may stay over the dialog: at every message
// of the modal loop the window under the centre of the first edit field is
// looked at; when another window covers the field the keyboard is hidden,
// and when the field shows again the keyboard comes back. The window just
// under the field (20 px below its lower-left corner, where the keyboard
// lies) is remembered as the keyboard comes back and enabled again while
// the keyboard is hidden, so that it takes taps again.
//
// Threads: the window thread (the modal loop); no busy word: the loop runs
// one step at a time.
#pragma once

#include <cstdint>

#include "platform/platform.h"

inline constexpr int32_t kKeyboardBelowPx = 20;  // from the edit's lower-left corner

struct KeyboardCover {
  int32_t hidden;  // 1 while hidden because the first edit is covered
  HWND below;      // the window under the keyboard when it last came back
};

enum KeyboardCoverStep : int32_t { kKeyboardKeep = 0, kKeyboardHide = 1, kKeyboardShow = 2 };

// One look: `first` and `second` are the edit windows (second may be
// null), `shown` whether the keyboard is up. Returns what to do with the
// keyboard; the cover record is updated for it.
KeyboardCoverStep KeyboardCover_Step(KeyboardCover* cover, HWND first, HWND second, bool shown);
