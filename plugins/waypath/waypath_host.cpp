// Waypath's link to its host: the service function kept at bind time, the
// one state record, and the panel's records reached through the services.
// Apart from the slot handlers, since every part of the plug-in asks here.
//
// Threads: any; the state pointer is published with release and read with
// acquire, the host record is written once at bind time (code 4097) before
// Init_Bus.
#include <atomic>
#include <cstring>

#include "plugins/waypath/waypath.h"

namespace {

BusPluginHost g_host{};
std::atomic<WaypathState*> g_state{nullptr};

// Remembered-page codes of an event id: start slots 10000..10003 and
// variable slots 10100..10123 stand for pages 0..3 and 0..23.
constexpr int32_t kStartSlotFirst = 10000, kStartSlotEnd = 10004;
constexpr int32_t kVariableSlotFirst = 10100, kVariableSlotEnd = 10124;
constexpr int32_t kPageShift = 16;
constexpr int32_t kButtonMask = 0xFFFF;

}  // namespace

BusPluginHost* Waypath_Host() { return &g_host; }
WaypathState* Waypath_State() { return g_state.load(std::memory_order_acquire); }
intptr_t Waypath_Query(int32_t code, intptr_t argument) { return BusPlugin_Query(&g_host, code, argument); }

OprtShared* Waypath_Panel() { return reinterpret_cast<OprtShared*>(Waypath_Query(SVC_PANEL_RECORD)); }

OprtPage* Waypath_PageRecord(int32_t page) {
  int32_t number = page;
  return reinterpret_cast<OprtPage*>(Waypath_Query(SVC_PAGE_RECORD, reinterpret_cast<intptr_t>(&number)));
}

bool Waypath_SplitCommand(const char* text, CommandParts* parts) {
  auto split = reinterpret_cast<int32_t (*)(const char*, CommandParts*)>(Waypath_Query(SVC_PANEL_SPLIT_COMMAND));
  if (!split || !text || !parts) return false;
  std::memset(parts, 0, sizeof *parts);
  split(text, parts);
  parts->name[sizeof parts->name - 1] = '\0';
  parts->animation[sizeof parts->animation - 1] = '\0';
  parts->effect[sizeof parts->effect - 1] = '\0';
  return true;
}

OprtButton* Oprt_ButtonById(int32_t id, OprtPage** pageOut) {
  if (pageOut) *pageOut = nullptr;
  int32_t page = id >> kPageShift;
  if (page >= kStartSlotFirst && page < kStartSlotEnd) page -= kStartSlotFirst;
  else if (page >= kVariableSlotFirst && page < kVariableSlotEnd) page -= kVariableSlotFirst;
  const int32_t index = id & kButtonMask;
  if (page < 0 || page >= kOprtPages || index >= kOprtButtons) return nullptr;
  OprtPage* record = Waypath_PageRecord(page);
  if (!record) return nullptr;
  if (pageOut) *pageOut = record;
  return &record->buttons[index];
}

const char* Waypath_ButtonSuffix(const char* text, bool* passive) {
  return BusPlugin_NameSuffix(text, kWaypathPrefix, passive);
}

int32_t Waypath_CallBusFunc(int32_t code, ServiceQueryFn service) {
  return BusPlugin_CallBusFunc(&g_host, code, service);
}

void Waypath_SetState(WaypathState* state) { g_state.store(state, std::memory_order_release); }

WaypathState* Waypath_TakeState() { return g_state.exchange(nullptr, std::memory_order_acq_rel); }
