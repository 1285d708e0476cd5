/*
 * Finds typed initials inside a name, using a table that turns double-byte characters into
 * letters. A load builds the new entries aside and swaps them in while it holds the busy word. A
 * match holds the same word while it turns the name into cells, then releases it and compares on
 * local copies, taking it again to store the text. The plain lookup takes no lock itself, so the
 * functions that hold the word can call it.
 */
#include "core/search/pinyin_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/busy.h"
#include "kit/le_bytes.h"
#include "kit/pkg.h"
#include "kit/zeroed.h"

namespace {

constexpr int kTypedMax = kPinyinOutputBytes - 1;
constexpr DWORD kPinyinBusyPollMs = 1;

// One character of the name: up to two letters; an empty cell matches
// nothing and ends the initials text.
struct Cell {
  char letters[3];
};

bool HasLetter(const Cell& cell, char c) {
  return c != '\0' && (cell.letters[0] == c || (cell.letters[0] && cell.letters[1] == c));
}

// The cells of the name, at most kPinyinCells.
int32_t CellsOf(const PinyinTable* table, const char* name, Cell* cells) {
  int32_t n = 0;
  for (const char* p = name; *p && n < kPinyinCells;) {
    const auto b = static_cast<unsigned char>(*p);
    Cell& cell = cells[n];
    std::memset(cell.letters, 0, sizeof cell.letters);
    if (b >= 0x80) {
      Pinyin_Letters(table, p, cell.letters);
      p += p[1] ? 2 : 1;  // a lead byte cut off at the end stops at the terminator
    } else if (b == ' ') {
      ++p;
      // The cell is not counted, so the next character reuses it; match positions therefore count
      // cells, not bytes.
      continue;
    } else {
      // For "(" the cell stays empty but still counts, and its zero is what cuts the initials text
      // there.
      if (b != '(') cell.letters[0] = static_cast<char>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
      ++p;
    }
    ++n;
  }
  return n;
}

}  // namespace

PinyinTable* Pinyin_Create() { return kit::Zeroed<PinyinTable>(); }

void Pinyin_Free(PinyinTable* table) {
  if (!table) return;
  std::free(table->entries);
  std::free(table);
}

int32_t Pinyin_Load(PinyinTable* table, kit::PkgArchive** cell, const char* folder,
                    const char* name) {
  if (!table || !cell || !folder || !name) return 0;
  char path[kit::kPkgPathMax];
  const int length = std::snprintf(path, sizeof path, "%s%s", folder, name);
  if (length <= 0 || length >= static_cast<int>(sizeof path)) return 0;
  *cell = kit::Pkg_Open(*cell, path, "rb");
  const kit::PkgArchive* a = *cell;
  if (!a || a->current < 0) return 0;
  const uint32_t size = a->entries[a->current].size;
  if (size < kPinyinEntryBytes) return 0;
  auto* bytes = static_cast<uint8_t*>(std::malloc(size));
  // Bytes after the last whole entry are ignored: 10 bytes give 2 entries. The size check above
  // guarantees at least one entry, which the first and last codes taken below rely on.
  const int32_t count = static_cast<int32_t>(size / kPinyinEntryBytes);
  auto* entries = static_cast<PinyinEntry*>(std::malloc(sizeof(PinyinEntry) * count));
  bool read = bytes && entries && kit::Pkg_Seek(*cell, nullptr, -1, 0, 0) >= 0 &&
              kit::Pkg_Read(*cell, nullptr, -1, bytes, static_cast<int32_t>(size)) ==
                  static_cast<int32_t>(size);
  if (read) {
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* e = bytes + static_cast<size_t>(kPinyinEntryBytes) * i;
      entries[i].code = kit::LoadLeU16(e);
      entries[i].letters[0] = static_cast<char>(e[2]);
      entries[i].letters[1] = static_cast<char>(e[3]);
    }
  }
  std::free(bytes);
  if (!read) {
    std::free(entries);
    return 0;
  }
  PinyinEntry* old = nullptr;
  {
    kit::BusyGuard guard(&table->busy, kPinyinBusyPollMs);
    old = table->entries;
    table->entries = entries;
    table->count = count;
    table->firstCode = entries[0].code;
    table->lastCode = entries[count - 1].code;
  }
  // Freed after the swap, when lookups made under the busy word already see the new array.
  std::free(old);
  return 1;
}

void Pinyin_Letters(const PinyinTable* table, const char* ch, char out[3]) {
  const auto lead = static_cast<unsigned char>(ch[0]);
  const auto trail = static_cast<unsigned char>(lead ? ch[1] : 0);
  out[0] = static_cast<char>(lead);
  out[1] = out[2] = '\0';
  if (!table || !table->entries || trail == 0) return;
  const uint16_t code = static_cast<uint16_t>(lead * 256 + trail);
  if (code < table->firstCode || code > table->lastCode) return;
  // With a first code of 0xB0A1, the bytes 0xB0 0xA3 give index 2. The range check above keeps the
  // index from going negative.
  const int32_t index = code - table->firstCode;
  if (index >= table->count || table->entries[index].code != code) return;
  out[0] = table->entries[index].letters[0];
  out[1] = table->entries[index].letters[0] ? table->entries[index].letters[1] : '\0';
}

const char* Pinyin_Of(PinyinTable* table, const char* ch) {
  thread_local char alone[3];
  if (!table) {
    Pinyin_Letters(nullptr, ch, alone);
    return alone;
  }
  kit::BusyGuard guard(&table->busy, kPinyinBusyPollMs);
  Pinyin_Letters(table, ch, table->letters);
  return table->letters;
}

int32_t Pinyin_Match(PinyinTable* table, const char* name, const char* typed, char* out) {
  char text[kPinyinOutputBytes] = {};
  int32_t result = -1;
  const int32_t n = typed ? static_cast<int32_t>(strnlen(typed, kTypedMax + 1)) : 0;
  // Typed text of 128 bytes or more is measured as 128 and refused. The result then stays -1, and
  // an empty text is still copied out below.
  if (name && n > 0 && n <= kTypedMax) {
    Cell cells[kPinyinCells];
    int32_t count = 0;
    if (table) {
      kit::BusyGuard guard(&table->busy, kPinyinBusyPollMs);
      count = CellsOf(table, name, cells);
    } else {
      count = CellsOf(nullptr, name, cells);
    }
    int32_t k = 0, start = 0;
    for (int32_t j = 0; j < count; ++j) {
      // All letters have matched. The remaining initials are filled in only for a caller that
      // wants the text; otherwise the text ends with the match.
      if (k == n) {
        if (!out) break;
        text[j] = cells[j].letters[0];
      } else if (HasLetter(cells[j], typed[k])) {
        text[j] = typed[k];
        if (k == 0) start = j;
        if (++k == n) result = j - (n - 1);
      } else if (k > 0) {
        // A failed run gives its first cell its own letter back; the later cells are rewritten by
        // the rescan. For initials A, A, B and typed "AB", the run from cell 0 fails at cell 1,
        // restarts there and matches with result 1.
        text[start] = cells[start].letters[0];
        k = 0;
        j = start;  // the run starts again at the cell after the one it began at
      } else {
        text[j] = cells[j].letters[0];
      }
    }
    text[count] = '\0';
  }
  if (table) {
    kit::BusyGuard guard(&table->busy, kPinyinBusyPollMs);
    std::memcpy(table->output, text, sizeof text);
  }
  if (out) std::memcpy(out, text, sizeof text);
  return result;
}
