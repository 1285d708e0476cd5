/*
 * Gives starting values to the GpsRecord fields that must not begin at zero and leaves the others
 * as the caller's zero fill has them.
 */
#include "core/gps/gps_record.h"

#include <cstring>

#include "platform/platform.h"

namespace {

constexpr int32_t kTrailCapacity = 1;  // points
constexpr char kLabel[] = "xx";
constexpr uint8_t kMarkerColour[3] = {0, 0, 224};  // red, green, blue
constexpr uint8_t kTextColour[3] = {255, 255, 255};

}  // namespace

void GpsRecord_Defaults(GpsRecord* gps) {
  gps->trailCapacity = kTrailCapacity;
  gps->status = 'V';
  gps->satellitesUsed = -1;
  // The size counts the closing zero, so three bytes are written.
  std::memcpy(gps->label, kLabel, sizeof kLabel);
  std::memcpy(gps->markerColour, kMarkerColour, sizeof kMarkerColour);
  std::memcpy(gps->textColour, kTextColour, sizeof kTextColour);
  GetSystemTime(&gps->utcTime);
}
