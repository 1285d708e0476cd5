// Speed-camera tables and alerts.
#include "core/guide/speed_camera.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/guide/prompt_schedule.h"
#include "kit/le_bytes.h"
#include "kit/pkg.h"
#include "kit/zeroed.h"

namespace guide {
namespace {

constexpr int32_t kCameraPathSize = 260;
constexpr int32_t kCameraMaxBytes = 16 << 20;  // a table larger than this is not a camera table
// Ten seconds of travel at a speed in km/h, 10 / 3.6, giving metres.
constexpr float kOldSecondsAhead = 2.7777779f;
constexpr float kOldMarginMetres = 200.0f;
// Five seconds of travel, 5 / 3.6.
constexpr float kASecondsAhead = 1.3888888f;
constexpr float kAMarginMetres = 50.0f;
constexpr float kAFastMarginMetres = 100.0f;
constexpr float kAFastKmh = 81.0f;
constexpr float kAMinKmh = 13.0f;
constexpr int32_t kUnlimitedSimValue = 60;
constexpr int32_t kUnlimitedValue = 30;
constexpr int32_t kAValue = 30;

// A region name that stays one name inside the package and the folder.
bool PlainName(const char* name) {
  if (!name || !*name) return false;
  if (std::strstr(name, "..")) return false;
  // The comma parts the package from its entry in the path Camera_Load builds, so a name holding
  // one would point at another entry.
  return std::strpbrk(name, "/\\,") == nullptr;
}

// A null `c` selects the two-argument formats. A path cut short by the buffer is refused, since it
// would name a different file.
bool Compose(char (&out)[kCameraPathSize], const char* format, const char* a, const char* b,
             const char* c) {
  const int n = c ? std::snprintf(out, sizeof out, format, a, b, c)
                  : std::snprintf(out, sizeof out, format, a, b);
  return n > 0 && n < kCameraPathSize;
}

// Reads the whole current entry.
bool ReadEntry(kit::PkgArchive* archive, std::vector<uint8_t>* bytes) {
  if (!archive || archive->current < 0 || archive->current >= archive->entryCount) return false;
  const uint32_t size = archive->entries[archive->current].size;
  // Checked before the resize, so the size an entry claims cannot ask for more than 16 MB.
  if (size > static_cast<uint32_t>(kCameraMaxBytes)) return false;
  bytes->resize(size);
  kit::Pkg_Seek(archive, nullptr, -1, 0, 0);
  // An empty entry counts as read, and Camera_Load then returns 1 with no cameras.
  return size == 0 ||
         kit::Pkg_Read(archive, nullptr, -1, bytes->data(), static_cast<int32_t>(size)) ==
             static_cast<int32_t>(size);
}

void Post(RouteRecord* route, int32_t word, int32_t value) {
  // The value sits above the low 16 bits with 1 beneath it to mark the alert as on: 60 becomes 60
  // * 65536 + 1 = 3932161. A plain 0 clears the alert.
  Guide_PostEvent(route, NAVEV_ALERT, word, value > 0 ? (intptr_t{value} << 16) + 1 : 0);
}

// A square rather than a circle, so a camera at its corner is about 1.4 times `r` away.
bool InBox(float x, float y, float cx, float cy, float r) {
  return std::fabs(x - cx) <= r && std::fabs(y - cy) <= r;
}

float ToUnits(const CameraMap& map, float metres) {
  return map.metresPerUnit > 0 ? metres / map.metresPerUnit : metres;
}

}  // namespace

CameraState* Camera_Create(NavContext* nav) {
  auto* s = kit::Zeroed<CameraState>();
  if (!s) return nullptr;
  s->nav = nav;
  // Zero is a valid camera and region index, so the zero-filled record needs -1 here to mean none.
  s->activeCamera = -1;
  s->loadedRegion = -1;
  return s;
}

void Camera_Destroy(CameraState* s) {
  if (!s) return;
  s->cameraCount = 0;
  std::free(s->oldTable);
  std::free(s->tableA);
  std::free(s);
}

// Drops the former table before anything can fail, so every failure leaves the region without
// cameras. At most one of the two tables exists afterwards, and cameraCount belongs to that one,
// which is how each check can run over its own table and find nothing when the other form was
// loaded.
int32_t Camera_Load(CameraState* s, int32_t regionIndex, const char* folder, const char* name,
                    const CameraMap& map) {
  s->loadedRegion = regionIndex;
  std::free(s->oldTable);
  std::free(s->tableA);
  s->oldTable = nullptr;
  s->tableA = nullptr;
  s->cameraCount = 0;
  s->activeCamera = -1;
  if (!folder || !PlainName(name)) return 0;
  char path[kCameraPathSize];
  std::vector<uint8_t> bytes;
  kit::PkgArchive* archive = nullptr;
  bool found = false;
  if (Compose(path, "%s%s,%s.plm", folder, kCameraPackage, name)) {
    archive = kit::Pkg_Open(nullptr, path, "rb");
    found = ReadEntry(archive, &bytes);
  }
  if (!found && Compose(path, "%s%s.plm", folder, name, nullptr)) {
    // The archive from the first attempt is handed on to this open, and its result replaces it, so
    // one close below serves both attempts.
    archive = kit::Pkg_Open(archive, path, "rb");
    found = ReadEntry(archive, &bytes);
  }
  if (archive) kit::Pkg_Close(archive);
  if (!found) return 0;
  const size_t size = bytes.size();
  if (size >= kCameraVersionBytes &&
      std::memcmp(bytes.data(), kCameraVersion, kCameraVersionBytes) == 0) {
    // The division drops a partial last record: 38 bytes are 8 of version and 30 of records, which
    // makes two records and leaves 6 bytes unread.
    const size_t count = (size - kCameraVersionBytes) / kCameraRecordA;
    // Asks for at least one record, because calloc of zero may return null and an empty table
    // would then look like a lack of memory.
    s->tableA = static_cast<CameraRecordA*>(std::calloc(count ? count : 1, sizeof(CameraRecordA)));
    if (!s->tableA) return 0;
    int32_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* r = bytes.data() + kCameraVersionBytes + i * kCameraRecordA;
      // Points at the next free slot rather than slot i. A record that is left out does not
      // advance `kept`, so the next one overwrites it and the table stays without gaps.
      CameraRecordA& c = s->tableA[kept];
      c.type = r[0];
      const float lon = kit::LoadLeF32(r + 4), lat = kit::LoadLeF32(r + 8);
      // A camera whose position cannot be placed on this map is left out.
      if (std::isfinite(lon) && std::isfinite(lat) && map.toMap &&
          map.toMap(map.user, lon, lat, &c.x, &c.y))
        ++kept;
    }
    s->cameraCount = kept;
  } else {
    const size_t count = size / kCameraRecordOld;
    s->oldTable =
        static_cast<CameraRecordOld*>(std::calloc(count ? count : 1, sizeof(CameraRecordOld)));
    if (!s->oldTable) return 0;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* r = bytes.data() + i * kCameraRecordOld;
      CameraRecordOld& c = s->oldTable[i];
      c.limit = r[10];
      c.ways = r[11];
      c.direction = static_cast<int16_t>(kit::LoadLeU16(r + 12));
      c.x = kit::LoadLeF32(r + 36);
      c.y = kit::LoadLeF32(r + 40);
    }
    s->cameraCount = static_cast<int32_t>(count);
  }
  return 1;
}

// Course 350 against direction 10 differs by 340, which folds to 20 and passes. Course 200 against
// 10 folds to 170 and fails, unless both ways are watched, when it folds again to 10.
bool Camera_DirectionPasses(int32_t course, int32_t direction, bool bothWays) {
  int32_t a = std::abs(course - direction) % 360;
  a = std::min(a, 360 - a);
  if (bothWays) a = std::min(a, 180 - a);
  return a <= kCameraDirectionDegrees;
}

int32_t Camera_Check(CameraState* s, RouteRecord* route, const CameraMap& map, float x, float y,
                     float v, int32_t course, bool simulation, int32_t demoValue) {
  // The reach grows with speed: at 72 km/h it is 200 m of travel plus the 200 m margin, 400 m in
  // all.
  const float R = ToUnits(map, v * kOldSecondsAhead + kOldMarginMetres);
  int32_t found = -1;
  int32_t value = 0;
  for (int32_t i = 0; s->oldTable && i < s->cameraCount; ++i) {
    const CameraRecordOld& c = s->oldTable[i];
    // Speed and direction are tested only for a camera with a limit. A camera with limit 0 goes on
    // to the distance test at any speed and course.
    if (c.limit > 0 && (v < c.limit || !Camera_DirectionPasses(course, c.direction,
                                                               c.ways == kCameraBothWays)))
      continue;
    // The first camera in table order that passes is taken, not the nearest.
    if (!InBox(x, y, c.x, c.y, R)) continue;
    found = i;
    // A camera without a limit gives 60 in simulation, else 30 above 30 km/h and 0 at or below it.
    // With 0 the camera is still returned as found, but raises no alert and ends one that is on.
    value = c.limit > 0 ? c.limit : simulation ? kUnlimitedSimValue : v > kUnlimitedValue ? kUnlimitedValue : 0;
    break;
  }
  if (found < 0 && s->cameraCount == 0 && simulation && demoValue > 0) value = demoValue;
  // Events are posted only when the alert turns on or off. Going straight from one camera's reach
  // into another's posts nothing, and activeCamera keeps the first index.
  if (s->activeCamera < 0 && value > 0) {
    // The demonstration value has no camera behind it. Index 0 only marks the alert as on, so
    // activeCamera must not be used to index a table without checking cameraCount.
    s->activeCamera = found >= 0 ? found : 0;
    Post(route, kCameraAlertWord, value);
  } else if (s->activeCamera >= 0 && value < 1) {
    s->activeCamera = -1;
    Post(route, kCameraAlertWord, 0);
  }
  return found;
}

int32_t Camera_CheckA(CameraState* s, RouteRecord* route, const CameraMap& map, float x, float y,
                      float v) {
  // Returns before the state is touched, so at low speed an alert that is on stays on and none is
  // raised.
  if (v < kAMinKmh) return -1;
  const float margin = v >= kAFastKmh ? kAFastMarginMetres : kAMarginMetres;
  // At 72 km/h the reach is 100 + 50 = 150 m, at 90 km/h 125 + 100 = 225 m.
  const float R = ToUnits(map, v * kASecondsAhead + margin);
  int32_t found = -1;
  for (int32_t i = 0; s->tableA && i < s->cameraCount; ++i)
    if (InBox(x, y, s->tableA[i].x, s->tableA[i].y, R)) {
      found = i;
      break;
    }
  if (s->activeCamera < 0 && found >= 0) {
    s->activeCamera = found;
    // Kept because the clearing event must carry the same word as the raising one, and by then no
    // camera is found to read the type from.
    s->activeType = s->tableA[found].type;
    // A camera of another type still becomes the active one, but posts nothing either here or when
    // it is left.
    if (s->activeType == 1 || s->activeType == 2)
      Post(route, s->activeType == 1 ? kCameraAlertWord : kCameraAlertWordType2, kAValue);
  } else if (s->activeCamera >= 0 && found < 0) {
    s->activeCamera = -1;
    if (s->activeType == 1 || s->activeType == 2)
      Post(route, s->activeType == 1 ? kCameraAlertWord : kCameraAlertWordType2, 0);
  }
  return found;
}

}  // namespace guide
