/*
 * Switches the main window between shown, hidden and merely placed, and hands the screen to
 * another program. The launcher goes through the same mode function: it hides the navigator when
 * an existing window takes over or no path is given, and only takes it out of the topmost band
 * once a new process has started. Titles and paths arrive as 8-bit text and are widened before the
 * window search and the process call.
 */
#include "shell/context/show_window.h"

#include <string>

#include "platform/platform.h"
#include "shell/context/nav_core.h"

namespace {

constexpr int32_t kTopmostTop = 0;
constexpr int32_t kTopmostBottom = -3;

// The taskbar windows of the device that exist.
void ForEachTaskbar(void (*fn)(HWND, int32_t), int32_t mode) {
  const HWND windows[] = {FindWindowW(u"HHTaskBar", nullptr),
                          FindWindowW(u"DesktopExplorerWindow", u"桌面"),
                          FindWindowW(u"DesktopExplorerWindow", u"DeskTop")};
  for (HWND w : windows)
    if (w) fn(w, mode);
}

HWND InsertAfter(int32_t topmost) {
  switch (topmost) {
    case kTopmostTop: return HWND_TOP;
    case -1:
    case -2:
    case -4: return HWND_NOTOPMOST;
    case kTopmostBottom: return HWND_BOTTOM;
    default: return HWND_TOPMOST;
  }
}

// 8-bit text in the map code page to UTF-16 (base slot 83).
std::u16string Wide(NavCoreContext* c, const std::string& text) {
  WCHAR wide[MAX_PATH] = {};
  // A text of half MAX_PATH bytes or more gives an empty string, which the launcher takes as no
  // matching window for a title and as a failed start for a program.
  if (text.size() >= MAX_PATH / 2) return {};
  c->base->api->CodePage_AnsiToWideNoShape(c->base->engine->codePage, text.c_str(),
                                           static_cast<int32_t>(text.size()), wide);
  return wide;
}

}  // namespace

int32_t NavCore_ShowWindow(ShellSettings* s, int32_t mode) {
  const int32_t topmost = s->owner->state->topmost;
  // A negative setting leaves the taskbar windows alone. Otherwise mode 1 hides them and each
  // other mode, -1 included, shows them again, even when there is no main window yet.
  if (topmost >= 0)
    ForEachTaskbar([](HWND w, int32_t m) { ShowWindow(w, m == 1 ? SW_HIDE : SW_SHOW); }, mode);
  HWND main = s->mainWindow;
  if (!main) return mode;
  const RECT& r = s->window;
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (mode == 1) {
    ShowWindow(main, SW_SHOW);
    SetWindowPos(main, InsertAfter(topmost), r.left, r.top, width, height, SWP_SHOWWINDOW);
    SetForegroundWindow(main);
    SetFocus(main);
  } else if (mode == 0) {
    SetWindowPos(main, HWND_NOTOPMOST, r.left, r.top, width, height, SWP_HIDEWINDOW);
    ShowWindow(main, SW_HIDE);
  } else if (mode == -1) {
    SetWindowPos(main, HWND_NOTOPMOST, r.left, r.top, width, height, 0);
  }
  return mode;
}

HANDLE NavCore_LaunchProgram(ShellSettings* s, const char* title, const char* folder,
                             const char* path) {
  NavCoreContext* c = s->owner;
  if (title && *title) {
    const std::u16string wideTitle = Wide(c, title);
    if (HWND other = wideTitle.empty() ? nullptr : FindWindowW(nullptr, wideTitle.c_str())) {
      NavCore_ShowWindow(s, 0);
      ShowWindow(other, SW_SHOWNA);
      SetForegroundWindow(other);
      return nullptr;
    }
  }
  if (!path || !*path) {
    NavCore_ShowWindow(s, 0);
    return nullptr;
  }
  std::string program = path;
  // The folder is joined as it stands, so it has to bring its own trailing backslash.
  if (program.find('\\') == std::string::npos) program = std::string(folder ? folder : "") + program;
  const std::u16string wide = Wide(c, program);
  PROCESS_INFORMATION info{};
  if (wide.empty() ||
      !CreateProcessW(wide.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                      &info))
    return nullptr;
  NavCore_ShowWindow(s, -1);
  return info.hProcess;
}
