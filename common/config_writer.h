// The writer of ".cfg" configuration files (the host program's, the panel's
// user files, the plug-ins'): lines of a key, a comma and its value, with the
// header line "// Roavel " first. Rewriting a key drops the key's old line
// and every line without a comma (comments, blank lines) and appends the
// new line at the end.
//
// A file is replaced whole: the new text goes to a temporary file beside it
// that is renamed over the old one, and is read back before the writer says
// it is written. Nothing is ever cut: a file larger than the writer takes, a
// line longer than it keeps, a key or line that does not fit its entry or
// holds a line break, and a path that does not fit are refused, and the
// file stays as it was.
//
// Threads: any; file rewrites of this library are serialised by its busy
// flag (another library's copy of the writer has its own).
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr char kCfgHeaderLine[] = "// Roavel ";
inline constexpr int32_t kCfgFileBytes = 20480;  // the largest file rewritten, its zero included
inline constexpr int32_t kCfgLineChars = 509;    // the longest line kept or written
inline constexpr int32_t kCfgKeyEntry = 64;      // bytes of a key entry of the arrays
inline constexpr int32_t kCfgLineEntry = 128;    // bytes of a line entry of the arrays

// Rewrites one key in memory: `output` (kCfgFileBytes bytes) gets the
// header line, each line of `input` that has a comma, is at least two
// characters long and whose first field is not the key, then `newLine`,
// each ended by CR LF, and a zero. Returns the output's length, or -1 with
// an empty output when the result or a line of the input does not fit.
int32_t NavCore_WriteConfigKey(const char* key, const char* newLine, char* output,
                               const char* input);

// Rewrites the file at `path` (8-bit, the system code page) once for
// `count` keys, each in turn: `keys` holds count entries of kCfgKeyEntry
// bytes and `lines` count entries of kCfgLineEntry bytes, each zero-
// terminated within its entry. A missing file is written new. Returns 1
// when the file is written and reads back as written; -1 when keys or lines
// are missing or count is below 1; 0 when a value is refused (a key empty,
// with a comma or a line break, a line without a comma or with a line
// break, an entry without its zero), the file is refused (larger than
// kCfgFileBytes - 1 bytes, a zero byte in it, a line longer than
// kCfgLineChars), the result would not fit, or the file cannot be read or
// written.
int32_t NavCore_WriteConfigKeys(int32_t count, const char* keys, const char* lines,
                                const char* path);

// One key and its whole line.
struct CfgKeyLine {
  std::string_view key;
  std::string_view line;  // at most kCfgLineChars characters
};
// NavCore_WriteConfigKeys over keys and lines of any storage.
int32_t CfgFile_Rewrite(const char* path, const CfgKeyLine* keyLines, int32_t count);

// Two zero-filled parallel arrays of `count` key and line entries.
struct CfgArrays {
  char* keys;   // count x kCfgKeyEntry bytes
  char* lines;  // count x kCfgLineEntry bytes
  int32_t count;
};
// Null when count is below 1 or memory is short.
CfgArrays* NavCore_CfgArraysAlloc(int32_t count);
// Moves both cursors on by one entry.
void NavCore_CfgArraysNext(char** key, char** line);
// Frees both arrays and the record (null is accepted).
void NavCore_CfgArraysFree(CfgArrays* arrays);
