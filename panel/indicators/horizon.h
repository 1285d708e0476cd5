// The horizon of the 3D map: the sky, cloud and skyline pictures drawn over
// the top of the map ("HORIZON", "HORIZON_YUN", "HORIZON_HOUSE"; "1" after
// the name at night, "_<layer type>" for a map layer type), and the fog
// under the sky: the rows below the sky fade from the sky's last row into
// the map.
//
// Threads: the window thread (the panel's paint).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Reloads the three pictures for the view's day or night and layer type.
void Oprt_LoadHorizon();
void Oprt_FreeHorizon();
// Per paint while the map is 3D: the pictures, then the fog; 1.
int32_t Oprt_DrawHorizon(HDC dc);
// The fog: `rows` rows (64 when 0 or less) below row `bottom` - 1 of the
// DIB section selected into `dc`, between columns `left` and `right`, mixed
// from that row's colour into the map. Rows and columns are kept inside the
// bitmap. 1 when it ran, 0 without a DIB section or a row to start from.
int32_t Oprt_DrawFog(HDC dc, int32_t left, int32_t right, int32_t bottom, int32_t rows);
