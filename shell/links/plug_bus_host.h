// The plug-in host: the outside bus manager "PlugBus" bound at start, the
// table of 25 hook slots it fills through the service function, and the
// callers that run a hook at the shell's fixed points (each skips a slot or
// a table that is not there and goes on with the shell's own handling).
//
// Threads: bound and closed on the window thread; the hook-table pointer is
// an atomic word read by every caller (the worker, the window thread, the
// core's threads through the shell's callbacks); a closed bus is never
// called again. The two paint hooks keep their own busy words.
#pragma once

#include <cstdint>

#include "core/base_api.h"
#include "outside/plug_bus/plug_bus_api.h"
#include "platform/win_types.h"

struct NavCoreContext;
struct OprtButton;

struct BusHookTable {
  void* slots[kBusHookSlots];
};

// What the shell keeps of the bus (NavCoreContext::bus).
struct PlugBusHost {
  HMODULE module;
  BusEntryFn entry;
  BusHookTable table;
  BusHookTable* bound;  // &table while the bus is bound, else null (atomic)
  int32_t prePaintBusy;
  int32_t postPaintBusy;
};

// Binds "PlugBus.dll": the hook table zeroed and bound, the service function
// (the context's ShellServices::serviceQuery) handed over (4097), the start function called (4098), the hooks of codes
// 4099 to 4103 taken. 1 when the library was loaded, else 0.
int32_t PlugBus_Load(NavCoreContext* context);
// Unbinds the table, then tells the bus (4104); 1, or 0 when none was bound.
// The library stays loaded.
int32_t PlugBus_Close(NavCoreContext* context);
// The bound table of the context, or null.
BusHookTable* PlugBus_Table(const NavCoreContext* context);
// Stores a hook setter's argument in its slot (nothing when no table is
// bound).
void PlugBus_SetHook(NavCoreContext* context, BusHookSlot slot, void* hook);

// The callers.
intptr_t PlugBus_WorkerTick(NavCoreContext* context, int32_t milliseconds);
intptr_t PlugBus_TimerTick(NavCoreContext* context);
// The GPS record after a poll: above 0 makes the poll's data new.
intptr_t PlugBus_GpsHook(NavCoreContext* context, GpsRecord* gps);
void PlugBus_ConvertFix(NavCoreContext* context, int32_t phase, float* lon, float* lat, float* alt);
void PlugBus_PrePaint(NavCoreContext* context, HDC dc);
void PlugBus_PostPaint(NavCoreContext* context, HDC dc);
// A pointer event, phase 0 before the shell and 1 after; in phase 0 a
// result above 0 takes the event.
intptr_t PlugBus_Mouse(NavCoreContext* context, int32_t phase, int32_t kind, int32_t keyFlags,
                       int32_t x, int32_t y);
void PlugBus_DrawMap(NavCoreContext* context, intptr_t word, double value);
void PlugBus_PaintOverlay(NavCoreContext* context, HDC dc, double scale);
void PlugBus_DrawLayer(NavCoreContext* context, int32_t kind, int32_t layer, int32_t phase, HDC dc,
                       double scale);
// The navigation and other-map events: the before hook, the override (a
// result of 1 or more replaces the shell's handling: true), the after hook.
bool PlugBus_NaviEventBefore(NavCoreContext* context, int32_t code, intptr_t a, intptr_t b);
void PlugBus_NaviEventAfter(NavCoreContext* context, int32_t code, intptr_t a, intptr_t b);
bool PlugBus_GisEventBefore(NavCoreContext* context, int32_t type, int32_t kind, intptr_t a);
void PlugBus_GisEventAfter(NavCoreContext* context, int32_t type, int32_t kind, intptr_t a);
// Every operator event first, as the panel passed it.
void PlugBus_OperatorEvent(NavCoreContext* context, int32_t type, intptr_t a, intptr_t b, intptr_t c,
                           intptr_t d);
// A button pressed: a result of 0 or more takes the press (-1 when absent).
intptr_t PlugBus_ButtonPress(NavCoreContext* context, int32_t id, intptr_t a, char* command, void* button);
// Operator event 2 (after a press): the hook's result, -1 when absent; 0
// or more takes the release.
intptr_t PlugBus_ButtonRelease(NavCoreContext* context, int32_t id, intptr_t a, char* command, void* button);
// The panel's button draw hook (handed to it): in phase 1 the state hook
// first, then the draw hook with the command text. Returns 0.
int32_t PlugBus_DrawButtonHook(HDC dc, int32_t phase, OprtButton* button);
// Operator event 9, the panel's hit test of a live button: the hook's
// result, -1 when absent.
intptr_t PlugBus_BusButton(NavCoreContext* context, void* button, void* point, intptr_t a, intptr_t b);
// A click released on the map (key flags, x, y).
void PlugBus_MapClick(NavCoreContext* context, int32_t keyFlags, int32_t x, int32_t y);
// The dialog library's hooks (handed to it): a dialog closed (result and
// its code), returning 0; its draw events, returning the hook's result or
// -1 when absent.
int32_t PlugBus_DialogEndHook(int32_t result, int32_t dialogCode);
int32_t PlugBus_DialogDrawHook(int32_t event, HDC dc, void* object, intptr_t zero1, intptr_t zero2);
