// DefWindowProcW, the procedure of the messages a window leaves: above the
// windows and the painting it calls (win_message.h says what it does).
//
// Threads: the window's own, as any window procedure.
#include <algorithm>
#include <cstdint>
#include <mutex>

#include "platform/internal/window_table.h"
#include "platform/win_gdi_draw.h"
#include "platform/win_message.h"
#include "platform/win_paint.h"

using namespace platform::win;

PLATFORM_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      if (BeginPaint(window, &paint)) EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush;
      {
        std::lock_guard<std::mutex> g(Lock());
        Window* w = Find(window);
        brush = w ? w->cls->info.hbrBackground : nullptr;
      }
      RECT client;
      if (!brush || !GetClientRect(window, &client)) return 0;
      return FillRect(reinterpret_cast<HDC>(wParam), &client, brush) ? 1 : 0;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SETTEXT:
      return SetWindowTextW(window, reinterpret_cast<const WCHAR*>(lParam));
    case WM_GETTEXT:
      return GetWindowTextW(window, reinterpret_cast<WCHAR*>(lParam),
                            static_cast<int>(std::min<WPARAM>(wParam, INT32_MAX)));
    case WM_GETTEXTLENGTH:
      return GetWindowTextLengthW(window);
  }
  return 0;
}
