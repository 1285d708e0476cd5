// Libraries bound at run time by file name, as on the device.
// "RoavelBaseDll.dll", "RoavelBaseDll" (any case of ".dll") resolve to
// "RoavelBaseDll.so" in the install folder, then in the search folders.
// A name with a folder is a device path. "coredll" (with or without ".dll")
// is the system library: this platform library itself.
//
// Threads: any; the table of loaded libraries and the search folders are
// guarded by the module's lock.
#pragma once

#include "platform/win_types.h"

PLATFORM_API HMODULE LoadLibraryW(const WCHAR* name);
// Functions and data exports alike: the address of the named symbol.
PLATFORM_API FARPROC GetProcAddress(HMODULE module, const char* name);
PLATFORM_API BOOL FreeLibrary(HMODULE module);
// The handle of a library this process has loaded (found by name as
// LoadLibraryW finds it), without loading it or counting a use; null (the
// running program) names the program. Null with ERROR_MOD_NOT_FOUND when it
// is not loaded.
PLATFORM_API HMODULE GetModuleHandleW(const WCHAR* name);
// The module's file as a device path (null: the running program, in the
// install folder the host set when it set one). Returns the
// characters written without the zero; a path that does not fit is cut, zero-terminated.
PLATFORM_API DWORD GetModuleFileNameW(HMODULE module, WCHAR* buffer, DWORD capacity);

// Tests: the next `count` FreeLibrary calls fail with ERROR_BUSY and leave
// their library loaded, as the device's do while a library is still in use.
PLATFORM_API void Platform_FailFreeLibrary(int count);
// Host setting: one more host folder searched after the install folder.
PLATFORM_API void Platform_AddLibraryFolder(const char* hostFolder);
