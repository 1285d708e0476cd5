// The two exports of Satview_A_Dll.
#include "windows/satview/satview_api.h"
#include "windows/satview/satview_window.h"

// C linkage keeps the names unmangled, so the host can look the exports up by the names written
// here.
#define ROAVEL_EXPORT extern "C" __attribute__((visibility("default")))

ROAVEL_EXPORT SatviewHandle* Load_RoavelSatview_A(BaseApiRecord* base, HINSTANCE instance) {
  return Satview_Load(base, instance);
}
ROAVEL_EXPORT int32_t Exit_RoavelSatview_A(SatviewHandle* handle) { return Satview_Exit(handle); }
