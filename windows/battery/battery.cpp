// RoavelBattery_A_Dll: hands the system's power status to the operator
// panel, which binds it by name at its first battery read and keeps it. No
// state, no window, no skin.
//
// Threads: the caller's; the call only reads the power-supply class.
#include "platform/platform.h"

#define ROAVEL_EXPORT extern "C" __attribute__((visibility("default")))

// 1 when the system call succeeded, 0 when it failed (the record then as the
// system left it).
ROAVEL_EXPORT int32_t Roavel_GetSystemPowerStatusEx(SYSTEM_POWER_STATUS_EX* status, BOOL update) {
  return GetSystemPowerStatusEx(status, update) ? 1 : 0;
}
