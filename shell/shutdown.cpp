/*
 * Ends the shell in a fixed order. NavCore_Exit tells the input-method window to quit, drops the
 * fonts, runs NavCore_Shutdown and only then frees the records and the context. NavCore_Shutdown
 * first stops the threads that could still call into other parts, then closes the plug-ins and the
 * GPS port, saves the settings and unbinds the libraries, with the core last because earlier steps
 * still call it.
 */
#include "shell/shutdown.h"

#include "platform/platform.h"
#include "shell/context/nav_core.h"
#include "shell/context/share_gps.h"
#include "shell/context/show_window.h"
#include "shell/context/test_marker.h"
#include "shell/context_records.h"
#include "shell/display/display.h"
#include "shell/display/dot_fonts.h"
#include "shell/gps/gps_port.h"
#include "shell/links/esr_link.h"
#include "shell/links/lib_binders.h"
#include "shell/links/outside_bindings.h"
#include "shell/links/plug_bus_host.h"
#include "shell/start.h"
#include "shell/worker/worker.h"

namespace {

constexpr UINT kWmDestroy = 2;
constexpr DWORD kStartRetryMs = 100;

// Returns after the first successful start; each failure is followed by a 100 ms pause, and after
// kStartAtExitTries failures it gives up without reporting it.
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

// Both the holder and the context it points to must be non-null. The context is left allocated for
// the caller to free.
int32_t NavCore_Shutdown(NavCoreContext** holder) {
  NavCoreContext* c = *holder;
  NavCore_DeleteTestMarker(c);
  NavCore_StopThreads(c);
  // The core's worker sends map and navigation events into the panel and the
  // plug-ins: it ends before any of them is freed.
  if (c->base->ext && c->base->ext->NavEngine_StopWorker) c->base->ext->NavEngine_StopWorker(c->base->nav);
  SoundCtl_NaviMsg(static_cast<const SoundCtlBinding*>(c->soundControl), nullptr);
  PlugBus_Close(c);
  GpsLink_ClosePort(c->settings);
  MapHandle map = c->base->shared->catalog->currentMap;
  // Settings are saved only while a map is open, and through the core's own table, so this has to
  // precede Lib_FreeBase.
  if (map && *map) c->base->api->Settings_Save(c->base->nav, 1);  // slot 78
  const WCHAR* atExit = NavCore_StartAtExitPath(c);
  if (atExit[0]) {
    StartAtExit(atExit);
    Sleep(kShutdownPauseMs);
  }
  NavCore_ShowWindow(c->settings, 0);
  Lib_FreeShowValue(c);
  // The companion is left running when a program was started at exit.
  if (!atExit[0]) CloseCompanion(c);
  NavCore_RemoveMapFont(c);
  // The speech function pointers are cleared before the unbinding, so none stays behind to a
  // library that is no longer bound.
  c->ttsSetLanguage = nullptr;
  c->ttsSetRole = nullptr;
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
  // Refused above while the panel's value windows showed; they are closed now.
  Lib_FreeShowValue(c);
  ShareGps_Release(c->state);
  Lib_FreeBase(c);
  return static_cast<int32_t>(kShellQuitCommand);
}

int32_t NavCore_Exit(NavCoreContext* c) {
  if (!c) return 0;
  // SendMessageW returns only once that window has handled the command, so the teardown below
  // starts afterwards.
  if (HWND ime = FindWindowW(u"MyRoavelImeWndCls_Exe", u"MyRoavelImeWnd"))
    SendMessageW(ime, WM_COMMAND, kShellQuitCommand, 0);
  NavCore_ReplaceFontEngine(c, nullptr);
  NavCore_RetireDotFonts(c);
  NavCore_Shutdown(c->holder);
  NavCore_FreeRecords(c->holder);
  // Has to come last, since the holder is read from the context in both calls above.
  NavCore_FreeContext(c);
  return 1;
}
