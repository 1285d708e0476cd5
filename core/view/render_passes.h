// The drawing passes the frame renderer calls, the text output the render
// thread writes with and the route wing's part of a render request, as a
// table of functions: the view wing draws through it without knowing the
// modules that draw. The core's composition root fills it in from the
// style, layer, label, text and route modules and installs it; an entry
// that is null draws (or does) nothing. Tests install passes of their own.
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
  // Text over a surface of the view (the engine's status text after a
  // present) by the text output of the view's engine: 8-bit text in the map
  // code page, as TextOut_Draw takes it.
  int32_t (*text)(MapView* view, HDC dc, const char* text, int32_t byteCount, RECT* rect,
                  UINT flags, int32_t pixelSize, COLORREF colour, intptr_t extra);
  // Replaces the engine's pinyin table (the search's) by the file `folder`
  // + `name`, a plain file or a package entry; a missing or unreadable file
  // leaves it as it was. 1 loaded.
  int32_t (*loadPinyin)(MapEngine* engine, const char* folder, const char* name);

  // The route wing's part of a render request. Whether the engine's
  // cross-map cost data is ready (a route across maps may have legs that
  // carry estimates).
  int32_t (*crossMapReady)(const MapEngine* engine);
  // Details the estimated legs of the last route across maps that run
  // through the map (Route_ExpandLegsInMap, which posts map events 3 and 4
  // around each leg). `inFrame`: the caller holds the engine's BusyState as
  // a frame does. The legs detailed, 0 none, -1 when a word was taken.
  int32_t (*expandLegs)(MapHandle map, bool inFrame);
  // Releases the map's working routing regions (their node, junction and
  // turn data; both region numbers -1). The caller holds the engine's
  // BusyState and the map's.
  void (*releaseRegions)(MapContext* map);
};

// The installed table (never null; all entries null before any install).
const RenderPasses* RenderPasses_Get();
// Installs a table (copied); null installs the empty table.
void RenderPasses_Install(const RenderPasses* passes);
