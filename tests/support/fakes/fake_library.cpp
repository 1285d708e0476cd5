// A stand-in of one library the shell binds by name (the dialogs, the
// satellite window, the route list, the network link): its Load_ and Exit_
// functions log the call, and Exit_ says whether the panel and the core
// were still loaded then. FAKE_TAG, FAKE_LOAD and FAKE_EXIT name it;
// FAKE_DIALOG_HOST gives the dialogs' stand-in its record and operations.
#include <cstdint>

#include "platform/platform.h"
#include "tests/support/fakes/fake_log.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#ifdef FAKE_DIALOG_HOST
// The dialog library's stand-in hands out its record with a host record the
// shell writes its callbacks into; DoModal logs its code and closes.
#include "dialogs/msgdlg_api.h"

namespace {
MsgDlgHostContext g_host{};
int32_t Reload() { return 1; }
int32_t DoModal(MsgDlgHandle*, int32_t code) {
  FakeLog("domodal %d resume %d", code, g_host.resumeFlag);
  return kMsgDlgClosed;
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
#else
namespace {
int g_handle = 1;  // the handle the library hands out
}
#endif

FAKE_EXPORT void* FAKE_LOAD(void*, void*, intptr_t) {
  FakeLog("load %s", FAKE_TAG);
#ifdef FAKE_DIALOG_HOST
  g_host = MsgDlgHostContext{};
#endif
  return &g_handle;
}

FAKE_EXPORT int32_t FAKE_EXIT(void* handle) {
  FakeLog("exit %s%s panel %s core %s", FAKE_TAG, handle == &g_handle ? "" : " (a foreign handle)",
          GetModuleHandleW(u"RoavelOprt_A_Dll") ? "loaded" : "gone",
          GetModuleHandleW(u"RoavelBaseDll") ? "loaded" : "gone");
  return 1;
}

#ifdef FAKE_LINK_TABLE
// The network link's function table: word 0 gets the module handle.
extern "C" {
__attribute__((visibility("default"))) void* g_Roavel_Inet_Func[4] = {};
}
#endif
