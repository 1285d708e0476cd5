// Small files read and written whole (settings, point lists): a read of at
// most a given number of bytes, and a replacement that writes a temporary
// file beside the target, flushes it and renames it over the old one, so a
// failed write or a power cut keeps the previous file whole.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

namespace kit {

inline constexpr char16_t kTemporarySuffix[] = u".tmp";

// Reads the file's first bytes, at most `capacity`; the count read, or -1
// when the file does not open or a read fails.
int64_t SmallFile_Read(const WCHAR* path, void* buffer, size_t capacity);
// Replaces the file's contents with `size` bytes through path + ".tmp";
// false (the old file as it was, no temporary left) when anything fails.
bool SmallFile_Replace(const WCHAR* path, const void* bytes, size_t size);

}  // namespace kit
