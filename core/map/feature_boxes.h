// The boxes of tile 0's area and road features (LayerTable::boxes), built
// with a cursor over the loaded tables: the renderer skips a feature whose
// box misses the window without decoding it.
//
// Threads: the view's render thread, on the first frame after a map's
// tables were loaded, under the engine's and the map's BusyState 1.
#pragma once

struct MapContext;
struct FeaturePolyline;

// The boxes of tile 0's features, built once per load and only when the map
// has a tile table; `polyline` is the decoding buffer.
void Map_BuildAreaBoxes(MapContext* map, FeaturePolyline* polyline);
void Map_BuildLineBoxes(MapContext* map, FeaturePolyline* polyline);
