/*
 * Creates the child window over the map and pumps messages until a hook, a quit or a failed read
 * ends the loop.
 */
#include "common/skin_window.h"

HWND SkinWindow_CreateOverMap(HWND map, const WCHAR* className, HINSTANCE instance, DWORD exStyle) {
  return CreateWindowExW(exStyle, className, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, CW_USEDEFAULT,
                         CW_USEDEFAULT, map, nullptr, instance, nullptr);
}

SkinWindowEnd SkinWindow_RunLoop(const SkinWindowLoop& loop) {
  MSG msg{};
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return SkinWindowEnd{true, static_cast<int>(msg.wParam)};
    if (got < 0) break;
    // A message that ends the loop here is never dispatched; one that ends it in `after` already
    // has been.
    if (loop.before && !loop.before(loop.user, msg)) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    if (loop.after && !loop.after(loop.user, msg)) break;
  }
  return SkinWindowEnd{false, 0};
}

void SkinWindow_PassQuit(const SkinWindowEnd& end) {
  if (end.quit) PostQuitMessage(end.code);
}
