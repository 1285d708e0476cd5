// Files inside the platform library: the open behind CreateFileW, shared with
// the calls that open files for mapping.
//
// Threads: any; see win_file.h.
#pragma once

#include "platform/win_types.h"

namespace platform {

// Opens a device path as CreateFileW does; `extraFlags` are open(2) flags
// added to those of the access and creation, `mode` the permissions of a
// file it creates. Sets the last error.
HANDLE OpenFileHandle(const WCHAR* path, DWORD access, DWORD creation, int extraFlags,
                      unsigned mode);
// A close-on-exec duplicate of a file handle's descriptor; -1 when the handle
// is no open file.
int DuplicateFileDescriptor(HANDLE h);

}  // namespace platform
