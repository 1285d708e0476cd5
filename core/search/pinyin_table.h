// The pinyin table "GB_PY_2.DAT" and the match of typed pinyin initials
// against a name (base API slot 50). One table per engine, loaded at the
// engine's start from its data directory and replaced whole by a later load
// (a skin's copy); matches run on the caller's thread.
//
// File: a dense table of 4-byte entries, one for every character code from
// the first to the last in code order: u16 code (lead byte x 256 + trail
// byte, little-endian), then up to two initial letters (a second byte of 0
// means one letter). A file under 4 bytes is refused; a code whose entry is
// not where a dense table puts it counts as outside the table.
//
// A match works on a local copy of its cells and output, so matches on
// several threads do not disturb each other; the table's output text and
// letter cell only keep the results of the last match and lookup.
//
// Busy word: `busy`, taken by a load while it swaps the entries in and by a
// match or lookup while it reads them (a view's skin may replace the table
// while a search dialog matches names).
#pragma once

#include <cstdint>

namespace kit {
struct PkgArchive;
}

inline constexpr int kPinyinEntryBytes = 4;
inline constexpr int kPinyinOutputBytes = 128;
// Characters of a name a match reads; further characters are left out.
inline constexpr int kPinyinCells = 64;

struct PinyinEntry {
  uint16_t code;
  char letters[2];
};

struct PinyinTable {
  int32_t count;          // file size / 4
  PinyinEntry* entries;   // heap
  uint16_t firstCode;
  uint16_t lastCode;
  char output[kPinyinOutputBytes];  // the initials text of the last match
  char letters[3];                  // the letters of the last character looked up
  int32_t busy;                     // see above
};

// A zero-filled table; null when memory runs out.
PinyinTable* Pinyin_Create();
void Pinyin_Free(PinyinTable* table);

// Replaces the entries by those of the file `folder` + `name` (a plain file
// or a package entry), read through the archive cell. A missing, unreadable
// or too short file leaves the table as it was. Returns 1 when loaded.
int32_t Pinyin_Load(PinyinTable* table, kit::PkgArchive** cell, const char* folder,
                    const char* name);

// The letters of the double-byte character at `ch` (lead byte, trail
// byte): up to two letters and a zero in `out`; the lead byte alone for a
// code outside the table, without a table or when the trail byte is 0.
// Reads the table as it is: Pinyin_Of and Pinyin_Match keep a load out.
void Pinyin_Letters(const PinyinTable* table, const char* ch, char out[3]);
// The same into the table's letter cell, which is returned (the lead byte
// alone in a static cell without a table).
const char* Pinyin_Of(PinyinTable* table, const char* ch);

// Matches the typed letters against the characters of the name, one letter
// per character: a byte of 0x80 or above starts a double-byte character
// matched by its initials, a space is passed over, "(" ends the initials
// text and matches nothing, lower-case letters match their upper-case
// form, other bytes themselves; typed letters are compared as given.
// Returns the index of the character where the letters match, -1 when they
// do not (or none were typed). `out`, when given (kPinyinOutputBytes), and
// the table's output text receive the initials text with the typed letters
// where they matched.
int32_t Pinyin_Match(PinyinTable* table, const char* name, const char* typed, char* out);
