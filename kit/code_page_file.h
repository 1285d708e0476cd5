// "MapCodePage.T": the byte table of a single-byte map code page, a text file
// read through the package reader. Numbers are decimal, each field ends with
// a comma, lines end with CR LF:
//   line 1        ignored
//   line 2        label, n,
//   n lines       byte value, second value, UTF-16 code,   (entry 0 .. n-1)
//   then lines looked at by their first field:
//   "UPPER...", m,   followed by m lines x, y, (y of line j is upper[j], j < 256)
//   "CMPER...", m,   likewise for compare[j]
//   anything else    skipped
// Byte and second values are 0-255, codes 0-65535, n at most 65,536; a file
// that breaks these, or has fewer byte lines than n, is refused. Upper and
// compare start as the identity, so a short section leaves the rest alone.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/code_page.h"

namespace kit {

constexpr int32_t kCodePageMaxEntries = 65536;

// Parses the text in place (it must end with a zero after `size` bytes);
// returns a new map, or null when the text is refused.
CodePageMap* CodePageMap_Parse(char* text, size_t size);

// Loads the table for the code page from `path` (a loose file or an
// ArchivePath); returns the code page, or -1 when nothing was loaded. The
// code page and variant are stored either way and any earlier map is
// released; a negative code page only releases it.
int32_t CodePage_LoadTables(CodePageTable* table, const char* path, int32_t codePage,
                            int32_t variant);

}  // namespace kit
