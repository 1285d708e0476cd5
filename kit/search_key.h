// Search keys of names in the map code page: case folding and the key
// normalising of each code page.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

#include "kit/code_page.h"

namespace kit {

// Folds the text in place: through the loaded map's compare table when it
// has one and the code page is not 936, else ASCII letters are upper-cased.
void CodePage_FoldCase(const CodePageTable* table, char* text);

// The key of at most `length` (at most 255) bytes of the text, up to its
// first zero (a negative length: up to the zero), in the table's key buffer
// (null without a table). Spaces are dropped; with code page 1256 and the
// Arabic key variant bytes 1-9 become "1"-"9", 10 becomes "0", 0xC2 becomes
// 0xC7 0xC7 and 0xC6 becomes 0xEC; other code pages but 936 also drop
// apostrophes. The key stops where the next byte would not fit.
char* CodePage_NormalizeKey(CodePageTable* table, int32_t codePage, int32_t variant,
                            const char* text, int32_t length);
// The same key written to the caller's `dest` of kCodePageKey bytes, so
// that callers on several threads (or one caller with two keys) never share
// a buffer. Returns dest.
char* CodePage_NormalizeKeyInto(int32_t codePage, int32_t variant, const char* text,
                                int32_t length, char* dest);

}  // namespace kit
