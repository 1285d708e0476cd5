/*
 * Starts the panel, frees what it loaded and runs its periodic work. Oprt_Init first settles the
 * skin prefix and the settings, then frees what an earlier run left, then loads images, bars,
 * fonts and pages, because the loads depend on the skin chosen. It can run again at any skin
 * change, so each load needs its counterpart in Oprt_FreeAll. The timer does its steps in a fixed
 * order behind a busy flag.
 */
#include "panel/module/panel_init.h"

#include <cstring>

#include "kit/busy.h"
#include "panel/base/car_image.h"
#include "panel/base/panel.h"
#include "panel/base/panel_main.h"
#include "panel/base/settings_file.h"
#include "panel/base/skin_file.h"
#include "panel/base/skin_name.h"
#include "panel/commands/dispatcher.h"
#include "panel/draw/dc_compose.h"
#include "panel/draw/text.h"
#include "panel/indicators/bar_set.h"
#include "panel/indicators/center_cursor.h"
#include "panel/indicators/horizon.h"
#include "panel/indicators/needle.h"
#include "panel/indicators/next_turn.h"
#include "panel/indicators/scale_zoom.h"
#include "panel/indicators/volume_power.h"
#include "panel/module/auto_press.h"
#include "panel/module/panel_paint.h"
#include "panel/pages/page_change.h"
#include "panel/pages/page_table.h"
#include "panel/view/route_line.h"
#include "panel/view/settings_read.h"

namespace {

// The comma belongs to the prefix, because a name is appended straight after it, as in
// "ROAVEL_OPRT_A.PKG,RoavelOprt_Cfg.Cfg".
constexpr char kPackage[] = "ROAVEL_OPRT_A.PKG,";
constexpr char kCfgName[] = "RoavelOprt_Cfg.Cfg";
constexpr COLORREF kFocusFrame = 0x00A0A0FF;  // red 255, green 160, blue 160
constexpr int32_t kPanelWordLoading = 0;
constexpr int32_t kPanelWordReady = 1;
constexpr int32_t kPoiLabelCommand = 40;
constexpr char kDragArrow[] = "RoavelOprt_MoveMap_Arrow_A";

// The arrow the engine shows while the pen drags the map, in the engine's
// record (null slots without the image or without a core).
void LoadDragArrow() {
  PanelState* p = Panel();
  if (!p || !p->base || !p->base->engine) return;
  DragArrowImage& arrow = p->base->engine->dragArrow;
  Skin_LoadImage(kDragArrow, &arrow.header, &arrow.bitmap, nullptr, nullptr);
}

void FreeDragArrow() {
  PanelState* p = Panel();
  if (!p || !p->base || !p->base->engine) return;
  DragArrowImage& arrow = p->base->engine->dragArrow;
  Skin_FreeImage(&arrow.header, &arrow.bitmap);
}

}  // namespace

bool Oprt_BuildSkinPrefix() {
  PanelState* p = Panel();
  return p && Skin_Format(p->skinPrefix, sizeof p->skinPrefix, "%s%s%s", Panel_InstallFolder(),
                          Panel_SkinFolder(), kPackage);
}

void Oprt_FreeAll() {
  Oprt_FreeGlyphFonts();
  Oprt_FreeRouteMarkers();
  Oprt_FreeCarImage();
  FreeDragArrow();
  Oprt_FreeAllImages();
  Oprt_FreeBars();
  Oprt_FreeNeedle();
  Oprt_FreeTurnSets();
  Oprt_FreeCenterCursor();
  Oprt_FreeLevels();
  Oprt_FreeHorizon();
  // The scratch belongs to the main record, so it is freed only when that record exists.
  if (PanelState* p = Panel(); p && p->main) Panel_FreeScratch(&p->main->scratch);
}

int32_t Oprt_Init() {
  PanelState* p = Panel();
  if (!p) return 0;
  if (p->core) {
    p->core->gps->panelWord = kPanelWordLoading;
    if (p->api->MovingObject_Set) p->api->MovingObject_Set(p->base->engine, p->core->gps);
  }
  // The package of the old skin is closed before the prefix changes, and the new one is opened
  // after it.
  Skin_ClosePackage();
  Oprt_BuildSkinPrefix();
  Skin_OpenPackage();
  Oprt_SetEngineDefaults();
  if (p->core)
    Text_Copy(p->core->view->styleFolder, sizeof p->core->view->styleFolder, p->skinPrefix);
  Oprt_InitScaleClasses(p->scale);
  p->pages->area.focusFrameColour = kFocusFrame;
  char path[kOprtPathSize * 2];
  // The skin's settings are read first and the user's second. A path that does not fit the buffer
  // skips only its own file.
  if (Skin_Format(path, sizeof path, "%s%s", p->skinPrefix, kCfgName)) Oprt_ReadCfg(path);
  if (Oprt_UserCfgPath(path, sizeof path)) Oprt_ReadCfg(path);
  if (p->settings->brightness > 0) Oprt_SetBrightness(p->settings->brightness);
  // The loads below fill the same records again, so the old images and fonts must go first or
  // their handles would be lost.
  Oprt_FreeAll();
  Bars_AllOn();
  Oprt_LoadHorizon();
  Oprt_LoadBars();
  Oprt_LoadTurnSets();
  Oprt_LoadPageDefaults();
  // The loops over barList in Oprt_BarAt and Oprt_Paint stop at this count.
  p->main->barCount = kPaintedRoles;
  Oprt_LoadGlyphFonts();
  Oprt_LoadPages();
  Oprt_InitVolumeWindow();
  Oprt_InitPowerWindow();
  Oprt_LoadCenterCursor();
  Oprt_LoadRouteMarkers();
  Oprt_ApplyRouteLine();
  Oprt_LoadCarImage();
  if (p->core) {
    // The word stays at loading until the images, fonts and pages above are in place.
    p->core->gps->panelWord = kPanelWordReady;
    LoadDragArrow();
    Panel_ViewCommand(kPoiLabelCommand, p->settings->poiLabels, 0, 0);
  }
  return 1;
}

void Oprt_OnTimer() {
  PanelState* p = Panel();
  // Once entered, the tick must reach Busy_Leave below: a return in between would leave the flag
  // set and stop all later ticks.
  if (!p || !kit::Busy_TryEnter(&p->main->ticking)) return;
  Oprt_ApplyPendingPage();
  Oprt_AutoZoomTick();
  Oprt_VolumeWindowTick();
  Oprt_PowerTick();
  Oprt_SimulationTick();
  Oprt_AutoPress();
  kit::Busy_Leave(&p->main->ticking);
}
