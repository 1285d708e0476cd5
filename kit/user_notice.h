// Telling the user of trouble they would otherwise never see: a data file
// that is damaged (and what is used instead), a download that failed. Each
// is said in a message window; the caller keeps it to once (a file read
// again is not told again).
//
// Threads: any; no state of its own.
#pragma once

namespace kit {

// Caption of every notice.
inline constexpr char kNoticeCaption[] = "Roavel";

// Shows `text` (8-bit, system code page) in a message window.
void Notice_Show(const char* text);
// Shows "<file> is damaged: <fallback>".
void Notice_DamagedFile(const char* file, const char* fallback);

}  // namespace kit
