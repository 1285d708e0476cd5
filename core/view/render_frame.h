// One frame of a map view into its back buffer, on the thread drawing it:
// the surroundings of the overview map, then the layers in pass order
// (render_passes.h) of the view's map and of every other open region map
// whose cell the frame covers (so that a view at a border, or where four
// maps meet, is whole), with the host's layer hooks around them. One view
// draws at a time in the process.
//
// A map that also holds copies of its neighbours' features near its border
// (a margin) draws them only while their own map is not among the frame's:
// each feature is drawn once, by the map whose cell holds its middle.
//
// The overlay labels (the road names laid while the roads were drawn) come
// after the areas and roads. With a style list, the point layers it lists
// before its last road layer (the places of a map's style) draw before the
// overlay labels: their markers and names reserve their room first and road
// names, which have other pieces of their roads to go to, give way; the
// point layers listed after it draw after the road names.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"

struct MapView;
struct FrameMaps;

// Frame phases of `progress`.
inline constexpr int32_t kProgressAreas = 10000;
inline constexpr int32_t kProgressRoadHooks = 20000;
inline constexpr int32_t kProgressOverlays = 30000;
inline constexpr int32_t kProgressAreaSecond = 40000;
inline constexpr int32_t kProgressPoints = 50000;

// Layer-hook kinds.
inline constexpr int32_t kHookArea = 1;
inline constexpr int32_t kHookRoad = 2;
inline constexpr int32_t kHookPoint = 3;
inline constexpr int32_t kHookOverlays = 4;

// One frame into the back buffer.
void Render_DrawFrame(MapView* view);

// The maps a frame of the view draws: the view's map first (taken by the
// render request), then the open region maps (not the overview) of its
// projection whose catalogue box meets the frame's visible box, in
// map-table order, at most kFrameMapsMax, each taken for the frame (its
// idle BusyState word set to 1). Clones draw their own map alone. Returns
// the count, 0 without a map.
int32_t Render_TakeFrameMaps(MapView* view, FrameMaps* out);
// Gives the maps taken back: each BusyState word as it was.
void Render_GiveFrameMaps(const FrameMaps* maps);

// Whether a feature of `map` centred at (x, y) lies outside the map's own
// cell and inside that of another map the frame draws (which draws it).
bool Render_DrawnByAnother(const MapView* view, const MapContext* map, float x, float y);

// Calls the DrawState's draw-layer callback, when set and the view is not a
// clone, as hook(&context words, view, kind, layer, phase, back-buffer DC,
// requested scale). Kinds: 1 area, 2 road, 3 point, 4 overlays; phase 0
// before, 1 after.
void Render_CallHook(MapView* view, int32_t kind, int32_t layer, int32_t phase);
