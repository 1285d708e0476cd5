#include "kit/code_page.h"

#include <cstdlib>
#include <cstring>

#include "kit/arabic.h"
#include "kit/le_bytes.h"
#include "kit/system_text.h"
#include "kit/zeroed.h"
#include "platform/gbk.h"
#include "platform/win_codepage.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// GBK decoding a block of up to 64 bytes at a time: which bytes start a
// character is worked out for the whole block from two bit masks, then each
// character is one look-up in a flat table, with no branch on the text.
//
// Bytes 0x81-0xFE are leads. The first byte of a maximal run of them starts
// a character (the byte before it is a single byte or the trail of a pair
// ending before the run), so within a run the leads are the bytes at even
// distances from its start and the rest are their trails; a run of odd length ends with a lead
// whose trail is the byte after the run. A lead whose next byte is below 0x40
// stands alone. Everything that is not a trail starts a character.
constexpr size_t kGbkBlock = 64;
constexpr uint64_t kEvenBits = 0x5555555555555555u;

// The character starting at a byte is a function of that byte and the next
// alone (a byte below 0x80 is itself whatever follows; a lead before a byte
// below 0x40 stands alone): one cell for every two bytes, indexed by them as
// a little-endian 16-bit number (the first byte low).
struct GbkWideCells {
  WCHAR cell[0x10000];
  GbkWideCells() {
    const GbkTables* gbk = Platform_GbkTables();
    for (unsigned first = 0; first < 0x100; ++first) {
      for (unsigned next = 0; next < 0x100; ++next) {
        const unsigned char bytes[2] = {static_cast<unsigned char>(first),
                                        static_cast<unsigned char>(next)};
        Gbk_Decode(gbk, bytes, 2, &cell[next << 8 | first]);
      }
    }
  }
};

const GbkWideCells& GbkCells() {
  static const GbkWideCells cells;
  return cells;
}

// Bit k of each mask: byte k is 0x81-0xFE (leads), below 0x40 (low), 0x80
// or above (wide).
struct GbkMasks {
  uint64_t leads, low, wide;
};

GbkMasks GbkBlockMasks(const unsigned char* s) {
  GbkMasks m{0, 0, 0};
#if defined(__SSE2__)
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi8(0x7F);
  const __m128i below40 = _mm_set1_epi8(0x3F);
  for (int q = 0; q < 4; ++q) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * q));
    const __m128i x = _mm_xor_si128(b, flip);  // 0x81-0xFE become 1-126
    const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(x, zero), _mm_cmplt_epi8(x, top));
    const __m128i under = _mm_cmpeq_epi8(_mm_min_epu8(b, below40), b);
    const int shift = 16 * q;
    m.leads |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(lead))) << shift;
    m.low |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(under))) << shift;
    m.wide |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(b))) << shift;
  }
#else
  for (size_t k = 0; k < kGbkBlock; ++k) {
    m.leads |= static_cast<uint64_t>(s[k] - 0x81u < 0x7Eu) << k;
    m.low |= static_cast<uint64_t>(s[k] < 0x40u) << k;
    m.wide |= static_cast<uint64_t>(s[k] >= 0x80u) << k;
  }
#endif
  return m;
}

// Set bits of a word (no population-count instruction in the baseline
// instruction set).
int BitCount(uint64_t v) {
  v -= (v >> 1) & 0x5555555555555555u;
  v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((v * 0x0101010101010101u) >> 56);
}

// Bytes below 0x80, eight at a time: each is its own character.
void WidenAscii(const unsigned char* s, WCHAR* dest) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (size_t k = 0; k < kGbkBlock; k += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + k), _mm_unpacklo_epi8(b, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + k + 8), _mm_unpackhi_epi8(b, zero));
  }
#else
  for (size_t k = 0; k < kGbkBlock; ++k) dest[k] = s[k];
#endif
}

// Decodes the characters starting in s[0 .. bytes) (bytes 1-64; s holds 65
// readable bytes) onto dest[*n ..] while the result has room; returns the
// bytes used. A lead in the last byte of a whole block is left for the next
// block, whose first byte it then is.
size_t GbkBlockToWide(const unsigned char* s, size_t bytes, WCHAR* dest, int* n) {
  const uint64_t inText = bytes == kGbkBlock ? ~uint64_t{0} : (uint64_t{1} << bytes) - 1;
  const GbkMasks m = GbkBlockMasks(s);
  int out = *n;
  if ((m.wide & inText) == 0 && kTextMax - out >= static_cast<int>(kGbkBlock)) {
    WidenAscii(s, dest + out);  // past the text: zeros the caller's end overwrites
    *n = out + static_cast<int>(bytes);
    return bytes;
  }
  const uint64_t high = m.leads & inText;
  const uint64_t starts = high & ~(high << 1);
  // Adding a run's first bit to the run clears the run: the runs starting at
  // an even byte are the bits the sum cleared.
  const uint64_t evenRuns = high & ~(high + (starts & kEvenBits));
  const uint64_t leads = (evenRuns & kEvenBits) | (high & ~evenRuns & ~kEvenBits);
  size_t used = bytes;
  if (bytes == kGbkBlock && (leads >> 63) != 0) used = kGbkBlock - 1;
  const uint64_t usedBits = used == kGbkBlock ? ~uint64_t{0} : (uint64_t{1} << used) - 1;
  const uint64_t pairs = leads & ~(m.low >> 1) & usedBits;
  uint64_t chars = ~(pairs << 1) & usedBits;
  const WCHAR* cell = GbkCells().cell;
  const int room = kTextMax - out;
  WCHAR* o = dest + out;
  if (room >= static_cast<int>(kGbkBlock) + 8) {
    // Eight characters a round, the last round's extra ones written past
    // the result and overwritten later (with no bits left, from bytes 63
    // and 64).
    WCHAR* end = o + BitCount(chars);
    while (o < end) {
#pragma GCC unroll 8
      for (int j = 0; j < 8; ++j) {
        o[j] = cell[LoadLeU16(s + __builtin_ctzll(chars | uint64_t{1} << 63))];
        chars &= chars - 1;
      }
      o += 8;
    }
    o = end;
  } else {
    for (int c = 0; c < room && chars != 0; ++c, chars &= chars - 1)
      *o++ = cell[LoadLeU16(s + __builtin_ctzll(chars))];
  }
  out = static_cast<int>(o - dest);
  *n = out;
  return used;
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

// How a code page's characters are laid out in bytes.
enum class CharBytes { kSingle, kGbk, kUtf8 };

CharBytes LayoutOf(const CodePageTable* table) {
  if (HasMap(table)) return table->codePage == kCodePageGbk ? CharBytes::kGbk : CharBytes::kSingle;
  const UINT system = GetACP();
  if (system == static_cast<UINT>(kCodePageGbk)) return CharBytes::kGbk;
  return system == CP_UTF8 ? CharBytes::kUtf8 : CharBytes::kSingle;
}

constexpr uint8_t kGbkLeadLast = 0xFE;
constexpr uint8_t kUtf8TwoFirst = 0xC2, kUtf8ThreeFirst = 0xE0, kUtf8FourFirst = 0xF0,
                  kUtf8FourLast = 0xF4;
constexpr uint8_t kUtf8TailMask = 0xC0, kUtf8Tail = 0x80;

// The bytes of the character at text[0] that the layout reads as one (a
// malformed start counts alone); 0 when its bytes reach past `available`
// or into the text's zero.
size_t CharWidth(CharBytes layout, const uint8_t* text, size_t available) {
  const uint8_t b = text[0];
  if (b < 0x80 || layout == CharBytes::kSingle) return 1;
  size_t width = 1;
  if (layout == CharBytes::kGbk) {
    if (b < GBK_LEAD_FIRST || b > kGbkLeadLast) return 1;
    if (available < 2 || text[1] == 0) return 0;
    return text[1] >= GBK_TRAIL_FIRST ? 2 : 1;
  }
  if (b >= kUtf8TwoFirst && b < kUtf8ThreeFirst) width = 2;
  else if (b >= kUtf8ThreeFirst && b < kUtf8FourFirst) width = 3;
  else if (b >= kUtf8FourFirst && b <= kUtf8FourLast) width = 4;
  else return 1;
  for (size_t i = 1; i < width; ++i) {
    if (i >= available || text[i] == 0) return 0;
    if ((text[i] & kUtf8TailMask) != kUtf8Tail) return 1;
  }
  return width;
}

}  // namespace

int32_t CodePage_WholeBytes(const CodePageTable* table, const char* text, int32_t room) {
  if (!text || room <= 0) return 0;
  const CharBytes layout = LayoutOf(table);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const size_t limit = static_cast<size_t>(room);
  size_t n = 0;
  while (n < limit && bytes[n]) {
    const size_t width = CharWidth(layout, bytes + n, limit - n);
    if (width == 0) break;
    n += width;
  }
  return static_cast<int32_t>(n);
}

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
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  const size_t length = AnsiLength(text, count);
  size_t i = 0;
  int n = 0;
  while (i < length && n < kTextMax) {
    const size_t left = length - i;
    if (left > kGbkBlock) {
      i += GbkBlockToWide(s + i, kGbkBlock, dest, &n);
    } else {
      // The text's last bytes, copied in front of zeros: a zero after a
      // lead byte makes it the lone lead it is at the end of the text.
      unsigned char last[kGbkBlock + 16] = {};
      std::memcpy(last, s + i, left);
      i += GbkBlockToWide(last, left < kGbkBlock ? left : kGbkBlock, dest, &n);
    }
  }
  dest[n] = 0;
}

void CodePage_WideToGbk(char* dest, const WCHAR* text) {
  if (!dest) return;
  const GbkTables* gbk = Platform_GbkTables();
  const WORD* fromWide = gbk->fromWide;
  auto* out = reinterpret_cast<uint8_t*>(dest);
  int n = 0;
  if (text) {
    // While any character fits: two bytes stored for every one, the first
    // byte high in a 16-bit word (a single byte then shifted up, its zero
    // overwritten by what follows), the count moved by the character's
    // length; no branch on the text.
    for (; *text && n <= kTextMax - 2; ++text) {
      const unsigned code = *text;
      // lead << 8 | trail, one byte, or 0; the table's cells below 0x80 are 0
      const unsigned bytes = fromWide[code] | (code & (0u - (code < 0x80)));
      const unsigned word = bytes << ((bytes <= 0xFF) << 3);
      out[n] = static_cast<uint8_t>(word >> 8);
      out[n + 1] = static_cast<uint8_t>(word);
      n += (bytes != 0) + (bytes > 0xFF);
    }
    // The last byte: a character that no longer fits ends the text.
    for (; *text; ++text) {
      unsigned char bytes[2];
      const size_t k = Gbk_Encode(gbk, *text, bytes);
      if (n + static_cast<int>(k) > kTextMax) break;
      for (size_t j = 0; j < k; ++j) dest[n++] = static_cast<char>(bytes[j]);
    }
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
