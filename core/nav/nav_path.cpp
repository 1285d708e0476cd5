/*
 * Builds a file path in two steps, joining 8-bit texts and then widening the result; the output is
 * meant for use only when the call returns true.
 */
#include "core/nav/nav_path.h"

#include <cstring>

bool NavPath_Compose(const char* folder, size_t folderSize, const char* name, NavPath8& out) {
  const size_t folderLength = folder ? strnlen(folder, folderSize) : 0;
  const size_t nameLength = name ? std::strlen(name) : 0;
  // Equality is refused too, since the closing zero needs one byte of the buffer.
  if (folderLength + nameLength >= sizeof out) return false;
  if (folderLength) std::memcpy(out, folder, folderLength);
  if (nameLength) std::memcpy(out + folderLength, name, nameLength);
  out[folderLength + nameLength] = '\0';
  return true;
}

bool NavPath_Wide(kit::CodePageTable* table, const char* path, NavPathWide& out) {
  out[0] = 0;
  if (!path) return false;
  // Without a zero in range the scan returns the limit itself, which the next test rejects as too
  // long.
  const size_t length = strnlen(path, kit::kPkgPathMax);
  if (length == 0 || length >= kit::kPkgPathMax) return false;
  kit::CodePage_AnsiToWideNoShape(table, path, static_cast<int32_t>(length), out);
  return out[0] != 0;
}

bool NavPath_FolderFile(kit::CodePageTable* table, const char* folder, size_t folderSize,
                        const char* name, NavPathWide& out) {
  out[0] = 0;
  if (!folder || strnlen(folder, folderSize) == 0) return false;  // not set by the shell
  NavPath8 path;
  return NavPath_Compose(folder, folderSize, name, path) && NavPath_Wide(table, path, out);
}
