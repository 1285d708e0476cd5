#include "platform/win_base.h"

#include <chrono>
#include <thread>

namespace {
thread_local DWORD t_lastError = 0;
const auto g_start = std::chrono::steady_clock::now();
}  // namespace

PLATFORM_API DWORD GetLastError(void) { return t_lastError; }
PLATFORM_API void SetLastError(DWORD code) { t_lastError = code; }

PLATFORM_API void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

PLATFORM_API DWORD GetTickCount(void) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - g_start);
  return static_cast<DWORD>(ms.count());
}
