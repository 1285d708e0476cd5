// Finding files: FindFirstFileW / FindNextFileW / FindClose over a device
// path whose last part may hold the wildcards '*' and '?', matched without
// regard to ASCII case as the device's FAT file system does. Folders are
// not listed. The names come sorted, so that every run lists a folder the
// same way.
//
// Threads: any; a find handle belongs to its caller.
#pragma once

#include "platform/win_types.h"

#define FILE_ATTRIBUTE_ARCHIVE 0x20u

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  WCHAR cFileName[MAX_PATH];
};

// The first file matching, or INVALID_HANDLE_VALUE (ERROR_FILE_NOT_FOUND)
// when the folder is missing or nothing matches.
PLATFORM_API HANDLE FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* found);
// The next one; FALSE (ERROR_NO_MORE_FILES) after the last.
PLATFORM_API BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* found);
PLATFORM_API BOOL FindClose(HANDLE find);
