// Code page 936 (GBK): the one table of the process. MultiByteToWideChar and
// WideCharToMultiByte use it for the ANSI code page 936, and the kit's map
// code page conversions read the same table through Platform_GbkTables.
//
// Decoding: bytes below 0x80 are themselves; 0x80 is U+20AC; 0xFF, a lead
// byte 0x81-0xFE at the end of the text or before a byte below 0x40, and a
// pair without a character give U+FFFD. A pair (lead 0x81-0xFE, trail
// 0x40-0xFF) is consumed whole; a lone lead byte is consumed alone.
//
// Threads: any; constant tables.
#pragma once

#include <cstddef>

#include "platform/win_types.h"

#define GBK_LEAD_FIRST 0x81
#define GBK_ROWS 126
#define GBK_TRAIL_FIRST 0x40
#define GBK_COLUMNS 192
#define GBK_REPLACEMENT 0xFFFDu
#define GBK_EURO 0x20ACu

struct GbkTables {
  // GBK_ROWS x GBK_COLUMNS UTF-16 codes, row = lead - 0x81, column = trail - 0x40;
  // 0 where the pair has no character.
  const WORD* toWide;
  // 65,536 cells by UTF-16 code (from 0x80 on): (lead << 8) | trail of the
  // code's first cell in row-then-column order, 0x80 for U+20AC, 0 for none.
  const WORD* fromWide;
};

PLATFORM_API const GbkTables* Platform_GbkTables(void);

// One character at text[0 .. available): stores its code and returns the
// bytes it used (1 or 2). `available` is at least 1.
inline size_t Gbk_Decode(const GbkTables* t, const unsigned char* text, size_t available,
                         WCHAR* code) {
  unsigned lead = text[0];
  if (lead < 0x80) {
    *code = static_cast<WCHAR>(lead);
    return 1;
  }
  if (lead == 0x80 || lead == 0xFF) {
    *code = static_cast<WCHAR>(lead == 0x80 ? GBK_EURO : GBK_REPLACEMENT);
    return 1;
  }
  if (available < 2 || text[1] < GBK_TRAIL_FIRST) {
    *code = static_cast<WCHAR>(GBK_REPLACEMENT);
    return 1;
  }
  WORD cell = t->toWide[(lead - GBK_LEAD_FIRST) * GBK_COLUMNS + (text[1] - GBK_TRAIL_FIRST)];
  *code = static_cast<WCHAR>(cell ? cell : GBK_REPLACEMENT);
  return 2;
}

// The bytes of one UTF-16 code: writes 1 or 2 bytes to out and returns their
// number, or 0 when code page 936 has no such character.
inline size_t Gbk_Encode(const GbkTables* t, WCHAR code, unsigned char out[2]) {
  if (code < 0x80) {
    out[0] = static_cast<unsigned char>(code);
    return 1;
  }
  WORD bytes = t->fromWide[code];
  if (bytes == 0) return 0;
  if (bytes < 0x100) {
    out[0] = static_cast<unsigned char>(bytes);
    return 1;
  }
  out[0] = static_cast<unsigned char>(bytes >> 8);
  out[1] = static_cast<unsigned char>(bytes);
  return 2;
}
