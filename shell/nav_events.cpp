/*
 * Adapts callbacks to the shell's context: map events go on to NavCore_OnGisEvent, layer drawing
 * goes to the host's function and the overlay, and the other two hooks just answer 0.
 */
#include "shell/nav_events.h"

#include "shell/display.h"
#include "shell/nav_core.h"
#include "shell/overlay.h"

intptr_t Guide_OnNaviEventHooked(CallbackPair*, int32_t, intptr_t, intptr_t) { return 0; }

intptr_t NavCore_OnGisEventHooked(CallbackPair* pair, int32_t type, int32_t kind, intptr_t value) {
  auto* c = pair ? static_cast<NavCoreContext*>(pair->context) : NavCore_Global();
  return NavCore_OnGisEvent(c, type, kind, value);
}

intptr_t NavCore_OnDrawLayer(void** context, MapView*, int32_t kind, int32_t layer, int32_t phase,
                             HDC dc, double scale) {
  auto* c = static_cast<NavCoreContext*>(context ? context[0] : nullptr);
  // The host is called first, so the overlay handles the same layer and phase after it.
  if (c && c->hostLayer) c->hostLayer(kind, layer, phase, dc, scale);
  return Overlay_OnLayer(c, kind, layer, phase, dc, scale);
}

intptr_t Cmd_OnOperatorEvent(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }
