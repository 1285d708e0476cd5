// Clipping of segments to a square around the origin, so that pixel walks
// over far-away coordinates stay short and their arithmetic small.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

namespace kit {

// Walks of lines and edges: every surface lies well inside this square.
constexpr int64_t kWalkLimit = int64_t{1} << 20;

// Leaves the segment as it is when both ends lie in [-limit, limit);
// otherwise cuts it to that square (ends rounded to the nearest pixel).
// False when nothing of it lies inside.
bool Gfx_ClipSegment(int64_t* x0, int64_t* y0, int64_t* x1, int64_t* y1, int64_t limit);

}  // namespace kit
