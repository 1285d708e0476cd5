/*
 * Compares the window under the first edit's centre with the edits themselves and turns the answer
 * into hide, show or keep.
 */
#include "dialogs/records/keyboard_cover.h"

KeyboardCoverStep KeyboardCover_Step(KeyboardCover* c, HWND first, HWND second, bool shown) {
  if (!c || !first) return kKeyboardKeep;
  if (c->hidden && c->below) EnableWindow(c->below, TRUE);
  RECT r;
  if (!GetWindowRect(first, &r)) return kKeyboardKeep;
  const HWND under = WindowFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  if (shown && under != first && (!second || under != second)) {
    c->hidden = 1;
    return kKeyboardHide;
  }
  // Requires the hidden mark, so a keyboard that was put away for another reason stays away.
  if (!shown && c->hidden && under == first) {
    c->below = WindowFromPoint(POINT{r.left, r.bottom + kKeyboardBelowPx});
    c->hidden = 0;
    return kKeyboardShow;
  }
  return kKeyboardKeep;
}
