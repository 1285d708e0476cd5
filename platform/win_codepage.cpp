#include "platform/win_codepage.h"

#include <atomic>
#include <cstring>
#include <string>

#include "platform/utf.h"
#include "platform/win_base.h"

namespace platform {
namespace {

std::atomic<UINT> g_ansi{936};

UINT Resolve(UINT cp) { return cp == CP_ACP ? g_ansi.load() : cp; }

bool Supported(UINT cp) { return cp == CP_UTF8 || cp == 936 || cp == 20127; }

// Code page 936 knows ASCII here; other bytes are not yet decodable.
std::u16string DecodeAnsi(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (unsigned char c : s) out.push_back(c < 0x80 ? c : 0xFFFD);
  return out;
}

std::string EncodeAnsi(std::u16string_view s, char fallback, bool* used) {
  std::string out;
  out.reserve(s.size());
  for (char16_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(fallback);
      *used = true;
    }
  }
  return out;
}

template <class C>
size_t Length(const C* s, int len) {
  if (len >= 0) return static_cast<size_t>(len);
  size_t n = 0;
  while (s[n]) ++n;
  return n + 1;  // the terminating zero is converted too
}

template <class C>
int Deliver(const std::basic_string<C>& out, C* dst, int capacity) {
  if (capacity == 0) return static_cast<int>(out.size());
  if (!dst || out.size() > static_cast<size_t>(capacity)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size() * sizeof(C));
  return static_cast<int>(out.size());
}

}  // namespace
}  // namespace platform

PLATFORM_API UINT GetACP(void) { return platform::g_ansi.load(); }
PLATFORM_API void Platform_SetAnsiCodePage(UINT codePage) { platform::g_ansi.store(codePage); }

PLATFORM_API int MultiByteToWideChar(UINT codePage, DWORD, const char* src, int srcLen,
                                     WCHAR* dst, int dstCapacity) {
  UINT cp = platform::Resolve(codePage);
  if (!src || srcLen < -1 || dstCapacity < 0 || !platform::Supported(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string_view in(src, platform::Length(src, srcLen));
  std::u16string out = cp == CP_UTF8 ? platform::Utf8ToUtf16(in) : platform::DecodeAnsi(in);
  return platform::Deliver(out, dst, dstCapacity);
}

PLATFORM_API int WideCharToMultiByte(UINT codePage, DWORD, const WCHAR* src, int srcLen,
                                     char* dst, int dstCapacity, const char* defaultChar,
                                     BOOL* usedDefault) {
  UINT cp = platform::Resolve(codePage);
  if (!src || srcLen < -1 || dstCapacity < 0 || !platform::Supported(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string_view in(src, platform::Length(src, srcLen));
  bool used = false;
  std::string out = cp == CP_UTF8 ? platform::Utf16ToUtf8(in)
                                  : platform::EncodeAnsi(in, defaultChar ? *defaultChar : '?',
                                                         &used);
  if (usedDefault) *usedDefault = used;
  return platform::Deliver(out, dst, dstCapacity);
}
