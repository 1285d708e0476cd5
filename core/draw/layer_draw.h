// One layer pass of a map view's frame: an area layer (with 3D buildings),
// a road layer (with names and arrows), a point layer (icons, names and 3D
// landmark boxes) and the overlay label pass. Everything draws into the
// view's back buffer on the thread drawing the frame. Layers of the view's overview map (`dataMapCell`) are
// drawn with that map's own default style, all others with the view's.
//
// Road label values of the style block: the ones digit is the label mode
// (2: no name; 4: names along the road; 3 callouts; 6 and 7 marks), the
// tens digit the anchor switch (positive: a name keeps its place from one
// frame to the next), the hundreds the text size in pixels (16 when 0).
#pragma once

#include <cstdint>

#include "core/draw/feature_draw.h"
#include "core/map/map_engine.h"
#include "core/view/map_style.h"

struct MapView;
struct StyleBlock;
struct LayerStyle;

inline constexpr int32_t kAreasPerRun = 128;
inline constexpr int32_t kRoadsPerRun = 2048;  // one more is still drawn
inline constexpr int32_t kRoadNameMax = 31;    // names this long are not drawn
inline constexpr int32_t kRoadTextDefault = 16;
inline constexpr int32_t kRoadTextMax = 48;
inline constexpr int32_t kOverlayScratchHeight = 48;

// The style block a layer of `map` is drawn with.
const StyleBlock* Render_StyleFor(const MapView* view, MapHandle map);

// One area layer (0-49); `style`, when given, replaces the block the map is
// drawn with for this call (the renderer's mask pass).
void Render_AreaLayer(MapView* view, MapHandle map, int32_t layer, const StyleBlock* style);
// A building of `count` outline points (map units) extruded in perspective;
// `index` is the area's place in its run (odd and even areas differ in
// colour).
void Render_Building3D(MapView* view, int32_t count, const kit::PointF* points, int32_t index);
// The renderer's second area pass: nothing to draw.
void Render_AreaSecondPass(MapView* view, MapHandle map, int32_t layer);
// One road layer; pass 0 draws nothing. `labelStyle` gives the label
// colours and the arrows (null: none); `depth` is the depth of the lines.
void Render_RoadLayer(MapView* view, MapHandle map, int32_t layer, int32_t pass,
                      const LayerStyle* labelStyle, int32_t depth);
// One point layer; the points drawn are added to *drawn.
void Render_PoiLayer(MapView* view, MapHandle map, int32_t layer, int32_t* drawn);
// The 3D box of a landmark point of a layer; `index` as for buildings.
void Render_Landmark3D(MapView* view, int32_t layer, int32_t index, float x, float y);

// The overlay labels: rotated names, callouts, marks; they give way to the
// rectangles of the point layers drawn before them.
void Render_Overlays(MapView* view);
