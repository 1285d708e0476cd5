// Saved stop lists: each list the user names in the save dialog is a point
// list of its own, "<name>.wpl" in the "Waypath" folder under the panel's
// user folder, one point a stop (longitude and latitude, then the place name
// and the map index in the caller's bytes). The kit's point list writes a
// temporary file and renames it over the old one, and reads a file only
// when its length matches its count; a list is taken only with one to five
// stops at positions on the globe. A name becomes a file name only after
// every character that could leave the folder or trouble a file system is
// replaced; a name that leaves nothing usable is refused.
//
// Threads: the window thread (the save and import dialogs).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/le_bytes.h"
#include "kit/point_list.h"
#include "kit/system_text.h"
#include "platform/platform.h"
#include "plugins/waypath/features.h"
#include "plugins/waypath/waypath.h"

namespace {

static_assert(kWaypathListName == 64, "the names' field in features.h");
constexpr char kListFolder[] = "Waypath\\";
constexpr char kListExtension[] = ".wpl";
constexpr size_t kStoredName = 48;  // the place name's bytes in a point, its zero included
constexpr size_t kStoredMapIndex = 48;

// A byte a file name may keep: not a control character, not one of the
// characters Windows file systems refuse, not a dot (no "..", no second
// extension); bytes of multi-byte characters pass.
bool NameByte(unsigned char c) {
  return c >= 0x20 && c != 0x7F && !std::strchr("\\/:*?\"<>|.", c);
}

// The user folder's text, or null.
const char* UserFolder() {
  const OprtShared* panel = Waypath_Panel();
  if (!panel || !panel->userFolder[0] || strnlen(panel->userFolder, sizeof panel->userFolder) >= sizeof panel->userFolder)
    return nullptr;
  return panel->userFolder;
}

bool Format(char* out, size_t capacity, const char* a, const char* b, const char* c, const char* d) {
  const int n = std::snprintf(out, capacity, "%s%s%s%s", a, b, c, d);
  if (n < 0 || static_cast<size_t>(n) >= capacity) {
    if (capacity) out[0] = '\0';
    return false;
  }
  return true;
}

bool Finite(float lon, float lat) {
  return std::isfinite(lon) && std::isfinite(lat) && lon >= -180 && lon <= 180 && lat >= -90 && lat <= 90;
}

// Reads a saved list's stops as they stand: false for a missing, short,
// foreign or out-of-range file.
bool ReadStops(const char* name, kit::PointList* points) {
  kit::PointList_Init(points);
  char path[kit::kPointPathSize];
  if (!StopListFile_Path(name, path, sizeof path)) return false;
  std::memcpy(points->path, path, sizeof path);
  kit::PointList_Load(points);
  if (points->count < 1 || points->count > kWaypathStops) return false;
  for (int32_t i = 0; i < points->count; ++i)
    if (!Finite(points->records[i].x, points->records[i].y)) return false;
  return true;
}

}  // namespace

bool StopListFile_Name(const char* text, char* out, size_t capacity) {
  if (!out || capacity == 0) return false;
  out[0] = '\0';
  if (!text) return false;
  const size_t length = strnlen(text, kWaypathListName - 1);
  if (length + 1 > capacity) return false;
  bool usable = false;
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    out[i] = NameByte(c) ? static_cast<char>(c) : '_';
    usable = usable || (NameByte(c) && c != ' ');
  }
  out[length] = '\0';
  // Spaces at either end are dropped (a file name cannot end in one).
  size_t end = length;
  while (end > 0 && out[end - 1] == ' ') out[--end] = '\0';
  size_t start = 0;
  while (out[start] == ' ') ++start;
  std::memmove(out, out + start, end - start + 1);
  if (!usable) out[0] = '\0';
  return usable;
}

bool StopListFile_Path(const char* name, char* out, size_t capacity) {
  char safe[kWaypathListName];
  const char* folder = UserFolder();
  if (!out || capacity == 0) return false;
  out[0] = '\0';
  if (!folder || !StopListFile_Name(name, safe, sizeof safe)) return false;
  return Format(out, capacity, folder, kListFolder, safe, kListExtension);
}

int32_t StopListFile_Save(const StopList* list) {
  if (!list || list->count < 1 || list->count > kWaypathStops) return 0;
  const char* folder = UserFolder();
  char directory[kit::kPointPathSize];
  char path[kit::kPointPathSize];
  if (!folder || !Format(directory, sizeof directory, folder, kListFolder, "", "") ||
      !StopListFile_Path(list->name, path, sizeof path))
    return 0;
  WCHAR wide[kit::kPointPathSize];
  if (kit::SystemText_ToWide(directory, -1, wide, kit::kPointPathSize) <= 0) return 0;
  CreateDirectoryW(wide, nullptr);  // there already, or made now
  kit::PointRecord records[kWaypathStops] = {};
  for (int32_t i = 0; i < list->count; ++i) {
    const StopEntry& e = list->entries[i];
    records[i].x = e.lon;
    records[i].y = e.lat;
    std::memcpy(records[i].data, e.name, std::min(strnlen(e.name, sizeof e.name), kStoredName - 1));
    kit::StoreLeU32(records[i].data + kStoredMapIndex, static_cast<uint32_t>(e.mapIndex));
  }
  kit::PointList points;
  kit::PointList_Init(&points);
  std::memcpy(points.path, path, sizeof path);
  points.count = list->count;
  points.records = records;
  kit::PointList_Save(&points);
  points.records = nullptr;  // the caller's array, not the list's block
  // Saved when the file reads back as written.
  kit::PointList back;
  const bool read = ReadStops(list->name, &back);
  bool same = read && back.count == list->count;
  for (int32_t i = 0; same && i < list->count; ++i)
    same = back.records[i].x == records[i].x && back.records[i].y == records[i].y &&
           std::memcmp(back.records[i].data, records[i].data, sizeof records[i].data) == 0;
  kit::PointList_Reset(&back);
  return same ? 1 : 0;
}

int32_t StopListFile_Load(const char* name, StopList* list) {
  if (!list) return 0;
  kit::PointList points;
  if (!ReadStops(name, &points)) {
    kit::PointList_Reset(&points);
    return 0;
  }
  StopList loaded{};
  for (int32_t i = 0; i < points.count; ++i) {
    const kit::PointRecord& r = points.records[i];
    StopEntry& e = loaded.entries[i];
    StopEntry_SetPosition(r.x, r.y, &e);  // the region and grid of today's maps
    std::memcpy(e.name, r.data, kStoredName - 1);
    e.name[kStoredName - 1] = '\0';
  }
  loaded.count = points.count;
  StopListFile_Name(name, loaded.name, sizeof loaded.name);
  kit::PointList_Reset(&points);
  *list = loaded;
  return 1;
}

int32_t StopListFile_Names(char (*names)[kWaypathListName], int32_t capacity) {
  const char* folder = UserFolder();
  char pattern[kit::kPointPathSize];
  if (!names || capacity <= 0 || !folder || !Format(pattern, sizeof pattern, folder, kListFolder, "*", kListExtension))
    return 0;
  WCHAR wide[kit::kPointPathSize];
  if (kit::SystemText_ToWide(pattern, -1, wide, kit::kPointPathSize) <= 0) return 0;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(wide, &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int32_t count = 0;
  do {
    char file[MAX_PATH];
    if (kit::SystemText_ToAnsi(found.cFileName, file, sizeof file) <= 0) continue;
    const size_t length = std::strlen(file);
    const size_t extension = sizeof kListExtension - 1;
    if (length <= extension || std::strcmp(file + length - extension, kListExtension) != 0) continue;
    file[length - extension] = '\0';
    char safe[kWaypathListName];
    // Only names a save could have written are offered.
    if (!StopListFile_Name(file, safe, sizeof safe) || std::strcmp(safe, file) != 0) continue;
    std::memcpy(names[count++], safe, sizeof safe);
  } while (count < capacity && FindNextFileW(find, &found));
  FindClose(find);
  std::qsort(names, static_cast<size_t>(count), sizeof names[0],
             [](const void* a, const void* b) { return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b)); });
  return count;
}
