/*
 * Posts the messages and does not send them, so the caller never waits for the edit window's
 * thread.
 */
#include "programs/ime/ime_target.h"

#include "kit/le_bytes.h"
#include "programs/ime/ime_block.h"

namespace ime {

void ImeTarget_Send(ImeContext* c, WCHAR ch) {
  HWND target = c->target.load();
  if (!target || kit::LoadLeU32(c->block + BlockAt::kPenWindow) == 0) return;
  PostMessageW(target, WM_CHAR, ch, 1);
  PostMessageW(target, WM_KEYDOWN, 0, 1);
}

}  // namespace ime
