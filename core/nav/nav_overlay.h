// Slot 9: the navigator's overlay of a device context: the route, then a
// shown track as one polyline on the main view. The pen and brush it
// selects into the context for the track are restored and deleted after.
// Threads: the caller's (a paint or frame hook).
//
// No busy word: it reads the route and the track as they stand.
#pragma once

#include <cstdint>

#include "core/nav_records.h"
#include "platform/win_types.h"

// Track drawing: the pen width (the route-line file's trace line gives the
// colours), the line width and the style and kind handed to the polyline.
inline constexpr int kTrackPenWidth = 6;
inline constexpr int kTrackPenWidthFlat = 0;  // on a perspective view
inline constexpr int32_t kTrackLineWidth = 8;
inline constexpr intptr_t kTrackLineStyle = 16;
inline constexpr intptr_t kTrackLineKind = 301;

// `pair` is the shell's {5002, NavContext}. Returns 1.
int32_t Nav_DrawRouteOverlay(const CallbackPair* pair, HDC dc, double scale);
// The track's line width at a scale: 8, or (int)(scale x 8 + 0.5) + 1 once
// (int)(scale x 8) exceeds 8.
int32_t Nav_TrackLineWidth(double scale);
