// Device paths ("\Windows\x", "\储存卡\map\a.pkg", or relative) mapped to the
// host file system. Absolute device paths live under mounts: "\" is the device
// root folder and "\Roavel" the install folder (the host program's folder).
// A name that does not exist as written is looked up without regard to the
// case of ASCII letters, one folder level at a time, as on a FAT file system.
//
// Threads: any; the mounts and the install folder are guarded by the module's
// lock (g_lock), as the system library would guard its own tables.
#pragma once

#include "platform/win_types.h"

// Host-side settings (UTF-8 host folders). The device root defaults to the
// environment variable ROAVEL_DEVICE_ROOT, else "device" beside the install folder.
PLATFORM_API void Platform_SetDeviceRoot(const char* hostFolder);
// Makes a host folder the install folder: "\Roavel" maps there, libraries
// are looked for there (then in the folders Platform_AddLibraryFolder
// adds, not in the program's own), and the running program reports itself
// as "\Roavel\<its file name>", as a host installed in that folder would.
// FALSE for a folder that does not exist.
PLATFORM_API BOOL Platform_SetInstallFolder(const char* hostFolder);
// Mounts a host folder at a device folder ("\Roavel", "\储存卡"); a later
// mount of the same device folder replaces the earlier one.
PLATFORM_API void Platform_Mount(const WCHAR* deviceFolder, const char* hostFolder);
// Host path of a device path, UTF-8, zero-terminated; returns its length, or
// -1 when the buffer is too small.
PLATFORM_API int Platform_MapPath(const WCHAR* devicePath, char* hostPath, int capacity);
