// The test bus manager "PlugBus" (see plug_bus_api.h). Started, it sets a
// hook of every kind it can through the shell's service function and counts
// their calls; each returns "not handled", so the shell goes on as without
// a bus.
#include <atomic>

#include "outside/call_log/call_log_api.h"
#include "outside/plug_bus/plug_bus_api.h"

namespace {

outside::CallLog g_log("PlugBus");
std::atomic<ServiceQueryFn> g_service{nullptr};
std::atomic<int> g_calls[kBusHookSlots];

void Count(BusHookSlot slot) { g_calls[slot].fetch_add(1); }

intptr_t WorkerTick(int32_t) { return Count(kHookWorkerTick), 0; }
intptr_t TimerTick() { return Count(kHookTimerTick), 0; }
intptr_t ButtonPress(int32_t, intptr_t, char*, void*) { return Count(kHookButtonPress), -1; }
intptr_t ButtonRelease(int32_t, intptr_t, char*, void*) { return Count(kHookButtonRelease), -1; }
intptr_t DrawLayer(int32_t, int32_t, int32_t, HDC, double) { return Count(kHookDrawLayer), 0; }
intptr_t DrawMap(intptr_t, double) { return Count(kHookDrawMap), 0; }
intptr_t PaintOverlay(HDC, double) { return Count(kHookPaintOverlay), 0; }
intptr_t GpsFix(void*, void*) { return Count(kHookGpsFix), 0; }
intptr_t ConvertFix(int32_t, float*, float*, float*) { return Count(kHookConvertFix), 0; }
intptr_t MapClick(int32_t, int32_t, int32_t) { return Count(kHookMapClick), 0; }
intptr_t GisBefore(int32_t, int32_t, intptr_t) { return Count(kHookGisEventBefore), 0; }
intptr_t GisAfter(int32_t, int32_t, intptr_t) { return Count(kHookGisEventAfter), 0; }
intptr_t NaviBefore(int32_t, intptr_t, intptr_t) { return Count(kHookNaviEventBefore), 0; }
intptr_t Navi(int32_t, intptr_t, intptr_t) { return Count(kHookNaviEvent), 0; }
intptr_t NaviAfter(int32_t, intptr_t, intptr_t) { return Count(kHookNaviEventAfter), 0; }
intptr_t OperatorEvent(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  return Count(kHookOperatorEvent), 0;
}
intptr_t PaintBefore(HDC, void*) { return Count(kHookPaintBefore), 0; }
intptr_t PaintAfter(HDC, void*) { return Count(kHookPaintAfter), 0; }
intptr_t Mouse(int32_t, int32_t, int32_t, int32_t, int32_t) { return Count(kHookMouse), 0; }

template <class F>
void Set(ServiceQueryFn service, ServiceCode code, F hook) {
  intptr_t r = service(code, reinterpret_cast<intptr_t>(hook));
  g_log.Add("set %d -> %ld", static_cast<int>(code), static_cast<long>(r));
}

void Start() {
  g_log.Add("start");
  ServiceQueryFn service = g_service;
  if (!service) return;
  Set(service, SVC_HOOK_WORKER_TICK, &WorkerTick);
  Set(service, SVC_HOOK_TIMER_TICK, &TimerTick);
  Set(service, SVC_HOOK_GPS_FIX, &GpsFix);
  Set(service, SVC_HOOK_CONVERT_FIX, &ConvertFix);
  Set(service, SVC_HOOK_MAP_CLICK, &MapClick);
  Set(service, SVC_HOOK_GIS_EVENT_BEFORE, &GisBefore);
  Set(service, SVC_HOOK_GIS_EVENT_AFTER, &GisAfter);
  Set(service, SVC_HOOK_NAVI_EVENT_BEFORE, &NaviBefore);
  Set(service, SVC_HOOK_NAVI_EVENT, &Navi);
  Set(service, SVC_HOOK_NAVI_EVENT_AFTER, &NaviAfter);
  Set(service, SVC_HOOK_OPERATOR_EVENT, &OperatorEvent);
  Set(service, SVC_HOOK_PAINT_BEFORE, &PaintBefore);
  Set(service, SVC_HOOK_PAINT_AFTER, &PaintAfter);
  Set(service, SVC_HOOK_MOUSE, &Mouse);
}

intptr_t Entry(int32_t code, intptr_t argument) {
  g_log.Add("%d", code);
  switch (code) {
    case kBusService: g_service = reinterpret_cast<ServiceQueryFn>(argument); return 0;
    case kBusStart: return reinterpret_cast<intptr_t>(&Start);
    case kBusButtonPress: return reinterpret_cast<intptr_t>(&ButtonPress);
    case kBusButtonRelease: return reinterpret_cast<intptr_t>(&ButtonRelease);
    case kBusDrawLayer: return reinterpret_cast<intptr_t>(&DrawLayer);
    case kBusDrawMap: return reinterpret_cast<intptr_t>(&DrawMap);
    case kBusPaintOverlay: return reinterpret_cast<intptr_t>(&PaintOverlay);
    case kBusClosing: g_service = nullptr; return 0;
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
  for (auto& c : g_calls) c = 0;
}
