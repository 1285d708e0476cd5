// Threads. There is no forced termination: a thread that must be stopped
// polls a stop flag, and the stopper waits for it (Platform_StopThread).
#pragma once

#include "platform/win_types.h"

#define CREATE_SUSPENDED 0x4u
#define STILL_ACTIVE 259u
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_IDLE (-15)

typedef DWORD (*LPTHREAD_START_ROUTINE)(void* param);

PLATFORM_API HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE start,
                                 void* param, DWORD flags, DWORD* threadId);
// Returns the suspend count before the call, or 0xFFFFFFFF for a bad handle.
PLATFORM_API DWORD ResumeThread(HANDLE thread);
// Priorities are recorded, never refused for lack of rights.
PLATFORM_API BOOL SetThreadPriority(HANDLE thread, int priority);
PLATFORM_API int GetThreadPriority(HANDLE thread);
// STILL_ACTIVE while the thread runs.
PLATFORM_API BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
PLATFORM_API DWORD GetCurrentThreadId(void);
// Threads made by CreateThread that have not ended (for hosts and tests).
PLATFORM_API int Platform_RunningThreadCount(void);

// Sets *stopFlag to 1 (a sleep of the thread in Platform_SleepUnlessSet on
// that flag ends at once) and waits up to waitMs for the thread to end. Returns
// TRUE when it ended in time; otherwise reports it on standard error, waits
// until it ends and returns FALSE. The handle stays open.
PLATFORM_API BOOL Platform_StopThread(HANDLE thread, int32_t* stopFlag, DWORD waitMs);
