/*
 * Converts text between 8-bit code pages and UTF-16. Both public calls resolve the code page,
 * refuse bad arguments, measure the input and convert all of it into a temporary string. UTF-8
 * goes to the shared UTF helpers, the other two code pages through the loops here. Deliver then
 * reports the size or copies the whole result, so a buffer that is too small is left untouched.
 */
#include "platform/win_codepage.h"

#include <atomic>
#include <cstring>
#include <string>

#include "platform/gbk.h"
#include "platform/internal/utf.h"
#include "platform/win_base.h"

namespace platform {

extern const WORD kGbkToWide[GBK_ROWS * GBK_COLUMNS];

namespace {

std::atomic<UINT> g_ansi{936};

// The stored page is not checked here: if the host set one that Supported refuses, calls with
// CP_ACP fail with ERROR_INVALID_PARAMETER.
UINT Resolve(UINT cp) { return cp == CP_ACP ? g_ansi.load() : cp; }

constexpr UINT kCpGbk = 936;
constexpr UINT kCpAscii = 20127;

bool Supported(UINT cp) { return cp == CP_UTF8 || cp == kCpGbk || cp == kCpAscii; }

// Decoding reads the GBK table alone: the reverse index that encoding
// needs (128 KiB, built at its first use) is not built for it.
const GbkTables kDecodeOnly{kGbkToWide, nullptr};

// Code page 936 through the process's GBK table; US-ASCII knows 0-0x7F only.
std::u16string DecodeAnsi(UINT cp, std::string_view s) {
  const GbkTables* gbk = &kDecodeOnly;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    WCHAR c;
    if (cp == kCpGbk) {
      i += Gbk_Decode(gbk, p + i, s.size() - i, &c);
    } else {
      c = p[i] < 0x80 ? p[i] : GBK_REPLACEMENT;
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

// Sets *used when a character has no form in the code page but does not clear it, so the caller
// starts it at false.
std::string EncodeAnsi(UINT cp, std::u16string_view s, char fallback, bool* used) {
  const GbkTables* gbk = nullptr;  // taken at the first character beyond ASCII
  std::string out;
  out.reserve(s.size() * 2);
  for (char16_t c : s) {
    unsigned char bytes[2] = {static_cast<unsigned char>(c), 0};
    if (cp == kCpGbk && c >= 0x80 && !gbk) gbk = Platform_GbkTables();
    // 0 means no encoding. For US-ASCII the comparison itself is the length, 1 or 0, and bytes[0]
    // already holds the character: U+00E9 gives 0 and becomes the fallback.
    size_t n = cp == kCpGbk ? (c < 0x80 ? 1 : Gbk_Encode(gbk, c, bytes)) : c < 0x80;
    if (n == 0) {
      out.push_back(fallback);
      *used = true;
    } else {
      out.append(reinterpret_cast<const char*>(bytes), n);
    }
  }
  return out;
}

template <class C>
size_t Length(const C* s, int len) {
  // With -1, "ab" counts as 3 elements, so the output gets its terminator from the input; an
  // explicit length adds none.
  if (len >= 0) return static_cast<size_t>(len);
  size_t n = 0;
  while (s[n]) ++n;
  return n + 1;  // the terminating zero is converted too
}

template <class C>
int Deliver(const std::basic_string<C>& out, C* dst, int capacity) {
  // Capacity 0 asks for the size, counted in elements of C, and dst is not looked at.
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
  std::u16string out = cp == CP_UTF8 ? platform::Utf8ToUtf16(in) : platform::DecodeAnsi(cp, in);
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
                                  : platform::EncodeAnsi(cp, in, defaultChar ? *defaultChar : '?',
                                                         &used);
  // Written for size queries and failed deliveries too; with UTF-8 it is FALSE.
  if (usedDefault) *usedDefault = used;
  return platform::Deliver(out, dst, dstCapacity);
}
