/*
 * Reads a file into the caller's buffer, or swaps in new contents by way of a temporary file. The
 * replacement is written, flushed and closed before the rename, and a failure at any of these
 * steps deletes the temporary.
 */
#include "kit/small_file.h"

#include <string>

#include "platform/platform.h"

namespace kit {
namespace {

constexpr DWORD kReadPiece = 1u << 20;

}  // namespace

int64_t SmallFile_Read(const WCHAR* path, void* buffer, size_t capacity) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  auto* at = static_cast<uint8_t*>(buffer);
  size_t total = 0;
  bool failed = false;
  while (total < capacity) {
    // ReadFile takes a 32-bit count, so the size_t remainder is cut into pieces of at most 1 MiB.
    const DWORD piece = capacity - total > kReadPiece ? kReadPiece
                                                      : static_cast<DWORD>(capacity - total);
    DWORD got = 0;
    if (!ReadFile(file, at + total, piece, &got, nullptr)) {
      failed = true;
      break;
    }
    // A successful read of no bytes is the end of the file. A result equal to capacity does not
    // tell whether more follows.
    if (got == 0) break;
    total += got;
  }
  CloseHandle(file);
  return failed ? -1 : static_cast<int64_t>(total);
}

bool SmallFile_Replace(const WCHAR* path, const void* bytes, size_t size) {
  if (!path || !path[0] || size > 0xFFFFFFFFu) return false;
  std::u16string temporary(path);
  temporary += kTemporarySuffix;
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool whole = WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) &&
                     written == size && FlushFileBuffers(file);
  // The handle was opened without sharing, so it must be closed before the file can be renamed or
  // deleted.
  CloseHandle(file);
  if (whole && MoveFileExW(temporary.c_str(), path,
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DeleteFileW(temporary.c_str());
  return false;
}

}  // namespace kit
