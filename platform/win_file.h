// Files over device paths: CreateFileW and its companions.
//
// Threads: any; each open file has its own lock for its position.
#pragma once

#include "platform/win_types.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x1u
#define FILE_SHARE_WRITE 0x2u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

PLATFORM_API HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD share, void* security,
                                DWORD creation, DWORD flags, HANDLE templateFile);
// With an OVERLAPPED the read starts at its 64-bit offset (a positional read
// that other threads' reads and seeks cannot disturb); the file pointer then
// stands after the bytes read. Reports the bytes really read.
PLATFORM_API BOOL ReadFile(HANDLE h, void* buffer, DWORD count, DWORD* read,
                           OVERLAPPED* overlapped);
PLATFORM_API BOOL WriteFile(HANDLE h, const void* buffer, DWORD count, DWORD* written,
                            OVERLAPPED* overlapped);
// Without a high word the distance is a signed 32-bit value; with one, the
// two form a signed 64-bit distance and the high part of the result is
// written back.
// A reader of an open file: its own descriptor for positional reads that
// bypass the handle table and leave the file pointer alone, for readers that
// read one file many times in small pieces. -1 when the handle is not a file.
// The reader lives until Platform_CloseReader, whatever becomes of the handle.
PLATFORM_API intptr_t Platform_OpenReader(HANDLE file);
// Up to `count` bytes at the 64-bit offset; the bytes read (fewer at the
// file's end), -1 on failure or for a reader of -1.
PLATFORM_API int64_t Platform_ReadAt(intptr_t reader, void* buffer, DWORD count, uint64_t offset);
PLATFORM_API void Platform_CloseReader(intptr_t reader);
PLATFORM_API DWORD SetFilePointer(HANDLE h, LONG distance, LONG* distanceHigh, DWORD method);
PLATFORM_API DWORD GetFileSize(HANDLE h, DWORD* sizeHigh);
PLATFORM_API BOOL DeleteFileW(const WCHAR* path);
PLATFORM_API BOOL CopyFileW(const WCHAR* from, const WCHAR* to, BOOL failIfExists);
// Makes one folder (a trailing separator is allowed); fails with
// ERROR_ALREADY_EXISTS when the name is taken and ERROR_PATH_NOT_FOUND when
// its parent folder is missing. `security` is not used.
PLATFORM_API BOOL CreateDirectoryW(const WCHAR* path, void* security);

#define MOVEFILE_REPLACE_EXISTING 0x1u
#define MOVEFILE_WRITE_THROUGH 0x8u

// Renames a file in one step; with MOVEFILE_REPLACE_EXISTING an existing
// target is replaced (readers see the old file or the new one, never a
// mix), else it fails with ERROR_ALREADY_EXISTS. MOVEFILE_WRITE_THROUGH
// returns after the rename is on the disk.
PLATFORM_API BOOL MoveFileExW(const WCHAR* from, const WCHAR* to, DWORD flags);
// Returns after the file's data is on the disk.
PLATFORM_API BOOL FlushFileBuffers(HANDLE h);
