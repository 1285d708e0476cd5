// The route list as the shell opens and feeds it: the panel's "Route List"
// (or "路线信息") command opens it with the map paint's frame callbacks
// (the context's ShellServices) and its {5001, context} pair written into
// its window record; while its window exists the map paint anchors the
// view on its centre mark and hands the overlay to it, the map's pointer
// and key paths and the panel's timer stand aside, and navigation events
// and finished panel commands reach it.
//
// Threads: the host's window thread opens it (its own loop runs there);
// events are forwarded from the thread that delivers them.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct NavCoreContext;

// Whether the route list's window exists.
bool NavCore_RouteListOpen(const NavCoreContext* context);
// Opens the list until it closes: 1, -1 when its layout cannot be read, 0
// without the library.
int32_t NavCore_OpenRouteList(NavCoreContext* context);
// Whether a panel command names the route list.
bool NavCore_IsRouteListCommand(const char* command);
// An event for the list while its window exists (5 rebuilds its rows).
void NavCore_RouteListEvent(NavCoreContext* context, int32_t type, intptr_t a, intptr_t b);
// The list's map-side picture on a frame; true when the list is open (the
// rest of the overlay then waits for it to close).
bool NavCore_RouteListOverlay(NavCoreContext* context, HDC dc, double scale);
// The centre mark while the list is open.
bool NavCore_RouteListAnchor(const NavCoreContext* context, POINT* anchor);
