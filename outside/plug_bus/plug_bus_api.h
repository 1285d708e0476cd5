// The plug-in bus: what the navigation shell and a bus manager ("PlugBus",
// loaded by file name) say to each other, and the hooks and service codes
// through which plug-ins reach the shell. The bus manager exports a data
// word SmartRoavel_Call_Bus_Func holding its entry function; the shell calls
// entry(code, argument) with the bus codes below and hands the manager its
// service function, NavCore_ServiceQuery (code, argument).
//
// The manager here (plug_bus.cpp) is the bus the shell runs: it loads the
// Bus plug-ins ("Waypath", "Junc", "Tflow", plugins/bus/bus_api.h), binds
// each to the service function, sets the hooks when the shell starts it and
// relays them to the plug-ins' slots, and runs its own thread for their
// clocks. It also keeps a record of what it was asked (every bus code, the
// plug-ins' lifecycle, the hook calls: PlugBus_Log, PlugBus_HookCalls), which
// the tests read and a run of roavel_nav writes out with ROAVEL_OUTSIDE_LOG.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Bus codes of entry(code, argument).
enum BusCode : int32_t {
  kBusService = 4097,        // argument: the service function
  kBusStart = 4098,          // returns the start function (no arguments), called once
  kBusButtonPress = 4099,    // returns the Hook_ButtonPress function
  kBusButtonRelease = 4100,  // returns the Hook_ButtonRelease function
  kBusDrawLayer = 4101,      // returns the Hook_DrawLayer function
  kBusDrawMap = 4102,        // returns the Hook_DrawMap function
  kBusPaintOverlay = 4103,   // returns the Hook_PaintOverlay function
  kBusClosing = 4104,        // the bus is closing
};

typedef intptr_t (*ServiceQueryFn)(int32_t code, intptr_t argument);
typedef intptr_t (*BusEntryFn)(int32_t code, intptr_t argument);
typedef void (*BusStartFn)(void);

// The hooks' slots in the shell's hook table, in order, and their prototypes.
enum BusHookSlot : int32_t {
  kHookWorkerTick, kHookTimerTick, kHookButtonPress, kHookButtonRelease, kHookDrawLayer,
  kHookDrawMap, kHookPaintOverlay, kHookButtonState, kHookGpsFix, kHookConvertFix,
  kHookMapClick, kHookButtonDraw, kHookDialogEnd, kHookGisEventBefore, kHookGisEvent,
  kHookGisEventAfter, kHookNaviEventBefore, kHookNaviEvent, kHookNaviEventAfter,
  kHookOperatorEvent, kHookBusButton, kHookPaintBefore, kHookPaintAfter, kHookDialogDraw,
  kHookMouse, kBusHookSlots
};

typedef intptr_t (*HookWorkerTickFn)(int32_t milliseconds);
typedef intptr_t (*HookTimerTickFn)(void);
typedef intptr_t (*HookButtonFn)(int32_t id, intptr_t a, char* command, void* button);
typedef intptr_t (*HookDrawLayerFn)(int32_t kind, int32_t layer, int32_t phase, HDC dc, double scale);
typedef intptr_t (*HookDrawMapFn)(intptr_t word, double value);
typedef intptr_t (*HookPaintOverlayFn)(HDC dc, double scale);
typedef intptr_t (*HookButtonStateFn)(void* button, char* command);
typedef intptr_t (*HookGpsFixFn)(void* gpsRecord, void* hookTable);
typedef intptr_t (*HookConvertFixFn)(int32_t phase, float* lon, float* lat, float* alt);
typedef intptr_t (*HookMapClickFn)(int32_t keyFlags, int32_t x, int32_t y);
typedef intptr_t (*HookButtonDrawFn)(HDC dc, int32_t phase, void* button, char* command);
typedef intptr_t (*HookDialogEndFn)(intptr_t result, int32_t dialogCode);
typedef intptr_t (*HookGisEventFn)(int32_t type, int32_t kind, intptr_t a);
typedef intptr_t (*HookNaviEventFn)(int32_t code, intptr_t a, intptr_t b);
typedef intptr_t (*HookOperatorEventFn)(int32_t type, intptr_t a, intptr_t b, intptr_t c, intptr_t d);
typedef intptr_t (*HookBusButtonFn)(void* button, void* point, intptr_t a, intptr_t b);
typedef intptr_t (*HookPaintFn)(HDC dc, void* hookTable);
typedef intptr_t (*HookDialogDrawFn)(int32_t event, HDC dc, void* object, intptr_t a, intptr_t b);
typedef intptr_t (*HookMouseFn)(int32_t phase, int32_t kind, int32_t keyFlags, int32_t x, int32_t y);

// Service codes of NavCore_ServiceQuery.
enum ServiceCode : int32_t {
  SVC_FIRST = 32769,
  SVC_SELECTION_RECORD = 32769,
  SVC_GET_MAP_COUNT = 32770,
  SVC_GET_CURRENT_MAP_BASE = 32771,
  SVC_GET_ALL_MAP_BASE = 32772,
  SVC_READ_MAP_BASE = 32773,
  SVC_OPEN_AS_CURRENT_MAP = 32774,
  SVC_GET_JWXY_FROM_GXY = 32775,
  SVC_GET_GXY_FROM_JWXY = 32776,
  SVC_GET_FXY = 32777,
  SVC_GET_XY = 32778,
  SVC_SET_MAP_CENTER = 32780,
  SVC_WRITE_CFG_LINE = 32784,
  SVC_SET_CODE_PAGE = 32785,
  SVC_OPEN_QUERY_DIALOG = 32786,
  SVC_MAP_FOLDER = 32787,
  SVC_PANEL_GOTO_PAGE = 32788,
  SVC_GET_CURRENT_BUTTON = 32789,
  SVC_GET_BUTTON_FIELDS = 32790,
  SVC_HOOK_BUTTON_STATE = 32791,
  SVC_HOOK_GPS_FIX = 32792,
  SVC_SET_GPS_PORT = 32793,
  SVC_SET_GPS_BAUD = 32794,
  SVC_SPEAK = 32795,
  SVC_IDENTITY = 32796,
  SVC_PANEL_RUN_BUTTON = 32797,
  SVC_CONVERT_FIX = 32798,
  SVC_HOOK_MAP_CLICK = 32799,
  SVC_SET_DIALOG_RECENT_FLAG = 32800,
  SVC_PLACE_NAME_AT = 32801,
  SVC_USER_FOLDER = 32802,
  SVC_HOOK_WORKER_TICK = 32803,
  SVC_HOOK_TIMER_TICK = 32804,
  SVC_POLYLINE_DRAWER = 32805,
  SVC_MAP_VIEW = 32806,
  SVC_CURRENT_MAP_HANDLE = 32807,
  SVC_REDRAW_MAP = 32808,
  SVC_INVALIDATE_MAP = 32809,
  SVC_HOOK_BUTTON_DRAW = 32810,
  SVC_HOOK_DIALOG_END = 32811,
  SVC_PAGE_RECORD = 32812,
  SVC_BUTTON_RECORD = 32813,
  SVC_DRAW_TEXT = 32814,
  SVC_HOOK_GIS_EVENT = 32815,
  SVC_HOOK_NAVI_EVENT = 32816,
  SVC_SKIN_FOLDER = 32817,
  SVC_MAP_WINDOW = 32818,
  SVC_DIALOG_WINDOW = 32819,
  SVC_PANEL_PAINT = 32820,
  SVC_PANEL_DRAW_BUTTON = 32821,
  SVC_PANEL_DRAW_PAGE = 32822,
  SVC_VIEW_APPLIED_PARAMS = 32823,
  SVC_VIEW_REQUESTED_PARAMS = 32824,
  SVC_HOOK_OPERATOR_EVENT = 32825,
  SVC_PAINT_MAP = 32826,
  SVC_BASE_RECORD = 32827,
  SVC_BASE_CONTROL = 32828,
  SVC_PANEL_SPLIT_COMMAND = 32829,
  SVC_PANEL_RECORD = 32830,
  SVC_MAP_INDEX_AT = 32831,
  SVC_DIALOG_HOST = 32832,
  SVC_HOOK_GIS_EVENT_BEFORE = 32833,
  SVC_HOOK_GIS_EVENT_AFTER = 32834,
  SVC_HOOK_NAVI_EVENT_BEFORE = 32835,
  SVC_HOOK_NAVI_EVENT_AFTER = 32836,
  SVC_QUERY_OPEN = 32837,
  SVC_QUERY_CLOSE = 32838,
  SVC_QUERY_LOCATE = 32839,
  SVC_QUERY_RUN = 32840,
  SVC_QUERY_SEEK = 32841,
  SVC_CURRENT_PLACE = 32842,
  SVC_HOOK_CONVERT_FIX = 32843,
  SVC_SHOW_NAVIGATOR = 32848,
  SVC_HOOK_BUS_BUTTON = 32849,
  SVC_PANEL_BUTTON_TEXT = 32850,
  SVC_HOOK_PAINT_BEFORE = 32851,
  SVC_HOOK_PAINT_AFTER = 32852,
  SVC_LANGUAGE_FOLDER = 32853,
  SVC_DIALOG_LIBRARY = 32854,
  SVC_HOOK_DIALOG_DRAW = 32855,
  SVC_HOOK_MOUSE = 32856,
  SVC_LAST = 32856,
};

// The manager's record, for the tests and the outside log: its bus codes
// (one line a code) and the number of calls each hook slot had.
typedef int (*PlugBusLogFn)(char* out, int capacity);
typedef int (*PlugBusHookCallsFn)(int32_t slot);
typedef void (*PlugBusClearFn)(void);
