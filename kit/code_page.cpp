#include "kit/code_page.h"

#include <cstdlib>
#include <cstring>

#include "kit/arabic.h"
#include "kit/system_text.h"
#include "kit/zeroed.h"
#include "platform/gbk.h"

namespace kit {

namespace {

constexpr int kTextMax = kCodePageText - 1;  // characters or bytes before the zero

bool HasMap(const CodePageTable* table) { return table && table->mapCount > 0 && table->map; }

// The bytes of the text a conversion reads: `count`, or up to the first zero.
size_t AnsiLength(const char* text, int32_t count) {
  if (!text || count == 0) return 0;
  if (count < 0) return std::strlen(text);
  const void* zero = std::memchr(text, 0, static_cast<size_t>(count));
  return zero ? static_cast<size_t>(static_cast<const char*>(zero) - text)
              : static_cast<size_t>(count);
}

// Each byte through the map's entries; a byte without an entry (or with
// code 0) gives U+FFFD.
void MapToWide(const CodePageMap* map, const char* text, int32_t count, WCHAR* dest) {
  size_t n = AnsiLength(text, count);
  if (n > kTextMax) n = kTextMax;
  for (size_t i = 0; i < n; ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    WCHAR c = b < map->entryCount ? map->entries[b].wide : 0;
    dest[i] = c ? c : static_cast<WCHAR>(GBK_REPLACEMENT);
  }
  dest[n] = 0;
}

// Each character's first entry gives its byte; a character without one ends
// the text, which then ends with two zeros (room allowing).
void WideToMap(const CodePageMap* map, const WCHAR* text, char* dest) {
  int n = 0;
  for (; text[n] && n < kTextMax; ++n) {
    int32_t e = 0;
    while (e < map->entryCount && map->entries[e].wide != text[n]) ++e;
    if (e == map->entryCount) {
      dest[n] = '\0';
      dest[n + 1] = '\0';
      return;
    }
    dest[n] = static_cast<char>(map->entries[e].byte);
  }
  dest[n] = '\0';
}

WCHAR* ToWide(CodePageTable* table, const char* text, int32_t count, WCHAR* dest, bool shape) {
  if (!dest) return dest;
  dest[0] = 0;
  if (!text) return dest;
  if (!HasMap(table)) {
    SystemText_ToWide(text, count, dest, kCodePageText);
  } else if (table->codePage == kCodePageGbk) {
    CodePage_GbkToWide(text, count, dest);
  } else if (shape && table->codePage == kCodePageArabic) {
    WCHAR logical[kCodePageText];
    MapToWide(table->map, text, count, logical);
    Arabic_Shape(logical, dest);
  } else {
    MapToWide(table->map, text, count, dest);
  }
  return dest;
}

}  // namespace

CodePageTable* CodePageTable_Create() { return Zeroed<CodePageTable>(); }

void CodePageMap_Free(CodePageMap* map) {
  if (!map) return;
  std::free(map->entries);
  std::free(map);
}

void CodePageTable_ReleaseMap(CodePageTable* table) {
  if (!table) return;
  CodePageMap_Free(table->map);
  table->map = nullptr;
  table->mapCount = 0;
}

void CodePageTable_Destroy(CodePageTable* table) {
  CodePageTable_ReleaseMap(table);
  std::free(table);
}

void CodePage_GbkToWide(const char* text, int32_t count, WCHAR* dest) {
  if (!dest) return;
  const GbkTables* gbk = Platform_GbkTables();
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t length = AnsiLength(text, count);
  size_t i = 0;
  int n = 0;
  // While a byte follows: Gbk_Decode with the table read directly and the
  // replacement chosen without a branch on the text.
  const WORD* toWide = gbk->toWide;
  while (i + 1 < length && n < kTextMax) {
    const unsigned lead = s[i], trail = s[i + 1];
    const bool pair = lead - GBK_LEAD_FIRST < GBK_ROWS && trail >= GBK_TRAIL_FIRST;
    const unsigned cell = toWide[pair ? (lead - GBK_LEAD_FIRST) * GBK_COLUMNS + (trail - GBK_TRAIL_FIRST) : 0];
    const unsigned single = lead < 0x80 ? lead : (lead == 0x80 ? GBK_EURO : GBK_REPLACEMENT);
    dest[n++] = static_cast<WCHAR>(pair ? (cell ? cell : GBK_REPLACEMENT) : single);
    i += pair ? 2 : 1;
  }
  while (i < length && n < kTextMax) i += Gbk_Decode(gbk, s + i, length - i, &dest[n++]);
  dest[n] = 0;
}

void CodePage_WideToGbk(char* dest, const WCHAR* text) {
  if (!dest) return;
  const GbkTables* gbk = Platform_GbkTables();
  int n = 0;
  for (; text && *text; ++text) {
    unsigned char bytes[2];
    size_t k = Gbk_Encode(gbk, *text, bytes);
    if (n + static_cast<int>(k) > kTextMax) break;
    for (size_t j = 0; j < k; ++j) dest[n++] = static_cast<char>(bytes[j]);
  }
  dest[n] = '\0';
}

WCHAR* CodePage_AnsiToWide(CodePageTable* table, const char* text, int32_t count, WCHAR* dest) {
  return ToWide(table, text, count, dest, true);
}

WCHAR* CodePage_AnsiToWideNoShape(CodePageTable* table, const char* text, int32_t count,
                                  WCHAR* dest) {
  return ToWide(table, text, count, dest, false);
}

WCHAR* CodePage_AnsiToWideBuf(CodePageTable* table, const char* text, int32_t count) {
  if (!table) return nullptr;
  return CodePage_AnsiToWide(table, text, count, table->wideBuf);
}

char* CodePage_WideToAnsi(CodePageTable* table, const WCHAR* text, char* dest) {
  if (!dest) return dest;
  dest[0] = '\0';
  if (!text) return dest;
  if (!HasMap(table)) {
    SystemText_ToAnsi(text, dest, kCodePageText);
  } else if (table->codePage == kCodePageGbk) {
    CodePage_WideToGbk(dest, text);
  } else {
    WideToMap(table->map, text, dest);
  }
  return dest;
}

char* CodePage_WideToAnsiBuf(CodePageTable* table, const WCHAR* text) {
  if (!table) return nullptr;
  return CodePage_WideToAnsi(table, text, table->ansiBuf);
}

}  // namespace kit
