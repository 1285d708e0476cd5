/*
 * Converts between UTF-16 and the system code page without splitting a character at the end of the
 * buffer. One direction converts everything and then trims the copy; the other converts character
 * by character and stops at the first that does not fit.
 */
#include "kit/system_text.h"

#include <string>

#include "platform/platform.h"

namespace kit {

namespace {

bool IsHighSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(WCHAR c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

int32_t SystemText_ToWide(const char* text, int32_t count, WCHAR* dest, int32_t capacity) {
  if (!dest || capacity < 1) return 0;
  dest[0] = 0;
  if (!text) return 0;
  // With -1 the API also converts the terminator and counts it in need; the copy loop stops there.
  int srcLen = count < 0 ? -1 : count;
  int need = MultiByteToWideChar(CP_ACP, 0, text, srcLen, nullptr, 0);
  if (need < 1) return 0;
  std::u16string wide(static_cast<size_t>(need), u'\0');
  if (MultiByteToWideChar(CP_ACP, 0, text, srcLen, wide.data(), need) != need) return 0;
  int32_t n = 0;
  while (n < need && n < capacity - 1 && wide[static_cast<size_t>(n)]) {
    dest[n] = wide[static_cast<size_t>(n)];
    ++n;
  }
  // A pair cut by the capacity loses its first half too: with capacity 3 and a pair at units 1 and
  // 2, n goes from 2 back to 1.
  if (n > 0 && IsHighSurrogate(dest[n - 1]) && n < need && IsLowSurrogate(wide[n])) --n;
  dest[n] = 0;
  return n;
}

int32_t SystemText_ToAnsi(const WCHAR* text, char* dest, int32_t capacity) {
  if (!dest || capacity < 1) return 0;
  int32_t n = 0;
  for (size_t i = 0; text && text[i]; ++i) {
    // Reading text[i + 1] stays in bounds, since text[i] is not the zero.
    int units = IsHighSurrogate(text[i]) && IsLowSurrogate(text[i + 1]) ? 2 : 1;
    char bytes[8];
    int got = WideCharToMultiByte(CP_ACP, 0, text + i, units, bytes, sizeof bytes, nullptr,
                                  nullptr);
    if (got < 1 || n + got > capacity - 1) break;
    for (int k = 0; k < got; ++k) dest[n++] = bytes[k];
    i += static_cast<size_t>(units - 1);
  }
  dest[n] = '\0';
  return n;
}

DWORD Sys_ModulePathAnsi(HMODULE module, char* dest, int32_t size) {
  WCHAR path[kSystemPath];
  path[0] = 0;
  // Counted in UTF-16 units of the wide path, so it can differ from the bytes stored in dest.
  DWORD length = GetModuleFileNameW(module, path, kSystemPath);
  SystemText_ToAnsi(path, dest, size);
  return length;
}

}  // namespace kit
