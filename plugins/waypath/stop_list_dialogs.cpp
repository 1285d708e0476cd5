// The save and import dialogs of the stop-list editor: the shell's plug-in
// search list, opened with the editor's layouts. Saving takes the
// navigator's route into the first list; the text typed in the dialog names
// it while the rows show its start, vias and destination; OK keeps it as a
// saved list (stop_list_file.cpp). Importing lists the saved lists whose
// names hold the typed text, each with its first and last stop; OK makes the
// chosen one the first list, ready to be edited or committed.
//
// Threads: the window thread: the dialogs are modal and call the search
// functions from their own loop.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "dialogs/msgdlg_api.h"
#include "plugins/waypath/features.h"
#include "plugins/waypath/waypath.h"

namespace {

constexpr char kSaveLayout[] = "RoavelQueryWP_SvLJ_A";
constexpr char kImportLayout[] = "RoavelQueryWP_ImLJ_A";
constexpr intptr_t kSaveMode = 1, kImportMode = 2;
constexpr int32_t kPlainRow = -2;
constexpr int32_t kRowText = 78;  // a row keeps 77 bytes
constexpr int32_t kViaRecords = 10;
constexpr int32_t kStartRecord = 0, kDestinationRecord = 1, kFirstViaRecord = 2;
constexpr int32_t kListedMax = 256;

// The saved lists the import dialog shows, in its row order: a chosen
// row's identifier is its index here.
char g_listed[kListedMax][kWaypathListName];
int32_t g_listedCount = 0;

RoutePointRecord* RouteStops() {
  OprtShared* panel = Waypath_Panel();
  return panel && panel->pageTable ? panel->pageTable->tail.routePoints : nullptr;
}

// Rows of this search get no area text of their own.
void NotOpenedByShell() {
  if (auto* host = reinterpret_cast<MsgDlgHostContext*>(Waypath_Query(SVC_DIALOG_HOST))) host->openedByShell = 0;
}

// Whether `name` holds `key`, the dialog's upper-cased key (ASCII letters
// compared without case).
bool Holds(const char* name, const char* key) {
  if (!key[0]) return true;
  char upper[kWaypathListName];
  size_t i = 0;
  for (; name[i] && i + 1 < sizeof upper; ++i)
    upper[i] = static_cast<unsigned char>(name[i]) < 0x80 ? static_cast<char>(std::toupper(name[i])) : name[i];
  upper[i] = '\0';
  return std::strstr(upper, key) != nullptr;
}

int32_t Open(OprtButton* button, const char* layout, intptr_t mode, MsgDlgPlugSearchFn search) {
  auto open = reinterpret_cast<SvcOpenQueryDialogFn>(Waypath_Query(SVC_OPEN_QUERY_DIALOG));
  return open ? open(button, layout, mode, reinterpret_cast<void*>(search)) : -1;
}

}  // namespace

int32_t StopList_SaveSearch(intptr_t, const char* key, MsgDlgPlugRowFn row) {
  NotOpenedByShell();
  if (!key) return 0;
  StopList* list = StopList_Current();
  if (!list) return 0;
  std::snprintf(list->name, sizeof list->name, "%.*s", kWaypathListName - 1, key);
  const RoutePointRecord* stops = RouteStops();
  if (!stops || !row) return 1;
  char text[kRowText];
  const RoutePointRecord& start = stops[kStartRecord];
  std::snprintf(text, sizeof text, "%.*s [%.*s]", static_cast<int>(sizeof start.name), start.name,
                static_cast<int>(sizeof start.region), start.region);
  if (!row(kPlainRow, text, start.x, start.y)) return 1;
  text[0] = '\0';
  const RoutePointRecord* firstVia = nullptr;
  for (int32_t i = 0; i < kViaRecords; ++i) {
    const RoutePointRecord& via = stops[kFirstViaRecord + i];
    if (!via.name[0]) continue;
    if (!firstVia) firstVia = &via;
    const size_t used = std::strlen(text);
    std::snprintf(text + used, sizeof text - used, "%.*s  ", static_cast<int>(sizeof via.name), via.name);
  }
  if (firstVia && !row(kPlainRow, text, firstVia->x, firstVia->y)) return 1;
  const RoutePointRecord& destination = stops[kDestinationRecord];
  std::snprintf(text, sizeof text, "%.*s [%.*s]", static_cast<int>(sizeof destination.name), destination.name,
                static_cast<int>(sizeof destination.region), destination.region);
  row(kPlainRow, text, destination.x, destination.y);
  return 1;
}

int32_t StopList_ImportSearch(intptr_t, const char* key, MsgDlgPlugRowFn row) {
  NotOpenedByShell();
  if (!key) return 0;
  g_listedCount = 0;
  static char names[kListedMax][kWaypathListName];
  const int32_t count = StopListFile_Names(names, kListedMax);
  for (int32_t i = 0; i < count && row; ++i) {
    if (!Holds(names[i], key)) continue;
    StopList list{};
    if (!StopListFile_Load(names[i], &list)) continue;
    const StopEntry& first = list.entries[0];
    const StopEntry& last = list.entries[list.count - 1];
    char text[kRowText];
    // A row keeps what fits; the name comes first.
    if (std::snprintf(text, sizeof text, "%s: %s - %s", names[i], first.name, last.name) < 0) continue;
    std::memcpy(g_listed[g_listedCount], names[i], sizeof names[i]);
    if (!row(kPlainRow, text, first.gridX, first.gridY)) break;
    ++g_listedCount;
  }
  return 1;
}

int32_t StopList_OpenSave(OprtButton* button) {
  WaypathState* s = Waypath_State();
  if (!s) return 0;
  StopList* list = StopList_Current();  // the editor has taken the navigator's route into it
  if (!list) return 0;
  list->name[0] = '\0';
  // Kept only when the dialog ends with OK and a name was typed.
  if (Open(button, kSaveLayout, kSaveMode, &StopList_SaveSearch) < 0 || !list->name[0]) return 0;
  return StopListFile_Save(list);
}

int32_t StopList_OpenImport(OprtButton* button) {
  WaypathState* s = Waypath_State();
  if (!s) return 0;
  g_listedCount = 0;
  const int32_t chosen = Open(button, kImportLayout, kImportMode, &StopList_ImportSearch);
  if (chosen < 0 || chosen >= g_listedCount) return 0;
  StopList loaded{};
  if (!StopListFile_Load(g_listed[chosen], &loaded)) return 0;
  s->lists[0] = loaded;
  s->current = &s->lists[0];
  s->listSelector = 0;
  s->rowMenuState = kRowMenuHidden;
  return 1;
}
