// The exports of SmartRoavelDll: what the host calls from its window
// procedure. While no context exists every export but the two start
// exports and the two pre-translators does nothing and answers 0.
#include <atomic>

#include "shell/context/map_base.h"
#include "shell/context/nav_core.h"
#include "shell/context/show_window.h"
#include "shell/context_records.h"
#include "shell/events/map_drag.h"
#include "shell/events/map_paint.h"
#include "shell/links/plug_bus_host.h"
#include "shell/shutdown.h"
#include "shell/start.h"
#include "shell/worker/service_query.h"

// C linkage keeps each name unmangled, so the host can look the function up by its plain name, and
// default visibility keeps it exported in a build that hides symbols.
#define ROAVEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Passes the ten words on to the host's datum function unchanged.
int32_t DatumCaller(int32_t mode, int32_t x, int32_t y, int32_t height, uint32_t t0, uint32_t t1,
                    uint32_t t2, uint32_t t3, int32_t* outX, int32_t* outY) {
  // The host's function is read afresh at each call, so one registered later takes effect without
  // a new pointer being handed out. With no context or no function the answer is -1.
  // GpsLink_ConvertDatum takes 0 alone as converted, so the fix then passes on as received.
  NavCoreContext* c = NavCore_Global();
  HostDatumFn fn = c ? std::atomic_ref<HostDatumFn>(c->state->hostDatum).load() : nullptr;
  return fn ? fn(mode, x, y, height, t0, t1, t2, t3, outX, outY) : -1;
}

// Declared ahead because Init calls it, while its body needs a table that can only be built once
// the exports below are defined.
void InstallExports();

// Common body of both start exports. A call while a context exists answers 0 and leaves that
// context alone. The export table is installed first, so it is in place before NavCore_Start runs.
// If no context can be created the answer is 0, otherwise it is NavCore_Start's own.
int32_t Init(const WCHAR* startText, HostGpsReaderFn reader) {
  if (NavCore_Global()) return 0;  // one context per process
  InstallExports();
  NavCoreContext* c = NavCore_CreateContext();
  return c ? NavCore_Start(c->holder, startText, reader) : 0;
}

// Null until the context has its base. The catalog is read at each call, so the handle should not
// be kept across a change of map.
MapHandle CurrentMap(const NavCoreContext* c) {
  return c && c->base ? c->base->shared->catalog->currentMap : nullptr;
}

}  // namespace

ROAVEL_EXPORT int32_t InitSmartRoavel_Dll(const WCHAR* startText, HostGpsReaderFn reader) {
  return Init(startText, reader);
}

// A second name for the same start: while a context exists, a call through either name answers 0.
ROAVEL_EXPORT int32_t InitSmartRoavel_Dll_2(const WCHAR* startText, HostGpsReaderFn reader) {
  return Init(startText, reader);
}

// Needs one of the start exports to have run, since it works on the holder of the context they
// create.
ROAVEL_EXPORT int32_t InitSmartRoavel_Dll_GisView(HWND mainWindow, HWND mapWindow, HWND guideWindow,
                                                  const WCHAR* installFolder, int32_t codePage,
                                                  int32_t region, int32_t engineMode) {
  NavCoreContext* c = NavCore_Global();
  if (!c) return 0;
  return NavCore_SetupView(c->holder, mainWindow, mapWindow, guideWindow, installFolder, codePage,
                           region, engineMode);
}

ROAVEL_EXPORT int32_t SetCodePage_SmartRoavelDll(int32_t codePage, int32_t region) {
  // A context can exist before its base does, so both are tested before the engine is reached.
  NavCoreContext* c = NavCore_Global();
  if (!c || !c->base) return 0;
  return c->base->api->Api_SetCodePage(c->base->engine, codePage, region);  // slot 77
}

// The context is handed on untested and is null before the start, so NavCore_OnPaint must accept
// null. The same holds for the timer, pointer and key exports below.
ROAVEL_EXPORT int32_t OnPaint_SmartRoavelDll(HWND window, HDC dc) {
  return NavCore_OnPaint(NavCore_Global(), window, dc);
}

ROAVEL_EXPORT int32_t OnTimer_SmartRoavelDll() { return NavCore_OnTimer(NavCore_Global()); }

// Press, move and release share one handler and differ only in the kind passed, so a change to the
// gesture logic belongs in NavCore_OnPointer.
ROAVEL_EXPORT int32_t OnLButtonDown_SmartRoavelDll(int32_t keyFlags, int32_t x, int32_t y) {
  return NavCore_OnPointer(NavCore_Global(), kPointerDown, keyFlags, x, y);
}

ROAVEL_EXPORT int32_t OnMouseMove_SmartRoavelDll(int32_t keyFlags, int32_t x, int32_t y) {
  return NavCore_OnPointer(NavCore_Global(), kPointerMove, keyFlags, x, y);
}

ROAVEL_EXPORT int32_t OnLButtonUp_SmartRoavelDll(int32_t keyFlags, int32_t x, int32_t y) {
  return NavCore_OnPointer(NavCore_Global(), kPointerUp, keyFlags, x, y);
}

ROAVEL_EXPORT int32_t OnKey_SmartRoavelDll(UINT message, WPARAM wParam, LPARAM lParam) {
  return NavCore_OnKey(NavCore_Global(), message, wParam, lParam);
}

ROAVEL_EXPORT int32_t ShowRoavel_SmartRoavelDll(int32_t mode) {
  NavCoreContext* c = NavCore_Global();
  // The null test has to be here, because the settings are read from the context before the call.
  return c ? NavCore_ShowWindow(c->settings, mode) : 0;
}

ROAVEL_EXPORT int32_t ShowOperator_SmartRoavelDll(int32_t command, int32_t a, int32_t b, int32_t d,
                                                  FrameHookFn drawCallback,
                                                  PaintHookFn paintCallback) {
  NavCoreContext* c = NavCore_Global();
  if (!NavCore_Running(c)) return 0;
  const BaseApiRecord* base = c->base;
  NavViewState* view = base->shared->view;
  if (command == 4 || command == 5) {
    // Zooming keeps the point under the screen anchor.
    const POINT anchor = base->shared->display->cursorScreen;
    // The view holds its centre twice, in degrees and in map coordinates. Both are taken from the
    // same anchor, so that the two pairs keep naming one place.
    base->api->MapView_ScreenToLonLat(view->mainView, anchor.x, anchor.y, &view->centreLon,
                                      &view->centreLat);  // slot 37
    base->api->MapView_ScreenToMapPt(view->mainView, anchor.x, anchor.y, &view->centreX,
                                     &view->centreY);  // slot 35
  }
  if (!NavCore_MapOpen(c)) return 0;
  // The callback pair lives in the context's state and not on this stack, so its address stays
  // good after the call returns. Any nonzero answer becomes 1.
  return base->api->Api_ViewCommand(view->mainView, command, a, b, d, drawCallback, paintCallback,
                                    &c->state->callbackPair) != 0  // slot 34
             ? 1
             : 0;
}

ROAVEL_EXPORT int32_t GetRoavelMap_Count() {
  NavCoreContext* c = NavCore_Global();
  // Asks for the base only, not for an open map, so the maps can be counted before one is opened.
  return c && c->base ? MapCatalog_Count(c->base->shared->catalog) : 0;
}

ROAVEL_EXPORT GisBase* GetCurrent_RoavelMap_Base() {
  NavCoreContext* c = NavCore_Global();
  if (!NavCore_MapOpen(c)) return nullptr;
  // The engine's pointer goes to the host without a copy, whereas GetAll_RoavelMap_Base works on
  // an array the caller supplies.
  return c->base->api->Map_GetBaseRecord(CurrentMap(c));  // slot 25
}

ROAVEL_EXPORT int32_t GetAll_RoavelMap_Base(GisBase* records, int32_t maximum) {
  return MapBase_ReadAll(NavCore_Global(), records, maximum);
}

ROAVEL_EXPORT int32_t Open_As_Current_RoavelMap(int32_t index) {
  return NavCore_OpenAsCurrentMap(NavCore_Global(), index);
}

// From map coordinates to degrees. With no map open it answers 0 and leaves both outputs
// untouched, so the caller must test the answer before using them.
ROAVEL_EXPORT int32_t RoavelMap_GetJWxyFromGxy(float x, float y, float* lon, float* lat) {
  NavCoreContext* c = NavCore_Global();
  if (!NavCore_MapOpen(c)) return 0;
  return c->base->api->Map_MapToLonLat(CurrentMap(c), x, y, lon, lat) ? 1 : 0;  // slot 39
}

// The outputs come first here, the reverse of RoavelMap_GetJWxyFromGxy.
ROAVEL_EXPORT int32_t RoavelMap_GetGxyFromJWxy(float* x, float* y, float lon, float lat) {
  NavCoreContext* c = NavCore_Global();
  if (!NavCore_MapOpen(c)) return 0;
  return c->base->api->Map_LonLatToMap(CurrentMap(c), x, y, lon, lat) ? 1 : 0;  // slot 40
}

// Goes through the main view, unlike the two conversions above, which need only the map.
ROAVEL_EXPORT int32_t RoavelMap_GetFxy(int32_t screenX, int32_t screenY, float* x, float* y) {
  NavCoreContext* c = NavCore_Global();
  if (!NavCore_MapOpen(c)) return 0;
  return c->base->api->MapView_ScreenToMapPt(c->base->shared->view->mainView, screenX, screenY, x, y)
             ? 1
             : 0;  // slot 35
}

ROAVEL_EXPORT int32_t RoavelMap_GetXY(float x, float y, int32_t* screenX, int32_t* screenY) {
  NavCoreContext* c = NavCore_Global();
  if (!NavCore_MapOpen(c)) return 0;
  // The engine takes the outputs before the map point, so the arguments change places on the way.
  return c->base->api->MapView_MapToScreenPt(c->base->shared->view->mainView, screenX, screenY, x, y)
             ? 1
             : 0;  // slot 36
}

ROAVEL_EXPORT int32_t Set_RoavelMap_Center(float lon, float lat) {
  NavCoreContext* c = NavCore_Global();
  if (!NavCore_MapOpen(c)) return 0;
  const BaseApiRecord* base = c->base;
  NavViewState* view = base->shared->view;
  // The centre is written in both forms before the redraw is asked for, so the paint that follows
  // finds the new place.
  view->centreLon = lon;
  view->centreLat = lat;
  base->api->Map_LonLatToMap(CurrentMap(c), &view->centreX, &view->centreY, lon, lat);  // slot 40
  NavCore_Store(base->shared->route->mapSwitchCounter, 3);
  NavCore_Store(view->redrawFlag, 1);
  // Only marks the whole window for painting, without erasing its background; the drawing comes
  // with a later paint message.
  InvalidateRect(view->mapWindow, nullptr, FALSE);
  return 1;
}

ROAVEL_EXPORT int32_t Set_RoavelMap_DrawEvent(HostLayerFn layer, HostDrawFn draw, HostPaintFn paint) {
  NavCoreContext* c = NavCore_Global();
  if (!c) return 0;
  // All three are replaced together: to change one, the host must pass the other two again, as a
  // null overwrites what was there.
  c->hostLayer = layer;
  c->hostDraw = draw;
  c->hostPaint = paint;
  return 1;
}

ROAVEL_EXPORT HostDatumFn Set_wgtochina_Func_Address(HostDatumFn datum) {
  NavCoreContext* c = NavCore_Global();
  if (!c) return nullptr;
  // Stored before datumCaller is set, so DatumCaller has a function to forward to. The host gets
  // DatumCaller back, not its own function.
  std::atomic_ref<HostDatumFn>(c->state->hostDatum).store(datum);
  c->state->datumCaller = DatumCaller;
  return DatumCaller;
}

ROAVEL_EXPORT int32_t Set_wgtomaxwell_Func_Address(intptr_t flag) {
  NavCoreContext* c = NavCore_Global();
  if (!c) return 0;
  // GpsLink_ConvertDatum tests this only for nonzero. When it is set and CoorPW is kCoorPwSecond,
  // the conversion leaves its outputs unwritten and returns false.
  c->state->wgtomaxwell = flag;
  return 1;
}

// Binds the plug-in bus as the start does (a bus bound before starts over
// with an empty hook table): 1 when "PlugBus" was loaded, 0 without it or
// before the start.
ROAVEL_EXPORT int32_t Load_Init_PlugBus() {
  NavCoreContext* c = NavCore_Global();
  return c ? PlugBus_Load(c) : 0;
}

// Answers 1 in any state, with or without a context.
ROAVEL_EXPORT int32_t SmartRoavel_M_PreTranslateMessage() { return 1; }

ROAVEL_EXPORT int32_t SmartRoavel_C_PreTranslateMessage() { return 1; }

ROAVEL_EXPORT int32_t Exit_SmartRoavelDll() { return NavCore_Exit(NavCore_Global()); }

namespace {

// The exports the service function hands out by code.
const ShellExportTable kExports = {
    reinterpret_cast<void*>(&GetRoavelMap_Count),        reinterpret_cast<void*>(&GetCurrent_RoavelMap_Base),
    reinterpret_cast<void*>(&GetAll_RoavelMap_Base),     reinterpret_cast<void*>(&Open_As_Current_RoavelMap),
    reinterpret_cast<void*>(&RoavelMap_GetJWxyFromGxy),  reinterpret_cast<void*>(&RoavelMap_GetGxyFromJWxy),
    reinterpret_cast<void*>(&RoavelMap_GetFxy),          reinterpret_cast<void*>(&RoavelMap_GetXY),
    reinterpret_cast<void*>(&Set_RoavelMap_Center),      reinterpret_cast<void*>(&SetCodePage_SmartRoavelDll),
    reinterpret_cast<void*>(&ShowRoavel_SmartRoavelDll),
};

// The table is static, so the pointer stays good for the whole process. Its entries are untyped
// and matched by position: the compiler would not notice two exchanged lines.
void InstallExports() { NavCore_SetExportTable(&kExports); }

}  // namespace
