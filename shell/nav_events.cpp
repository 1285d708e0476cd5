#include "shell/nav_events.h"

#include "shell/nav_core.h"

intptr_t Guide_OnNaviEventHooked(CallbackPair*, int32_t, intptr_t, intptr_t) { return 0; }

intptr_t NavCore_OnGisEventHooked(CallbackPair* pair, int32_t type, int32_t, intptr_t value) {
  auto* c = static_cast<NavCoreContext*>(pair ? pair->context : nullptr);
  // After a change of code page the panel loads its skin and texts again.
  if (c && type == kGisEventCodePage && value == 1 && c->panel) c->panel->ops->Oprt_Init();  // slot 2
  return 0;
}

intptr_t NavCore_OnDrawLayer(void** context, MapView*, int32_t kind, int32_t layer, int32_t phase,
                             HDC dc, double scale) {
  auto* c = static_cast<NavCoreContext*>(context ? context[0] : nullptr);
  if (c && c->hostLayer) c->hostLayer(kind, layer, phase, dc, scale);
  return 0;
}

intptr_t Cmd_OnOperatorEvent(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }
