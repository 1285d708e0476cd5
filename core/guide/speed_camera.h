// Speed-camera alerts: for every car position, whether the car is near a
// speed camera of the current region map; an alert is raised through
// NAVEV_ALERT (17) when the car first comes within a camera's radius and
// cleared at the first check with no camera in range.
//
// A region's cameras come from its table "<region>.plm" in the camera
// package "ROAVEL_PLM_A_2.PKG" of the map folder, or from a loose file
// beside it, in one of two forms: the versioned form ("ver02001", then
// 12-byte records of type, longitude and latitude) and the older form
// (48-byte records in map units with a speed limit and a direction). The
// table is read whole, by its own size, and its records are taken only as
// far as they are whole.
//
// The older form's direction test compares the car's course with the
// camera's by the smaller angle between them, min(a, 360 - a), and passes
// at 45 degrees or less; a camera marked as watching both ways of its road
// passes within 45 degrees of either way, min(a, 180 - a).
//
// Threads: the navigation worker, through the per-position check.
//
// No busy word of its own: one caller checks a state at a time.
#pragma once

#include <cstdint>

#include "core/nav_records.h"

namespace guide {

inline constexpr char kCameraPackage[] = "ROAVEL_PLM_A_2.PKG";
inline constexpr char kCameraVersion[] = "ver02001";
inline constexpr int32_t kCameraVersionBytes = 8;
inline constexpr int32_t kCameraRecordA = 12;   // versioned form
inline constexpr int32_t kCameraRecordOld = 48;  // older form
inline constexpr int32_t kCameraAlertWord = 101;
inline constexpr int32_t kCameraAlertWordType2 = 102;
inline constexpr float kCameraDirectionDegrees = 45.0f;
// Byte 11 of an older-form record: 1 the camera watches both ways.
inline constexpr uint8_t kCameraBothWays = 1;

// The older form's record, as the check reads it.
struct CameraRecordOld {
  uint8_t limit;      // km/h, 0 none
  uint8_t ways;       // kCameraBothWays or 0
  int16_t direction;  // degrees, clockwise from north like the GPS course
  float x, y;         // map units
};
// The versioned form's record after loading: x and y in map units.
struct CameraRecordA {
  uint8_t type;  // 1 or 2
  float x, y;
};

// How a region's positions and distances are converted.
struct CameraMap {
  // Longitude and latitude to map units; false when it cannot convert.
  bool (*toMap)(void* user, float lon, float lat, float* x, float* y);
  void* user;
  float metresPerUnit;
};

struct CameraState {
  NavContext* nav;
  int32_t activeCamera;  // -1 none
  int32_t loadedRegion;  // -1 none
  int32_t cameraCount;
  CameraRecordOld* oldTable;
  CameraRecordA* tableA;
  // Beyond the device's record: the type of the active versioned camera.
  int32_t activeType;
};

CameraState* Camera_Create(NavContext* nav);
void Camera_Destroy(CameraState* state);

// Loads the table of `regionName` from `mapFolder` (ending with a
// separator) for region `regionIndex`. 1 loaded, 0 not (no table: the
// region has no cameras). The region counts as loaded either way.
int32_t Camera_Load(CameraState* state, int32_t regionIndex, const char* mapFolder,
                    const char* regionName, const CameraMap& map);

// The direction test of the older form: `course` and `direction` in
// degrees.
bool Camera_DirectionPasses(int32_t course, int32_t direction, bool bothWays);

// The older form's check at (x, y), speed in km/h and course in whole
// degrees; posts alert changes through the route record. Returns the camera
// near the car or -1. `demoValue` is the simulation's demonstration value
// (0 none), raised when the region has no cameras; `simulation` the
// simulation runs.
int32_t Camera_Check(CameraState* state, RouteRecord* route, const CameraMap& map, float x,
                     float y, float speedKmh, int32_t course, bool simulation, int32_t demoValue);
// The versioned form's check.
int32_t Camera_CheckA(CameraState* state, RouteRecord* route, const CameraMap& map, float x,
                      float y, float speedKmh);

}  // namespace guide
