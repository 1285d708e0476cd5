// The two exports of RoavelOprt_A_Dll.
#include "panel/oprt_load.h"

// extern "C" keeps the names unmangled; default visibility keeps them exported when the build
// hides other symbols.
#define ROAVEL_EXPORT extern "C" __attribute__((visibility("default")))

ROAVEL_EXPORT OprtHandle* Load_RoavelOprtA(BaseApiRecord* base, HINSTANCE hostInstance) {
  return Oprt_Load(base, hostInstance);
}
ROAVEL_EXPORT int32_t Exit_RoavelOprtA(OprtHandle* handle) { return Oprt_Exit(handle); }
