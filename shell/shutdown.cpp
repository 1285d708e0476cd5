#include "shell/shutdown.h"

#include <atomic>
#include <string>

#include "kit/busy.h"
#include "platform/platform.h"
#include "shell/dialog_link.h"
#include "shell/display.h"
#include "shell/dot_fonts.h"
#include "shell/esr_link.h"
#include "shell/gps_port.h"
#include "shell/lib_binders.h"
#include "shell/map_paint.h"
#include "shell/nav_core.h"
#include "shell/outside_bindings.h"
#include "shell/plug_bus_host.h"
#include "shell/share_gps.h"
#include "shell/show_window.h"
#include "shell/test_marker.h"
#include "shell/voice.h"
#include "shell/worker.h"

namespace {

constexpr int32_t kControlFontClose = 48;
constexpr UINT kWmDestroy = 2;
constexpr DWORD kStartRetryMs = 100;

typedef void (*FontCloseFn)(kit::FontEngine* engine);

// The TrueType engine of the core, freed once no frame draws with it.
void FreeFontEngine(NavCoreContext* c) {
  const BaseApiRecord* base = c->base;
  DrawState* draw = base->shared->draw;
  if (!std::atomic_ref<kit::FontEngine*>(draw->fontEngine).load()) return;
  if (!NavCore_HoldFrames(c)) return;  // a frame that never ends: the engine is left, not freed under it
  kit::FontEngine* engine = draw->fontEngine;
  std::atomic_ref<kit::FontEngine*>(draw->fontEngine).store(nullptr);
  NavCore_ReleaseFrames(c);
  FontCloseFn close = nullptr;
  base->api->BaseApi_Control(kControlFontClose, nullptr, nullptr, &close, 0);  // slot 145
  if (close) close(engine);
}

void StartAtExit(const WCHAR* path) {
  for (int32_t attempt = 0; attempt < kStartAtExitTries; ++attempt) {
    PROCESS_INFORMATION info{};
    if (CreateProcessW(path, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info)) {
      CloseHandle(info.hProcess);
      return;
    }
    Sleep(kStartRetryMs);
  }
}

// The companion program's window is asked to go.
void CloseCompanion(NavCoreContext* c) {
  const char* title = c->settings->portFields[kPortFieldCompanionTitle];
  if (!title[0]) return;
  WCHAR wide[MAX_PATH] = {};
  const BaseApiRecord* base = c->base;
  base->api->CodePage_AnsiToWideNoShape(base->engine->codePage, title, -1, wide);  // slot 83
  HWND window = FindWindowW(nullptr, wide);
  if (!window) window = FindWindowW(u"Dialog", wide);
  if (window) PostMessageW(window, kWmDestroy, 0, 0);
}

}  // namespace

bool NavCore_HoldFrames(NavCoreContext* c) {
  int32_t* busy = &c->base->engine->busy;
  for (int32_t i = 0; i < kFontSwapWaits; ++i) {
    if (kit::BusyState_TryEnter(busy, kEngineBusyShell)) return true;
    Sleep(kFontSwapPollMs);
  }
  return false;
}

void NavCore_ReleaseFrames(NavCoreContext* c) {
  kit::BusyState_Leave(&c->base->engine->busy, kEngineBusyShell);
}

int32_t NavCore_RequestQuit() {
  NavCoreContext* c = NavCore_Global();
  if (!c || !c->base) return 0;
  if (NavCore_Load(c->base->shared->settings->simulation) == kSimRunning) return 0;
  PlugBus_Close(c);
  NavCore_RemoveMapFont(c);
  HWND target = c->settings->mainWindow ? c->settings->mainWindow : c->base->shared->view->mapWindow;
  if (target) SendMessageW(target, WM_COMMAND, kShellQuitCommand, 0);
  return 1;
}

int32_t NavCore_Shutdown(NavCoreContext** holder) {
  NavCoreContext* c = *holder;
  NavCore_DeleteTestMarker(c);
  NavCore_StopThreads(c);
  // The core's worker sends map and navigation events into the panel and the
  // plug-ins: it ends before any of them is freed.
  if (c->base->ext && c->base->ext->NavEngine_StopWorker) c->base->ext->NavEngine_StopWorker(c->base->nav);
  PlugBus_Close(c);
  GpsLink_ClosePort(c->settings);
  MapHandle map = c->base->shared->catalog->currentMap;
  if (map && *map) c->base->api->Settings_Save(c->base->nav, 1);  // slot 78
  const WCHAR* atExit = NavCore_StartAtExitPath();
  if (atExit[0]) {
    StartAtExit(atExit);
    Sleep(kShutdownPauseMs);
  }
  NavCore_ShowWindow(c->settings, 0);
  Lib_FreeShowValue(c);
  if (!atExit[0]) CloseCompanion(c);
  NavCore_RemoveMapFont(c);
  Tts_Unbind(static_cast<TtsHandle*>(c->tts));
  c->tts = nullptr;
  // The libraries in the reverse order of their binding; the core last.
  Lib_FreeInet(c);
  Lib_FreeRouteList(c);
  Lib_FreeSatview(c);
  Lib_FreeMsgDlg(c);
  Dialog_Unbind(c);
  Esr_Stop(c);
  if (c->panel) {
    Sleep(kShutdownPauseMs);
    Lib_FreeOprt(c);
  }
  ShareGps_Release(c->state);
  Lib_FreeBase(c);
  return static_cast<int32_t>(kShellQuitCommand);
}

int32_t NavCore_Exit(NavCoreContext* c) {
  if (!c) return 0;
  if (HWND ime = FindWindowW(u"MyRoavelImeWndCls_Exe", u"MyRoavelImeWnd"))
    SendMessageW(ime, WM_COMMAND, kShellQuitCommand, 0);
  FreeFontEngine(c);
  NavCore_RetireDotFonts(c);
  NavCore_Shutdown(c->holder);
  NavCore_FreeRecords(c->holder);
  NavCore_FreeContext(c);
  return 1;
}
