// The NMEA scanner of the serial sources: cuts "$...*hh\r\n" sentences out
// of the poll's receive buffer and hands GGA, RMC, VTG and GSV to the core's
// parsers; then merges the satellites the poll reported into the record's
// 36-slot table, aging out the ones no longer heard.
//
// A serial line garbles bytes, so every sentence goes to the parser with its
// two checksum digits inside the length it may read: the core takes only a
// sentence whose checksum matches.
//
// Threads: the shell's worker thread (the poll) only.
#pragma once

#include <cstdint>

struct GpsLinkState;
struct GpsRecord;
struct NavCoreContext;

// Bytes kept after a scan without a sentence end: more means garbage.
inline constexpr int32_t kNmeaKeepMax = 256;
// Polls after which a satellite no longer reported leaves its slot (about
// three minutes), and polls without any satellite after which the table empties.
inline constexpr int32_t kSatelliteAgeMax = 600;
inline constexpr int32_t kNoSatellitePollsMax = 20;

// Scans link->buffer (link->fill bytes): every complete sentence is
// dispatched and removed with what came before it; *newData is set when a
// parser took one. Ends with GpsLink_AgeSatellites.
void GpsLink_ScanNmea(NavCoreContext* context, GpsLinkState* link, int32_t* newData);
// Merges the satellites of `scratch` (its in-view count of them, at most 36,
// PRNs above 0 only) into the record's table.
void GpsLink_AgeSatellites(GpsLinkState* link, GpsRecord* gps, const GpsRecord& scratch);
