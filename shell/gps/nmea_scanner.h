// The NMEA scanner of the serial sources: cuts "$...*hh" sentences ended by
// CR LF, CR or LF alone out of the poll's receive buffer and hands GGA, RMC,
// VTG and GSV of every talker the core takes (core/nmea_talker.h) to the
// core's parsers; then merges the satellites the poll reported into the
// record's 36-slot table: a whole sky the parsers published replaces the
// satellites it no longer lists, and satellites no longer heard age out.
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

// The scratch record's satellite count while no whole sky came in a scan.
inline constexpr int32_t kNoWholeSky = -1;

// Zeroes the scratch record of one scan, no whole sky in it yet.
void GpsLink_ClearScratch(GpsRecord* scratch);
// Scans link->buffer (link->fill bytes): every complete sentence is
// dispatched and removed with what came before it; *newData is set when a
// parser took one. Ends with GpsLink_AgeSatellites.
void GpsLink_ScanNmea(NavCoreContext* context, GpsLinkState* link, int32_t* newData);
// Merges the satellites of `scratch` (its in-view count of them, at most 36,
// PRNs above 0 only) into the record's table; when the scan brought a whole
// sky (a count other than kNoWholeSky), the record's satellites it does not
// list leave the table.
void GpsLink_AgeSatellites(GpsLinkState* link, GpsRecord* gps, const GpsRecord& scratch);
