// Paths of the navigator's own files (settings, start marker, track logs):
// a folder text taken from a record field, which may lack its zero, with a
// file name appended directly (the folder ends with its separator), then
// converted to UTF-16 with the map code page for the file calls. A path
// that does not fit its buffer is refused, never cut or overrun.
//
// Threads: any; no busy word (each call fills the caller's buffers).
#pragma once

#include <cstddef>

#include "kit/code_page.h"
#include "kit/pkg.h"

using NavPath8 = char[kit::kPkgPathMax];
using NavPathWide = WCHAR[kit::kCodePageText];

// folder (at most `folderSize` bytes, up to its zero) followed by `name`;
// false when the two and a zero do not fit.
bool NavPath_Compose(const char* folder, size_t folderSize, const char* name, NavPath8& out);
// An 8-bit path in the map code page as UTF-16; false when it is empty or
// longer than a path may be.
bool NavPath_Wide(kit::CodePageTable* table, const char* path, NavPathWide& out);
// Both steps; false for an empty folder (one the shell has not set), so
// nothing lands in whatever folder a bare name would reach.
bool NavPath_FolderFile(kit::CodePageTable* table, const char* folder, size_t folderSize,
                        const char* name, NavPathWide& out);
