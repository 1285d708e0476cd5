/*
 * Hosts the PlugBus library and runs its hooks at fixed points of the shell. PlugBus_Load
 * publishes an empty table and then starts the bus, which fills the slots; the callers fetch their
 * slot through Hook and fall back to a neutral result when it is empty. PlugBus_Close withdraws
 * the table pointer, so later lookups find nothing. Pointer and slots are read and written
 * atomically, because hooks run on several threads.
 */
#include "shell/links/plug_bus_host.h"

#include <atomic>
#include <cstring>

#include "panel/oprt_api.h"
#include "platform/platform.h"
#include "shell/context/nav_core.h"

namespace {

constexpr DWORD kPaintHookWaitMs = 30;

// Null when the context, the bus, the bound table or the slot's hook is absent. The cast is
// unchecked, so Fn has to match the signature that belongs to the slot.
template <class Fn>
Fn Hook(const NavCoreContext* c, BusHookSlot slot) {
  BusHookTable* t = PlugBus_Table(c);
  return t ? reinterpret_cast<Fn>(std::atomic_ref<void*>(t->slots[slot]).load()) : nullptr;
}

// A paint hook under its own busy word.
void PaintHook(NavCoreContext* c, int32_t* busy, BusHookSlot slot, HDC dc) {
  auto fn = Hook<HookPaintFn>(c, slot);
  if (!fn) return;
  std::atomic_ref<int32_t> word(*busy);
  // The busy word is 0 when free and 1 when taken. A failed exchange writes the value it found
  // into the local, so that must return to 0 before the next try; left at 1 it would match a busy
  // word and let a second paint in. A spurious failure costs only one 30 ms sleep.
  for (int32_t free = 0; !word.compare_exchange_weak(free, 1); free = 0) Sleep(kPaintHookWaitMs);
  fn(dc, PlugBus_Table(c));
  word.store(0);
}

}  // namespace

BusHookTable* PlugBus_Table(const NavCoreContext* c) {
  return c && c->bus ? std::atomic_ref<BusHookTable*>(c->bus->bound).load() : nullptr;
}

int32_t PlugBus_Load(NavCoreContext* c) {
  PlugBusHost* bus = c->bus;
  if (!bus) return 0;
  // Drops hooks left from an earlier binding, so a restarted bus begins with empty slots.
  std::memset(&bus->table, 0, sizeof bus->table);
  // PlugBus_Close leaves the module loaded, so binding again reuses it and its entry function.
  if (!bus->module) {
    bus->module = LoadLibraryW(u"PlugBus.dll");
    if (!bus->module) return 0;
    // The export is a variable holding the function's address, not the function itself, hence the
    // extra dereference.
    auto* word = reinterpret_cast<BusEntryFn*>(GetProcAddress(bus->module, "SmartRoavel_Call_Bus_Func"));
    bus->entry = word ? *word : nullptr;
  }
  // Published before the bus is called, since PlugBus_SetHook ignores a hook while no table is
  // bound and those set during the start would be lost.
  std::atomic_ref<BusHookTable*>(bus->bound).store(&bus->table);
  if (BusEntryFn entry = bus->entry) {
    // The service function is handed over ahead of the start call, so the bus already has it when
    // it starts.
    entry(kBusService, reinterpret_cast<intptr_t>(c->services.serviceQuery));
    if (auto start = reinterpret_cast<BusStartFn>(entry(kBusStart, 0))) start();
    // The order must follow the bus codes, which count up from kBusButtonPress: index 0 fills
    // kHookButtonPress and index 4, code kBusButtonPress + 4, fills kHookPaintOverlay. An answer
    // of 0 stores null, replacing whatever the start function had put in that slot.
    const BusHookSlot slots[] = {kHookButtonPress, kHookButtonRelease, kHookDrawLayer, kHookDrawMap,
                                 kHookPaintOverlay};
    for (int32_t i = 0; i < 5; ++i)
      PlugBus_SetHook(c, slots[i], reinterpret_cast<void*>(entry(kBusButtonPress + i, 0)));
  }
  // Success means that the library is loaded; it is 1 even when the entry function is absent and
  // no hook was taken.
  return 1;
}

int32_t PlugBus_Close(NavCoreContext* c) {
  PlugBusHost* bus = c ? c->bus : nullptr;
  if (!bus || !bus->module) return 0;
  // Withdrawn before the bus hears of the closing, so no new hook lookup succeeds while it shuts
  // down.
  std::atomic_ref<BusHookTable*>(bus->bound).store(nullptr);
  if (bus->entry) bus->entry(kBusClosing, 0);
  return 1;
}

// A null hook empties the slot.
void PlugBus_SetHook(NavCoreContext* c, BusHookSlot slot, void* hook) {
  if (BusHookTable* t = PlugBus_Table(c)) std::atomic_ref<void*>(t->slots[slot]).store(hook);
}

intptr_t PlugBus_WorkerTick(NavCoreContext* c, int32_t ms) {
  auto fn = Hook<HookWorkerTickFn>(c, kHookWorkerTick);
  return fn ? fn(ms) : 0;
}

intptr_t PlugBus_TimerTick(NavCoreContext* c) {
  auto fn = Hook<HookTimerTickFn>(c, kHookTimerTick);
  return fn ? fn() : 0;
}

intptr_t PlugBus_GpsHook(NavCoreContext* c, GpsRecord* gps) {
  auto fn = Hook<HookGpsFixFn>(c, kHookGpsFix);
  return fn ? fn(gps, PlugBus_Table(c)) : 0;
}

void PlugBus_ConvertFix(NavCoreContext* c, int32_t phase, float* lon, float* lat, float* alt) {
  if (auto fn = Hook<HookConvertFixFn>(c, kHookConvertFix)) fn(phase, lon, lat, alt);
}

void PlugBus_PrePaint(NavCoreContext* c, HDC dc) {
  // The bus is tested here because the address of its busy word is taken before PaintHook can
  // check anything. Separate words let the before and after hooks run without waiting for each
  // other.
  if (c->bus) PaintHook(c, &c->bus->prePaintBusy, kHookPaintBefore, dc);
}

void PlugBus_PostPaint(NavCoreContext* c, HDC dc) {
  if (c->bus) PaintHook(c, &c->bus->postPaintBusy, kHookPaintAfter, dc);
}

intptr_t PlugBus_Mouse(NavCoreContext* c, int32_t phase, int32_t kind, int32_t keyFlags, int32_t x, int32_t y) {
  auto fn = Hook<HookMouseFn>(c, kHookMouse);
  return fn ? fn(phase, kind, keyFlags, x, y) : 0;
}

void PlugBus_DrawMap(NavCoreContext* c, intptr_t word, double value) {
  if (auto fn = Hook<HookDrawMapFn>(c, kHookDrawMap)) fn(word, value);
}

void PlugBus_PaintOverlay(NavCoreContext* c, HDC dc, double scale) {
  if (auto fn = Hook<HookPaintOverlayFn>(c, kHookPaintOverlay)) fn(dc, scale);
}

void PlugBus_DrawLayer(NavCoreContext* c, int32_t kind, int32_t layer, int32_t phase, HDC dc, double scale) {
  if (auto fn = Hook<HookDrawLayerFn>(c, kHookDrawLayer)) fn(kind, layer, phase, dc, scale);
}

bool PlugBus_NaviEventBefore(NavCoreContext* c, int32_t code, intptr_t a, intptr_t b) {
  // The first hook only observes and its result is dropped. The override alone decides: 0 or a
  // missing hook leaves the event to the shell, 1 or more returns true.
  if (auto fn = Hook<HookNaviEventFn>(c, kHookNaviEventBefore)) fn(code, a, b);
  auto over = Hook<HookNaviEventFn>(c, kHookNaviEvent);
  return over && over(code, a, b) >= 1;
}

void PlugBus_NaviEventAfter(NavCoreContext* c, int32_t code, intptr_t a, intptr_t b) {
  if (auto fn = Hook<HookNaviEventFn>(c, kHookNaviEventAfter)) fn(code, a, b);
}

bool PlugBus_GisEventBefore(NavCoreContext* c, int32_t type, int32_t kind, intptr_t a) {
  // Same scheme as for the navigation events: observe first, then let the override decide.
  if (auto fn = Hook<HookGisEventFn>(c, kHookGisEventBefore)) fn(type, kind, a);
  auto over = Hook<HookGisEventFn>(c, kHookGisEvent);
  return over && over(type, kind, a) >= 1;
}

void PlugBus_GisEventAfter(NavCoreContext* c, int32_t type, int32_t kind, intptr_t a) {
  if (auto fn = Hook<HookGisEventFn>(c, kHookGisEventAfter)) fn(type, kind, a);
}

void PlugBus_OperatorEvent(NavCoreContext* c, int32_t type, intptr_t a, intptr_t b, intptr_t d1, intptr_t d2) {
  if (auto fn = Hook<HookOperatorEventFn>(c, kHookOperatorEvent)) fn(type, a, b, d1, d2);
}

intptr_t PlugBus_ButtonPress(NavCoreContext* c, int32_t id, intptr_t a, char* command, void* button) {
  auto fn = Hook<HookButtonFn>(c, kHookButtonPress);
  // Absence has to be -1, because 0 is already an answer that takes the press.
  return fn ? fn(id, a, command, button) : -1;
}

intptr_t PlugBus_ButtonRelease(NavCoreContext* c, int32_t id, intptr_t a, char* command, void* button) {
  auto fn = Hook<HookButtonFn>(c, kHookButtonRelease);
  return fn ? fn(id, a, command, button) : -1;
}

int32_t PlugBus_DrawButtonHook(HDC dc, int32_t phase, OprtButton* button) {
  // The panel's callback carries no context, so the global one is used; it may be null.
  NavCoreContext* c = NavCore_Global();
  if (!c || !button) return 0;
  // Runs before the draw hook, so changes it makes to the button are there when the button is
  // drawn.
  if (phase == 1)
    if (auto state = Hook<HookButtonStateFn>(c, kHookButtonState)) state(button, button->command);
  if (auto draw = Hook<HookButtonDrawFn>(c, kHookButtonDraw)) draw(dc, phase, button, button->command);
  return 0;
}

intptr_t PlugBus_BusButton(NavCoreContext* c, void* button, void* point, intptr_t a, intptr_t b) {
  auto fn = Hook<HookBusButtonFn>(c, kHookBusButton);
  return fn ? fn(button, point, a, b) : -1;
}

void PlugBus_MapClick(NavCoreContext* c, int32_t keyFlags, int32_t x, int32_t y) {
  if (auto fn = Hook<HookMapClickFn>(c, kHookMapClick)) fn(keyFlags, x, y);
}

int32_t PlugBus_DialogEndHook(int32_t result, int32_t dialogCode) {
  NavCoreContext* c = NavCore_Global();
  if (auto fn = c ? Hook<HookDialogEndFn>(c, kHookDialogEnd) : nullptr) fn(result, dialogCode);
  return 0;
}

int32_t PlugBus_DialogDrawHook(int32_t event, HDC dc, void* object, intptr_t, intptr_t) {
  NavCoreContext* c = NavCore_Global();
  auto fn = c ? Hook<HookDialogDrawFn>(c, kHookDialogDraw) : nullptr;
  // The last two arguments are passed on as 0 whatever the dialog library gave.
  return fn ? static_cast<int32_t>(fn(event, dc, object, 0, 0)) : -1;
}
