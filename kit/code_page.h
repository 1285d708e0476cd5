// The map code page: 8-bit text as the libraries exchange it (936 GBK by
// default, 1256 Arabic, or a single-byte code page described by
// "MapCodePage.T") converted to UTF-16 for drawing and windows, and back.
//
// Results are at most 511 characters (UTF-16) or 511 bytes (8-bit) and their
// zero; conversions stop there, never splitting a character. The table's
// three buffers hold the results of the Buf operations and of
// CodePage_NormalizeKey until their next call.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace kit {

constexpr int kCodePageText = 512;  // characters or bytes of a result, its zero included
constexpr int kCodePageKey = 256;
constexpr int32_t kCodePageGbk = 936;
constexpr int32_t kCodePageArabic = 1256;
constexpr int32_t kCodePageArabicKeys = 98001;  // variant with the Arabic key rules

// One byte line of "MapCodePage.T".
struct CodePageEntry {
  uint8_t byte;    // written when converting back
  uint8_t second;  // kept, not used
  uint16_t wide;   // UTF-16 code of the entry's byte index
};

struct CodePageMap {
  int32_t entryCount;
  CodePageEntry* entries;  // entryCount entries, owned; entry i serves byte i
  int32_t upperCount;      // as the file has it
  uint8_t upper[256];      // kept, not used
  int32_t cmperCount;      // as the file has it
  uint8_t compare[256];    // case folding for comparisons
};

struct CodePageTable {
  int32_t mapCount;  // 0 or 1
  CodePageMap* map;  // owned
  int32_t codePage;  // 0 until a table is loaded
  int32_t variant;
  WCHAR wideBuf[kCodePageText];
  char ansiBuf[kCodePageText];
  char keyBuf[kCodePageKey];
};

CodePageTable* CodePageTable_Create();
void CodePageTable_Destroy(CodePageTable* table);
// Frees the table's map (if any) and sets the map count to 0.
void CodePageTable_ReleaseMap(CodePageTable* table);
void CodePageMap_Free(CodePageMap* map);

// `count` bytes or up to the first zero (a negative count: up to the zero).
WCHAR* CodePage_AnsiToWide(CodePageTable* table, const char* text, int32_t count, WCHAR* dest);
WCHAR* CodePage_AnsiToWideBuf(CodePageTable* table, const char* text, int32_t count);
WCHAR* CodePage_AnsiToWideNoShape(CodePageTable* table, const char* text, int32_t count,
                                  WCHAR* dest);
char* CodePage_WideToAnsi(CodePageTable* table, const WCHAR* text, char* dest);
char* CodePage_WideToAnsiBuf(CodePageTable* table, const WCHAR* text);

// The bytes of the whole characters at the start of `text` (up to its zero,
// at most `room` bytes) in the code page the table's conversions read it
// with: GBK for code page 936 with a map, one byte a character for another
// map, and the system's ANSI code page (GBK, UTF-8 or single bytes) without
// one. A character is never cut in two: one that the zero or the room leaves
// incomplete is not counted, so the text cut there converts without a
// broken glyph. A malformed byte inside the text counts as one character.
int32_t CodePage_WholeBytes(const CodePageTable* table, const char* text, int32_t room);

// The built-in GBK table (the platform's code page 936). Invalid input gives
// U+FFFD; characters GBK lacks are left out.
void CodePage_GbkToWide(const char* text, int32_t count, WCHAR* dest);
void CodePage_WideToGbk(char* dest, const WCHAR* text);

}  // namespace kit
