#include "platform/win_base.h"

namespace {
thread_local DWORD t_lastError = 0;
}  // namespace

// Sleep and GetTickCount live with the process clock (win_clock.cpp).

PLATFORM_API DWORD GetLastError(void) { return t_lastError; }
PLATFORM_API void SetLastError(DWORD code) { t_lastError = code; }
