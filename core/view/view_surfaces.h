// The three drawing surfaces of a map view: the back buffer the frames are
// drawn into (with a depth plane), the screen surface presents are composed
// in, and the presentation surface that holds the last committed frame.
//
// Threads: made and freed with the view (its creator's thread, while the
// render thread is not running); the render thread draws into the back
// buffer and commits into the presentation surface, and the window's
// thread presents from it when it paints (render_thread.h).
#pragma once

#include <cstdint>

struct MapView;

// The surfaces: back buffer (width + margin x) x (height + margin y) with a
// depth plane, screen surface width x height, presentation surface of the
// back-buffer size; each DIB selected into a memory DC of its own. The old
// surfaces are freed first. 1, or 0 when one cannot be made (none is left).
int32_t MapView_CreateSurfaces(MapView* view, int32_t width, int32_t height, int32_t marginX,
                               int32_t marginY);
void MapView_FreeSurfaces(MapView* view);
