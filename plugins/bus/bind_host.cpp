// The binding every plug-in makes with the shell's service function, and the
// button-name test the plug-ins share (see bus_api.h). Linked into each
// plug-in, so each keeps its own host record.
#include <cstring>

#include "plugins/bus/bus_api.h"

int32_t BusPlugin_CallBusFunc(BusPluginHost* host, int32_t code, ServiceQueryFn service) {
  if (!host || code != kBusPluginBind) return 0;
  host->service = service;
  BusPlugin_BindHost(host);
  return 0;
}

void BusPlugin_BindHost(BusPluginHost* host) {
  for (int32_t i = 0; i < kBusBindCount; ++i)
    host->kept[i] = host->service ? host->service(kBusBindCodes[i], 0) : 0;
}

intptr_t BusPlugin_Kept(const BusPluginHost* host, int32_t code) {
  if (!host) return 0;
  for (int32_t i = 0; i < kBusBindCount; ++i)
    if (kBusBindCodes[i] == code) return host->kept[i];
  return 0;
}

intptr_t BusPlugin_Query(const BusPluginHost* host, int32_t code, intptr_t argument) {
  return host && host->service ? host->service(code, argument) : 0;
}

const char* BusPlugin_NameSuffix(const char* name, const char* prefix, bool* passive) {
  if (passive) *passive = false;
  if (!name || !prefix) return nullptr;
  const bool copy = name[0] == 'V';
  const char* rest = copy ? name + 1 : name;
  const size_t n = std::strlen(prefix);
  if (std::strncmp(rest, prefix, n) != 0) return nullptr;
  if (passive) *passive = copy;
  return rest + n;
}
