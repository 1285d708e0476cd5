/*
 * Asks the host to quit through a window message, sent last because SendMessageW returns only once
 * the window has handled it, so the bus and font must be dealt with before.
 */
#include "shell/events/quit_request.h"

#include "platform/platform.h"
#include "shell/context/nav_core.h"
#include "shell/display/display.h"
#include "shell/links/plug_bus_host.h"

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
