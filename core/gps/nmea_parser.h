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
int32_t Nmea_ParseGga(NmeaParser* parser, const char* sentence, int32_t length, GpsRecord* gps);
// "$GPGSV,", one message of a set: the satellites with a signal strength go
// into the record's table; at the set's last message the table's count is
// the set's. Returns 0.
int32_t Nmea_ParseGsv(NmeaParser* parser, const char* sentence, int32_t length, GpsRecord* gps);
