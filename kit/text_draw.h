// Text drawn through the map code page: code page 1256 text is put into
// right-to-left order, and a centred text wider than its rectangle is drawn
// from the left (from the right for code page 1256).
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

#include "kit/code_page.h"
#include "platform/win_types.h"

namespace kit {

// DrawTextW of `count` characters (-1: up to the zero); returns its result.
int32_t Text_DrawWide(CodePageTable* table, HDC dc, const WCHAR* text, int32_t count, RECT* rect,
                      UINT flags);
// The text converted with CodePage_AnsiToWide, drawn as by Text_DrawWide.
int32_t Text_DrawAnsi(CodePageTable* table, HDC dc, const char* text, int32_t byteCount,
                      RECT* rect, UINT flags);

}  // namespace kit
