// Upper-casing of UTF-16 text through the map code page: a single-byte map
// code page with a case table folds the characters it holds through that
// table; any other text is upper-cased by the system.
//
// Threads: any caller that owns the text; the code page table is only read.
#pragma once

#include "platform/win_types.h"

namespace kit {
struct CodePageTable;
}  // namespace kit

// Upper-cases the zero-terminated text in place. When the table holds a
// loaded single-byte map with a case table and its code page is not 936,
// each character the map holds is folded through the table (characters it
// lacks stay as they are, so no text is lost); otherwise CharUpperW.
void WText_ToUpper(kit::CodePageTable* table, WCHAR* text);
