/*
 * Upper-cases text in place, one UTF-16 unit at a time through a code page table, or all at once
 * through CharUpperW when the table cannot serve for folding.
 */
#include "common/wide_case.h"

#include "kit/code_page.h"
#include "kit/search_key.h"
#include "platform/platform.h"

namespace {

bool HasCaseTable(const kit::CodePageTable* table) {
  return table && table->mapCount > 0 && table->map && table->map->cmperCount > 0 &&
         table->codePage != kit::kCodePageGbk;
}

// The character folded through the table, or itself when the map lacks it
// or its folded byte.
WCHAR FoldOne(kit::CodePageTable* table, WCHAR c) {
  const WCHAR one[2] = {c, 0};
  char bytes[4] = {};
  kit::CodePage_WideToAnsi(table, one, bytes);
  // No byte, or a second one, means the unit has no single-byte form here, and it stays as it is.
  if (!bytes[0] || bytes[1]) return c;
  kit::CodePage_FoldCase(table, bytes);
  const auto folded = static_cast<unsigned char>(bytes[0]);
  // The folded byte is used as an index, so it must lie below entryCount.
  if (folded >= table->map->entryCount) return c;
  const WCHAR wide = table->map->entries[folded].wide;
  return wide ? wide : c;
}

}  // namespace

void WText_ToUpper(kit::CodePageTable* table, WCHAR* text) {
  if (!text) return;
  if (!HasCaseTable(table)) {
    CharUpperW(text);
    return;
  }
  for (WCHAR* p = text; *p; ++p) *p = FoldOne(table, *p);
}
