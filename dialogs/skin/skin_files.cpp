/*
 * Finds the skin's files through one prefix and one cached package handle, both in g_dlg, and
 * turns their texts into rows. A name becomes a path by Skin_Path, and ReadEntry opens it through
 * Skin_Cache and reads it whole into a terminated buffer. UTF-16 bytes then pass through 8-bit
 * conversion line by line before a parser splits them into fields. Skin_BuildPrefix has to run
 * before the first read, and a text table found in the package lengthens the prefix, so the order
 * in which tables are loaded decides where later names are looked for.
 */
#include "dialogs/skin/skin_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/records/dialog_text.h"
#include "kit/code_page.h"
#include "kit/pkg.h"
#include "kit/text_table.h"
#include "kit/user_notice.h"
#include "kit/zeroed.h"

namespace {

constexpr int32_t kMapListFileBytes = 204800;
constexpr int32_t kWideLineChars = 510;  // of one line converted to 8-bit text
// Rows of the map-list table whose key is not POI get these coordinates, as their lines are read
// for key and caption only.
constexpr float kOtherRowLon = 121.1f;
constexpr float kOtherRowLat = 31.1f;

// One byte of the capacity is kept for the terminator, so a longer file is silently cut to
// capacity - 1 bytes. An empty file succeeds with size 0; only a path too long, a failed open or a
// failed read gives false.
bool ReadEntry(const std::string& path, char* out, int32_t capacity, int32_t* size) {
  if (path.size() >= static_cast<size_t>(kit::kPkgPathMax) || capacity < 1) return false;
  Skin_Cache(path);
  if (!g_dlg.cache || g_dlg.cache->current < 0) return false;
  // The cache outlives the call and may stand inside this entry from an earlier read, so reading
  // starts again from its beginning.
  kit::Pkg_Seek(g_dlg.cache, nullptr, -1, 0, 0);
  const int32_t n = kit::Pkg_Read(g_dlg.cache, nullptr, -1, out, capacity - 1);
  if (n < 0) return false;
  out[n] = '\0';
  *size = n;
  return true;
}

bool HasByteOrderMark(const char* bytes, int32_t size) {
  return size >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE;
}

// The UTF-16 text after its mark, as 8-bit map text line by line (each line
// cut to what one conversion holds), lines ended by CR LF.
int32_t WideToAnsiLines(const char* bytes, int32_t size, char* out, int32_t capacity) {
  // The two mark bytes and an odd last byte are left out: 7 bytes give 2 units.
  const int32_t units = (size - 2) / 2;
  int32_t written = 0;
  std::vector<WCHAR> line;
  auto flush = [&](bool withEnd) {
    line.push_back(0);
    char ansi[2 * kit::kCodePageText];
    Dlg_SkinTextToAnsi(line.data(), ansi, sizeof ansi);
    // Cleared before the room is tested, so that a line that did not fit is not tried again by the
    // last flush.
    line.clear();
    const int32_t n = static_cast<int32_t>(std::strlen(ansi));
    // Keeps the terminator and, for an ended line, CR LF free: capacity 10 with nothing written
    // leaves 7 bytes of text. A line goes in whole or not at all, and the first that does not fit
    // ends the conversion.
    const int32_t room = capacity - 1 - written - (withEnd ? 2 : 0);
    if (room < n) return false;
    std::memcpy(out + written, ansi, n);
    written += n;
    if (withEnd) {
      out[written++] = '\r';
      out[written++] = '\n';
    }
    return true;
  };
  for (int32_t i = 0; i < units; ++i) {
    WCHAR c = static_cast<WCHAR>(static_cast<uint8_t>(bytes[2 + 2 * i]) |
                                 static_cast<uint8_t>(bytes[3 + 2 * i]) << 8);
    if (c == u'\n') {
      if (!flush(true)) break;
    } else if (c != u'\r' && c != 0 && static_cast<int32_t>(line.size()) < kWideLineChars) {
      line.push_back(c);
    }
  }
  // A last line without a line feed gets no line end here either, which matters to
  // TextTable_Parse, where a row without one is not taken.
  if (!line.empty()) flush(false);
  out[written] = '\0';
  return written;
}

// The quoted text at the cursor ("text",), copied into a field of `size`
// bytes (cut to it); false when a quote is missing.
bool Quoted(char** cursor, char* field, size_t size) {
  // The caller's cursor moves only on success, past the closing quote and one comma if there is
  // one. There is no escape for a quote inside the text.
  char* p = *cursor;
  if (*p != '"') return false;
  char* end = std::strchr(p + 1, '"');
  if (!end) return false;
  Dlg_CopyText(field, size, p + 1, static_cast<size_t>(end - p - 1));
  *cursor = end + 1;
  if (**cursor == ',') ++*cursor;
  return true;
}

}  // namespace

// Starts from an empty prefix, so a package name appended by TextTable_Load is dropped again.
// Without the shared state the prefix stays empty and names are used as they are.
void Skin_BuildPrefix() {
  g_dlg.prefix[0] = '\0';
  if (!g_dlg.shared) return;
  const MapCatalog* catalog = g_dlg.shared->catalog;
  const DrawState* draw = g_dlg.shared->draw;
  if (catalog) Dlg_CopyText(g_dlg.prefix, sizeof g_dlg.prefix, catalog->installDir, sizeof catalog->installDir);
  if (draw) Dlg_AppendText(g_dlg.prefix, sizeof g_dlg.prefix, draw->skinFolder, sizeof draw->skinFolder);
}

std::string Skin_Path(const std::string& name) { return std::string(g_dlg.prefix) + name; }

int32_t Skin_ReadFile(const std::string& name, char* out, int32_t capacity) {
  int32_t size = 0;
  return ReadEntry(Skin_Path(name), out, capacity, &size) ? size : -1;
}

int32_t Skin_ReadText(const std::string& name, char* out, int32_t capacity) {
  std::vector<char> raw(kSkinTextFileBytes + 1);
  int32_t size = 0;
  // A "W.T" file without the byte-order mark counts as not found, and the 8-bit file is tried
  // instead.
  if (ReadEntry(Skin_Path(name + "W.T"), raw.data(), kSkinTextFileBytes + 1, &size) &&
      HasByteOrderMark(raw.data(), size))
    return WideToAnsiLines(raw.data(), size, out, capacity);
  if (ReadEntry(Skin_Path(name + ".T"), out, std::min(capacity, kSkinTextFileBytes + 1), &size))
    return size;
  return -1;
}

// Works in place, byte for byte, so "105" becomes the bytes 1, 10, 5. '0' cannot become byte 0,
// which would end the text. Because it creates line feeds, it must run on single fields after the
// text has been split into lines.
void Text_ArabicDigits(char* text) {
  for (char* p = text; *p; ++p) {
    const auto b = static_cast<uint8_t>(*p);
    if (b == '0') *p = '\n';
    else if (b >= '1' && b <= '9') *p = static_cast<char>(b - '0');
    else if (b == 0x98) *p = static_cast<char>(0xDF);
    else if (b == 0xED) *p = static_cast<char>(0xEC);
  }
}

int32_t TextTable_Parse(char* text, int32_t maxRows, TextTable* table, bool fromWide) {
  table->count = 0;
  if (maxRows > kTextTableRows) maxRows = kTextTableRows;
  char* line = text;
  char* next = kit::Tok_NextLine(line);
  char* cursor = line;
  const char* countField = kit::Tok_NextField(&cursor);
  const int32_t announced = countField ? kit::Tok_Int(countField) : 0;
  // The smallest of the announced count, the caller's limit and the table's size wins: 80
  // announced with maxRows 100 gives at most 64 rows.
  const int32_t limit = std::min(announced, maxRows);
  for (line = next; line && table->count < limit; line = next) {
    next = kit::Tok_NextLine(line);
    if (!next) break;  // a row needs its line end
    TextTableRow& row = table->rows[table->count];
    cursor = line;
    // A row is counted only once both of its texts are read. An empty name or a missing quote ends
    // the table, and the rows before it stay valid.
    if (!Quoted(&cursor, row.name, sizeof row.name) || !row.name[0]) break;
    if (!Quoted(&cursor, row.value, sizeof row.value)) break;
    if (fromWide && Dlg_CodePage() == kit::kCodePageArabic) Text_ArabicDigits(row.name);
    ++table->count;
  }
  return table->count;
}

kit::PkgArchive** Skin_Cache(const std::string& path) {
  // The old handle is given up to the library and replaced by what it returns, null included, so
  // no copy of g_dlg.cache may be kept across this call.
  g_dlg.cache = kit::Pkg_OpenKeepingSound(g_dlg.cache, path.c_str());
  const size_t comma = path.find(',');
  if (g_dlg.cache && g_dlg.cache->damaged > 0 && !g_dlg.skinDamageTold) {
    // Set before the notice, so that a skin read made while the message window is up does not
    // raise a second one.
    g_dlg.skinDamageTold = true;
    kit::Notice_DamagedFile(path.substr(0, comma).c_str(),
                            "its damaged parts are left out and the rest of the dialogs' skin is shown");
  } else if (!g_dlg.cache && comma != std::string::npos && !g_dlg.skinRefused[0]) {
    // A package that is there as a file but opens as no package (a count
    // or table its file does not hold) is refused whole: damaged, not
    // missing. The modal run tells it.
    const std::string package = path.substr(0, comma);
    // Opened without an entry, only to learn whether the file exists. The first refused package is
    // kept; later ones are not tested.
    if (kit::PkgArchive* plain = kit::Pkg_Open(nullptr, package.c_str(), "rb")) {
      kit::Pkg_Close(plain);
      Dlg_CopyText(g_dlg.skinRefused, sizeof g_dlg.skinRefused, package.c_str(), package.size());
    }
  }
  return &g_dlg.cache;
}

int32_t TextTable_Load(const char* name, int32_t maxRows, TextTable* table) {
  table->count = 0;
  std::vector<char> raw(kSkinTextFileBytes + 1);
  std::vector<char> text(2 * kSkinTextFileBytes + 1);
  int32_t size = 0;
  const std::string package = std::string(kMsgDlgPackage) + "," + name;
  bool wide = false, found = false;
  if (ReadEntry(Skin_Path(package + "W.T"), raw.data(), kSkinTextFileBytes + 1, &size) &&
      HasByteOrderMark(raw.data(), size)) {
    found = wide = true;
  } else if (ReadEntry(Skin_Path(package + ".T"), raw.data(), kSkinTextFileBytes + 1, &size)) {
    found = true;
  }
  // From here on Skin_Path(name) names an entry of the package, so a later table is reached there
  // by the second pair of attempts, which otherwise read loose files.
  if (found) {
    Dlg_AppendText(g_dlg.prefix, sizeof g_dlg.prefix, (std::string(kMsgDlgPackage) + ",").c_str(),
                   sizeof kMsgDlgPackage + 1);
  } else if (ReadEntry(Skin_Path(std::string(name) + "W.T"), raw.data(), kSkinTextFileBytes + 1, &size) &&
             HasByteOrderMark(raw.data(), size)) {
    found = wide = true;
  } else if (ReadEntry(Skin_Path(std::string(name) + ".T"), raw.data(), kSkinTextFileBytes + 1, &size)) {
    found = true;
  }
  if (!found) return 0;
  if (wide) {
    WideToAnsiLines(raw.data(), size, text.data(), static_cast<int32_t>(text.size()));
    return TextTable_Parse(text.data(), maxRows, table, true);
  }
  return TextTable_Parse(raw.data(), maxRows, table, false);
}

int32_t MapListTable_Parse(const WCHAR* text, size_t length, MapListTable* table) {
  MapListTable_Free(table);
  // Lines of the text, each as 8-bit map text.
  std::vector<std::string> lines;
  std::u16string line;
  // Runs one step past the text to close a last line that has no line feed. Empty lines in between
  // are kept, but a final line feed adds none: "1", LF, "A", LF gives 2 lines.
  for (size_t i = 0; i <= length; ++i) {
    if (i == length || text[i] == u'\n') {
      if (i < length || !line.empty()) {
        char ansi[2 * kit::kCodePageText];
        Dlg_SkinTextToAnsi(line.c_str(), ansi, sizeof ansi);
        lines.emplace_back(ansi);
      }
      line.clear();
    } else if (text[i] != u'\r' && line.size() < static_cast<size_t>(kWideLineChars)) {
      line.push_back(text[i]);
    }
  }
  if (lines.empty()) return 0;
  std::string first = lines[0];
  char* cursor = first.data();
  const char* countField = kit::Tok_NextField(&cursor);
  const int64_t announced = countField ? kit::Tok_Int(countField) : 0;
  // Never more rows than the lines the text holds.
  const int64_t rows = std::min<int64_t>(announced, static_cast<int64_t>(lines.size()) - 1);
  if (rows <= 0) return 0;
  table->rows = kit::Zeroed<MapListRow>(static_cast<size_t>(rows));
  if (!table->rows) return 0;
  for (int64_t r = 0; r < rows; ++r) {
    // Key, caption and coordinates point into this copy and are gone after the pass, so the row
    // must take its own copies.
    std::string l = lines[static_cast<size_t>(r) + 1];
    cursor = l.data();
    const char* key = kit::Tok_NextField(&cursor);
    const char* caption = key ? kit::Tok_NextField(&cursor) : nullptr;
    if (!caption) break;
    // A place named only in characters the map code page lacks has no
    // name here: it is left out rather than listed as an empty row.
    if (!caption[0]) continue;
    MapListRow& row = table->rows[table->count];
    Dlg_CopyText(row.key, sizeof row.key, key, sizeof row.key);
    Dlg_CopyText(row.caption, sizeof row.caption, caption, sizeof row.caption);
    if (Dlg_CodePage() == kit::kCodePageArabic) Text_ArabicDigits(row.caption);
    // A POI line goes on with longitude, then latitude. When one is missing the table ends, and
    // the half-filled slot stays outside the count.
    if (std::strcmp(key, "POI") == 0) {
      const char* lon = kit::Tok_NextField(&cursor);
      const char* lat = lon ? kit::Tok_NextField(&cursor) : nullptr;
      if (!lat || !lon[0] || !lat[0]) break;  // a place needs both numbers
      row.lon = std::strtof(lon, nullptr);
      row.lat = std::strtof(lat, nullptr);
    } else {
      row.lon = kOtherRowLon;
      row.lat = kOtherRowLat;
    }
    ++table->count;
  }
  return table->count;
}

int32_t MapListTable_Load(const char* name, MapListTable* table) {
  MapListTable_Free(table);
  std::vector<char> raw(kMapListFileBytes + 1);
  int32_t size = 0;
  if (!ReadEntry(Skin_Path(std::string(name) + "W.T"), raw.data(), kMapListFileBytes + 1, &size) ||
      !HasByteOrderMark(raw.data(), size))
    return 0;
  // The mark test above guarantees at least 2 bytes, so this size cannot go below zero.
  std::vector<WCHAR> wide(static_cast<size_t>((size - 2) / 2));
  for (size_t i = 0; i < wide.size(); ++i)
    wide[i] = static_cast<WCHAR>(static_cast<uint8_t>(raw[2 + 2 * i]) |
                                 static_cast<uint8_t>(raw[3 + 2 * i]) << 8);
  return MapListTable_Parse(wide.data(), wide.size(), table);
}

void MapListTable_Free(MapListTable* table) {
  std::free(table->rows);
  table->rows = nullptr;
  table->count = 0;
}

// The key may be longer than the text, not shorter: "PO" finds "POI", "POIX" does not, and an
// empty text finds the first row. The row belongs to the table and is valid until that is freed or
// loaded again.
const MapListRow* MapListTable_Find(const char* text, const MapListTable* table) {
  if (!text || !table->rows) return nullptr;
  const size_t n = std::strlen(text);
  for (int32_t i = 0; i < table->count; ++i)
    if (std::strncmp(table->rows[i].key, text, n) == 0) return &table->rows[i];
  return nullptr;
}
