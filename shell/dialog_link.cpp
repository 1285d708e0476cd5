/*
 * Connects the message-dialog library to the shell: it fills the library's host record with shell
 * functions and with pointers to live fields, and forwards the modal and timer calls. The library
 * is reached through the handle kept in the context, and without one these calls return 0, false
 * or null.
 */
#include "shell/dialog_link.h"

#include <atomic>

#include "dialogs/msgdlg_api.h"
#include "shell/nav_core.h"
#include "shell/plug_bus_host.h"
#include "shell/query/query_engine.h"
#include "shell/service_query.h"
#include "shell/voice.h"

namespace {

MsgDlgHandle* Handle(const NavCoreContext* c) {
  return c ? static_cast<MsgDlgHandle*>(c->dialogs) : nullptr;
}

// The library speaks as (0, 0, 1, text, -1): the global context's voice.
int32_t Speak(void* context, int32_t restart, int32_t priority, const char* text, int32_t prompt) {
  return Prompt_Request(static_cast<NavCoreContext*>(context), restart, priority, text, prompt);
}

}  // namespace

void Dialog_HandCallbacks(NavCoreContext* c) {
  // The query engine is bound before the test for a host, so it gets its engine and current place
  // even without the dialog library.
  QueryEngine_Bind(c->base->engine);
  QueryEngine_SetCurrentPlace(&c->state->currentQuery);
  MsgDlgHostContext* host = Dialog_Host(c);
  if (!host) return;
  host->module = c->modules.dialogs;
  host->speak = Speak;
  host->mapListOpen = Query_Open;
  host->mapListClose = Query_Close;
  host->mapListSelect = Query_LocateCurrent;
  host->mapListEnumerate = Query_Run;
  host->mapListFindCode = Query_SeekIndex;
  // This is the field the query engine was given above; both get its address, so the state has to
  // outlive their use of it.
  host->currentMap = &c->state->currentQuery;
  host->serviceLookup = NavCore_ServiceQuery;
  host->onDialogEnd = PlugBus_DialogEndHook;
  host->drawHook = PlugBus_DialogDrawHook;
  // Without a panel the three pointers are left as they were.
  if (c->panel) {
    OprtShared* shared = c->panel->shared;
    host->timeZone = &shared->timeZoneHours;
    host->twelveHour = &shared->hour12;
    host->waveSwitch = &shared->buttonSound;
  }
}

void Dialog_Unbind(NavCoreContext*) {
  QueryEngine_SetCurrentPlace(nullptr);
  QueryEngine_Bind(nullptr);
}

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
  // A window is found only through a handle, so the handle needs no test of its own before the
  // timer call.
  if (!Dialog_Window(c)) return false;
  Handle(c)->ops->MsgDlgA_OnTimer(0, 0, 0, 0);  // slot 3
  return true;
}
