/*
 * Turns a GpsRecord into a fixed run of bytes and back, with GpsRecordWire as the step between.
 * Both directions go through the same field-by-field copy, so they cannot differ in what they
 * carry. Pointers do not travel: they are written as zeros and come back null.
 */
#include "core/gps/gps_wire.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

// The form is little-endian; on such a host its fields are the bytes.
static_assert(std::endian::native == std::endian::little);

namespace {

// Every field but the pointers, from one side to the other: the two records
// name their fields alike.
template <class From, class To>
void CopyValues(const From& from, To* to) {
  // A value field added to both records must be added here too; otherwise it is written as 0, and
  // reading leaves the old value in the record.
  to->trailCapacity = from.trailCapacity;
  to->trailStep = from.trailStep;
  to->trailCount = from.trailCount;
  to->objectId = from.objectId;
  to->lon = from.lon;
  to->lat = from.lat;
  to->altitude = from.altitude;
  to->carLon = from.carLon;
  to->carLat = from.carLat;
  to->reserved44 = from.reserved44;
  to->carX = from.carX;
  to->carY = from.carY;
  to->speed = from.speed;
  to->status = from.status;
  to->noSignal = from.noSignal;
  to->satellitesUsed = from.satellitesUsed;
  to->hdop = from.hdop;
  to->satellitesInView = from.satellitesInView;
  // The source gives the length, so the target array must be at least as long.
  std::copy(std::begin(from.satellites), std::end(from.satellites), to->satellites);
  std::copy(std::begin(from.label), std::end(from.label), to->label);
  std::copy(std::begin(from.markerColour), std::end(from.markerColour), to->markerColour);
  std::copy(std::begin(from.textColour), std::end(from.textColour), to->textColour);
  to->utcTime = from.utcTime;
  to->reserved686 = from.reserved686;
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

}  // namespace

void GpsRecord_WriteWire(const GpsRecord& gps, uint8_t* out) {
  GpsRecordWire wire{};  // the pointer words stay 0
  CopyValues(gps, &wire);
  std::memcpy(out, &wire, kGpsRecordWireSize);
}

void GpsRecord_ReadWire(const uint8_t* in, GpsRecord* gps) {
  GpsRecordWire wire;
  // Copying into a local lets the input start at any alignment.
  std::memcpy(&wire, in, kGpsRecordWireSize);
  CopyValues(wire, gps);
  // Whatever these pointed to is not released here.
  gps->view = nullptr;
  gps->trail = nullptr;
  gps->carBitmap = nullptr;
  gps->carImage = nullptr;
}
