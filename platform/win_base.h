// Error codes, time, sleeping and the generic handle calls.
//
// Threads: any; the last error is kept per thread.
#pragma once

#include "platform/win_types.h"

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu

PLATFORM_API DWORD GetLastError(void);
PLATFORM_API void SetLastError(DWORD code);

PLATFORM_API void Sleep(DWORD milliseconds);
// Milliseconds since the process started (wraps after 49.7 days).
PLATFORM_API DWORD GetTickCount(void);

PLATFORM_API BOOL CloseHandle(HANDLE h);
PLATFORM_API DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);
