// "ShareGpsData": the shared-memory block through which other programs read
// the navigator's GPS record. 1,024 bytes: "ShareGpsData_Ver1.0" and its
// zero at 0, the 748-byte form of the GPS record at 32, the rest zero; a
// named mapping another process opens (a POSIX shared-memory object here).
//
// Threads: made and released on the host's window thread; the GPS poll on
// the worker writes the record. Readers in other processes read without a
// lock, as on the device.
#pragma once

#include <cstdint>

struct GpsRecord;
struct NavCoreState;

inline constexpr uint32_t kShareGpsBytes = 1024;
inline constexpr uint32_t kShareGpsRecordAt = 32;
inline constexpr char kShareGpsHeader[] = "ShareGpsData_Ver1.0";

// Makes the block (or opens the one there is) and writes its header; the
// mapping and the view go into the state. False when it cannot be made.
bool ShareGps_Create(NavCoreState* state);
// Copies the record's 748-byte form to offset 32, when the block exists.
void ShareGps_Write(NavCoreState* state, const GpsRecord& gps);
// Unmaps the view and closes the mapping.
void ShareGps_Release(NavCoreState* state);
