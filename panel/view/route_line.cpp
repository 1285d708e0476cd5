/*
 * Passes the shared route-line style number to the engine, carried in a pointer argument; without
 * a positive style, a main view and the control entry, no call is made.
 */
#include "panel/view/route_line.h"

#include <cstdint>

#include "panel/base/panel.h"

namespace {

constexpr int32_t kRouteLineControl = 15;

}  // namespace

void Oprt_ApplyRouteLine() {
  PanelState* p = Panel();
  if (!p) return;
  const int32_t style = p->shared->routeLineType;
  MapView* view = Panel_MainView();
  if (style > 0 && view && p->api->BaseApi_Control)
    p->api->BaseApi_Control(kRouteLineControl, view, reinterpret_cast<void*>(static_cast<intptr_t>(style)),
                            nullptr, reinterpret_cast<intptr_t>(p->skinPrefix));
}
