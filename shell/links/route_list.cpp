/*
 * Opens the route list window and forwards events, overlay drawing and the view anchor to it while
 * it exists. The window handle inside the library's record is the one sign of an open list, and
 * the forwarding functions test it through NavCore_RouteListOpen.
 */
#include "shell/links/route_list.h"

#include <atomic>
#include <cstring>

#include "shell/context/nav_core.h"
#include "windows/route_list/route_list_api.h"

namespace {

// "路线信息" in GBK.
constexpr char kRouteInfoGbk[] = "\xC2\xB7\xCF\xDF\xD0\xC5\xCF\xA2";
constexpr char kRouteListName[] = "Route List";

RouteListHandle* HandleOf(const NavCoreContext* c) {
  return c ? static_cast<RouteListHandle*>(c->routeList) : nullptr;
}

}  // namespace

bool NavCore_RouteListOpen(const NavCoreContext* c) {
  const RouteListHandle* h = HandleOf(c);
  // Read atomically, as events may be forwarded from a thread other than the one running the
  // window.
  return h && h->window && std::atomic_ref<HWND>(h->window->window).load() != nullptr;
}

int32_t NavCore_OpenRouteList(NavCoreContext* c) {
  RouteListHandle* h = HandleOf(c);
  if (!h || !h->window || !h->ops || !h->ops->RoavelRouteListDlg_A__Do_Modal) return 0;
  // Refreshed on every opening and before the modal call, which does not return until the list
  // closes, so the window has them from its first frame.
  h->window->drawMap = c->services.drawMap;
  h->window->paintOverlay = c->services.paintOverlay;
  h->window->hookUser = &c->state->callbackPair;
  return h->ops->RoavelRouteListDlg_A__Do_Modal(h, 0);  // slot 3
}

bool NavCore_IsRouteListCommand(const char* command) {
  return command && (std::strcmp(command, kRouteListName) == 0 || std::strcmp(command, kRouteInfoGbk) == 0);
}

void NavCore_RouteListEvent(NavCoreContext* c, int32_t type, intptr_t a, intptr_t b) {
  RouteListHandle* h = HandleOf(c);
  // An open window implies a valid handle, so only the function slot is left to test.
  if (NavCore_RouteListOpen(c) && h->ops->RouteList_OnEvent) h->ops->RouteList_OnEvent(h, type, a, b);  // slot 0
}

bool NavCore_RouteListOverlay(NavCoreContext* c, HDC dc, double scale) {
  RouteListHandle* h = HandleOf(c);
  if (!NavCore_RouteListOpen(c)) return false;
  if (h->ops->RouteList_DrawOverlay) h->ops->RouteList_DrawOverlay(h, dc, scale);  // slot 2
  // True even without a draw function, so the caller holds back the rest of the overlay whenever
  // the list is open.
  return true;
}

bool NavCore_RouteListAnchor(const NavCoreContext* c, POINT* anchor) {
  // On false the caller's point is left untouched.
  if (!NavCore_RouteListOpen(c)) return false;
  const RouteListWindow* w = HandleOf(c)->window;
  *anchor = POINT{w->centreX, w->centreY};
  return true;
}
