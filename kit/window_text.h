// Window text through the map code page: set from and read as 8-bit text or
// UTF-16, in right-to-left order for code page 1256. `codePage` is the map
// engine's (its DrawState's), `table` its CodePageTable. Each returns 1.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

#include "kit/code_page.h"
#include "platform/win_types.h"

namespace kit {

constexpr int kWindowText = 128;  // characters read or set, the zero included

// Converted with CodePage_AnsiToWideBuf (code page 1256 is shaped).
int32_t WinText_SetAnsiIn(CodePageTable* table, int32_t codePage, HWND window, const char* text);
// At most 127 characters, converted with CodePage_WideToAnsiBuf into dest, a
// buffer of `capacity` bytes (nothing is written when it is below 1); the
// text is cut at a character boundary to fit with its zero.
int32_t WinText_GetAnsiIn(CodePageTable* table, int32_t codePage, HWND window, char* dest,
                          intptr_t capacity);
// At most 127 characters of the text.
int32_t WinText_SetWideIn(int32_t codePage, HWND window, const WCHAR* text);
// At most 127 characters and the zero into dest, in the window's order.
int32_t WinText_GetWideIn(HWND window, WCHAR* dest);

}  // namespace kit
