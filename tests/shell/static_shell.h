// The shell's own code (its static library) started on a scratch device as
// a host starts it, so that a test can reach its records: the context, the
// voice slot, the drag state. The core is bound by name, as always.
#pragma once

#include <functional>
#include <string>

#include "shell/context/nav_core.h"
#include "shell/context_records.h"
#include "shell/events/map_paint.h"
#include "shell/shutdown.h"
#include "shell/start.h"
#include "tests/support/shell_rig.h"

namespace shelltest {

inline int32_t StaticPaint(HWND window, HDC dc) { return NavCore_OnPaint(NavCore_Global(), window, dc); }

struct StaticShell {
  HostWindows windows;
  NavCoreContext* c = nullptr;
  int64_t readyMs = -1;
  // `beforeStart` sees the context before the start binds the libraries and
  // starts the worker: what it writes, no thread reads yet.
  explicit StaticShell(HostGpsReaderFn reader = nullptr,
                       const std::function<void(NavCoreContext*)>& beforeStart = {}) {
    windows.PaintWith(StaticPaint);
    const DWORD start = GetTickCount();
    c = NavCore_CreateContext();
    if (!c) return;
    if (beforeStart) beforeStart(c);
    NavCore_Start(c->holder, u"Roavel", reader);
    NavCore_SetupView(c->holder, windows.main(), windows.map(), windows.guide(), u"\\Roavel\\", 936,
                      86001, 0);
    // Ready: the first run done and, when the navigator shows itself, a frame.
    auto ready = [&] {
      return NavCore_Running(c) && (windows.paintsDone() > 0 || !IsWindowVisible(windows.main()));
    };
    if (windows.RunUntil(ready, 5000) >= 0) readyMs = GetTickCount() - start;
  }
  ~StaticShell() { Exit(); }
  int32_t Exit() {
    NavCoreContext* context = c;
    c = nullptr;
    return context ? NavCore_Exit(context) : 0;
  }
  const BaseApiRecord* base() const { return c->base; }
  SharedBlocks* shared() const { return c->base->shared; }
};

}  // namespace shelltest
