// The Bus plug-ins' chief header: the slot words every plug-in exports, the
// prototypes of their handlers, and the binding each plug-in makes when the
// bus manager hands it the shell's service function.
//
// A plug-in ("Waypath", "Junc", "Tflow") imports nothing from another
// deliverable. It exports one data word per slot, named as in the slot list
// below, holding the address of its handler or 0 (a word of 0 is read as a
// missing slot); the words are fixed at build time. The bus manager reads
// them by name, calls SmartRoavel_Call_Bus_Func(4097, service) before any
// other slot, then Init_Bus, relays the shell's hooks to the slots, and at
// the end calls Close_Bus last.
//
// How a plug-in is built (plugins/<name>/): its sources in a static library
// that links roavel_plugin_bus (this folder), roavel_common, the kit and the
// platform, and one exports.cpp that defines the 27 words with
// BUS_PLUGIN_SLOT(slot, handler) or BUS_PLUGIN_NO_SLOT(slot), built as the
// shared library roavel_deliverable(<Name> SOURCES exports.cpp LIBS ...).
//
// Threads: BusPlugin_BindHost runs on the window thread (from the manager's
// start); the kept pointers are written there before Init_Bus and only read
// afterwards.
#pragma once

#include <cstdint>

#include "outside/plug_bus/plug_bus_api.h"
#include "platform/win_types.h"

struct GpsRecord;
struct OprtButton;

// The slots, in the order of the plug-in contract.
#define BUS_PLUGIN_SLOTS(X)                                                                        \
  X(SmartRoavel_Call_Bus_Func)                                                                     \
  X(Init_Bus)                                                                                      \
  X(Close_Bus)                                                                                     \
  X(OnBus_Thread)                                                                                  \
  X(OnRoavel_Thread)                                                                               \
  X(OnRoavel_Timer)                                                                                \
  X(OnBus_OprtBtn_Start)                                                                           \
  X(OnBus_OprtBtn_End)                                                                             \
  X(OnBus_DrawLayerEvent)                                                                          \
  X(OnBus_DrawSelf1)                                                                               \
  X(OnBus_DrawSelf2)                                                                               \
  X(OnBus_DrawOprtBtn)                                                                             \
  X(OnBus_DrawOprtBtn_HDC)                                                                         \
  X(OnBus_GPS)                                                                                     \
  X(OnBus_GPS_MAP_Convert)                                                                         \
  X(OnBus_ClickMap)                                                                                \
  X(OnBus_MsgDlg_DoModal_OK_Cancel)                                                                \
  X(OnBus_OtherGisEvent_Before)                                                                    \
  X(OnBus_OtherGisEvent)                                                                           \
  X(OnBus_OtherGisEvent_After)                                                                     \
  X(OnBus_NaviEvent_Before)                                                                        \
  X(OnBus_NaviEvent)                                                                               \
  X(OnBus_NaviEvent_After)                                                                         \
  X(OnBus_RoavelOprtAEvent)                                                                        \
  X(OnBus_TestJ_Btn_I)                                                                             \
  X(OnBus_Event_OnPaint_Before)                                                                    \
  X(OnBus_Event_OnPaint_End)

enum BusSlot : int32_t {
#define BUS_SLOT_ENUM(name) kSlot_##name,
  BUS_PLUGIN_SLOTS(BUS_SLOT_ENUM)
#undef BUS_SLOT_ENUM
  kBusSlots
};

// The handlers' prototypes, one per slot (BusSlotFn_<slot>). Every handler
// returns a 32-bit int; the view scale comes as a double.
typedef int32_t (*BusSlotFn_SmartRoavel_Call_Bus_Func)(int32_t code, ServiceQueryFn service);
typedef int32_t (*BusSlotFn_Init_Bus)(void);
typedef int32_t (*BusSlotFn_Close_Bus)(void);
typedef int32_t (*BusSlotFn_OnBus_Thread)(uint32_t periodMs);
typedef int32_t (*BusSlotFn_OnRoavel_Thread)(int32_t elapsedMs);
typedef int32_t (*BusSlotFn_OnRoavel_Timer)(void);
// (button id page << 16 | index, a, command text, button); 0 or more takes the press.
typedef int32_t (*BusSlotFn_OnBus_OprtBtn_Start)(int32_t id, intptr_t a, const char* name, OprtButton* button);
typedef int32_t (*BusSlotFn_OnBus_OprtBtn_End)(int32_t id, intptr_t a, const char* name, OprtButton* button);
typedef int32_t (*BusSlotFn_OnBus_DrawLayerEvent)(int32_t kind, int32_t layer, int32_t phase, HDC dc,
                                                  double scale);
typedef int32_t (*BusSlotFn_OnBus_DrawSelf1)(intptr_t word, double scale);
typedef int32_t (*BusSlotFn_OnBus_DrawSelf2)(HDC dc, double scale);
typedef int32_t (*BusSlotFn_OnBus_DrawOprtBtn)(OprtButton* button, const char* name);
// phase 1 before the panel draws the button, -1 after.
typedef int32_t (*BusSlotFn_OnBus_DrawOprtBtn_HDC)(HDC dc, int32_t phase, OprtButton* button, char* name);
typedef int32_t (*BusSlotFn_OnBus_GPS)(GpsRecord* gps, void* hookTable);
typedef int32_t (*BusSlotFn_OnBus_GPS_MAP_Convert)(int32_t phase, float* x, float* y, float* alt);
typedef int32_t (*BusSlotFn_OnBus_ClickMap)(int32_t keyFlags, int32_t x, int32_t y);
// 1 handled, -1 not.
typedef int32_t (*BusSlotFn_OnBus_MsgDlg_DoModal_OK_Cancel)(intptr_t result, int32_t dialogCode);
typedef int32_t (*BusSlotFn_OnBus_OtherGisEvent_Before)(int32_t type, int32_t kind, intptr_t a);
// 1 or more replaces the shell's handling.
typedef int32_t (*BusSlotFn_OnBus_OtherGisEvent)(int32_t type, int32_t kind, intptr_t a);
typedef int32_t (*BusSlotFn_OnBus_OtherGisEvent_After)(int32_t type, int32_t kind, intptr_t a);
typedef int32_t (*BusSlotFn_OnBus_NaviEvent_Before)(int32_t code, intptr_t data, intptr_t b);
typedef int32_t (*BusSlotFn_OnBus_NaviEvent)(int32_t code, intptr_t data, intptr_t b);
typedef int32_t (*BusSlotFn_OnBus_NaviEvent_After)(int32_t code, intptr_t data, intptr_t index);
// Types: 1 press by id (p the id), 2 release by id, 3 press by name (p the
// command text), 4 release by name, 6 page change (p the old id, a the new);
// -1 while a call is still running.
typedef int32_t (*BusSlotFn_OnBus_RoavelOprtAEvent)(int32_t type, intptr_t p, intptr_t a);
typedef int32_t (*BusSlotFn_OnBus_TestJ_Btn_I)(OprtButton* button);
typedef int32_t (*BusSlotFn_OnBus_Event_OnPaint_Before)(void);
typedef int32_t (*BusSlotFn_OnBus_Event_OnPaint_End)(intptr_t a);

// Codes of SmartRoavel_Call_Bus_Func: only 4097 (the service function) is
// acted on.
constexpr int32_t kBusPluginBind = 4097;

// The functions a plug-in fetches once bound, in the order it asks for them
// (each with a null argument); whatever comes back is kept, null included.
constexpr int32_t kBusBindCodes[] = {
    SVC_GET_MAP_COUNT,      SVC_GET_CURRENT_MAP_BASE, SVC_GET_ALL_MAP_BASE,   SVC_READ_MAP_BASE,
    SVC_OPEN_AS_CURRENT_MAP, SVC_GET_JWXY_FROM_GXY,   SVC_GET_GXY_FROM_JWXY,  SVC_GET_FXY,
    SVC_GET_XY,             SVC_SET_MAP_CENTER,       SVC_GET_BUTTON_FIELDS,  SVC_PANEL_GOTO_PAGE,
    SVC_GET_CURRENT_BUTTON, SVC_OPEN_QUERY_DIALOG,    SVC_SPEAK,              SVC_PANEL_RUN_BUTTON,
    SVC_CONVERT_FIX,
};
constexpr int32_t kBusBindCount = sizeof kBusBindCodes / sizeof kBusBindCodes[0];
static_assert(kBusBindCount == 17);

// What a plug-in keeps of the host: the service function and the 17
// pointers, in the order of kBusBindCodes. One per plug-in library.
struct BusPluginHost {
  ServiceQueryFn service;
  intptr_t kept[kBusBindCount];
};

// SmartRoavel_Call_Bus_Func's work: for code 4097 keeps `service` and binds
// (BusPlugin_BindHost); every other code changes nothing. Returns 0.
int32_t BusPlugin_CallBusFunc(BusPluginHost* host, int32_t code, ServiceQueryFn service);
// Asks the service function for the 17 pointers and keeps them.
void BusPlugin_BindHost(BusPluginHost* host);
// A kept pointer by its service code, or 0 (not bound, or not one of the 17).
intptr_t BusPlugin_Kept(const BusPluginHost* host, int32_t code);
// The service function's answer to (code, argument), 0 while unbound.
intptr_t BusPlugin_Query(const BusPluginHost* host, int32_t code, intptr_t argument = 0);

// The button-name test shared by the plug-ins: the text after `prefix`
// ("BusWP", "BusJunc_", "BusTF") once one leading "V" is skipped, or null.
// `passive` (when given) is set to whether the name is a "V" copy, which a
// plug-in recognises but neither draws nor runs.
const char* BusPlugin_NameSuffix(const char* name, const char* prefix, bool* passive = nullptr);

// Exporting the words: one line per slot in a plug-in's exports.cpp.
#define BUS_PLUGIN_SLOT(slot, handler)                                                             \
  extern "C" __attribute__((visibility("default"))) const BusSlotFn_##slot slot = (handler)
#define BUS_PLUGIN_NO_SLOT(slot)                                                                   \
  extern "C" __attribute__((visibility("default"))) const BusSlotFn_##slot slot = nullptr
