/*
 * Reaches the dialog library through the context's untyped handle; each step passes a null on, so
 * callers may ask before the library is bound.
 */
#include "shell/links/dialog_link.h"

#include <atomic>

#include "dialogs/msgdlg_api.h"
#include "shell/context/nav_core.h"

namespace {

MsgDlgHandle* Handle(const NavCoreContext* c) {
  return c ? static_cast<MsgDlgHandle*>(c->dialogs) : nullptr;
}

}  // namespace

MsgDlgHostContext* Dialog_Host(const NavCoreContext* c) {
  MsgDlgHandle* handle = Handle(c);
  return handle ? handle->host : nullptr;
}

HWND Dialog_Window(const NavCoreContext* c) {
  MsgDlgHostContext* host = Dialog_Host(c);
  return host ? std::atomic_ref<HWND>(host->dialogWindow).load() : nullptr;
}

int32_t Dialog_DoModal(NavCoreContext* c, int32_t code) {
  MsgDlgHandle* handle = Handle(c);
  return handle ? handle->ops->MsgDlgA_DoModal(handle, code) : 0;  // slot 1
}

bool Dialog_TimerStep(NavCoreContext* c) {
  // A window can only come from a bound handle's host, so this test also covers the handle used
  // below.
  if (!Dialog_Window(c)) return false;
  Handle(c)->ops->MsgDlgA_OnTimer(0, 0, 0, 0);  // slot 3
  return true;
}
