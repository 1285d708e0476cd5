// The drawing passes the frame renderer calls, as a table of functions: the
// style, layer and label modules fill it in and install it; a pass whose
// entry is null draws nothing. Tests install passes of their own.
//
// Every pass runs on the thread drawing the frame (the view's render thread,
// or the caller's for MapView_RenderSync), one frame at a time process-wide,
// and reads the view's `requested` geometry. Passes over a map check the
// draw level themselves between tiles and features.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"

struct MapView;
struct LayerStyle;
struct StyleBlock;

struct RenderPasses {
  // Loads the view's style list, style block and icon sets (the style
  // number and folder of MapView_Attach). 1 loaded, 0 without a map.
  int32_t (*loadStyles)(MapView* view, int32_t styleNumber, const char* styleDir);
  // One area layer (0-49) of the map. `style`, when given, replaces the
  // style block the map would be drawn with, for this call only.
  void (*areaLayer)(MapView* view, MapHandle map, int32_t layer, const StyleBlock* style);
  // One road layer; pass 0 draws nothing. `labelStyle` may be null.
  void (*roadLayer)(MapView* view, MapHandle map, int32_t layer, int32_t pass,
                    const LayerStyle* labelStyle, int32_t depth);
  // One point layer; adds the points drawn to *drawn.
  void (*poiLayer)(MapView* view, MapHandle map, int32_t layer, int32_t* drawn);
  // The second area pass (draws nothing today).
  void (*areaSecondPass)(MapView* view, MapHandle map, int32_t layer);
  // The overlay labels of the frame.
  void (*overlays)(MapView* view);
};

// The installed table (never null; all entries null before any install).
const RenderPasses* RenderPasses_Get();
// Installs a table (copied); null installs the empty table.
void RenderPasses_Install(const RenderPasses* passes);

// Calls the DrawState's draw-layer callback, when set and the view is not a
// clone, as hook(&context words, view, kind, layer, phase, back-buffer DC,
// requested scale). Kinds: 1 area, 2 road, 3 point, 4 overlays; phase 0
// before, 1 after. Implemented by the frame renderer.
void Render_CallHook(MapView* view, int32_t kind, int32_t layer, int32_t phase);

// Sets the visible flag of every tile of the map from an exact overlap test
// of the tile's rotated rectangle with the view's window (frame geometry of
// `requested`). Implemented with the view transforms.
void Render_SelectTiles(MapView* view, MapHandle map);
