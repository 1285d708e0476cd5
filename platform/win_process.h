// Processes: programs started over posix_spawn, their exit codes, and their
// end when the starter asks for it. Only children of this process are ever
// reached: a process handle comes from CreateProcessW alone, so no other
// process can be named, let alone terminated.
//
// A program is a device path (absolute, or relative to the install folder's
// working folder as the host's files are); a name ending in ".exe" (any
// case) that does not exist as written is also looked for without it, as a
// Linux program has no extension. The child gets the device root of this
// process (ROAVEL_DEVICE_ROOT) so that it maps device paths alike, and
// joins this process's session (ROAVEL_SESSION, win_session.h) and shares
// its namespace of shared-memory names (ROAVEL_OBJECT_NAMESPACE, win_mapping.h).
//
// Waits on a process run on the host's real clock: another process does not
// follow this one's virtual time.
//
// Threads: any; the table of children and the orphans to reap are guarded by
// their locks.
#pragma once

#include "platform/win_types.h"

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;  // always null: a child's threads are not reachable
  DWORD dwProcessId;
  DWORD dwThreadId;
};

// Starts `application` (the first word of `commandLine` when null) with the
// words of `commandLine` after it (blanks separate them; double quotes keep
// blanks within one). The attributes, inheritance, flags, environment, folder
// and start-up record are not used. FALSE with ERROR_FILE_NOT_FOUND for a
// program that is not there or not executable.
PLATFORM_API BOOL CreateProcessW(const WCHAR* application, const WCHAR* commandLine,
                                 void* processAttributes, void* threadAttributes,
                                 BOOL inheritHandles, DWORD flags, void* environment,
                                 const WCHAR* currentFolder, void* startupInfo,
                                 PROCESS_INFORMATION* info);
// STILL_ACTIVE (259) while it runs; then its exit status (128 + the signal
// for one ended by a signal, or the code TerminateProcess gave).
PLATFORM_API BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
// Ends a child that still runs (SIGKILL) and gives it `exitCode`; FALSE with
// ERROR_ACCESS_DENIED once it has ended, ERROR_INVALID_HANDLE for a handle
// that is no process of ours.
PLATFORM_API BOOL TerminateProcess(HANDLE process, UINT exitCode);
