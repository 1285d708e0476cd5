/*
 * Builds the panel as one tree of heap blocks around a handle, and takes it down again. Loading
 * clears each block, sets the fields that must not start at zero, refills the two static records
 * that the host sees through the handle, and publishes the state with Panel_Set near the end. A
 * failed load therefore leaves Panel() null. Exit goes the other way: the release calls run while
 * the state can still be looked up, then the pointer is cleared and the memory freed.
 */
#include "panel/oprt_load.h"

#include <cstdlib>
#include <cstring>

#include "kit/zeroed.h"
#include "panel/base/command_split.h"
#include "panel/base/panel.h"
#include "panel/base/panel_cursor.h"
#include "panel/base/panel_main.h"
#include "panel/base/panel_scale.h"
#include "panel/base/road_list.h"
#include "panel/base/settings_file.h"
#include "panel/base/skin_file.h"
#include "panel/base/traffic.h"
#include "panel/commands/command_lists.h"
#include "panel/commands/dispatcher.h"
#include "panel/draw/named_bar.h"
#include "panel/draw/scrolled_image.h"
#include "panel/indicators/center_cursor.h"
#include "panel/indicators/clock.h"
#include "panel/indicators/indicators.h"
#include "panel/indicators/next_turn.h"
#include "panel/indicators/scale_zoom.h"
#include "panel/indicators/volume_power.h"
#include "panel/module/panel_init.h"
#include "panel/module/panel_input.h"
#include "panel/module/panel_paint.h"
#include "panel/module/press.h"
#include "panel/pages/enable_list.h"
#include "panel/pages/page_change.h"
#include "panel/pages/page_table.h"
#include "panel/view/cursor_point.h"
#include "panel/view/map_mode.h"
#include "panel/view/route_points.h"

namespace {

using kit::Zeroed;

constexpr int32_t kKeyModeCursor = 1;
constexpr int32_t kCursorStep = 6;
constexpr float kZoneUnset = -10000.0f;
constexpr float kNightUnset = -1.0f;

OprtShared g_shared;
OprtOps g_ops;
// Takes the place of the host's table when the base record or its api pointer is null. p->api is
// thus non-null after a load, and a caller has only to test the slot it wants, as Oprt_PageCentre
// does.
BaseApiTable g_noApi;  // every slot null: a panel without core

int32_t Reserved() { return 1; }

// Expects a record that was just cleared; a field not named here keeps the zero of that clearing.
void SetDefaults(OprtShared* s) {
  s->keyMode = kKeyModeCursor;
  s->cursorStep = kCursorStep;
  s->dragMode = 0;
  s->withTts = 1;
  s->buttonSound = 0;
  s->noReloadRoutePage = 1;
  s->onOverSpeed = 1;
  s->onCameraSpeed = 1;
  s->onCameraPeccancy = 1;
  s->showZoomZw = 1;
  s->timeZoneHours = kZoneUnset;
  // Both slot tables start at page 1, so a slot code leads to a page inside the table before
  // anything else fills them.
  for (int32_t& page : s->startPages) page = 1;
  for (int32_t& page : s->variablePages) page = 1;
}

// The caller clears the record first, so a slot without a line here would be null. The reserved
// slots get a function that returns 1, which leaves them callable.
void FillOps(OprtOps* o) {
  o->Oprt_OnTap = Oprt_OnTap;
  o->Oprt_Reserved1 = Reserved;
  o->Oprt_Init = Oprt_Init;
  o->Oprt_OnTimer = Oprt_OnTimer;
  o->Oprt_GetButton = Oprt_GetButton;
  o->Oprt_SetCursorPoint = Oprt_SetCursorPoint;
  o->Oprt_Paint = Oprt_Paint;
  o->Oprt_Reserved7 = Reserved;
  o->Oprt_DrawNorthPointer = Oprt_DrawNorthPointer;
  o->Oprt_DrawStatBar = Oprt_DrawStatBar;
  o->Oprt_DrawStat2Bar = Oprt_DrawStat2Bar;
  o->Oprt_DrawNextTurn = Oprt_DrawNextTurn;
  o->Oprt_RedrawButtons = Oprt_RedrawCursorAndButtons;
  o->Oprt_DrawDistBar = Oprt_DrawDistBar;
  o->Oprt_OnKey = Oprt_OnKey;
  o->Oprt_DrawMapCursor = Oprt_DrawMapCursor;
  o->Oprt_GoToPage = Oprt_GoToPage;
  o->Oprt_CheckPage = Oprt_CheckPage;
  o->Oprt_RunButton = Oprt_RunButton;
  o->Oprt_LoadUserCfg = Oprt_LoadUserCfg;
  o->Oprt_SetZoom = Oprt_SetZoom;
  o->Oprt_WriteCfgKey = Oprt_WriteCfgKey;
  o->Oprt_WriteCfgKeys = Oprt_WriteCfgKeys;
  o->Oprt_SetDayNight = Oprt_SetDayNight;
  o->Oprt_SplitCommand = Oprt_SplitCommand;
  o->Oprt_ApplyEnableList = Oprt_ApplyEnableList;
  o->Oprt_JumpByCondition = Oprt_JumpByCondition;
  o->Oprt_DrawButton = Oprt_DrawButton;
  o->Oprt_DrawPage = Oprt_DrawPage;
  o->Oprt_DrawImageRecord = Oprt_DrawImageRecord;
  o->Oprt_LoadNamedBar = Oprt_LoadNamedBar;
  o->Oprt_FreeNamedBar = Oprt_FreeNamedBar;
  o->Oprt_DrawScrolledImage = Oprt_DrawScrolledImage;
  o->Oprt_SetDestName = Oprt_SetDestName;
}

// What the lower layers call of the higher ones (base/panel_services.h).
void InstallServices(PanelState* p) {
  PanelServices* s = &p->services;
  // Each pointer may be null for its users: RunPageCommand, Oprt_LoadPageImages and
  // Oprt_FreePageImages test it before the call.
  s->runCommand = Oprt_Dispatch;
  s->pageImagesLoaded = Oprt_LoadPageLevels;
  s->pageImagesReleased = Oprt_ReleasePageLevels;
  s->drawButton = Oprt_DrawButton;
}

// Also serves a half-built panel: free accepts null, so only the traffic release needs a test. The
// state block goes last because the other pointers are read from it.
void FreeState(PanelState* p) {
  if (p->traffic) Traffic_Release(p->traffic);
  std::free(p->main);
  std::free(p->pages);
  std::free(p->cursor);
  std::free(p->scale);
  std::free(p->settings);
  std::free(p->traffic);
  std::free(p->indicators);
  std::free(p->roads);
  std::free(p->handle);
  std::free(p);
}

}  // namespace

OprtHandle* Oprt_Load(BaseApiRecord* base, HINSTANCE hostInstance) {
  // A second load must stop here, since it would go on to wipe g_shared and g_ops while the first
  // panel still uses them.
  if (Panel()) return nullptr;
  PanelState* p = Zeroed<PanelState>();
  if (!p) return nullptr;
  p->base = base;
  p->core = base ? base->shared : nullptr;
  p->api = base && base->api ? base->api : &g_noApi;
  p->shared = &g_shared;
  p->ops = &g_ops;
  p->handle = Zeroed<OprtHandle>();
  p->main = Zeroed<PanelMain>();
  p->pages = Zeroed<OprtPageTable>();
  p->cursor = Zeroed<PanelCursor>();
  p->scale = Zeroed<PanelScale>();
  p->settings = Zeroed<PanelSettings>();
  p->traffic = Zeroed<PanelTraffic>();
  p->indicators = Zeroed<PanelIndicators>();
  p->roads = Zeroed<PanelRoads>();
  // One test covers all nine blocks. Nothing is published yet, so freeing what was obtained is the
  // whole unwinding.
  if (!p->handle || !p->main || !p->pages || !p->cursor || !p->scale || !p->settings ||
      !p->traffic || !p->indicators || !p->roads) {
    FreeState(p);
    return nullptr;
  }
  OprtHandle* h = p->handle;
  h->shared = &g_shared;
  h->ops = &g_ops;
  h->base = base;
  p->main->owner = p->pages->owner = p->cursor->owner = p->scale->owner = h;
  p->settings->owner = p->traffic->owner = p->indicators->owner = h;
  p->indicators->nextExit = p->indicators->followingExit = -1;
  p->indicators->brightness.value = -1;  // unknown until "BL" tells
  p->main->needleAngle = -1000.0f;
  p->main->nightState = -1;
  // Page 0 is a real entry of the page table, so the zero of a cleared block would name it; -1
  // lies outside the table.
  p->cursor->returnPage = -1;
  p->settings->nightStart = kNightUnset;
  p->settings->nightEnd = kNightUnset;
  Oprt_InitPageTable(p->pages);
  Oprt_InitScaleClasses(p->scale);
  InstallServices(p);
  // The record is static and still holds the values of an earlier panel, so it is cleared on each
  // load, before the defaults and the pointers go in.
  std::memset(static_cast<void*>(&g_shared), 0, sizeof g_shared);
  SetDefaults(&g_shared);
  g_shared.hostInstance = hostInstance;
  g_shared.skinPrefix = p->skinPrefix;
  // Points into the panel's own page block, so the address holds only until FreeState.
  g_shared.pageTable = &p->pages->area;
  g_shared.dateTimeText = Oprt_FormatDateTimeText;
  g_shared.dateTimeCommand = Oprt_SpeakDateTime;
  std::memset(static_cast<void*>(&g_ops), 0, sizeof g_ops);
  FillOps(&g_ops);
  // Must come before Oprt_SetWindowThread, which finds the state through Panel() and does nothing
  // without it. The thread word would then stay 0, and until a map window exists Oprt_GoToPage
  // would change pages on whatever thread called it.
  Panel_Set(p);
  Oprt_SetWindowThread();
  Traffic_Bind(p->traffic);
  return h;
}

int32_t Oprt_Exit(OprtHandle* handle) {
  PanelState* p = Panel();
  // A handle that is not the loaded panel's, or a second exit, changes nothing and still returns
  // 1; the result does not tell whether a panel was freed.
  if (!p || handle != p->handle) return 1;
  // The release calls precede Panel_Set(nullptr) because code that looks the panel up, as
  // Oprt_FreeAllImages does, would find nothing to release afterwards.
  Oprt_FreeAll();
  Oprt_ReleaseIndicatorLibraries();
  Skin_ClosePackage();
  Panel_Set(nullptr);
  FreeState(p);
  return 1;
}
