// The GpsRecord's values at the navigator's start, before any sentence came:
// no fix yet ('V', no satellite count), the car's moving-object look (a
// trail of one point, the label "xx", a blue marker with white text), and
// the system time as the last UTC time.
//
// Threads: called while the navigator is made, before any other thread
// sees the record.
//
// No busy word: nothing else reads the record yet.
#pragma once

#include "core/nav_records.h"

// Writes the defaults over a zero-filled record.
void GpsRecord_Defaults(GpsRecord* gps);
