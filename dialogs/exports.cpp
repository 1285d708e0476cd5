// The two exports of RoavelMsgDlg_A_Dll.
#include "dialogs/msgdlg_api.h"
#include "dialogs/msgdlg_module.h"

// C linkage keeps the names unmangled for lookup by name; default visibility exports them even
// under a hidden-symbols build.
#define ROAVEL_EXPORT extern "C" __attribute__((visibility("default")))

ROAVEL_EXPORT MsgDlgHandle* Load_RoavelMsgDlg_A(BaseApiRecord* core, HINSTANCE instance) {
  return MsgDlg_Load(core, instance);
}
ROAVEL_EXPORT int32_t Exit_RoavelMsgDlg_A(MsgDlgHandle* handle) { return MsgDlg_Exit(handle); }
