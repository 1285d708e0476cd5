/*
 * Saves the view, the panel switches and the route to one small binary file and restores part of
 * it at start. Saving appends the fields in order to an image in memory and replaces the file with
 * it; loading sets defaults first, then reads fields at fixed offsets and checks most of them
 * before use. The start marker in the same folder is tested before the file is read and created
 * after a successful read. A saved route of several legs comes back as one.
 */
#include "core/nav/settings_file.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "core/map/map_context.h"
#include "core/map/map_engine.h"
#include "core/nav/nav_path.h"
#include "core/nav/nav_services.h"
#include "core/nav/route_point.h"
#include "core/nav/start_marker.h"
#include "kit/le_bytes.h"
#include "kit/small_file.h"
#include "platform/platform.h"

namespace {

// Field offsets.
constexpr size_t kAtCentreLon = 12;
constexpr size_t kAtCentreLat = 16;
constexpr size_t kAtWidth = 20;
constexpr size_t kAtHeight = 24;
constexpr size_t kAtRotationBase = 48;
constexpr size_t kAtHeadingUp = 52;
constexpr size_t kAtRouteType = 56;
constexpr size_t kAtPanelUser = 60;
constexpr size_t kAtPanelAuto = 64;
constexpr size_t kAtVolume = 68;
constexpr size_t kAtLegCount = 76;
constexpr size_t kAtRoutePoints = 80;
constexpr size_t kRoutePointBytes = 12;
constexpr size_t kZeroBytes = 20;
// The order the save writes its fields in.
static_assert(kAtRotationBase == kAtHeight + 4 + kZeroBytes);
static_assert(kAtHeadingUp == kAtRotationBase + 4 && kAtRouteType == kAtHeadingUp + 4);
// The 8 bytes are the two volume words, at 68 and 72.
static_assert(kAtVolume == kAtPanelAuto + 4 && kAtLegCount == kAtVolume + 8);
// Seven points of 12 bytes from offset 80 end at 164, and the closing autoZoom word makes 168, so
// the longest route still fits the buffer Settings_Load reads into.
static_assert(kAtRoutePoints + kRoutePointBytes * kRoutePoints + 4 == kSettingsMaxBytes);

constexpr int32_t kDefaultRouteType = 2;
// Points 0 to 5 have a map index field; this cap keeps ReadRoute from writing through the null
// that RoutePt_MapIndex gives for point 6.
constexpr int32_t kMaxSavedLegs = 5;
constexpr float kDefaultSpan = 1.0f;
constexpr float kMinSpan = 0.00001f;

// The file's bytes; a field is read only when all of its bytes are there.
struct FileBytes {
  const uint8_t* data;
  size_t size;
  // Testing at first keeps size - at from wrapping below zero. With 78 bytes, the leg count at 76
  // has only 2 left and is not read.
  bool Has(size_t at, size_t n) const { return at <= size && n <= size - at; }
  bool I32(size_t at, int32_t* v) const {
    if (!Has(at, 4)) return false;
    *v = kit::LoadLeI32(data + at);
    return true;
  }
  bool F32(size_t at, float* v) const {
    if (!Has(at, 4)) return false;
    *v = kit::LoadLeF32(data + at);
    return true;
  }
};

// The comparisons are written so that a NaN from a damaged file fails them too.
bool InsideWorld(float lon, float lat) { return lon > -180 && lon < 180 && lat > -90 && lat < 90; }

const char* SettingsFolder(const MapCatalog* catalog, int32_t folderFlag, size_t* size) {
  if (folderFlag) {
    *size = sizeof catalog->startMarkerDir;
    return catalog->startMarkerDir;
  }
  *size = sizeof kSettingsDefaultFolder;
  return kSettingsDefaultFolder;
}

// Negative counts weigh as 0, and the sum is made in 64 bits so that two large counts cannot
// overflow before the cap to the entry array.
int32_t CatalogTotal(const MapCatalog* c) {
  const int64_t total =
      static_cast<int64_t>(std::max(c->firstKindCount, 0)) + std::max(c->secondKindCount, 0);
  return static_cast<int32_t>(std::min<int64_t>(total, kCatalogEntries));
}

// Builds the file by appending little-endian fields. It knows no offsets, so the order of calls in
// Settings_Save is the layout.
class Image {
 public:
  void I32(int32_t v) {
    uint8_t b[4];
    kit::StoreLeU32(b, static_cast<uint32_t>(v));
    bytes_.append(reinterpret_cast<char*>(b), 4);
  }
  void F32(float v) {
    uint8_t b[4];
    kit::StoreLeF32(b, v);
    bytes_.append(reinterpret_cast<char*>(b), 4);
  }
  void Name(std::string_view name) {
    char field[kSettingsNameBytes] = {};
    // At most one byte less than the field is copied, so a long name is cut and still ends in a
    // zero.
    if (!name.empty()) std::memcpy(field, name.data(), std::min(name.size(), sizeof field - 1));
    bytes_.append(field, sizeof field);
  }
  void Zeros(size_t n) { bytes_.append(n, '\0'); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The name of the current catalogue entry, empty without one.
std::string_view CurrentName(const MapCatalog* c) {
  const int32_t i = c->currentIndex;
  if (i < 0 || i >= kCatalogEntries) return {};
  return FieldText(c->entries[i].name, sizeof c->entries[i].name);
}

// Points go into the record as they are read, so a route refused halfway leaves some behind;
// legCount 0 is what marks it as no route.
void ReadRoute(NavContext* nav, const FileBytes& file) {
  RouteRecord* route = nav->route;
  int32_t n = 0;
  // A missing count or one outside 0 to 5 counts as no route, not as a shorter one.
  if (!file.I32(kAtLegCount, &n) || n < 0 || n > kMaxSavedLegs) n = 0;
  route->legCount = n;
  if (n == 0) return;
  const int32_t total = CatalogTotal(nav->engine->catalog);
  bool indexesValid = true;
  int32_t lastIndex = -1;
  LonLatF last{};
  for (int32_t i = 0; i <= n; ++i) {
    const size_t at = kAtRoutePoints + kRoutePointBytes * static_cast<size_t>(i);
    int32_t index = 0;
    LonLatF p{};
    if (!file.I32(at, &index) || !file.F32(at + 4, &p.lon) || !file.F32(at + 8, &p.lat)) {
      route->legCount = 0;  // a route cut short is no route
      return;
    }
    *RoutePt_MapIndex(route, i) = index;
    if (!InsideWorld(p.lon, p.lat)) {
      route->legCount = 0;
      return;
    }
    RoutePt_Store(nav, i, p.lon, p.lat);
    // A bad index does not end the loop: the remaining points are still stored, and the route is
    // dropped afterwards.
    if (index < 0 || index >= total) indexesValid = false;
    lastIndex = index;
    last = p;
  }
  if (!indexesValid) {
    route->legCount = 0;
    return;
  }
  // The saved route comes back as one leg from its start to its destination.
  route->legMapIndex[1] = lastIndex;
  // With three saved legs, points 0 to 3 are read and point 3 is copied over point 1; the
  // pass-through points no longer belong to the route.
  RoutePt_Store(nav, 1, last.lon, last.lat);
  route->legCount = 1;
  // Settings_Save takes the destination's map index from this field, so it must match the restored
  // leg.
  route->planDestMapIndex = route->legMapIndex[1];
}

}  // namespace

int32_t Settings_Save(NavContext* nav, int32_t folderFlag) {
  MapEngine* engine = nav->engine;
  const MapCatalog* catalog = engine->catalog;
  const NavViewState* view = nav->view;
  RouteRecord* route = nav->route;
  size_t folderSize = 0;
  const char* folder = SettingsFolder(catalog, folderFlag, &folderSize);
  NavPathWide path;
  if (!NavPath_FolderFile(engine->codePage, folder, folderSize, kSettingsFile, path)) return 0;

  // Both words are saved as -1 when no volume service is installed.
  int32_t volume[2] = {-1, -1};
  if (auto get = NavServices_Get()->volumeGet) get(nav, &volume[0], &volume[1]);

  Image image;
  image.Name(CurrentName(catalog));
  image.F32(view->centreLon);
  image.F32(view->centreLat);
  image.F32(view->visibleWidthDeg);
  image.F32(view->visibleHeight);
  // The filler keeps rotationBase at offset 48: 24 + 4 + 20.
  image.Zeros(kZeroBytes);
  image.F32(view->rotationBase);
  image.I32(view->headingUp);
  image.I32(route->routeType);
  image.I32(nav->guidePanel->userWanted);
  image.I32(nav->guidePanel->automatic);
  image.I32(volume[0]);
  image.I32(volume[1]);
  const int32_t n = route->legCount;
  image.I32(n);
  if (n > 0) {
    // The destination's map is the one it was planned in.
    const int32_t last = std::min(n, kRoutePoints - 1);
    if (int32_t* index = RoutePt_MapIndex(route, last)) *index = route->planDestMapIndex;
    for (int32_t i = 0; i <= last; ++i) {
      const int32_t* index = RoutePt_MapIndex(route, i);
      // When last is 6, index is null, so the destination's value must come from planDestMapIndex
      // and not through the pointer.
      image.I32(i == last ? route->planDestMapIndex : *index);
      image.F32(route->routePoints[i].lon);
      image.F32(route->routePoints[i].lat);
    }
  }
  image.I32(nav->settings->autoZoom);
  const std::string& bytes = image.bytes();
  if (!kit::SmallFile_Replace(path, bytes.data(), bytes.size())) return 0;
  // A failed write returns before this, so the value is kept for another save.
  nav->settings->autoZoom = 0;
  return 1;
}

// Returns 0 when the path cannot be built, the start marker is found or the read fails; the
// defaults set first then stand. Returns 1 even when single fields or the route were refused.
// mapName may be null, otherwise it needs room for kSettingsNameBytes.
int32_t Settings_Load(NavContext* nav, int32_t folderFlag, char* mapName) {
  MapEngine* engine = nav->engine;
  MapCatalog* catalog = engine->catalog;
  NavViewState* view = nav->view;
  RouteRecord* route = nav->route;
  route->routeType = kDefaultRouteType;
  view->centreLon = kDefaultLon;
  view->centreLat = kDefaultLat;
  view->visibleWidthDeg = kDefaultSpan;
  view->visibleHeight = kDefaultSpan;
  if (mapName) std::memset(mapName, 0, kSettingsNameBytes);

  size_t folderSize = 0;
  const char* folder = SettingsFolder(catalog, folderFlag, &folderSize);
  NavPathWide path;
  if (!NavPath_FolderFile(engine->codePage, folder, folderSize, kSettingsFile, path)) return 0;
  if (StartMarker_Exists(engine->codePage, folder, folderSize)) {
    // The last start stopped before the worker ran: do not trust the file.
    DeleteFileW(path);
    return 0;
  }
  uint8_t data[kSettingsMaxBytes];
  const int64_t read = kit::SmallFile_Read(path, data, sizeof data);
  // Leaving here on a failed read creates no marker, and the size below is never made from a
  // negative number.
  if (read < 0) return 0;
  StartMarker_Create(engine->codePage, folder, folderSize);
  const FileBytes file{data, static_cast<size_t>(read)};

  if (mapName && file.Has(0, kSettingsNameBytes)) {
    std::memcpy(mapName, data, kSettingsNameBytes);
    // The file's bytes may hold no terminator, so one is forced.
    mapName[kSettingsNameBytes - 1] = '\0';
  }
  float f = 0;
  // f is shared by the four reads; each value is copied only after its range test, so a refused
  // one leaves the default.
  if (file.F32(kAtCentreLon, &f) && f > -180 && f < 180) view->centreLon = f;
  if (file.F32(kAtCentreLat, &f) && f > -90 && f < 90) view->centreLat = f;
  // The lower bound keeps a zero or negative span out of the view.
  if (file.F32(kAtWidth, &f) && f >= kMinSpan && f < 360) view->visibleWidthDeg = f;
  if (file.F32(kAtHeight, &f) && f >= kMinSpan && f < 180) view->visibleHeight = f;
  int32_t v = 0;
  if (file.I32(kAtRouteType, &v) && v >= 1 && v <= 5) route->routeType = v;
  // The panel switches take any value; when they are missing, the panel keeps what it had.
  if (file.I32(kAtPanelUser, &v)) nav->guidePanel->userWanted = v;
  if (file.I32(kAtPanelAuto, &v)) nav->guidePanel->automatic = v;
  ReadRoute(nav, file);
  return 1;
}
