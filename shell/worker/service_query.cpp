/*
 * Answers numbered service requests: a code and one word-sized argument go in, one word comes out.
 * NavCore_ServiceQuery tries the hook setters first, then its own switch, then the host's export
 * table and last the panel. The answer is the address of a function or a live record, a handle, or
 * 0, which also follows an action that was carried out. The functions handed out take no context
 * and look up the global one when called, so they cope with a missing context, core or panel
 * themselves. The export table has to be set before the codes that depend on it answer anything
 * but 0.
 */
#include "shell/worker/service_query.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "dialogs/msgdlg_api.h"
#include "outside/plug_bus/plug_bus_api.h"
#include "panel/oprt_api.h"
#include "platform/platform.h"
#include "shell/commands/command_run.h"
#include "shell/context/host_config.h"
#include "shell/context/map_base.h"
#include "shell/context/nav_core.h"
#include "shell/display/display.h"
#include "shell/events/map_paint.h"
#include "shell/gps/gps_datum.h"
#include "shell/links/dialog_link.h"
#include "shell/links/outside_bindings.h"
#include "shell/links/plug_bus_host.h"
#include "shell/query/query_engine.h"
#include "shell/voice/voice.h"

namespace {

// Only the pointer is kept, so the table must outlive its use. While it is null, the export codes
// answer 0.
std::atomic<const ShellExportTable*> g_exports{nullptr};

// Request numbers for the core's control entry (slot 145). The number decides what the other
// arguments mean: the polyline request takes the address of a result where the other three take
// the map view.
constexpr int32_t kControlPolyline = 5;
constexpr int32_t kControlAppliedParams = 6;
constexpr int32_t kControlRequestedParams = 7;
constexpr int32_t kControlRoadQuery = 2;
// The place-name service: its one mode and the records it fills at most.
constexpr int32_t kPlaceNameMode = -200;
constexpr int32_t kPlaceNameRecords = 2;
// A page or button number outside the table is replaced in place.
constexpr int32_t kFallbackPage = 32;
// Baud rates a port takes.
constexpr int32_t kBaudMax = 4000000;
// The dialog of a plug-in's search, and its layout when the plug-in names none.
constexpr int32_t kDialogPlugSearch = 2807;
constexpr char kPlugSearchLayout[] = "RoavelQueryBus_A";

// Turns an object or function pointer into the answer word; null becomes 0, which a caller can't
// tell from an unknown code. An array passed by value decays to its address, so the folder names
// are handed out in place, not copied.
template <class T>
intptr_t Word(T value) {
  return reinterpret_cast<intptr_t>(value);
}

// Writes the correction back through the caller's pointer: a page of -1 becomes 32 in the caller's
// own variable, so the caller can see which page it was given.
int32_t PageInRange(int32_t* page) {
  if (*page < 0 || *page >= kOprtPages) *page = kFallbackPage;
  return *page;
}

// Hook setters: the code and the slot it fills.
struct Setter {
  int32_t code;
  BusHookSlot slot;
};
// Searched before the switch of NavCore_ServiceQuery, so a code listed here never reaches it.
// SVC_HOOK_CONVERT_FIX installs a caller's function, while SVC_CONVERT_FIX hands out
// Svc_ConvertFix.
constexpr Setter kSetters[] = {
    {SVC_HOOK_BUTTON_STATE, kHookButtonState},   {SVC_HOOK_GPS_FIX, kHookGpsFix},
    {SVC_HOOK_MAP_CLICK, kHookMapClick},         {SVC_HOOK_WORKER_TICK, kHookWorkerTick},
    {SVC_HOOK_TIMER_TICK, kHookTimerTick},       {SVC_HOOK_BUTTON_DRAW, kHookButtonDraw},
    {SVC_HOOK_DIALOG_END, kHookDialogEnd},       {SVC_HOOK_GIS_EVENT, kHookGisEvent},
    {SVC_HOOK_NAVI_EVENT, kHookNaviEvent},       {SVC_HOOK_OPERATOR_EVENT, kHookOperatorEvent},
    {SVC_HOOK_GIS_EVENT_BEFORE, kHookGisEventBefore}, {SVC_HOOK_GIS_EVENT_AFTER, kHookGisEventAfter},
    {SVC_HOOK_NAVI_EVENT_BEFORE, kHookNaviEventBefore}, {SVC_HOOK_NAVI_EVENT_AFTER, kHookNaviEventAfter},
    {SVC_HOOK_CONVERT_FIX, kHookConvertFix},     {SVC_HOOK_BUS_BUTTON, kHookBusButton},
    {SVC_HOOK_PAINT_BEFORE, kHookPaintBefore},   {SVC_HOOK_PAINT_AFTER, kHookPaintAfter},
    {SVC_HOOK_DIALOG_DRAW, kHookDialogDraw},     {SVC_HOOK_MOUSE, kHookMouse},
};

// Leaves the context out of the signature given to callers; the global one is looked up at each
// paint.
intptr_t PaintMap(HWND window, HDC dc) { return NavCore_PaintMap(NavCore_Global(), window, dc); }

// The codes that hand out a host export.
intptr_t Export(int32_t code) {
  // Loaded once, so the null check and the read use the same table even if another is set
  // meanwhile.
  const ShellExportTable* e = g_exports.load();
  if (!e) return 0;
  switch (code) {
    case SVC_GET_MAP_COUNT: return Word(e->mapCount);
    case SVC_GET_CURRENT_MAP_BASE: return Word(e->currentMapBase);
    case SVC_GET_ALL_MAP_BASE: return Word(e->allMapBase);
    case SVC_OPEN_AS_CURRENT_MAP: return Word(e->openAsCurrent);
    case SVC_GET_JWXY_FROM_GXY: return Word(e->mapToLonLat);
    case SVC_GET_GXY_FROM_JWXY: return Word(e->lonLatToMap);
    case SVC_GET_FXY: return Word(e->screenToMap);
    case SVC_GET_XY: return Word(e->mapToScreen);
    case SVC_SET_MAP_CENTER: return Word(e->setCenter);
    case SVC_SET_CODE_PAGE: return Word(e->setCodePage);
    case SVC_SHOW_NAVIGATOR: return Word(e->showNavigator);
    default: return 0;
  }
}

// The codes that reach the panel: 0 without it.
intptr_t Panel(const NavCoreContext* c, int32_t code, intptr_t argument) {
  if (!c->panel) return 0;
  OprtShared* shared = c->panel->shared;
  // The operations may be missing while the panel's shared data is there: the function codes then
  // answer 0, but the folder and record codes still work.
  const OprtOps* ops = c->panel->ops;
  switch (code) {
    case SVC_PANEL_GOTO_PAGE: return ops ? Word(ops->Oprt_GoToPage) : 0;
    case SVC_PANEL_RUN_BUTTON: return ops ? Word(ops->Oprt_RunButton) : 0;
    case SVC_PANEL_PAINT: return ops ? Word(ops->Oprt_Paint) : 0;
    case SVC_PANEL_DRAW_BUTTON: return ops ? Word(ops->Oprt_DrawButton) : 0;
    case SVC_PANEL_DRAW_PAGE: return ops ? Word(ops->Oprt_DrawPage) : 0;
    case SVC_PANEL_SPLIT_COMMAND: return ops ? Word(ops->Oprt_SplitCommand) : 0;
    case SVC_PANEL_BUTTON_TEXT: return ops ? Word(ops->Oprt_DrawScrolledImage) : 0;
    case SVC_USER_FOLDER: return Word(shared->userFolder);
    case SVC_PANEL_RECORD: return Word(shared);
    case SVC_PAGE_RECORD: {
      // The argument is the address of the caller's page number, not the number itself.
      auto* page = reinterpret_cast<int32_t*>(argument);
      if (!page || !shared->pageTable) return 0;
      return Word(&shared->pageTable->pages[PageInRange(page)]);
    }
    case SVC_BUTTON_RECORD: {
      // The argument points to two consecutive integers, page then button. Both are corrected in
      // place: {-1, -1} becomes {32, 0}, and the record of button 0 on page 32 is returned.
      auto* pb = reinterpret_cast<int32_t*>(argument);
      if (!pb || !shared->pageTable) return 0;
      const int32_t page = PageInRange(&pb[0]);
      if (pb[1] < 0 || pb[1] >= kOprtButtons) pb[1] = 0;
      return Word(&shared->pageTable->pages[page].buttons[pb[1]]);
    }
    default: return 0;
  }
}

}  // namespace

void NavCore_SetExportTable(const ShellExportTable* table) { g_exports.store(table); }

// Returns 1 even without a panel; the caller recognises that case by the -1 in both results.
// Either pointer may be null when its value isn't wanted.
int32_t Svc_GetCurrentButton(int32_t* page, int32_t* button) {
  const NavCoreContext* c = NavCore_Global();
  const OprtShared* shared = c && c->panel ? c->panel->shared : nullptr;
  if (page) *page = shared ? NavCore_Load(shared->currentPage) : -1;
  if (button) *button = shared ? NavCore_Load(shared->focusedButton) : -1;
  return 1;
}

// Can hold the caller for about six seconds: the request is posted with flush, which waits up to
// 200 x 30 ms for the voice slot and then gives up a stuck request. With keep at 0 the speech
// library is told to stop before that wait, since the voice thread holds the slot while the
// library reports that it is speaking. The result of the post is not passed on.
void Svc_Speak(const char* text, intptr_t, int32_t keep) {
  NavCoreContext* c = NavCore_Global();
  if (!c) return;
  if (auto* tts = static_cast<TtsHandle*>(c->tts); tts && !keep) tts->stop(0);
  Prompt_Request(c, 1, kVoiceCodeOrdinary, text, -1);
}

intptr_t Svc_Identity(intptr_t value) { return value; }

// Opens the search dialog for a caller and returns the chosen row, or -1 when it is not accepted
// or there is no dialog host. The call returns only after the dialog has ended.
int32_t Svc_OpenQueryDialog(OprtButton* button, const char* layout, intptr_t userValue, MsgDlgPlugSearchFn search) {
  NavCoreContext* c = NavCore_Global();
  MsgDlgHostContext* host = c ? Dialog_Host(c) : nullptr;
  if (!host) return -1;
  // The search function, layout name and user value travel through the shared dialog host, so they
  // must be in place before the dialog opens. They stay there afterwards, until the next call
  // overwrites them.
  host->plugSearch = search;
  // The plug-in's layout name, cut to its field.
  const char* name = layout && *layout ? layout : kPlugSearchLayout;
  // Clearing the whole field and copying at most its size less one keeps the name zero-terminated,
  // even when it is cut.
  std::memset(host->plugLayoutName, 0, sizeof host->plugLayoutName);
  std::memcpy(host->plugLayoutName, name, strnlen(name, sizeof host->plugLayoutName - 1));
  host->plugUserValue = userValue;
  if (Dialog_DoModal(c, kDialogPlugSearch) == kMsgDlgAccepted) {
    // The row is read from the host only after this step has run.
    Cmd_AfterDialogOk(c, button);
    return host->plugChosenRow;
  }
  Cmd_AfterDialogCancel(c);
  return -1;
}

// With a null *cell the button is looked up by page and number and stored there for later calls.
// With a filled *cell both numbers are ignored and not checked. The addresses of type, target,
// blend and checked lead into the button itself, so a write through them changes it. Null result
// pointers are skipped.
int32_t Svc_GetButtonFields(OprtButton** cell, int32_t page, int32_t button, char** command, int32_t** type,
                            int32_t** targetPage, int32_t** targetButton, int32_t** blend, int32_t** checked) {
  if (!cell) return 0;
  if (!*cell) {
    const NavCoreContext* c = NavCore_Global();
    // An index out of range is refused here, unlike in the record codes of Panel, which replace
    // it.
    if (page < 0 || page >= kOprtPages || button < 0 || button >= kOprtButtons) return 0;
    if (!c || !c->panel || !c->panel->ops) return 0;
    *cell = c->panel->ops->Oprt_GetButton(page, button);  // slot 4
    if (!*cell) return 0;
  }
  OprtButton* b = *cell;
  if (command) *command = b->command;
  if (type) *type = &b->type;
  if (targetPage) *targetPage = &b->targetPage;
  if (targetButton) *targetButton = &b->targetButton;
  if (blend) *blend = &b->blend;
  if (checked) *checked = &b->checked;
  return 1;
}

int32_t Svc_DrawText(HDC dc, const char* text, int32_t byteCount, RECT* rect, UINT flags, int32_t pixelSize,
                     COLORREF colour, intptr_t extra) {
  // The core's text drawing needs its engine record, which the caller doesn't have; it is supplied
  // here.
  const NavCoreContext* c = NavCore_Global();
  if (!c || !c->base) return 0;
  return c->base->api->TextOut_DrawAnsi(c->base->engine, dc, text, byteCount, rect, flags, pixelSize, colour,
                                        extra);  // slot 11
}

// Returns 1 once the conversion has been called, 0 when there is no context or no place for
// longitude or latitude.
int32_t Svc_ConvertFix(float lon, float lat, float alt, float* outLon, float* outLat, float* outAlt) {
  NavCoreContext* c = NavCore_Global();
  if (!c || !outLon || !outLat) return 0;
  GpsLink_ConvertDatum(c, lon, lat, alt, outLon, outLat, outAlt);
  return 1;
}

int32_t Svc_MapIndexAt(float lon, float lat) {
  const NavCoreContext* c = NavCore_Global();
  return c && c->base ? c->base->api->Api_MapIndexAt(c->base->nav, lon, lat) : -1;  // slot 19
}

// Names the road at a position. The position is converted to coordinates of the current map, the
// core is asked for the road at that point of the main view, and the name is copied into the
// caller's records. The result is the core's own answer, not the number of records filled.
int32_t Svc_PlaceNameAt(int32_t mode, float lon, float lat, int32_t count, void* records) {
  const NavCoreContext* c = NavCore_Global();
  if (!c || !c->base) return 0;
  const BaseApiRecord* base = c->base;
  const SharedBlocks* shared = base->shared;
  float x = 0, y = 0;
  base->api->Map_LonLatToMap(shared->catalog->currentMap, &x, &y, lon, lat);  // slot 40
  MapView* view = shared->view->mainView;
  if (mode != kPlaceNameMode || count <= 0 || !records || !view) return 0;
  kit::ObjId road;
  float distance = 0;
  char name[kRoadQueryNameBytes] = {};
  float point[2] = {x, y};
  // The query holds addresses of locals, which the core fills during the call below; the point
  // goes separately, as the address of two floats in the last argument.
  RoadQuery query{&road, &distance, name, 0, nullptr, nullptr};
  const int32_t found = base->api->BaseApi_Control(kControlRoadQuery, view, nullptr, &query,
                                                   reinterpret_cast<intptr_t>(point));  // slot 145
  // Zero or a negative answer is passed on unchanged and the caller's records stay untouched.
  if (found <= 0) return found;
  // Guarantees an end for strlen below, even if the name fills the whole buffer.
  name[sizeof name - 1] = 0;
  auto* record = static_cast<RoutePointRecord*>(records);
  // A count of 5 fills two records and a count of 1 fills one; both get the same name and
  // position.
  for (int32_t i = 0; i < std::min(count, kPlaceNameRecords); ++i) {
    RoutePointRecord& r = record[i];
    std::memset(r.region, 0, sizeof r.region);
    std::memcpy(r.region, name, std::min(std::strlen(name), sizeof r.region - 1));
    r.lon = lon;
    r.lat = lat;
    r.x = x;
    r.y = y;
  }
  return found;
}

intptr_t NavCore_ServiceQuery(int32_t code, intptr_t argument) {
  NavCoreContext* c = NavCore_Global();
  // Without the core's base nothing is answered, so hooks can't be installed before it exists
  // either.
  if (!c || !c->base || code < SVC_FIRST || code > SVC_LAST) return 0;
  for (const Setter& s : kSetters) {
    if (s.code != code) continue;
    // Here the argument is itself the address of the hook function.
    PlugBus_SetHook(c, s.slot, reinterpret_cast<void*>(argument));
    return 0;
  }
  const BaseApiRecord* base = c->base;
  SharedBlocks* shared = base->shared;
  switch (code) {
    case SVC_READ_MAP_BASE: return Word(&MapBase_ReadOne);
    case SVC_WRITE_CFG_LINE: return Word(&NavCore_WriteHostCfgLine);
    case SVC_GET_CURRENT_BUTTON: return Word(&Svc_GetCurrentButton);
    case SVC_SPEAK: return Word(&Svc_Speak);
    case SVC_IDENTITY: return Word(&Svc_Identity);
    case SVC_CONVERT_FIX: return Word(&Svc_ConvertFix);
    case SVC_MAP_INDEX_AT: return Word(&Svc_MapIndexAt);
    case SVC_PLACE_NAME_AT: return Word(&Svc_PlaceNameAt);
    case SVC_PAINT_MAP: return Word(&PaintMap);
    case SVC_BASE_CONTROL: return Word(base->api->BaseApi_Control);
    case SVC_POLYLINE_DRAWER: {
      // Starts as null, so the answer is 0 if the core stores nothing.
      void* drawer = nullptr;
      base->api->BaseApi_Control(kControlPolyline, &drawer, nullptr, nullptr, 0);  // slot 145
      return Word(drawer);
    }
    // These answers are the values at the time of the call. A caller that keeps the map view, map
    // handle or window must ask again after it has changed.
    case SVC_SELECTION_RECORD: return Word(shared->display->selection);
    case SVC_MAP_FOLDER: return Word(shared->catalog->mapDir);
    case SVC_MAP_VIEW: return Word(shared->view->mainView);
    case SVC_CURRENT_MAP_HANDLE: return Word(shared->catalog->currentMap);
    case SVC_SKIN_FOLDER: return Word(shared->draw->skinFolder);
    case SVC_MAP_WINDOW: return Word(shared->view->mapWindow);
    case SVC_BASE_RECORD: return Word(base);
    case SVC_CURRENT_PLACE: return Word(&c->state->currentQuery);
    case SVC_DIALOG_LIBRARY: return Word(c->dialogs);
    case SVC_DIALOG_HOST: return Word(Dialog_Host(c));
    case SVC_DIALOG_WINDOW: {
      const MsgDlgHostContext* host = Dialog_Host(c);
      // An atomic_ref needs a non-const object, hence the cast; the window is only read.
      return host ? Word(std::atomic_ref<HWND>(const_cast<MsgDlgHostContext*>(host)->dialogWindow).load()) : 0;
    }
    case SVC_SET_DIALOG_RECENT_FLAG:
      // The argument is the flag's value itself, not an address as for the port and the baud rate.
      if (MsgDlgHostContext* host = Dialog_Host(c)) host->plugAddRecent = static_cast<int32_t>(argument);
      return 0;
    case SVC_OPEN_QUERY_DIALOG: return Word(&Svc_OpenQueryDialog);
    case SVC_GET_BUTTON_FIELDS: return Word(&Svc_GetButtonFields);
    case SVC_DRAW_TEXT: return Word(&Svc_DrawText);
    case SVC_QUERY_OPEN: return Word(&Query_Open);
    case SVC_QUERY_CLOSE: return Word(&Query_Close);
    case SVC_QUERY_LOCATE: return Word(&Query_LocateCurrent);
    case SVC_QUERY_RUN: return Word(&Query_Run);
    case SVC_QUERY_SEEK: return Word(&Query_SeekIndex);
    case SVC_LANGUAGE_FOLDER: return Word(&NavCore_LanguageFolder);
    case SVC_SET_GPS_PORT: {
      // A name that fits the field, zero-terminated; nothing else is taken.
      const char* name = reinterpret_cast<const char*>(argument);
      ShellSettings* s = c->settings;
      // The length must leave room for the terminator: a name as long as the field is refused, not
      // cut, and the old port stays.
      if (!name || strnlen(name, sizeof s->portName) >= sizeof s->portName) return 0;
      std::memset(s->portName, 0, sizeof s->portName);
      std::memcpy(s->portName, name, std::strlen(name));
      // Raised only after the name is complete, so that the change isn't announced with a
      // half-written name.
      NavCore_Store(s->portChanged, 1);
      return 0;
    }
    case SVC_SET_GPS_BAUD: {
      const auto* baud = reinterpret_cast<const int32_t*>(argument);
      // The rate is passed by address. 0 and 4,000,000 are accepted; 4,000,001 or a negative rate
      // leaves both the setting and the change flag as they were.
      if (!baud || *baud < 0 || *baud > kBaudMax) return 0;
      c->settings->baudRate = *baud;
      NavCore_Store(c->settings->portChanged, 1);
      return 0;
    }
    case SVC_REDRAW_MAP:
      // Set before the window is invalidated, so the paint that follows finds the flag raised.
      NavCore_Store(shared->view->redrawFlag, 1);
      [[fallthrough]];
    case SVC_INVALIDATE_MAP:
      // The window is tested because InvalidateRect with a null window would invalidate every
      // window on the desktop. FALSE leaves the background unerased.
      if (HWND map = shared->view->mapWindow) InvalidateRect(map, nullptr, FALSE);
      return 0;
    case SVC_VIEW_APPLIED_PARAMS:
    case SVC_VIEW_REQUESTED_PARAMS:
      // The argument is the address of the parameter record. Without it or without a main view the
      // core isn't asked, and the answer is 0 either way.
      if (argument && shared->view->mainView)
        base->api->BaseApi_Control(code == SVC_VIEW_APPLIED_PARAMS ? kControlAppliedParams : kControlRequestedParams,
                                   shared->view->mainView, reinterpret_cast<void*>(argument), nullptr, 0);
      return 0;
    default: break;
  }
  // A 0 from the exports, for a foreign code or an empty entry, moves on to the panel, which
  // answers 0 for codes it doesn't know.
  if (intptr_t e = Export(code)) return e;
  return Panel(c, code, argument);
}
