// A stand-in of one library the shell binds by name (the dialogs, the
// satellite window, the route list, the network link): its Load_ and Exit_
// functions log the call, and Exit_ says whether the panel and the core
// were still loaded then. FAKE_TAG, FAKE_LOAD and FAKE_EXIT name it;
// FAKE_DIALOG_HOST gives the dialogs' stand-in its record and operations.
#include <cstdint>

#include "outside/inet/inet_api.h"
#include "platform/platform.h"
#include "tests/support/fakes/fake_log.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#ifdef FAKE_DIALOG_HOST
// The dialog library's stand-in hands out its record with a host record the
// shell writes its callbacks into; DoModal logs its code (and for the
// house-number dialog the road it would list) and closes, or ends as
// FakeDialogs_Answer asked (once): its result, result item and data, and
// for the tracks dialog the trip path it chose.
#include <cstdio>

#include "core/base_api.h"
#include "dialogs/msgdlg_api.h"

namespace {
MsgDlgHostContext g_host{};
BaseApiRecord* g_core = nullptr;
struct Answer {
  int32_t result = kMsgDlgClosed;
  int32_t item = 0;
  int32_t data = 0;
  char tripPath[64] = "";
  bool set = false;
} g_answer;
int32_t Reload() { return 1; }
int32_t DoModal(MsgDlgHandle*, int32_t code) {
  FakeLog("domodal %d resume %d", code, g_host.resumeFlag);
  // The house-number dialog lists the numbers of the road the host record names.
  if (code == MSGDLG_HOUSE_NUMBER)
    FakeLog("house road %.*s", static_cast<int>(sizeof g_host.chosenRoadName), g_host.chosenRoadName);
  if (!g_answer.set) return kMsgDlgClosed;
  g_answer.set = false;
  g_host.resultItem = g_answer.item;
  g_host.resultData = g_answer.data;
  if (code == MSGDLG_TRACKS && g_core)
    std::snprintf(g_core->shared->display->tripPath, sizeof g_core->shared->display->tripPath, "%s",
                  g_answer.tripPath);
  return g_answer.result;
}
int32_t Stub() { return 1; }
int32_t OnTimer(intptr_t, intptr_t, intptr_t, intptr_t) {
  FakeLog("dialog timer");
  return -1;
}
MsgDlgOps g_ops{Reload, DoModal, Stub, OnTimer};
MsgDlgHandle g_handle{nullptr, &g_host, &g_ops, nullptr};
}  // namespace

// The host record, for the tests to read and to open a "dialog" in.
FAKE_EXPORT MsgDlgHostContext* FakeDialogs_Host() { return &g_host; }
FAKE_EXPORT void FakeDialogs_Answer(int32_t result, int32_t item, int32_t data, const char* tripPath) {
  g_answer.result = result;
  g_answer.item = item;
  g_answer.data = data;
  std::snprintf(g_answer.tripPath, sizeof g_answer.tripPath, "%s", tripPath ? tripPath : "");
  g_answer.set = true;
}
#else
namespace {
// The handle the library hands out: shaped like the window libraries'
// handles, whose first word (their window record) is null here.
void* g_handle[4] = {};
}
#endif

FAKE_EXPORT void* FAKE_LOAD(void* core, void*, intptr_t) {
  FakeLog("load %s", FAKE_TAG);
#ifdef FAKE_DIALOG_HOST
  g_host = MsgDlgHostContext{};
  g_core = static_cast<BaseApiRecord*>(core);
  g_answer = Answer{};
#else
  (void)core;
#endif
  return &g_handle;
}

FAKE_EXPORT int32_t FAKE_EXIT(void* handle) {
  FakeLog("exit %s%s panel %s core %s", FAKE_TAG, handle == static_cast<void*>(&g_handle) ? "" : " (a foreign handle)",
          GetModuleHandleW(u"RoavelOprt_A_Dll") ? "loaded" : "gone",
          GetModuleHandleW(u"RoavelBaseDll") ? "loaded" : "gone");
  return 1;
}

#ifdef FAKE_LINK_TABLE
// The network link's function table, without functions: word 0 gets the
// module handle.
extern "C" {
__attribute__((visibility("default"))) InetLinkTable g_Roavel_Inet_Func = {};
}
#endif
