/*
 * Keeps the one pointer to the loaded panel and answers the questions other modules ask through
 * it: page and button records, the core's view, route, GPS and map, and the shell's callbacks.
 * Panel_Set installs the pointer first. The helpers that reach into the core test both panel and
 * core and fall back to null, 0, false or empty text, so they can be called around a load.
 */
#include "panel/base/panel.h"

#include <atomic>

#include "platform/platform.h"

namespace {

PanelState* g_panel = nullptr;

}  // namespace

PanelState* Panel() { return g_panel; }
// Only the pointer changes hands: the state set before is not freed here.
void Panel_Set(PanelState* state) { g_panel = state; }

OprtPage* Panel_Page(int32_t page) {
  // The page table is tested as well as the panel, since a panel can be installed before its pages
  // are made.
  if (!g_panel || !g_panel->pages || page < 0 || page >= kOprtPages) return nullptr;
  return &g_panel->pages->area.pages[page];
}

OprtButton* Panel_Button(int32_t page, int32_t button) {
  OprtPage* record = Panel_Page(page);
  if (!record || button < 0 || button >= kOprtButtons) return nullptr;
  return &record->buttons[button];
}

// Needs a loaded panel, as does Oprt_ShownPage: the pointer is followed untested.
bool Oprt_MapPageShown() { return g_panel->shared->currentPage < 1; }

int32_t Oprt_ShownPage() {
  const int32_t page = g_panel->shared->currentPage;
  // Page 5 gives 5, while 0 and -1 both give kOprtMapPage.
  return page > 0 ? page : kOprtMapPage;
}

bool Button_Live(const OprtButton* b) {
  // An enabled word of 0 still counts as on; only a negative one switches the button off.
  return b && b->type > 0 && b->enabled >= 0 && b->command[0] != '\0';
}

bool Image_Usable(const kit::DibHeader* image, HBITMAP bitmap) { return image && bitmap; }

intptr_t Panel_Event(int32_t code, intptr_t a, intptr_t b) {
  if (!g_panel || !g_panel->shared->eventHook) return 0;
  return g_panel->shared->eventHook(code, a, b, 0, 0);
}

MapView* Panel_MainView() { return g_panel && g_panel->core ? g_panel->core->view->mainView : nullptr; }

HWND Panel_MapWindow() { return g_panel && g_panel->core ? g_panel->core->view->mapWindow : nullptr; }

void Panel_InvalidateMap() {
  if (HWND window = Panel_MapWindow()) InvalidateRect(window, nullptr, FALSE);
}

void Panel_SetRedraw() {
  if (g_panel && g_panel->core) std::atomic_ref<int32_t>(g_panel->core->view->redrawFlag).store(1);
}

int32_t Panel_Simulation() {
  if (!g_panel || !g_panel->core) return 0;
  return std::atomic_ref<int32_t>(g_panel->core->settings->simulation).load();
}

bool Panel_RouteExists() {
  if (!g_panel || !g_panel->core) return false;
  const RouteRecord* r = g_panel->core->route;
  return r->legCount > 0 && r->currentResult != nullptr;
}

bool Panel_FixValid() { return g_panel && g_panel->core && g_panel->core->gps->status == 'A'; }

MapHandle Panel_CurrentMap() {
  if (!g_panel || !g_panel->core) return nullptr;
  MapHandle map = g_panel->core->catalog->currentMap;
  // A handle points to another pointer, so both levels must be set before there is a map.
  return map && *map ? map : nullptr;
}

int32_t Panel_ViewCommand(int32_t command, int32_t a, int32_t b, int32_t c) {
  MapView* view = Panel_MainView();
  // A 0 can also mean that the command was never passed on, for want of a view or of the table
  // entry.
  if (!view || !g_panel->api->Api_ViewCommand) return 0;
  OprtShared* s = g_panel->shared;
  return g_panel->api->Api_ViewCommand(view, command, a, b, c, s->drawMapCallback,
                                       s->paintOverlayCallback, s->callbackPair);
}

const char* Panel_InstallFolder() {
  return g_panel && g_panel->core ? g_panel->core->catalog->installDir : "";
}

const char* Panel_SkinFolder() {
  return g_panel && g_panel->core ? g_panel->core->draw->skinFolder : "";
}
