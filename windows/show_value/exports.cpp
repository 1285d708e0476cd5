// The two exports of RoavelShowValue_A_Dll.
#include "windows/show_value/show_value_api.h"
#include "windows/show_value/show_value_window.h"

#define ROAVEL_EXPORT extern "C" __attribute__((visibility("default")))

// The instance is not passed on: the window class is registered with the one in the window's own
// parameters.
ROAVEL_EXPORT ShowValueHandle* Load_RoavelShowValue_A(BaseApiRecord* base, HINSTANCE) {
  return ShowValue_Load(base);
}
ROAVEL_EXPORT int32_t Exit_RoavelShowValue_A(ShowValueHandle* handle) {
  return ShowValue_Exit(handle);
}
