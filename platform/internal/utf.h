// UTF-8 and UTF-16 conversion for host paths and the UTF-8 code page.
//
// Threads: any; no state.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);
// Length of a zero-terminated UTF-16 text.
size_t WideLen(const char16_t* s);

}  // namespace platform
