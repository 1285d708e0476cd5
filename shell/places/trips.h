// Trip and trace files: a track log (".TCE") that the core loads and draws,
// and a tour (".TUR"), a text file of way points ("MidP,longitude,latitude,"
// lines) that the shell reads and turns into a route along those points.
// The trip path is the display block's text field the tracks dialog (code
// 304) and the network link write.
//
// Paths keep their case: the file layer finds names without regard to case,
// and the extension is compared the same way. A tour file is read whole
// only up to kTourMaxBytes; way points that are not finite or lie outside
// the longitude and latitude ranges are skipped; at most 500 are used.
//
// Threads: the host's window thread (the panel's commands, the network
// link's sentences).
#pragma once

#include <cstdint>

struct NavCoreContext;

inline constexpr int32_t kTourMaxPoints = 500;
inline constexpr int32_t kTourMaxBytes = 1 << 20;  // a larger tour file is refused
inline constexpr int32_t kTripPathMinChars = 5;    // shorter paths are refused

// Show 0: the shown track is dropped. Show 1: the tracks dialog picks a
// file (its result goes to `dialogResult` when given), which is shown: a
// tour as a route, a track as a line. Returns the shown-trip flag after the
// call (1 only while a track is shown).
int32_t Trip_Open(NavCoreContext* context, int32_t show, int32_t* dialogResult);
// Opens the trip path as it stands (the network link's entry): 1 when it
// was shown (a tour's route or a track), 0 otherwise (the path emptied).
int32_t Trip_OpenPath(NavCoreContext* context);
// Reads a tour and follows it as a route: 1 when a route was built or at
// least the view moved to its first point, -1 when the file cannot be read,
// is too large or holds no usable way point.
int32_t Tour_Read(NavCoreContext* context, const char* path);

// The way points of a tour text (longitude, latitude pairs), at most `max`:
// their count. The text need not end in a zero: `size` bytes are read.
int32_t Tour_ParsePoints(const char* text, int32_t size, float* lonLat, int32_t max);
