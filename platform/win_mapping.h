// File mappings: memory backed by a file or by the page file, mapped into the
// process as views.
//  - A mapping of the page file (INVALID_HANDLE_VALUE) is anonymous memory
//    that no other process can open, unless it has a name: then it is a
//    POSIX shared-memory object "/<namespace><name>" (/dev/shm on Linux,
//    readable and writable by this user alone) that another process opens
//    by that name, this one through OpenFileMappingW. Creating a name that
//    exists opens the existing object (ERROR_ALREADY_EXISTS). The name goes
//    when the creator closes its handle; views, and other processes' handles,
//    keep the memory. A file mapping cannot have a name (ERROR_NOT_SUPPORTED).
//  - A mapping holds its file open: the file handle may be closed, and the
//    file deleted, while the mapping or its views live.
//  - A view lives until UnmapViewOfFile, also after its mapping handle is
//    closed. Views of one mapping share their bytes.
//
// Threads: any; the namespace and the table of views are guarded by their
// locks.
#pragma once

#include "platform/win_types.h"

#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu
#define ERROR_FILE_INVALID 1006u
#define ERROR_INVALID_ADDRESS 487u
#define ERROR_MAPPED_ALIGNMENT 1132u
#define ERROR_INVALID_NAME 123u

// View offsets are multiples of this.
#define MAPPING_GRANULARITY 65536u

// Opens a file to be mapped, as CreateFileW; the last component of the path
// is never followed as a symbolic link, and a file created with share mode 0
// is readable and writable by its owner only.
PLATFORM_API HANDLE CreateFileForMappingW(const WCHAR* path, DWORD access, DWORD share,
                                          void* security, DWORD creation, DWORD flags,
                                          HANDLE templateFile);
// A mapping of `file` (or of the page file) of the 64-bit size maxHigh:maxLow;
// size 0 takes the file's size. A read-write mapping larger than its file
// grows the file. Protection PAGE_READONLY or PAGE_READWRITE.
PLATFORM_API HANDLE CreateFileMappingW(HANDLE file, void* security, DWORD protect,
                                       DWORD maxHigh, DWORD maxLow, const WCHAR* name);
// A view of `bytes` bytes (0: up to the mapping's end) from the 64-bit
// offset offHigh:offLow, a multiple of MAPPING_GRANULARITY.
PLATFORM_API void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offHigh, DWORD offLow,
                                 size_t bytes);
// Opens the named mapping of the page file, made here or by another process;
// null with ERROR_FILE_NOT_FOUND when there is none. FILE_MAP_WRITE opens it
// for writing, else for reading.
PLATFORM_API HANDLE OpenFileMappingW(DWORD access, BOOL inherit, const WCHAR* name);
// Host setting: the text put before every name of a shared-memory object, so
// that several systems (test runs side by side) keep apart; by default the
// environment variable ROAVEL_OBJECT_NAMESPACE, else nothing. Letters,
// digits, '.', '_' and '-' only; anything else is refused (FALSE).
PLATFORM_API BOOL Platform_SetObjectNamespace(const char* prefix);
// Unmaps the view that begins at `address`.
PLATFORM_API BOOL UnmapViewOfFile(const void* address);
