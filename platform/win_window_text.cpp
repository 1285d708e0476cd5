/*
 * Keeps one text per window handle in a shared map; the setter replaces the entry and the getter
 * copies it out, both under one lock.
 */
#include "platform/win_window_text.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/internal/utf.h"
#include "platform/win_base.h"

namespace platform {
namespace {

std::mutex g_lock;
std::unordered_map<HWND, std::u16string> g_texts;

}  // namespace
}  // namespace platform

PLATFORM_API BOOL SetWindowTextW(HWND window, const WCHAR* text) {
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Copied before locking, so a long text doesn't hold up other threads.
  std::u16string value = text ? std::u16string(text, platform::WideLen(text)) : std::u16string();
  std::lock_guard<std::mutex> hold(platform::g_lock);
  platform::g_texts[window] = std::move(value);
  return TRUE;
}

PLATFORM_API int GetWindowTextW(HWND window, WCHAR* buffer, int maxCount) {
  if (!window || !buffer || maxCount < 1) {
    SetLastError(window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard<std::mutex> hold(platform::g_lock);
  auto it = platform::g_texts.find(window);
  size_t n = 0;
  if (it != platform::g_texts.end()) {
    // maxCount is at least 1 here, so the cast can't wrap; five characters with maxCount 4 give n
    // = 3.
    n = std::min(it->second.size(), static_cast<size_t>(maxCount - 1));
    std::memcpy(buffer, it->second.data(), n * sizeof(WCHAR));
  }
  // Without an entry n stays 0, leaving an empty string.
  buffer[n] = 0;
  return static_cast<int>(n);
}
