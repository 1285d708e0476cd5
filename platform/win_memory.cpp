/*
 * Answers memory queries from /proc/meminfo, unless a figure stored beforehand replaces the
 * available part, and records memory-division requests while refusing them.
 */
#include "platform/win_memory.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/win_base.h"

namespace {

std::atomic<int64_t> g_available{-1};
// Signed and 64 bits wide, so -1 can mean no request while any DWORD, 0 included, still fits.
std::atomic<int64_t> g_divisionAsked{-1};

// A "Name: value kB" line of /proc/meminfo in bytes, 0 when absent.
uint64_t MemInfo(const char* name) {
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return 0;
  char line[256];
  uint64_t value = 0;
  const size_t n = std::strlen(name);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, name, n) == 0 && line[n] == ':') {
      unsigned long long kb = 0;
      if (std::sscanf(line + n + 1, "%llu", &kb) == 1) value = kb * 1024;
      break;
    }
  std::fclose(f);
  return value;
}

}  // namespace

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (!status) return;
  std::memset(status, 0, sizeof *status);
  status->dwLength = sizeof *status;
  status->dwTotalPhys = MemInfo("MemTotal");
  const int64_t forced = g_available.load();
  status->dwAvailPhys = forced >= 0 ? static_cast<uint64_t>(forced) : MemInfo("MemAvailable");
  // Keeps out a division by zero, and an unsigned wrap when a forced figure exceeds the total; the
  // load then stays 0. With 1000 total and 250 available it is 100 - 25 = 75.
  if (status->dwTotalPhys > 0 && status->dwAvailPhys <= status->dwTotalPhys)
    status->dwMemoryLoad =
        static_cast<DWORD>(100 - status->dwAvailPhys * 100 / status->dwTotalPhys);
}

void Platform_SetAvailablePhys(int64_t bytes) { g_available.store(bytes); }

DWORD SetSystemMemoryDivision(DWORD storePages) {
  g_divisionAsked.store(storePages);
  SetLastError(ERROR_NOT_SUPPORTED);
  return SYSMEM_FAILED;
}

int64_t Platform_LastMemoryDivision(void) { return g_divisionAsked.load(); }
