// The engine's drawing state: its defaults, the back buffer (a 16-bit
// top-down DIB section 8 pixels wider and higher than the back-buffer size,
// with two memory device contexts) and the map-event callback.
//
// Threads: the shell writes the drawing state before the engine starts
// (slots 31 and 32 on the host's thread) and the map-event callback after;
// render threads read it and draw into the back buffer one frame at a time
// in the process (render_thread.h), so it has no busy word of its own.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"

inline constexpr char kDefaultBaseMap[] = "00000001";
inline constexpr int32_t kDefaultCodePage = 936;
inline constexpr int kBackBufferMargin = 8;
inline constexpr int32_t kBackBufferMax = 8192;  // pixels each way

// Map-event codes the core reports.
enum MapEventCode : int32_t {
  MAPEV_CODE_PAGE = 1,
  MAPEV_VIEW = 2,
  MAPEV_AREAS = 5,
  MAPEV_ROADS = 6,
  MAPEV_POINTS = 7,
};

// Clears both callbacks; code page 936, base map "00000001", the wait
// cursor, no device contexts or back buffer, the float 6.0.
void DrawState_Defaults(DrawState* draw);
// Replaces the two memory device contexts (transparent background) and the
// back buffer: width + 8 by height + 8 pixels, 16 bits, masks 0xF800,
// 0x07E0, 0x001F, top-down. Returns 1, or 0 when one cannot be created or
// the size is negative or above kBackBufferMax.
int32_t MapEngine_CreateBackBuffer(MapEngine* engine);
// Deletes the device contexts and the back buffer, each only when set.
void DrawState_ReleaseBackBuffer(DrawState* draw);
// Calls the map-event function with (&pair, code, phase, value) when one is set.
void MapEvent_Notify(MapEngine* engine, int32_t code, int32_t phase, intptr_t value);
