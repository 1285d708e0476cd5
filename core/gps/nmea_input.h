// The base API's NMEA slots: the shell cuts sentences out of what the GPS
// source delivers and hands each to one of them with the navigator's GPS
// record (or a scratch record of the same form). They run the parsers with
// the navigator's parser record.
//
// Threads: the shell's worker or serial-reader thread.
//
// No busy word of its own: one thread parses at a time (nmea_parser.h).
#pragma once

#include <cstdint>

#include "core/nav_records.h"

// slot 64: 1 without parsing while the simulated drive is on; otherwise the
// RMC parser's result (1 for an RMC or VTG sentence, 0 for any other).
int32_t Nmea_InputRmcVtg(NavContext* nav, const char* sentence, int32_t length, GpsRecord* gps,
                         int32_t clockInterval);
// slot 65: 1 when the GGA sentence reached its satellites-used field.
int32_t Nmea_InputGga(NavContext* nav, const char* sentence, int32_t length, GpsRecord* gps);
// slot 66: one GSV message; 0.
int32_t Nmea_InputGsv(NavContext* nav, const char* sentence, int32_t length, GpsRecord* gps);
