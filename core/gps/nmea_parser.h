// The NMEA parsers: RMC, VTG, GGA and GSV sentences written into the
// GpsRecord, the one record of the car's GPS state. The parsers only write
// the fields of the sentence in hand, so a field keeps its last value until
// a sentence brings it again. RMC also keeps the system clock in step with
// the GPS time, at a pace the caller sets; times and dates that cannot be
// (hour 99, month 13, 30 February) are never stored and never set.
//
// A sentence that carries a checksum is parsed only when it matches: one
// that fails is dropped whole (0, nothing written).
//
// The fix follows the sentence that brought its position: a GGA sets the
// record's time of day from its own time (the date of the last RMC, moved
// on a day when the time passed midnight), and a GGA that names a fix
// quality but uses no satellite is no fix (as gpsd reads it). A GSV message
// that does not follow the one before it in its set (a message lost or
// repeated) starts the table over, so no satellite is listed twice.
//
// Threads: the shell's worker or serial-reader thread calls the parsers;
// they write the record without a lock while the per-fix update and the
// drawing read it on other threads. The parser record keeps the state of
// the GSV set being read and the clock's pace; one thread parses at a time.
#pragma once

#include <cstdint>

#include "core/nav_records.h"

// The navigator's record of the parsers (NavContext::nmea).
struct NmeaParser {
  NavContext* context;    // may be null: no simulation then
  int32_t clockCounter;   // RMC sentences until the clock is set; 80 at creation
  int32_t gsvMessages;    // messages of the current GSV set
  int32_t gsvMessage;     // the current message's number
  int32_t gsvEntered;     // satellites entered in the current set
  // Beyond the device's record: whether the last RMC or VTG sentence set
  // the course (a course it did not take is the one held from before).
  int32_t courseTaken;
};

inline constexpr int32_t kNmeaClockCountdown = 80;
inline constexpr int32_t kNmeaSatellitesMax = 36;
inline constexpr int32_t kNmeaConfidenceMax = 10;

// Null when memory runs out.
NmeaParser* NmeaParser_Create(NavContext* context);
void NmeaParser_Free(NmeaParser* parser);

// "$GPRMC," (or "$GPVTG,", handed on to the VTG parser): 1 for those, 0 for
// any other sentence and for one whose checksum fails. `clockInterval` is
// the number of RMC sentences between two settings of the clock.
int32_t Nmea_ParseRmc(NmeaParser* parser, const char* sentence, int32_t length, GpsRecord* gps,
                      int32_t clockInterval);
// "$GPVTG,": 1, or 0 for another sentence or a failed checksum.
int32_t Nmea_ParseVtg(NmeaParser* parser, const char* sentence, int32_t length, GpsRecord* gps);
// "$GPGGA,": 1 when the sentence reached the satellites-used field, else 0.
// A valid time of a sentence whose position was stored becomes the
// record's time of day.
int32_t Nmea_ParseGga(NmeaParser* parser, const char* sentence, int32_t length, GpsRecord* gps);
// "$GPGSV,", one message of a set: the satellites with a signal strength go
// into the record's table; at the set's last message the table's count is
// the set's. A message other than the next of the set in hand starts the
// table over. Returns 0.
int32_t Nmea_ParseGsv(NmeaParser* parser, const char* sentence, int32_t length, GpsRecord* gps);
