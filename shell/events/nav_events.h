// The callbacks the shell registers with the core: its navigation events
// (5003), its other-map events (5004, handled by NavCore_OnGisEvent:
// language, fonts, the paint hold) and the draw-layer hook of every frame
// (the host's layer function, the route and the warning points). Each goes
// to the plug-ins' hooks first (a plug-in's override replaces the shell's
// own handling). The rest of what the shell does with the navigation events
// (speech, the wait bar) comes with the event handling's own work; until
// then they pass (the core goes on). The panel's operator events are the
// button commands' (shell/commands/commands.h).
//
// Threads: navigation events arrive on the core's navigation and planning
// threads, the draw-layer hook on render threads.
#pragma once

#include <cstdint>

#include "core/base_api.h"

struct MapView;

// Other-map event types: the code page changed (value 0 before the core
// loads its tables, 1 after), and the one the shell raises itself once its
// first run is done.
inline constexpr int32_t kGisEventCodePage = 1;
inline constexpr int32_t kGisEventStarted = 8;

intptr_t Guide_OnNaviEventHooked(CallbackPair* pair, int32_t code, intptr_t a, intptr_t b);
// The context is the pair's, or the process's for a null pair (the shell's
// own events).
intptr_t NavCore_OnGisEventHooked(CallbackPair* pair, int32_t type, int32_t kind, intptr_t value);
// Hands (kind, layer, phase, DC, scale) to the host's layer function, then
// draws the shell's overlays at their layer (Overlay_OnLayer).
intptr_t NavCore_OnDrawLayer(void** context, MapView* view, int32_t kind, int32_t layer,
                             int32_t phase, HDC dc, double scale);
