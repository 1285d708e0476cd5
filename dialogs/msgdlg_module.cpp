/*
 * Builds and tears down the dialog library's state in g_dlg. MsgDlg_Load allocates the handle,
 * host record, operations table and module, fills them in, installs the kinds' operations and
 * registers the window classes last; a step that fails leads to Unwind and a null result.
 * MsgDlg_Exit removes the classes and the skin first, then goes through the same Unwind and resets
 * g_dlg, so that a later load starts anew.
 */
#include "dialogs/msgdlg_module.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "dialogs/form/common_skin.h"
#include "dialogs/form/edit_ctl.h"
#include "dialogs/kinds/dealer_dialogs.h"
#include "dialogs/kinds/favourites.h"
#include "dialogs/kinds/house_number.h"
#include "dialogs/kinds/nearby.h"
#include "dialogs/kinds/plug_query.h"
#include "dialogs/kinds/recent_list.h"
#include "dialogs/kinds/road_query.h"
#include "dialogs/kinds/select_map.h"
#include "dialogs/modal/modal_host.h"
#include "dialogs/records/result_rows.h"
#include "kit/pkg.h"
#include "kit/zeroed.h"

namespace {

void FreeModule(MsgDlgModule* m) {
  if (!m) return;
  for (EditCtl*& e : m->edits) {
    EditCtl_Free(e);
    e = nullptr;
  }
  // The module was built by placement new in a raw block, so its destructor is called by hand
  // before the block is freed.
  m->~MsgDlgModule();
  std::free(m);
}

// Serves a load that failed halfway as well as the exit: std::free accepts null, so members not
// yet allocated need no test. Clearing g_dlg.module lets MsgDlg_Load run again.
void Unwind(MsgDlgHandle* h) {
  if (g_dlg.memoryDc) DeleteDC(g_dlg.memoryDc);
  g_dlg.memoryDc = nullptr;
  FreeModule(g_dlg.module);
  g_dlg.module = nullptr;
  if (h) {
    std::free(h->host);
    std::free(h->ops);
    std::free(h);
  }
  g_dlg.handle = nullptr;
}

bool RegisterDialogClass(HINSTANCE instance) {
  WNDCLASSW c{};
  // CS_DBLCLKS is what makes Windows send double-click messages to the window; the two redraw
  // styles repaint all of it when its size changes.
  c.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  c.lpfnWndProc = MsgDlgA_WndProc;
  c.hInstance = instance;
  c.lpszClassName = kDialogClass;
  return RegisterClassW(&c) != 0;
}

}  // namespace

MsgDlgHandle* MsgDlg_Load(BaseApiRecord* core, HINSTANCE instance) {
  if (g_dlg.module) return nullptr;
  auto* h = kit::Zeroed<MsgDlgHandle>();
  if (!h) return nullptr;
  h->instance = instance;
  h->core = core;
  h->host = kit::Zeroed<MsgDlgHostContext>();
  h->ops = kit::Zeroed<MsgDlgOps>();
  void* block = kit::Zeroed_Alloc(1, sizeof(MsgDlgModule));
  if (block) g_dlg.module = new (block) MsgDlgModule();
  g_dlg.handle = h;
  // One test covers the three allocations, since Unwind frees whichever of them succeeded.
  if (!h->host || !h->ops || !g_dlg.module) {
    Unwind(h);
    return nullptr;
  }
  g_dlg.core = core;
  g_dlg.skinDamageTold = false;
  g_dlg.skinRefused[0] = '\0';
  g_dlg.shared = core ? core->shared : nullptr;
  g_dlg.api = core ? core->api : nullptr;
  MsgDlgModule* m = g_dlg.module;
  m->mainForm.owner = h;
  m->mainForm.keyboardMode = 1;
  m->mainForm.focus = -1;
  for (EditCtl*& e : m->edits) {
    e = EditCtl_Create(h);
    if (!e) {
      Unwind(h);
      return nullptr;
    }
  }
  m->mainForm.primaryEdit = m->edits[0];
  g_dlg.memoryDc = CreateCompatibleDC(nullptr);
  if (!g_dlg.memoryDc) {
    Unwind(h);
    return nullptr;
  }
  SetBkMode(g_dlg.memoryDc, TRANSPARENT);
  // The same mark that MsgDlgA_ReloadSkin sets; neither place loads a skin itself.
  m->skinReload = -1;
  ResultRows_Reset(g_dlg.rows, nullptr);
  MsgDlgHostContext* host = h->host;
  host->dialogCode = MSGDLG_NEARBY_INDEX;
  host->searchWord = 0;
  host->ownerHandle = h;
  host->instance = instance;
  host->plugChosenRow = -1;
  h->ops->MsgDlgA_ReloadSkin = MsgDlgA_ReloadSkin;
  h->ops->MsgDlgA_DoModal = MsgDlgA_DoModal;
  h->ops->MsgDlgA_Stub = MsgDlgA_Stub;
  h->ops->MsgDlgA_OnTimer = MsgDlgA_OnTimer;
  g_dlg.kinds[kKindSelectMap] = &kSelectMapOps;
  g_dlg.kinds[kKindRoadName] = &kRoadQueryOps;
  g_dlg.kinds[kKindHouseNumber] = &kHouseNoOps;
  g_dlg.kinds[kKindPlugSearch] = &kPlugQueryOps;
  g_dlg.kinds[kKindRecent] = &kRecentListOps;
  g_dlg.kinds[kKindDealerList] = &kDealerListOps;
  g_dlg.kinds[kKindDealerDetail] = &kDealerDetailOps;
  g_dlg.kinds[kKindAddressIndex] = &kAddrIndexOps;
  g_dlg.kinds[kKindNearbyIndex] = &kNearIndexOps;
  g_dlg.kinds[kKindNearbyPoi] = &kNearbyQueryOps;
  g_dlg.kinds[kKindFavMenu] = &kFavMenuOps;
  g_dlg.kinds[kKindFavEdit] = &kFavEditOps;
  g_dlg.kinds[kKindFavDelete] = &kFavDeleteOps;
  g_dlg.kinds[kKindFavQuery] = &kFavQueryOps;
  g_dlg.kinds[kKindTracks] = &kTrackListOps;
  if (!RegisterDialogClass(instance) || !EditClass_Register(instance)) {
    UnregisterClassW(kDialogClass, instance);
    Unwind(h);
    return nullptr;
  }
  return h;
}

int32_t MsgDlg_Exit(MsgDlgHandle* h) {
  // A null or already freed handle changes nothing, yet the result is still 1.
  if (!h || h != g_dlg.handle) return 1;
  // Read before Unwind, which frees the host record.
  const HINSTANCE instance = h->host->instance;
  UnregisterClassW(kDialogClass, instance);
  EditClass_Unregister(instance);
  MsgDlg_FreeSkin();
  g_dlg.cache = kit::Pkg_Close(g_dlg.cache);
  Unwind(h);
  g_dlg = DlgGlobals{};
  return 1;
}

int32_t MsgDlgA_ReloadSkin() {
  if (g_dlg.module) g_dlg.module->skinReload = -1;
  return 1;
}

int32_t MsgDlgA_Stub() { return 1; }
