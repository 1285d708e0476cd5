// A stand-in of one library the shell binds by name (the dialogs, the
// satellite window, the route list, the network link): its Load_ and Exit_
// functions log the call, and Exit_ says whether the panel and the core
// were still loaded then. FAKE_TAG, FAKE_LOAD and FAKE_EXIT name it.
#include <cstdint>

#include "platform/platform.h"
#include "tests/support/fakes/fake_log.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_handle = 1;  // the handle the library hands out
}

FAKE_EXPORT void* FAKE_LOAD(void*, void*, intptr_t) {
  FakeLog("load %s", FAKE_TAG);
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
