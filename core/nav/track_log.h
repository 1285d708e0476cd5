// Track logs ".tce": while recording is on, every fix that moved the car far
// enough appends the car's position to a file named after the start's date
// and time (UTC) in the track folder; a loaded track file is converted to
// map units into the route's point area and shown as one polyline.
//
// File: 12-byte records, little-endian, no header: f32 longitude, f32
// latitude (degrees, the car position after the datum step), i32 0.
//
// Threads: recording is switched and tracks are loaded on the window
// thread, records are appended by the per-fix update; the open file is
// exchanged atomically. A load holds the navigation word (code 9), since
// it overwrites the route's points, and is refused during a simulated drive.
#pragma once

#include <cstdint>

#include "core/nav_records.h"

inline constexpr int32_t kTrackRecordBytes = 12;
inline constexpr int32_t kTrackMaxRecords = 24576;  // a longer file is cut there
inline constexpr int32_t kTrackMaxBytes = kTrackMaxRecords * kTrackRecordBytes;
// A fix is logged when |dlon| + |dlat| from the last logged one reaches this.
inline constexpr double kTrackMinStep = 0.0003;

// Slot 117: closes the open track file; with `on`, opens a new one named
// "T<yyyymmddhhmmss>.tce" (UTC) in the track folder and hides a shown
// track. A file of that name (a recording started in the same second) is
// appended to, not replaced. Returns the recording flag after the call (0
// when the file cannot be made).
int32_t Track_Record(NavContext* nav, int32_t on);
// Per fix: with status 'A', no simulated drive, recording on and a file
// open, logs the car's position when it is a real position and has moved
// far enough since the last logged one.
void TrackLog_Append(NavContext* nav);
// Slot 69: drops the route and recording, then reads the file (8-bit path
// in the map code page) into the route's point area: the records with real
// positions, converted to map units of the current map, become the shown
// track; the view is centred on the first. Posts NavEvent 20 before and 21
// after. 1 when points were loaded; 0 (no points) when the file does not
// open, is empty or not whole records, or holds no usable position, and
// when a simulated drive runs (then nothing changes and nothing is posted).
int32_t Track_Load(NavContext* nav, const char* path);
// Closes the open track file (the navigator's end).
void TrackLog_Close(TrackState* track);
