// Libraries bound at run time by file name, as on the device.
// "RoavelBaseDll.dll", "RoavelBaseDll" (any case of ".dll") resolve to
// "RoavelBaseDll.so" in the install folder, then in the search folders.
// A name with a folder is a device path. "coredll" (with or without ".dll")
// is the system library: this platform library itself.
#pragma once

#include "platform/win_types.h"

PLATFORM_API HMODULE LoadLibraryW(const WCHAR* name);
// Functions and data exports alike: the address of the named symbol.
PLATFORM_API FARPROC GetProcAddress(HMODULE module, const char* name);
PLATFORM_API BOOL FreeLibrary(HMODULE module);
// The module's file as a device path (null: the running program, in the
// install folder the host set when it set one). Returns the
// characters written without the zero; a path that does not fit is cut, zero-terminated.
PLATFORM_API DWORD GetModuleFileNameW(HMODULE module, WCHAR* buffer, DWORD capacity);

// Host setting: one more host folder searched after the install folder.
PLATFORM_API void Platform_AddLibraryFolder(const char* hostFolder);
