/*
 * Turns the two text files beside the host program into start-up state. NavCore_ReadConfig runs
 * the sequence: it finds the install folder, sets defaults, lets the key lines overwrite them,
 * fills folders that are still empty and reads the port line last. Apply writes most values
 * straight into the settings and shared records, while ReadState carries what has to outlast a
 * single line. CopyWhole guards the fixed-size text fields, so a value that is too long leaves its
 * field alone.
 */
#include "shell/context/host_config.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/config_writer.h"
#include "common/rect_fields.h"
#include "kit/small_file.h"
#include "kit/text_table.h"
#include "outside/inet/inet_api.h"
#include "platform/platform.h"
#include "shell/context/nav_core.h"
#include "shell/context/share_gps.h"
#include "shell/context/test_marker.h"

namespace {

constexpr int32_t kModulePathBytes = 2 * MAX_PATH;
constexpr DWORD kMemoryDivisionPages = 64;
constexpr char kTrackFolder[] = "TCE\\";
constexpr char kMapFolder[] = "map\\";
constexpr char kStorageCard[] = "\\\xB4\xA2\xB4\xE6\xBF\xA8\\";  // "\储存卡\" in GBK
constexpr char kWakeUpProgram[] = "RoavelWakeUp.exe";
constexpr WCHAR kWakeUpInstalled[] = u"\\Windows\\RoavelWakeUp.exe";
constexpr LONG kWakeUpEvent = 11;

// Copies a whole text into a field of `size` bytes; false (the field as it
// was) when it does not fit.
bool CopyWhole(char* field, size_t size, std::string_view text) {
  // The test is >= because one byte is needed for the ending zero: a 20-byte field takes at most
  // 19 characters. The memset also clears the tail of a longer earlier value.
  if (text.size() >= size) return false;
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), text.size());
  return true;
}

template <size_t N>
bool CopyWhole(char (&field)[N], std::string_view text) {
  return CopyWhole(field, N, text);
}

// The install folder: the program's path up to and with its last separator.
std::string FolderOf(const std::string& path) {
  // The search starts before the last character, so a folder that ends with a separator gives its
  // parent: "\Navi\" gives "\", while "\Navi\app.cfg" gives "\Navi\". NavCore_TcePath relies on
  // this.
  const size_t cut = path.size() < 2 ? std::string::npos : path.find_last_of("\\/", path.size() - 2);
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string Widen8(const std::string& text, std::u16string* wide) {
  WCHAR buffer[MAX_PATH];
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, buffer, MAX_PATH);
  // With a length of -1 the count includes the ending zero, hence n - 1. A conversion that fails
  // or does not fit returns 0 and leaves an empty string, which ReadText treats as a file that
  // does not open.
  wide->assign(n > 0 ? buffer : u"", n > 0 ? static_cast<size_t>(n - 1) : 0);
  return text;
}

// The first `limit` bytes of a file as text; false when it does not open.
bool ReadText(const std::string& path, int32_t limit, std::string* text) {
  std::u16string wide;
  Widen8(path, &wide);
  if (wide.empty()) return false;
  std::vector<char> buffer(static_cast<size_t>(limit));
  const int64_t got = kit::SmallFile_Read(wide.c_str(), buffer.data(), buffer.size());
  if (got < 0) return false;
  text->assign(buffer.data(), static_cast<size_t>(got));
  text->resize(std::strlen(text->c_str()));  // the text stops at a zero
  return true;
}

// The value fields of a line after its key, each ended by a comma.
struct Line {
  std::string key;
  std::vector<std::string> values;
};

// Works on its own writable copy, since the tokenizers take a char*. Keys and values are copied
// out as strings, so the result does not point into that copy.
std::vector<Line> Lines(std::string text) {
  std::vector<Line> lines;
  for (char* line = text.data(); line;) {
    char* next = kit::Tok_NextLine(line);
    char* cursor = line;
    if (const char* key = kit::Tok_NextField(&cursor)) {
      Line l{key, {}};
      while (const char* v = kit::Tok_NextField(&cursor)) l.values.emplace_back(v);
      lines.push_back(std::move(l));
    }
    line = next;
  }
  return lines;
}

bool PlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/:") == std::string_view::npos;
}

struct ReadState {
  HostConfigWords words;
  bool regionFromCodePage = false;
};

void Apply(NavCoreContext* context, const Line& l, ReadState* read) {
  ShellSettings* s = context->settings;
  NavCoreState* state = context->state;
  SharedBlocks* shared = context->base->shared;
  MapCatalog* catalog = shared->catalog;
  if (l.values.empty()) return;
  const std::string& v = l.values[0];
  const int32_t number = kit::Tok_Int(v.c_str());
  // Replaces the folder derived from the program's path, so the defaults filled in later build on
  // this value. The wake-up program has been handled by then, with the derived folder.
  if (l.key == "ExecPath") {
    CopyWhole(catalog->installDir, v);
  } else if (l.key == "RecentMapPath") {
    CopyWhole(catalog->startMarkerDir, v);
  } else if (l.key == "TCE_Path") {
    CopyWhole(shared->track->folder, v);
  } else if (l.key == "MapPath0") {
    CopyWhole(catalog->mapDir, v);
  } else if (l.key == "StartScale") {
    s->startScale = std::strtof(v.c_str(), nullptr);
  } else if (l.key == "CodePage") {
    s->codePage = number;
    // A region given here beats a "Region" line in either order: with "CodePage,936,86," and
    // "Region,1," the region ends as 86, because an earlier Region is overwritten and a later one
    // is skipped through regionFromCodePage.
    if (l.values.size() > 1 && !l.values[1].empty()) {
      s->region = kit::Tok_Int(l.values[1].c_str());
      read->regionFromCodePage = true;
    }
  } else if (l.key == "Region") {
    if (!read->regionFromCodePage) s->region = number;
  } else if (l.key == "UserCfgPath") {
    if (context->panel && !v.empty()) CopyWhole(context->panel->shared->userFolder, v);
  } else if (l.key == "CoorPW") {
    state->coorPW = number;
  } else if (l.key == "fTest_DXY") {
    state->testDx = std::strtof(v.c_str(), nullptr);
    state->testDy = l.values.size() > 1 ? std::strtof(l.values[1].c_str(), nullptr) : 0.0f;
  } else if (l.key == "TOPMOST") {
    state->topmost = number;
  } else if (l.key == "ROAVELRECT") {
    // Lines has already split the rectangle, so the values are joined again, each with its comma,
    // for the reader that walks one text. For 10,20,330,260 as left, top, right and bottom, step 7
    // of NavCore_ReadConfig gets 320 by 240.
    std::string fields;
    for (const std::string& f : l.values) fields += f + ",";
    char* cursor = fields.data();
    TField_ReadRectLTRB(&s->window, &cursor);
  } else if (l.key == "ShareGpsData") {
    read->words.shareGpsData = number;
  } else if (l.key == "TestPath") {
    CopyWhole(state->testPath, v);
  } else if (l.key == "TestDeadFileName") {
    // A plain name inside the test folder, never a path elsewhere.
    if (PlainName(v)) CopyWhole(state->testDeadFileName, v);
  } else if (l.key == "TestDeadTime_FromStart") {
    state->testDeadTime = number;
  } else if (l.key == "SendOprtBtn_Net") {
    state->sendOprtBtnNet = number;
  } else if (l.key == "SetMemoryDiv") {
    read->words.setMemoryDiv = number;
  }
}

// The wake-up program copied into the device's "\Windows\" and registered
// for the wake-up event, when it was not there yet.
void InstallWakeUp(NavCoreContext* context) {
  const BaseApiRecord* base = context->base;
  const std::string source = std::string(base->shared->catalog->installDir) + kWakeUpProgram;
  const WCHAR* wide = base->api->CodePage_AnsiToWideBuf(base->engine->codePage, source.c_str(),
                                                        static_cast<int32_t>(source.size()));  // slot 81
  if (!wide) return;
  const std::u16string from(wide);
  // TRUE makes the copy fail when the target exists, so the event is registered only by the start
  // that first puts the program there.
  if (CopyFileW(from.c_str(), kWakeUpInstalled, TRUE)) CeRunAppAtEvent(kWakeUpInstalled, kWakeUpEvent);
}

}  // namespace

bool NavCore_ReadPortLine(ShellSettings* s, const std::string& text) {
  const size_t first = text.find('\n');
  if (first == std::string::npos) return false;
  std::string line = text.substr(first + 1);
  const size_t end = line.find('\n');
  if (end != std::string::npos) line.resize(end);
  // A file with CR LF line ends leaves a '\r' here, which could otherwise become part of the last
  // field.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> fields;
  char* cursor = line.data();
  while (const char* f = kit::Tok_NextField(&cursor)) fields.emplace_back(f);
  if (fields.size() < 3) return false;
  // The checks come before the first store, so a refused line leaves the settings untouched. Names
  // of at most 19 characters also mean that the two copies below cannot fail.
  if (fields[0].size() > static_cast<size_t>(kPortNameChars) ||
      fields[1].size() > static_cast<size_t>(kPortNameChars))
    return false;
  CopyWhole(s->sourceName, fields[0]);
  CopyWhole(s->portName, fields[1]);
  s->baudRate = kit::Tok_Int(fields[2].c_str());
  // Fields from index 3 on are optional. A missing or overlong one becomes empty instead of
  // keeping its old text, and the line still counts: five fields in all fill the first two entries
  // at most and clear the other four.
  for (int32_t i = 0; i < kPortFields; ++i) {
    s->portFields[i][0] = '\0';
    const size_t at = static_cast<size_t>(3 + i);
    if (at < fields.size() && fields[at].size() <= static_cast<size_t>(kPortFieldChars))
      CopyWhole(s->portFields[i], fields[at]);
  }
  return true;
}

HostConfigWords NavCore_ApplyConfigText(NavCoreContext* context, const std::string& text) {
  ReadState read;
  for (const Line& l : Lines(text.substr(0, std::strlen(text.c_str())))) Apply(context, l, &read);
  return read.words;
}

std::string NavCore_HostFile(NavCoreContext* context, const char* ext) {
  char path[kModulePathBytes] = {};
  context->base->api->Sys_ModulePathAnsi(nullptr, path, kModulePathBytes);  // slot 15
  std::string file = path;
  // A path that fills the buffer may have been cut short, so it counts as not available.
  if (file.empty() || file.size() + 1 >= static_cast<size_t>(kModulePathBytes)) return {};
  const size_t slash = file.find_last_of("\\/");
  // The dot must follow the last separator, or a folder such as "\My.App\nav" would seem to have
  // an extension. The length of 4 counts the dot: "nav.exe" keeps "nav." and becomes "nav.cfg",
  // while "nav.bin2" becomes "nav.bin2.cfg".
  const size_t dot = file.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
                            file.size() - dot == 4;
  if (hasExtension) return file.substr(0, file.size() - 3) + ext;
  return file + "." + ext;
}

void NavCore_TcePath(ShellSettings* settings, const char* folder) {
  NavCoreContext* context = settings->owner;
  SharedBlocks* shared = context->base->shared;
  if (folder && *folder) {
    CopyWhole(shared->track->folder, folder);
    return;
  }
  // The sibling of the install folder: its last folder name becomes "TCE\".
  const std::string install = shared->catalog->installDir;
  // From "\SD\Navi\" the parent is "\SD\" and the result "\SD\TCE\". Without a parent the track
  // folder goes inside the install folder.
  const std::string parent = FolderOf(install);
  CopyWhole(shared->track->folder, (parent.empty() ? install : parent) + kTrackFolder);
}

void NavCore_SetMemoryDivision() {
  HMODULE system = LoadLibraryW(u"coredll.dll");
  if (!system) return;
  typedef DWORD (*DivisionFn)(DWORD);
  if (auto set = reinterpret_cast<DivisionFn>(GetProcAddress(system, "SetSystemMemoryDivision")))
    set(kMemoryDivisionPages);
  FreeLibrary(system);
}

int32_t NavCore_WriteHostCfgLine(const char* key, const char* line) {
  NavCoreContext* context = NavCore_Global();
  if (!key || !line) return -1;
  if (!context || !context->base) return 0;
  const std::string path = NavCore_HostFile(context, "cfg");
  if (path.empty()) return 0;
  const CfgKeyLine keyLine{key, line};
  return CfgFile_Rewrite(path.c_str(), &keyLine, 1);
}

int32_t NavCore_ReadConfig(ShellSettings* settings) {
  NavCoreContext* context = settings->owner;
  NavCoreState* state = context->state;
  SharedBlocks* shared = context->base->shared;
  MapCatalog* catalog = shared->catalog;
  // 1. The install folder.
  const std::string cfgFile = NavCore_HostFile(context, "cfg");
  const std::string install = FolderOf(cfgFile);
  // The only early exit: nothing after it can work without an install folder. The later returns of
  // 0 leave the folders, keys and sizes already applied in place.
  if (install.empty() || !CopyWhole(catalog->installDir, install)) return 0;
  // 2. The wake-up program.
  InstallWakeUp(context);
  // 3, 4. Defaults.
  catalog->startMarkerDir[0] = '\0';
  catalog->mapDir[0] = '\0';
  state->testPath[0] = '\0';
  state->testDeadTime = 0;
  settings->codePage = -1;
  settings->region = -1;
  settings->window = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // 5. The keys.
  HostConfigWords words;
  std::string text;
  if (ReadText(cfgFile, kCfgReadBytes, &text)) words = NavCore_ApplyConfigText(context, text);
  // 6. The memory division (by default too).
  if (words.setMemoryDiv > 0) NavCore_SetMemoryDivision();
  if (words.shareGpsData > 0) ShareGps_Create(state);
  // 7. The window's size.
  shared->draw->backWidth = settings->window.right - settings->window.left;
  shared->draw->backHeight = settings->window.bottom - settings->window.top;
  // 8. Folders that default to the install folder.
  if (context->panel && !context->panel->shared->userFolder[0])
    CopyWhole(context->panel->shared->userFolder, catalog->installDir);
  // The start marker and the point lists go to the install folder also
  // without a panel, never to whatever folder the host was started in.
  if (!catalog->startMarkerDir[0]) CopyWhole(catalog->startMarkerDir, catalog->installDir);
  // Has to come before the test marker in step 9, which needs a folder to write to.
  if (!state->testPath[0]) CopyWhole(state->testPath, catalog->installDir);
  state->timerTicks = 0;
  // 9. The test marker.
  if (state->testPath[0] && state->testDeadTime > 1) TestMarker_Write(context);
  // 10. The track folder.
  if (!shared->track->folder[0]) NavCore_TcePath(settings, nullptr);
  // 11. The storage card and the map folder.
  CopyWhole(catalog->baseDir, kStorageCard);
  // The parts are joined without adding a separator, so the install folder, also when "ExecPath"
  // gave it, has to end with one: "\SD\Navi\" gives "\SD\Navi\map\".
  if (!catalog->mapDir[0]) CopyWhole(catalog->mapDir, std::string(catalog->installDir) + kMapFolder);
  // 12. The GPS port line.
  std::string port;
  if (!ReadText(NavCore_HostFile(context, "txt"), kPortReadBytes, &port)) return 0;
  if (!NavCore_ReadPortLine(settings, port)) return 0;
  // The network link is started once, as its source is read.
  auto* link = static_cast<InetLinkTable*>(state->linkTable);
  // The sizeof includes the ending zero, so the whole name must match and a longer one that merely
  // begins with it does not. The table is null when the link library is not bound.
  if (link && link->start && std::strncmp(settings->sourceName, kGpsSourceNetwork, sizeof kGpsSourceNetwork) == 0)
    link->start();
  return 1;
}
