// The GpsRecord's 748-byte form: the exact bytes the shell copies into the
// shared-memory block other processes read. The in-process record holds
// pointers (its size follows the pointer size), so it is never copied as it
// lies: the writer lays each field at its offset, little-endian, with the
// pointer fields written as 0, and the reader takes them back (pointers null).
// A shared record of the core's top folder, written inline so that every
// library that copies the record carries the same writer.
//
// Threads: none; the caller owns both sides of a copy.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "core/nav_records.h"

inline constexpr size_t kGpsRecordWireSize = 748;

// The form's fields at their offsets; the pointer fields are 32-bit words
// that are always 0.
struct GpsRecordWire {
  uint32_t view;  // 0
  int32_t trailCapacity;
  float trailStep;
  int32_t trailCount;
  uint32_t trail;  // 16
  int32_t objectId;
  float lon;  // 24
  float lat;
  float altitude;
  float carLon;  // 36
  float carLat;
  float carAltitude;  // 44
  float carX;  // 48
  float carY;
  int16_t speed;  // 56
  char status;    // 58
  char reserved59;  // always 0
  int32_t satellitesUsed;  // 60
  float hdop;
  int32_t satellitesInView;  // 68
  SatelliteInfo satellites[36];  // 72
  char label[16];  // 648
  uint8_t markerColour[3];  // 664
  uint8_t textColour[3];
  SYSTEMTIME utcTime;  // 670
  int8_t lonFine;  // 686
  int8_t latFine;
  float course;  // 688
  float iconRotation;
  uint32_t carBitmap;  // 696
  uint32_t carImage;
  int32_t imageWidth;  // 704
  int32_t imageHeight;
  int32_t drawWords[2];
  int32_t panelWord;  // 720
  int32_t reserved724;
  SYSTEMTIME localTime;  // 728
  int32_t fixConfidence;  // 744
};
static_assert(sizeof(GpsRecordWire) == kGpsRecordWireSize);
static_assert(offsetof(GpsRecordWire, trail) == 16);
static_assert(offsetof(GpsRecordWire, objectId) == 20);
static_assert(offsetof(GpsRecordWire, lon) == 24);
static_assert(offsetof(GpsRecordWire, altitude) == 32);
static_assert(offsetof(GpsRecordWire, carLon) == 36);
static_assert(offsetof(GpsRecordWire, carAltitude) == 44);
static_assert(offsetof(GpsRecordWire, carX) == 48);
static_assert(offsetof(GpsRecordWire, speed) == 56);
static_assert(offsetof(GpsRecordWire, status) == 58);
static_assert(offsetof(GpsRecordWire, satellitesUsed) == 60);
static_assert(offsetof(GpsRecordWire, hdop) == 64);
static_assert(offsetof(GpsRecordWire, satellitesInView) == 68);
static_assert(offsetof(GpsRecordWire, satellites) == 72);
static_assert(offsetof(GpsRecordWire, label) == 648);
static_assert(offsetof(GpsRecordWire, markerColour) == 664);
static_assert(offsetof(GpsRecordWire, textColour) == 667);
static_assert(offsetof(GpsRecordWire, utcTime) == 670);
static_assert(offsetof(GpsRecordWire, lonFine) == 686);
static_assert(offsetof(GpsRecordWire, course) == 688);
static_assert(offsetof(GpsRecordWire, iconRotation) == 692);
static_assert(offsetof(GpsRecordWire, carBitmap) == 696);
static_assert(offsetof(GpsRecordWire, imageWidth) == 704);
static_assert(offsetof(GpsRecordWire, panelWord) == 720);
static_assert(offsetof(GpsRecordWire, reserved724) == 724);
static_assert(offsetof(GpsRecordWire, localTime) == 728);
static_assert(offsetof(GpsRecordWire, fixConfidence) == 744);

// The form is little-endian; on such a host its fields are the bytes.
static_assert(std::endian::native == std::endian::little);

// Every field but the pointers, from one side to the other: the two records
// name their fields alike.
template <class From, class To>
inline void GpsRecord_CopyValues(const From& from, To* to) {
  to->trailCapacity = from.trailCapacity;
  to->trailStep = from.trailStep;
  to->trailCount = from.trailCount;
  to->objectId = from.objectId;
  to->lon = from.lon;
  to->lat = from.lat;
  to->altitude = from.altitude;
  to->carLon = from.carLon;
  to->carLat = from.carLat;
  to->carAltitude = from.carAltitude;
  to->carX = from.carX;
  to->carY = from.carY;
  to->speed = from.speed;
  to->status = from.status;
  to->satellitesUsed = from.satellitesUsed;
  to->hdop = from.hdop;
  to->satellitesInView = from.satellitesInView;
  std::copy(std::begin(from.satellites), std::end(from.satellites), to->satellites);
  std::copy(std::begin(from.label), std::end(from.label), to->label);
  std::copy(std::begin(from.markerColour), std::end(from.markerColour), to->markerColour);
  std::copy(std::begin(from.textColour), std::end(from.textColour), to->textColour);
  to->utcTime = from.utcTime;
  to->lonFine = from.lonFine;
  to->latFine = from.latFine;
  to->course = from.course;
  to->iconRotation = from.iconRotation;
  to->imageWidth = from.imageWidth;
  to->imageHeight = from.imageHeight;
  std::copy(std::begin(from.drawWords), std::end(from.drawWords), to->drawWords);
  to->panelWord = from.panelWord;
  to->reserved724 = from.reserved724;
  to->localTime = from.localTime;
  to->fixConfidence = from.fixConfidence;
}

// Writes the record's 748 bytes to `out`.
inline void GpsRecord_WriteWire(const GpsRecord& gps, uint8_t* out) {
  GpsRecordWire wire{};  // the pointer words stay 0
  GpsRecord_CopyValues(gps, &wire);
  std::memcpy(out, &wire, kGpsRecordWireSize);
}

// Reads 748 bytes into `gps`; its pointer fields become null.
inline void GpsRecord_ReadWire(const uint8_t* in, GpsRecord* gps) {
  GpsRecordWire wire;
  std::memcpy(&wire, in, kGpsRecordWireSize);
  GpsRecord_CopyValues(wire, gps);
  gps->view = nullptr;
  gps->trail = nullptr;
  gps->carBitmap = nullptr;
  gps->carImage = nullptr;
}
