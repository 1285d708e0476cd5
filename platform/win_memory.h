// The memory status: the physical memory the host has free (the kernel's
// MemAvailable), which large caches size themselves by. A test may set the
// figure the next calls report.
//
// Threads: any; the figure a test set is one atomic word, and each call
// reads /proc/meminfo afresh, so nothing else is shared.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;  // percent in use
  uint64_t dwTotalPhys;
  uint64_t dwAvailPhys;
  uint64_t dwTotalPageFile;
  uint64_t dwAvailPageFile;
  uint64_t dwTotalVirtual;
  uint64_t dwAvailVirtual;
};

PLATFORM_API void GlobalMemoryStatus(MEMORYSTATUS* status);
// Tests: the free physical memory reported from now on; negative: the host's.
PLATFORM_API void Platform_SetAvailablePhys(int64_t bytes);

// The division of the device's memory between object storage and programs.
// Linux has no such division: the request is kept (for the host and tests
// to see) and refused with ERROR_NOT_SUPPORTED. Programs take it by name from
// "coredll" (the system library, which LoadLibraryW names this library by).
#define SYSMEM_CHANGED 0u
#define SYSMEM_FAILED 3u
PLATFORM_API DWORD SetSystemMemoryDivision(DWORD storePages);
// The pages of the last request, or -1 when none came.
PLATFORM_API int64_t Platform_LastMemoryDivision(void);
