// Path mapping inside the platform library.
//
// Threads: any; the mounts are guarded by device_path.cpp's lock.
#pragma once

#include <string>
#include <string_view>

#include "platform/device_path.h"

namespace platform {

// The running program's file (host path).
std::string ProgramPath();
// The install folder, without a slash at the end: the one the host set, else
// the folder of the running program.
std::string InstallFolder();
// Whether the host set an install folder apart from the program's own.
bool InstallFolderMoved();
// The folder of the running program, without a slash at the end.
std::string ProgramFolder();
// base + "/" + name, the name matched without case when it does not exist
// as written.
std::string JoinNoCase(const std::string& base, const std::string& name);
// Host path for a device path. Existing components are matched without case.
std::string MapDevicePath(std::u16string_view devicePath);
// Device path for a host path inside a mount; other host paths come back
// with their separators turned into backslashes.
std::u16string HostToDevicePath(const std::string& hostPath);

}  // namespace platform
