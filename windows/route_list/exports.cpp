// The two exports of RoavelRouteListDlg_A_Dll.
#include "windows/route_list/route_list_api.h"
#include "windows/route_list/route_list_window.h"

// C linkage keeps the names unmangled, so the library can be bound by name; default visibility
// exports them even in a build that hides symbols.
#define ROAVEL_EXPORT extern "C" __attribute__((visibility("default")))

ROAVEL_EXPORT RouteListHandle* Load_RoavelRouteListDlg_A(BaseApiRecord* base, HINSTANCE instance,
                                                         intptr_t) {
  return RouteList_Load(base, instance);
}
ROAVEL_EXPORT int32_t Exit_RoavelRouteListDlg_A(RouteListHandle* handle) { return RouteList_Exit(handle); }
