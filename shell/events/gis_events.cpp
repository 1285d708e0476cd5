#include "shell/events/gis_events.h"

#include <atomic>

#include "dialogs/msgdlg_api.h"
#include "shell/context/nav_core.h"
#include "shell/display/display.h"
#include "shell/events/nav_events.h"
#include "shell/events/quit_request.h"
#include "shell/links/route_list.h"
#include "shell/voice/voice.h"

intptr_t NavCore_OnGisEvent(NavCoreContext* c, int32_t type, int32_t kind, intptr_t value) {
  if (!c || !c->base) return 1;
  OprtShared* panel = c->panel ? c->panel->shared : nullptr;
  if (type == kGisEventCodePage && value == 0) {
    NavCore_SetUiTexts(c, kind);
  } else if (type == kGisEventCodePage && value == 1) {
    NavCore_RegisterFonts(c, kind);
    // The panel loads its skin and texts again; one that cannot makes the
    // navigator end (without a panel the map goes on alone).
    if (c->panel && c->panel->ops->Oprt_Init && !c->panel->ops->Oprt_Init()) NavCore_RequestQuit();  // slot 2
    // The dialogs load their skin from the new language folder.
    const auto* dialogs = static_cast<const MsgDlgHandle*>(c->dialogs);
    if (dialogs && dialogs->ops && dialogs->ops->MsgDlgA_ReloadSkin) dialogs->ops->MsgDlgA_ReloadSkin();  // slot 0
    // The speech library speaks again in the language and role the panel
    // keeps.
    Voice_TellSpeechLibrary(c);
  } else if (type == kGisEventListKind || type == kGisEventListRefill) {
    // The route list hears them as its own event types 4 and 5.
    NavCore_RouteListEvent(c, type + 1, kind, value);
  } else if (type == kGisEventPaint && panel) {
    if (kind == kGisPaintHold) {
      NavCore_Store(panel->skipPaint, 1);
    } else if (kind == kGisPaintCursor && c->panel->ops->Oprt_DrawMapCursor) {
      c->panel->ops->Oprt_DrawMapCursor(0, reinterpret_cast<HDC>(value));  // slot 15
    } else if (kind == kGisPaintResume) {
      if (std::atomic_ref<int32_t>(panel->skipPaint).exchange(0) == 0)
        NavCore_Store(panel->blendFloor, 0);
    }
  }
  return 1;
}
