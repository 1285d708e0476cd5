// A Bus plug-in for the bus manager's tests, installed under a plug-in's
// file name: it records the lifecycle slots it is called through, counts its
// clock ticks, takes presses of "BusRec" buttons, and exports two slot
// words of 0 (OnBus_OprtBtn_End, OnBus_ClickMap) that the manager must read
// as missing.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "plugins/bus/bus_api.h"

namespace {

std::mutex g_lock;
std::string g_log;
std::atomic<int> g_ticks{0};
std::atomic<int> g_roavelTicks{0};
BusPluginHost g_host{};

void Add(const std::string& line) {
  std::lock_guard<std::mutex> g(g_lock);
  g_log += line + "\n";
}

int32_t CallBusFunc(int32_t code, ServiceQueryFn service) {
  Add("call " + std::to_string(code));
  return BusPlugin_CallBusFunc(&g_host, code, service);
}
int32_t Init() { return Add(g_host.service ? "init bound" : "init unbound"), 1; }
int32_t Close() { return Add("close"), 1; }
int32_t Thread(uint32_t) { return g_ticks.fetch_add(1), 0; }
int32_t RoavelThread(int32_t) { return g_roavelTicks.fetch_add(1), 0; }
int32_t Press(int32_t, intptr_t, const char* name, OprtButton*) {
  return name && std::strncmp(name, "BusRec", 6) == 0 ? 0 : -1;
}
int32_t NaviEvent(int32_t code, intptr_t, intptr_t) { return code == 7 ? 1 : 0; }

}  // namespace

BUS_PLUGIN_SLOT(SmartRoavel_Call_Bus_Func, &CallBusFunc);
BUS_PLUGIN_SLOT(Init_Bus, &Init);
BUS_PLUGIN_SLOT(Close_Bus, &Close);
BUS_PLUGIN_SLOT(OnBus_Thread, &Thread);
BUS_PLUGIN_SLOT(OnRoavel_Thread, &RoavelThread);
BUS_PLUGIN_SLOT(OnBus_OprtBtn_Start, &Press);
BUS_PLUGIN_NO_SLOT(OnBus_OprtBtn_End);
BUS_PLUGIN_NO_SLOT(OnBus_ClickMap);
BUS_PLUGIN_SLOT(OnBus_NaviEvent, &NaviEvent);

extern "C" __attribute__((visibility("default"))) int BusRecorder_Log(char* out, int capacity) {
  std::lock_guard<std::mutex> g(g_lock);
  if (out && capacity > 0) {
    const size_t n = std::min(g_log.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(out, g_log.data(), n);
    out[n] = '\0';
  }
  return static_cast<int>(g_log.size());
}
extern "C" __attribute__((visibility("default"))) int BusRecorder_Ticks() { return g_ticks.load(); }
extern "C" __attribute__((visibility("default"))) int BusRecorder_RoavelTicks() { return g_roavelTicks.load(); }
extern "C" __attribute__((visibility("default"))) intptr_t BusRecorder_Kept(int32_t code) {
  return BusPlugin_Kept(&g_host, code);
}
