// The bus manager "PlugBus" (see plug_bus_api.h): it loads the Bus plug-ins
// "Waypath", "Junc" and "Tflow" from the install folder (a missing one is
// skipped), reads their slot words (a word of 0 is a missing slot), binds
// each to the shell's service function (4097) before any other slot, runs
// their Init_Bus, and relays the shell's hooks to their slots; at close
// (4104) it stops its thread and runs each Close_Bus last.
//
// Threads: the bus codes, the start function and most relays come on the
// window thread; Hook_WorkerTick on the shell's worker; the navigation and
// other-map events on the core's threads. The manager's own thread calls
// OnRoavel_Thread with the time elapsed every pass, and OnBus_Thread while
// the panel's pluginBusy word is set (the shell's worker pauses then, yet a
// plug-in's animation waits on the clock OnBus_Thread advances). The
// plug-in table is written only while that thread is stopped; its pointer
// is atomic so a relay arriving after the close finds no plug-ins.
//
// Every call is recorded (PlugBus_Log: bus codes, loads, slot calls of the
// lifecycle, hook setters; each new fix the GPS hook sees, once a second of
// the fix's time from the first dated one, and each navigation event but
// the simulation's frames, so that a run of roavel_nav can be told from the
// log) and each relay counts its calls (PlugBus_HookCalls), for the tests
// and for a run of roavel_nav with ROAVEL_OUTSIDE_LOG set.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/nav_records.h"
#include "outside/call_log/call_log_api.h"
#include "outside/plug_bus/plug_bus_api.h"
#include "panel/oprt_api.h"
#include "platform/platform.h"
#include "plugins/bus/bus_api.h"

namespace {

// The plug-ins, in the order they are loaded, bound and called.
constexpr const WCHAR* kPluginFiles[] = {u"Waypath", u"Junc", u"Tflow"};
constexpr const char* kPluginNames[] = {"Waypath", "Junc", "Tflow"};
constexpr int32_t kPlugins = 3;
constexpr const char* kSlotNames[kBusSlots] = {
#define BUS_SLOT_NAME(name) #name,
    BUS_PLUGIN_SLOTS(BUS_SLOT_NAME)
#undef BUS_SLOT_NAME
};

// The manager's thread: its pass and the plug-in clock's period.
constexpr DWORD kThreadPassMs = 30;
constexpr DWORD kThreadStopWaitMs = 1000;

struct Plugin {
  const char* name;
  HMODULE module;
  void* slots[kBusSlots];  // the words' values; null is a missing slot
};

struct Bus {
  Plugin plugins[kPlugins];
  int32_t count;
};

outside::CallLog g_log("PlugBus");
std::atomic<ServiceQueryFn> g_service{nullptr};
std::atomic<int> g_calls[kBusHookSlots];
Bus g_bus{};
std::atomic<Bus*> g_live{nullptr};  // &g_bus while the plug-ins are initialised
bool g_started = false;
HANDLE g_thread = nullptr;
int32_t g_stop = 0;

template <class Fn>
Fn SlotOf(const Plugin& p, BusSlot slot) {
  return reinterpret_cast<Fn>(p.slots[slot]);
}

// Calls `slot` of every plug-in that has it: fn(handler) for each.
template <class Fn, class Call>
void EachWith(BusSlot slot, Call call) {
  Bus* bus = g_live.load(std::memory_order_acquire);
  if (!bus) return;
  for (int32_t i = 0; i < bus->count; ++i)
    if (Fn fn = SlotOf<Fn>(bus->plugins[i], slot)) call(fn);
}

void Count(BusHookSlot slot) { g_calls[slot].fetch_add(1, std::memory_order_relaxed); }

// Loads the plug-ins and reads their words (nothing when they are loaded).
void LoadPlugins() {
  if (g_bus.count > 0) return;
  for (int32_t i = 0; i < kPlugins; ++i) {
    HMODULE module = LoadLibraryW(kPluginFiles[i]);
    if (!module) {
      g_log.Add("%s missing", kPluginNames[i]);
      continue;
    }
    Plugin& p = g_bus.plugins[g_bus.count++];
    p.name = kPluginNames[i];
    p.module = module;
    int32_t present = 0;
    for (int32_t s = 0; s < kBusSlots; ++s) {
      auto* word = reinterpret_cast<void* const*>(GetProcAddress(module, kSlotNames[s]));
      p.slots[s] = word ? *word : nullptr;
      present += p.slots[s] ? 1 : 0;
    }
    g_log.Add("load %s (%d slots)", p.name, present);
  }
}

void BindPlugins(ServiceQueryFn service) {
  for (int32_t i = 0; i < g_bus.count; ++i) {
    Plugin& p = g_bus.plugins[i];
    if (auto bind = SlotOf<BusSlotFn_SmartRoavel_Call_Bus_Func>(p, kSlot_SmartRoavel_Call_Bus_Func)) {
      bind(kBusPluginBind, service);
      g_log.Add("%s 4097", p.name);
    }
  }
}

// ---- Relays of the host hooks ------------------------------------------

intptr_t WorkerTick(int32_t ms) {
  Count(kHookWorkerTick);
  EachWith<BusSlotFn_OnBus_Thread>(kSlot_OnBus_Thread, [&](auto fn) { fn(static_cast<uint32_t>(ms)); });
  return 0;
}

intptr_t TimerTick() {
  Count(kHookTimerTick);
  EachWith<BusSlotFn_OnRoavel_Timer>(kSlot_OnRoavel_Timer, [](auto fn) { fn(); });
  return 0;
}

// A press or release: the first plug-in that answers 0 or more takes it.
template <class Fn>
intptr_t Button(BusSlot slot, int32_t id, intptr_t a, char* command, void* button) {
  intptr_t result = -1;
  EachWith<Fn>(slot, [&](Fn fn) {
    if (result < 0) result = fn(id, a, command, static_cast<OprtButton*>(button));
  });
  return result;
}
intptr_t ButtonPress(int32_t id, intptr_t a, char* command, void* button) {
  Count(kHookButtonPress);
  return Button<BusSlotFn_OnBus_OprtBtn_Start>(kSlot_OnBus_OprtBtn_Start, id, a, command, button);
}
intptr_t ButtonRelease(int32_t id, intptr_t a, char* command, void* button) {
  Count(kHookButtonRelease);
  return Button<BusSlotFn_OnBus_OprtBtn_End>(kSlot_OnBus_OprtBtn_End, id, a, command, button);
}

intptr_t DrawLayer(int32_t kind, int32_t layer, int32_t phase, HDC dc, double scale) {
  Count(kHookDrawLayer);
  EachWith<BusSlotFn_OnBus_DrawLayerEvent>(kSlot_OnBus_DrawLayerEvent,
                                           [&](auto fn) { fn(kind, layer, phase, dc, scale); });
  return 1;
}
intptr_t DrawMap(intptr_t word, double value) {
  Count(kHookDrawMap);
  EachWith<BusSlotFn_OnBus_DrawSelf1>(kSlot_OnBus_DrawSelf1, [&](auto fn) { fn(word, value); });
  return 1;
}
intptr_t PaintOverlay(HDC dc, double scale) {
  Count(kHookPaintOverlay);
  EachWith<BusSlotFn_OnBus_DrawSelf2>(kSlot_OnBus_DrawSelf2, [&](auto fn) { fn(dc, scale); });
  return 1;
}
intptr_t ButtonState(void* button, char* command) {
  Count(kHookButtonState);
  intptr_t result = 0;
  EachWith<BusSlotFn_OnBus_DrawOprtBtn>(kSlot_OnBus_DrawOprtBtn, [&](auto fn) {
    result = std::max<intptr_t>(result, fn(static_cast<OprtButton*>(button), command));
  });
  return result;
}
intptr_t ButtonDraw(HDC dc, int32_t phase, void* button, char* command) {
  Count(kHookButtonDraw);
  intptr_t result = 0;
  EachWith<BusSlotFn_OnBus_DrawOprtBtn_HDC>(kSlot_OnBus_DrawOprtBtn_HDC, [&](auto fn) {
    result = std::max<intptr_t>(result, fn(dc, phase, static_cast<OprtButton*>(button), command));
  });
  return result;
}
std::atomic<int32_t> g_lastFixSecond{-1};

void LogFix(const GpsRecord* gps) {
  if (!gps || !gps->utcTime.wYear) return;
  const SYSTEMTIME& t = gps->utcTime;
  const int32_t second = (t.wDay * 24 + t.wHour) * 3600 + t.wMinute * 60 + t.wSecond;
  if (g_lastFixSecond.exchange(second) != second)
    g_log.Add("fix %c %.6f %.6f %02d:%02d:%02d %d km/h", gps->status ? gps->status : '-', gps->carLon, gps->carLat,
              t.wHour, t.wMinute, t.wSecond, gps->speed);
}

// Above 0 makes the shell's poll take the record as a valid fix.
intptr_t GpsFix(void* gps, void* table) {
  Count(kHookGpsFix);
  LogFix(static_cast<const GpsRecord*>(gps));
  intptr_t result = 0;
  EachWith<BusSlotFn_OnBus_GPS>(kSlot_OnBus_GPS, [&](auto fn) {
    result = std::max<intptr_t>(result, fn(static_cast<GpsRecord*>(gps), table));
  });
  return result;
}
intptr_t ConvertFix(int32_t phase, float* x, float* y, float* alt) {
  Count(kHookConvertFix);
  EachWith<BusSlotFn_OnBus_GPS_MAP_Convert>(kSlot_OnBus_GPS_MAP_Convert, [&](auto fn) { fn(phase, x, y, alt); });
  return 1;
}
intptr_t MapClick(int32_t keyFlags, int32_t x, int32_t y) {
  Count(kHookMapClick);
  EachWith<BusSlotFn_OnBus_ClickMap>(kSlot_OnBus_ClickMap, [&](auto fn) { fn(keyFlags, x, y); });
  return 1;
}
// A dialog closed: 1 once a plug-in handled it, else -1.
intptr_t DialogEnd(intptr_t result, int32_t code) {
  Count(kHookDialogEnd);
  intptr_t handled = -1;
  EachWith<BusSlotFn_OnBus_MsgDlg_DoModal_OK_Cancel>(kSlot_OnBus_MsgDlg_DoModal_OK_Cancel, [&](auto fn) {
    handled = std::max<intptr_t>(handled, fn(result, code));
  });
  return handled;
}
// The before and after hooks go to every plug-in; an override is the
// largest answer (1 or more replaces the shell's handling).
template <class Fn, class... A>
intptr_t Largest(BusSlot slot, A... args) {
  intptr_t result = 0;
  EachWith<Fn>(slot, [&](Fn fn) { result = std::max<intptr_t>(result, fn(args...)); });
  return result;
}
intptr_t GisBefore(int32_t type, int32_t kind, intptr_t a) {
  Count(kHookGisEventBefore);
  return Largest<BusSlotFn_OnBus_OtherGisEvent_Before>(kSlot_OnBus_OtherGisEvent_Before, type, kind, a);
}
intptr_t Gis(int32_t type, int32_t kind, intptr_t a) {
  Count(kHookGisEvent);
  return Largest<BusSlotFn_OnBus_OtherGisEvent>(kSlot_OnBus_OtherGisEvent, type, kind, a);
}
intptr_t GisAfter(int32_t type, int32_t kind, intptr_t a) {
  Count(kHookGisEventAfter);
  return Largest<BusSlotFn_OnBus_OtherGisEvent_After>(kSlot_OnBus_OtherGisEvent_After, type, kind, a);
}
intptr_t NaviBefore(int32_t code, intptr_t a, intptr_t b) {
  Count(kHookNaviEventBefore);
  if (code != NAVEV_SIM_DRAW_BEGIN && code != NAVEV_SIM_DRAW_END)
    g_log.Add("navi %d %ld %ld", code, static_cast<long>(a), static_cast<long>(b));
  return Largest<BusSlotFn_OnBus_NaviEvent_Before>(kSlot_OnBus_NaviEvent_Before, code, a, b);
}
intptr_t Navi(int32_t code, intptr_t a, intptr_t b) {
  Count(kHookNaviEvent);
  return Largest<BusSlotFn_OnBus_NaviEvent>(kSlot_OnBus_NaviEvent, code, a, b);
}
intptr_t NaviAfter(int32_t code, intptr_t a, intptr_t b) {
  Count(kHookNaviEventAfter);
  return Largest<BusSlotFn_OnBus_NaviEvent_After>(kSlot_OnBus_NaviEvent_After, code, a, b);
}
// The panel's event (type, a, b, ...) as the plug-ins take it (type, p, a).
intptr_t OperatorEvent(int32_t type, intptr_t a, intptr_t b, intptr_t, intptr_t) {
  Count(kHookOperatorEvent);
  EachWith<BusSlotFn_OnBus_RoavelOprtAEvent>(kSlot_OnBus_RoavelOprtAEvent, [&](auto fn) { fn(type, a, b); });
  return 0;
}
// The panel's hit test of a live button: above 0 is a hit; -1 leaves the
// panel's own test.
intptr_t BusButton(void* button, void*, intptr_t, intptr_t) {
  Count(kHookBusButton);
  intptr_t result = -1;
  EachWith<BusSlotFn_OnBus_TestJ_Btn_I>(kSlot_OnBus_TestJ_Btn_I, [&](auto fn) {
    result = std::max<intptr_t>(result, fn(static_cast<OprtButton*>(button)));
  });
  return result;
}
intptr_t PaintBefore(HDC, void*) {
  Count(kHookPaintBefore);
  EachWith<BusSlotFn_OnBus_Event_OnPaint_Before>(kSlot_OnBus_Event_OnPaint_Before, [](auto fn) { fn(); });
  return 0;
}
intptr_t PaintAfter(HDC, void*) {
  Count(kHookPaintAfter);
  EachWith<BusSlotFn_OnBus_Event_OnPaint_End>(kSlot_OnBus_Event_OnPaint_End, [](auto fn) { fn(0); });
  return 0;
}
// Pointer events have no plug-in slot: counted, never taken.
intptr_t Mouse(int32_t, int32_t, int32_t, int32_t, int32_t) { return Count(kHookMouse), 0; }

// ---- The manager's thread ------------------------------------------------

bool PluginBusy(ServiceQueryFn service) {
  auto* panel = service ? reinterpret_cast<OprtShared*>(service(SVC_PANEL_RECORD, 0)) : nullptr;
  return panel && std::atomic_ref<int32_t>(panel->pluginBusy).load(std::memory_order_acquire) > 0;
}

DWORD ThreadMain(void*) {
  DWORD last = GetTickCount();
  while (!Platform_SleepUnlessSet(&g_stop, kThreadPassMs)) {
    const DWORD now = GetTickCount();
    const auto elapsed = static_cast<int32_t>(now - last);
    last = now;
    EachWith<BusSlotFn_OnRoavel_Thread>(kSlot_OnRoavel_Thread, [&](auto fn) { fn(elapsed); });
    if (PluginBusy(g_service.load()))
      EachWith<BusSlotFn_OnBus_Thread>(kSlot_OnBus_Thread, [](auto fn) { fn(kThreadPassMs); });
  }
  return 0;
}

template <class F>
void Set(ServiceQueryFn service, ServiceCode code, F hook) {
  intptr_t r = service(code, reinterpret_cast<intptr_t>(hook));
  g_log.Add("set %d -> %ld", static_cast<int>(code), static_cast<long>(r));
}

void Start() {
  g_log.Add("start");
  ServiceQueryFn service = g_service;
  if (!service || g_started) return;
  g_started = true;
  LoadPlugins();
  BindPlugins(service);
  for (int32_t i = 0; i < g_bus.count; ++i) {
    Plugin& p = g_bus.plugins[i];
    if (auto init = SlotOf<BusSlotFn_Init_Bus>(p, kSlot_Init_Bus)) {
      init();
      g_log.Add("%s Init_Bus", p.name);
    }
  }
  g_live.store(&g_bus, std::memory_order_release);
  Set(service, SVC_HOOK_WORKER_TICK, &WorkerTick);
  Set(service, SVC_HOOK_TIMER_TICK, &TimerTick);
  Set(service, SVC_HOOK_BUTTON_STATE, &ButtonState);
  Set(service, SVC_HOOK_BUTTON_DRAW, &ButtonDraw);
  Set(service, SVC_HOOK_GPS_FIX, &GpsFix);
  Set(service, SVC_HOOK_CONVERT_FIX, &ConvertFix);
  Set(service, SVC_HOOK_MAP_CLICK, &MapClick);
  Set(service, SVC_HOOK_DIALOG_END, &DialogEnd);
  Set(service, SVC_HOOK_GIS_EVENT_BEFORE, &GisBefore);
  Set(service, SVC_HOOK_GIS_EVENT, &Gis);
  Set(service, SVC_HOOK_GIS_EVENT_AFTER, &GisAfter);
  Set(service, SVC_HOOK_NAVI_EVENT_BEFORE, &NaviBefore);
  Set(service, SVC_HOOK_NAVI_EVENT, &Navi);
  Set(service, SVC_HOOK_NAVI_EVENT_AFTER, &NaviAfter);
  Set(service, SVC_HOOK_OPERATOR_EVENT, &OperatorEvent);
  Set(service, SVC_HOOK_BUS_BUTTON, &BusButton);
  Set(service, SVC_HOOK_PAINT_BEFORE, &PaintBefore);
  Set(service, SVC_HOOK_PAINT_AFTER, &PaintAfter);
  Set(service, SVC_HOOK_MOUSE, &Mouse);
  g_stop = 0;
  g_thread = CreateThread(nullptr, 0, &ThreadMain, nullptr, 0, nullptr);
}

// The close: the thread stopped, then every plug-in's Close_Bus, last.
void Close() {
  if (!g_started) return;
  g_started = false;
  if (g_thread) {
    Platform_StopThread(g_thread, &g_stop, kThreadStopWaitMs);
    CloseHandle(g_thread);
    g_thread = nullptr;
  }
  g_live.store(nullptr, std::memory_order_release);
  for (int32_t i = 0; i < g_bus.count; ++i) {
    Plugin& p = g_bus.plugins[i];
    if (auto close = SlotOf<BusSlotFn_Close_Bus>(p, kSlot_Close_Bus)) {
      close();
      g_log.Add("%s Close_Bus", p.name);
    }
  }
  for (int32_t i = 0; i < g_bus.count; ++i) FreeLibrary(g_bus.plugins[i].module);
  g_bus = Bus{};
}

intptr_t Entry(int32_t code, intptr_t argument) {
  g_log.Add("%d", code);
  switch (code) {
    case kBusService:
      g_service = reinterpret_cast<ServiceQueryFn>(argument);
      // A second 4097 while started binds the plug-ins again.
      if (g_started) BindPlugins(g_service);
      return 0;
    case kBusStart: return reinterpret_cast<intptr_t>(&Start);
    case kBusButtonPress: return reinterpret_cast<intptr_t>(&ButtonPress);
    case kBusButtonRelease: return reinterpret_cast<intptr_t>(&ButtonRelease);
    case kBusDrawLayer: return reinterpret_cast<intptr_t>(&DrawLayer);
    case kBusDrawMap: return reinterpret_cast<intptr_t>(&DrawMap);
    case kBusPaintOverlay: return reinterpret_cast<intptr_t>(&PaintOverlay);
    case kBusClosing:
      Close();
      g_service = nullptr;
      return 0;
    default: return 0;
  }
}

}  // namespace

// The data word the shell reads the entry function from.
extern "C" {
__attribute__((visibility("default"))) BusEntryFn SmartRoavel_Call_Bus_Func = &Entry;
}

OUTSIDE_EXPORT int PlugBus_Log(char* out, int capacity) { return g_log.Copy(out, capacity); }

OUTSIDE_EXPORT int PlugBus_HookCalls(int32_t slot) {
  return slot >= 0 && slot < kBusHookSlots ? g_calls[slot].load() : -1;
}

OUTSIDE_EXPORT void PlugBus_Clear() {
  g_log.Clear();
  g_lastFixSecond = -1;
  for (auto& c : g_calls) c = 0;
}
