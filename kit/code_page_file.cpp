/*
 * Turns a text byte table, read through the package reader, into a heap-allocated CodePageMap.
 * Loading copies the file into a zero-terminated buffer, which parsing then cuts up in place, line
 * by line and field by field. The map keeps only numbers, so the buffer can be freed as soon as
 * parsing returns. One line reader is handed from the entry lines on to the sections after them,
 * so the calls must follow the order of the file. A refusal while parsing frees the half-built
 * map, and the table, whose earlier map is already released, stays without one.
 */
#include "kit/code_page_file.h"

#include <cstdlib>
#include <cstring>

#include "kit/pkg.h"
#include "kit/text_table.h"

namespace kit {

namespace {

constexpr uint32_t kMaxFileSize = 64u << 20;

// The lines of a text, cut in place; the last line may lack its line end.
class LineReader {
 public:
  explicit LineReader(char* text) : next_(text) {}
  char* Next() {
    char* line = next_;
    // A null next_ stays null, so calls past the end keep returning null and never pass null to
    // Tok_NextLine.
    if (line) next_ = Tok_NextLine(line);
    return line;
  }

 private:
  char* next_;
};

// The next field of a line as a number in [0, max]; false when it is missing
// or out of range.
bool NumberField(char** cursor, int32_t max, int32_t* value) {
  char* field = Tok_NextField(cursor);
  if (!field) return false;
  *value = Tok_Int(field);
  // The number is stored before the range test, so *value means something to the caller only when
  // this returns true.
  return *value >= 0 && *value <= max;
}

bool ReadEntries(LineReader& lines, CodePageMap* map) {
  for (int32_t i = 0; i < map->entryCount; ++i) {
    char* cursor = lines.Next();
    int32_t byte, second, wide;
    if (!NumberField(&cursor, 255, &byte) || !NumberField(&cursor, 255, &second) ||
        !NumberField(&cursor, 0xFFFF, &wide)) {
      return false;
    }
    map->entries[i] = {static_cast<uint8_t>(byte), static_cast<uint8_t>(second),
                       static_cast<uint16_t>(wide)};
  }
  return true;
}

// The m lines "x, y," of an UPPER or CMPER section; y of line j < 256 goes to bytes[j].
bool ReadByteSection(LineReader& lines, int32_t count, uint8_t* bytes) {
  // A zero or negative count reads no line and still succeeds.
  for (int32_t j = 0; j < count; ++j) {
    char* cursor = lines.Next();
    if (!cursor) return false;
    // Lines past the 256th are still consumed, so that the reader stands on the next section's
    // header afterwards, but they must not reach the 256-byte array.
    if (j >= 256) continue;
    int32_t y;  // after x, which is not used
    if (!Tok_NextField(&cursor) || !NumberField(&cursor, 255, &y)) return false;
    bytes[j] = static_cast<uint8_t>(y);
  }
  return true;
}

bool ReadSections(LineReader& lines, CodePageMap* map) {
  while (char* cursor = lines.Next()) {
    char* name = Tok_NextField(&cursor);
    if (!name) continue;
    bool upper = std::strncmp(name, "UPPER", 5) == 0;
    if (!upper && std::strncmp(name, "CMPER", 5) != 0) continue;
    char* countField = Tok_NextField(&cursor);
    if (!countField) return false;
    int32_t count = Tok_Int(countField);
    (upper ? map->upperCount : map->cmperCount) = count;
    if (!ReadByteSection(lines, count, upper ? map->upper : map->compare)) return false;
  }
  return true;
}

}  // namespace

CodePageMap* CodePageMap_Parse(char* text, size_t size) {
  if (!text || text[size] != '\0') return nullptr;
  LineReader lines(text);
  lines.Next();  // a title
  char* cursor = lines.Next();
  int32_t count;
  if (!Tok_NextField(&cursor) || !NumberField(&cursor, kCodePageMaxEntries, &count)) {
    return nullptr;
  }
  auto* map = static_cast<CodePageMap*>(std::calloc(1, sizeof(CodePageMap)));
  if (!map) return nullptr;
  map->entryCount = count;
  // At least one element is requested even for n = 0, because calloc may return null for a size of
  // zero and null is taken below as out of memory.
  map->entries = static_cast<CodePageEntry*>(std::calloc(count > 0 ? count : 1,
                                                         sizeof(CodePageEntry)));
  for (int b = 0; b < 256; ++b) map->upper[b] = map->compare[b] = static_cast<uint8_t>(b);
  // The order matters: ReadEntries writes through map->entries, and ReadSections continues from
  // the line where the entries ended.
  if (!map->entries || !ReadEntries(lines, map) || !ReadSections(lines, map)) {
    CodePageMap_Free(map);
    return nullptr;
  }
  return map;
}

int32_t CodePage_LoadTables(CodePageTable* table, const char* path, int32_t codePage,
                            int32_t variant) {
  if (!table) return -1;
  table->codePage = codePage;
  table->variant = variant;
  CodePageTable_ReleaseMap(table);
  if (codePage < 0 || !path) return -1;
  PkgArchive* archive = Pkg_Open(nullptr, path, "rb");
  if (!archive) return -1;
  // The 64 MiB cap keeps the cast to int32_t and the extra byte for the zero in range.
  if (archive->current < 0 || archive->entries[archive->current].size > kMaxFileSize) {
    Pkg_Close(archive);
    return -1;
  }
  auto size = static_cast<int32_t>(archive->entries[archive->current].size);
  // The spare zeroed byte is the terminator that CodePageMap_Parse checks at text[size].
  char* text = static_cast<char*>(std::calloc(static_cast<size_t>(size) + 1, 1));
  int32_t got = text ? Pkg_Read(archive, nullptr, archive->current, text, size) : -1;
  Pkg_Close(archive);
  // A failed allocation gives got = -1, which never equals the size, so neither a null buffer nor
  // a short read is parsed.
  CodePageMap* map = got == size ? CodePageMap_Parse(text, static_cast<size_t>(size)) : nullptr;
  std::free(text);
  if (!map) return -1;
  table->map = map;
  table->mapCount = 1;
  return codePage;
}

}  // namespace kit
