// What the GPS record carries in its label's tail: the receiver's
// dilutions of precision and fix mode, the satellites its fix uses and the
// speed to the hundredth of a km/h. The record's 748-byte layout has no
// field left for them; the car's label is its speed text (at most three
// characters and a NUL), so the label's bytes 4-15 are never text and
// travel with every copy of the record. A shared record of the core's top
// folder, written inline so that the parsers, the shell and the satellite
// window read the same bytes.
//
// Threads: none; the caller owns the record it hands in.
//
// No busy word.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/nav_records.h"
#include "kit/le_bytes.h"

// The label's tail. The car's label is its speed text: at most three
// characters and a NUL (bytes 0-3), so bytes 4-15 are never text, in every
// copy of the record; they carry what the record has no field for:
//   4-5   PDOP, uint16 hundredths (0: none sent)
//   6-7   VDOP, uint16 hundredths
//   8-12  the satellites used in the fix: bit k of byte 8 + k / 8 for the
//         table's entry k (36 entries)
//   13    fix mode of the receiver's GSA: 0 none sent, 1 no fix, 2 2D, 3 3D
//   14-15 the speed, uint16 hundredths of km/h; it counts only while it
//         rounds to the whole km/h of `speed` (a writer that sets `speed`
//         alone, as the simulation does, leaves it out of step and so unused)
inline constexpr int32_t kGpsTailPdop = 4;
inline constexpr int32_t kGpsTailVdop = 6;
inline constexpr int32_t kGpsTailUsed = 8;
inline constexpr int32_t kGpsTailFixMode = 13;
inline constexpr int32_t kGpsTailSpeed = 14;
inline constexpr double kGpsTailHundredths = 100.0;

inline void GpsTail_PutU16(GpsRecord* gps, int32_t at, double value) {
  const double v = std::clamp(std::round(value * kGpsTailHundredths), 0.0, 65535.0);
  kit::StoreLeU16(reinterpret_cast<uint8_t*>(gps->label + at), static_cast<uint16_t>(v));
}
inline double GpsTail_U16(const GpsRecord& gps, int32_t at) {
  return kit::LoadLeU16(reinterpret_cast<const uint8_t*>(gps.label + at)) / kGpsTailHundredths;
}

// The speed in km/h at the resolution it was received with: `speed`
// (whole km/h) refined by the tail when the two agree.
inline void GpsRecord_SetSpeed(GpsRecord* gps, double kmh) {
  gps->speed = static_cast<int16_t>(std::lround(kmh));
  GpsTail_PutU16(gps, kGpsTailSpeed, kmh);
}
inline double GpsRecord_SpeedKmh(const GpsRecord& gps) {
  const double fine = GpsTail_U16(gps, kGpsTailSpeed);
  return std::lround(fine) == gps.speed ? fine : static_cast<double>(gps.speed);
}

inline bool GpsRecord_SatelliteUsed(const GpsRecord& gps, int32_t entry) {
  if (entry < 0 || entry >= 36) return false;
  return (static_cast<uint8_t>(gps.label[kGpsTailUsed + entry / 8]) >> (entry % 8)) & 1;
}
inline void GpsRecord_MarkUsed(GpsRecord* gps, int32_t entry, bool used) {
  if (entry < 0 || entry >= 36) return;
  auto bits = static_cast<uint8_t>(gps->label[kGpsTailUsed + entry / 8]);
  const auto bit = static_cast<uint8_t>(1u << (entry % 8));
  bits = used ? static_cast<uint8_t>(bits | bit) : static_cast<uint8_t>(bits & ~bit);
  gps->label[kGpsTailUsed + entry / 8] = static_cast<char>(bits);
}
