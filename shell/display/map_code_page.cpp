/*
 * Compares the code page that a map package names with the configured one and words a warning when
 * they differ. The check first makes sure the package opens, then reads the title of its table,
 * and picks one of three messages from whether a table is present and which page it names. The
 * message box step only widens and shows that text. No state is kept between calls; each opening
 * of the package is closed again before its result is used.
 */
#include "shell/display/map_code_page.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/geodesy.h"
#include "kit/pkg.h"
#include "platform/platform.h"
#include "shell/display/display.h"

namespace {

constexpr char kTableMember[] = "MapCodePage.T";
constexpr int32_t kTitleBytes = 64;  // of the table's first line, read
constexpr WCHAR kCaption[] = u"Roavel";

// The code page a title line names: the first run of digits after "CP" (any
// case) or after a space, e.g. "MapCodePage CP1252"; 0 when none.
int32_t TitleCodePage(const char* title) {
  for (const char* p = title; *p && *p != '\r' && *p != '\n'; ++p) {
    // Digits must follow the two letters directly. The tests run left to right and stop at the
    // first mismatch, so none reads past the terminating zero.
    const bool afterCp = (p[0] == 'C' || p[0] == 'c') && (p[1] == 'P' || p[1] == 'p') &&
                         std::isdigit(static_cast<unsigned char>(p[2]));
    if (!afterCp) continue;
    const long n = std::strtol(p + 2, nullptr, 10);
    // The first match decides: "CP1252" gives 1252, while "CP70000" gives 0 without searching
    // further.
    return n > 0 && n < 65536 ? static_cast<int32_t>(n) : 0;
  }
  return 0;
}

// Text too long for the buffer is cut but still terminated, and still counts as written.
bool Write(char* out, size_t size, const std::string& text) {
  if (!out || size == 0) return false;
  std::snprintf(out, size, "%s", text.c_str());
  return true;
}

}  // namespace

MapCodePageTable MapCodePage_Read(const char* mapDir) {
  MapCodePageTable table;
  if (!mapDir) return table;
  const std::string path = std::string(mapDir) + kit::kMapPackageName + "," + kTableMember;
  if (path.size() >= kit::kPkgPathMax) return table;
  kit::PkgArchive* archive = kit::Pkg_Open(nullptr, path.c_str(), "rb");
  // An open archive with a negative index means the package exists but the table does not, so the
  // result stays "not present".
  if (archive && archive->current >= 0) {
    char title[kTitleBytes + 1] = {};
    const int32_t got = kit::Pkg_Read(archive, nullptr, archive->current, title, kTitleBytes);
    // Set before the title is judged: a table with an unreadable or numberless title is present
    // with code page 0, which the GBK message words as "a single-byte code page".
    table.present = true;
    if (got > 0) table.codePage = TitleCodePage(title);
  }
  kit::Pkg_Close(archive);
  return table;
}

bool MapCodePage_Disagreement(const char* mapDir, int32_t configured, char* out, size_t size) {
  if (out && size) out[0] = '\0';
  if (!mapDir) return false;
  const std::string package = std::string(mapDir) + kit::kMapPackageName;
  // Opened without a member name, because MapCodePage_Read answers the same for a missing package
  // and for one without a table.
  kit::PkgArchive* archive = kit::Pkg_Open(nullptr, package.c_str(), "rb");
  const bool hasPackage = archive != nullptr;
  kit::Pkg_Close(archive);
  if (!hasPackage) return false;
  const MapCodePageTable table = MapCodePage_Read(mapDir);
  const std::string uses = "The navigator uses code page " + std::to_string(configured) + ", as its configuration's CodePage line says, ";
  if (table.present && configured == kCodePageGbk) {
    const std::string named = table.codePage > 0 ? "code page " + std::to_string(table.codePage) : "a single-byte code page";
    return Write(out, size,
                 uses + "but the map package names " + named +
                     " (its own table, MapCodePage.T): its names are read as GBK and show wrong characters. "
                     "Install the map under that code page (scripts/install.sh FOLDER EXTRACT " +
                     (table.codePage > 0 ? std::to_string(table.codePage) : std::string("CODEPAGE")) + ").");
  }
  // A configured value of zero or below names no page, so it raises no message.
  if (!table.present && configured != kCodePageGbk && configured > 0) {
    return Write(out, size,
                 uses + "but the map package carries no code-page table: its names are GBK (code page 936) "
                        "and show wrong characters. Install the map under code page 936 "
                        "(scripts/install.sh FOLDER EXTRACT 936).");
  }
  // GBK has been dealt with above, so this compares two single-byte settings: 1252 against 1250 is
  // reported, equal pages are not. A title without a number gives nothing to compare.
  if (table.present && table.codePage > 0 && table.codePage != configured) {
    return Write(out, size,
                 uses + "but the map package names code page " + std::to_string(table.codePage) +
                     ": its names are drawn through the package's own table, while the keyboards and texts "
                     "are those of code page " + std::to_string(configured) + ".");
  }
  return false;
}

bool NavCore_SayMapCodePage(const char* mapDir, int32_t configured) {
  char text[512];
  if (!MapCodePage_Disagreement(mapDir, configured, text, sizeof text)) return false;
  WCHAR wide[sizeof text];
  size_t n = 0;
  // Byte-by-byte widening is enough because the message is ASCII. The bound keeps one element for
  // the closing zero.
  for (; text[n] && n + 1 < sizeof text; ++n) wide[n] = static_cast<unsigned char>(text[n]);
  wide[n] = 0;
  MessageBoxW(nullptr, wide, kCaption, MB_OK | MB_ICONWARNING);
  return true;
}
