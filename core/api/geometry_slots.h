// The base API slots of the plane geometry: the callout outline (slot 43)
// and the corners of an arrow head (slot 121).
//
// Threads: the caller's; no busy word (the results go to the caller's
// buffers).
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"
#include "core/nav_records.h"
#include "platform/win_types.h"

// Slot 43: the outline of a callout balloon over `rect` whose pointer of
// width `size` reaches the anchor (kit::Geom_CalloutOutline). *points
// receives the calling thread's own buffer of up to eight points, valid until
// that thread's next call; threads never overwrite each other's. Returns the
// point count, -1 for an anchor inside the rectangle or no rectangle. The
// engine is not used.
int32_t Geom_CalloutOutline(MapEngine* engine, int32_t anchorX, int32_t anchorY, const RECT* rect,
                            int32_t size, POINT** points);

// Slot 121: the four corners of an arrow head turned by a sine and cosine
// about (cx, cy) (kit::Geom_ArrowHeadCorners). Returns 1.
int32_t Geo_ArrowHeadCorners(void* ignored, float cx, float cy, MapPointF* corners, float tip,
                             float notch, float wing, float halfWidth, float sine, float cosine);
