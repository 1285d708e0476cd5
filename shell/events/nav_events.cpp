/*
 * Adapters between the core's callback signatures and the shell's handlers: each one finds the
 * context in its callback argument and passes the event on. Navigation and other-map events run
 * between a before and an after call to the plug-in bus. The draw layer has no such bracket: the
 * host draws first, then the plug-ins, then the shell's overlays.
 */
#include "shell/events/nav_events.h"

#include "shell/context/nav_core.h"
#include "shell/events/gis_events.h"
#include "shell/events/guide_events.h"
#include "shell/events/overlay.h"
#include "shell/links/plug_bus_host.h"

intptr_t Guide_OnNaviEventHooked(CallbackPair* pair, int32_t code, intptr_t a, intptr_t b) {
  auto* c = static_cast<NavCoreContext*>(pair ? pair->context : nullptr);
  if (!c) return 0;
  // A plug-in's override replaces the shell's own handling.
  if (!PlugBus_NaviEventBefore(c, code, a, b)) Guide_OnNaviEvent(c, code, a, b);
  // Called whether or not the before step took the event.
  PlugBus_NaviEventAfter(c, code, a, b);
  return 1;
}

intptr_t NavCore_OnGisEventHooked(CallbackPair* pair, int32_t type, int32_t kind, intptr_t value) {
  auto* c = pair ? static_cast<NavCoreContext*>(pair->context) : NavCore_Global();
  if (!c) return 0;
  intptr_t result = 0;
  // A plug-in's override replaces the shell's own handling.
  if (!PlugBus_GisEventBefore(c, type, kind, value)) result = NavCore_OnGisEvent(c, type, kind, value);
  PlugBus_GisEventAfter(c, type, kind, value);
  return result;
}

intptr_t NavCore_OnDrawLayer(void** context, MapView*, int32_t kind, int32_t layer, int32_t phase,
                             HDC dc, double scale) {
  auto* c = static_cast<NavCoreContext*>(context ? context[0] : nullptr);
  if (c && c->hostLayer) c->hostLayer(kind, layer, phase, dc, scale);
  if (c) PlugBus_DrawLayer(c, kind, layer, phase, dc, scale);
  // Reached with a null context too, which Overlay_OnLayer answers with 0.
  return Overlay_OnLayer(c, kind, layer, phase, dc, scale);
}
