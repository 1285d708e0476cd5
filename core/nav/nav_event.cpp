/*
 * Forwards an event through the route record's function pointer, read once.
 */
#include "core/nav/nav_event.h"

void Nav_PostEvent(NavContext* nav, int32_t code, intptr_t a, intptr_t b) {
  RouteRecord* route = nav->route;
  if (NavEventFn fn = route->eventFn) fn(&route->eventPair, code, a, b);
}
