// The NMEA parsers: RMC, VTG, GGA, GSA and GSV sentences written into the
// GpsRecord, the one record of the car's GPS state. The parsers take every
// talker of core/nmea_talker.h ("$GPRMC," as well as "$GNRMC,", "$GLGSV,",
// "$GBGSV," ...). They only write the fields of the sentence in hand, so a
// field keeps its last value until a sentence brings it again. RMC also
// keeps the system clock in step with the GPS time, at a pace the caller
// sets; times and dates that cannot be (hour 99, month 13, 30 February) are
// never stored and never set.
//
// A sentence that carries a checksum is parsed only when it matches: one
// that fails is dropped whole (0, nothing written).
//
// The fix follows the sentence that brought its position: a GGA sets the
// record's time of day from its own time (the date of the last RMC, moved
// on a day when the time passed midnight), and a GGA that names a fix
// quality but uses no satellite is no fix (as gpsd reads it). The
// satellites used of one epoch add up over the systems' GGA sentences (a
// "$GN" one counts them all).
//
// Satellites: each system sends a GSV set of its own. A set is read into
// the parser record and reaches the GPS record only whole, at its last
// message: the record's table is then every system's last whole set, in the
// order of the systems, so a satellite a whole set leaves out (or lists
// without a signal strength) is gone at once, and a set with a message lost
// or repeated changes nothing. Satellites are numbered as gpsd numbers them:
// GPS and SBAS as sent, GLONASS 65-96, Galileo 301-336, BeiDou 401-463.
//
// Threads: the shell's worker or serial-reader thread calls the parsers;
// they write the record without a lock while the per-fix update and the
// drawing read it on other threads. The parser record keeps the state of
// the GSV sets being read and the clock's pace; one thread parses at a time.
#pragma once

#include <cstdint>

#include "core/nav_records.h"
#include "core/nmea_talker.h"

inline constexpr int32_t kNmeaSatellitesMax = 36;
// Satellites one GSA names, and those of an epoch's GSA sentences together.
inline constexpr int32_t kNmeaGsaPrns = 12;
inline constexpr int32_t kNmeaGsaUsedMax = 64;

// One system's GSV sets: the set being read and the last whole one.
struct NmeaSkySet {
  int32_t messages;  // of the set being read
  int32_t message;   // the last message read of it
  int32_t entered;   // satellites entered from it
  int32_t setsSince; // whole sets of other systems since this one's last
  int32_t heard;     // satellites of the last whole set
  SatelliteInfo reading[kNmeaSatellitesMax];
  SatelliteInfo whole[kNmeaSatellitesMax];
};

// The navigator's record of the parsers (NavContext::nmea).
struct NmeaParser {
  NavContext* context;    // may be null: no simulation then
  int32_t clockCounter;   // RMC sentences until the clock is set; 80 at creation
  int32_t gsvMessages;    // messages of the GSV set last read (any system)
  int32_t gsvMessage;     // the number of its last message
  int32_t gsvEntered;     // satellites entered from it
  // Beyond the device's record: whether the last RMC or VTG sentence set
  // the course (a course it did not take is the one held from before).
  int32_t courseTaken;
  // Whether the last GSV message ended a whole set that reached the record.
  int32_t gsvSetDone;
  // Whether an RMC brought a date: until then a GGA's time has no date.
  int32_t dateTaken;
  // Satellites used per system in the GGA sentences of one epoch.
  int32_t ggaSecond;  // the epoch's time of day in seconds; -1 before any
  int32_t ggaUsed[kNmeaSystems];
  NmeaSkySet sky[kNmeaSystems];
  // The satellites used of the GSA sentences in hand: the sentences of one
  // epoch come one after another (one per system), and the first GSA
  // after any other sentence starts the list over.
  int32_t gsaRun;  // whether the last sentence parsed was a GSA
  int32_t gsaUsedCount;
  int32_t gsaUsed[kNmeaGsaUsedMax];
};

inline constexpr int32_t kNmeaClockCountdown = 80;
inline constexpr int32_t kNmeaConfidenceMax = 10;

// Null when memory runs out.
NmeaParser* NmeaParser_Create(NavContext* context);
void NmeaParser_Free(NmeaParser* parser);

// "$GPRMC," (or "$GPVTG," and "$GPGSA,", handed on to their parsers; any
// talker): 1 for RMC and VTG, 0 for a GSA, for any other sentence and for
// one whose checksum fails. `clockInterval` is
// the number of RMC sentences between two settings of the clock.
int32_t Nmea_ParseRmc(NmeaParser* parser, const char* sentence, int32_t length, GpsRecord* gps,
                      int32_t clockInterval);
// "$GPVTG," (any talker): 1, or 0 for another sentence or a failed checksum.
int32_t Nmea_ParseVtg(NmeaParser* parser, const char* sentence, int32_t length, GpsRecord* gps);
// "$GPGSA," (any talker): the receiver's fix mode, its dilutions of
// precision (HDOP into the record's field, PDOP and VDOP into its label's
// tail) and the satellites used, marked in the record's table. Returns 0:
// it brings no fix of its own.
int32_t Nmea_ParseGsa(NmeaParser* parser, const char* sentence, int32_t length, GpsRecord* gps);
// "$GPGGA," (any talker): 1 when the sentence reached the satellites-used field, else 0.
// A valid time of a sentence whose position was stored becomes the
// record's time of day.
int32_t Nmea_ParseGga(NmeaParser* parser, const char* sentence, int32_t length, GpsRecord* gps);
// "$GPGSV," (any talker), one message of a system's set: the satellites
// with a signal strength are read; at the set's last message, when the set
// came whole from its first message, the record's table becomes every
// system's last whole set and its count their number. A message other than
// the next of the set in hand starts that system's set over. Returns 0.
int32_t Nmea_ParseGsv(NmeaParser* parser, const char* sentence, int32_t length, GpsRecord* gps);
