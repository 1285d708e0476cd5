// The map engine context: data directory, drawing state, the catalogue of
// region maps, the tables of open maps and views, and the per-engine records
// of the other modules.
//
// Threads: the thread that loads the core makes and frees the engine (the
// composition root, api/engine_setup.h) while no other thread of the core
// runs; then the host's thread (base API slots), each view's render thread,
// the navigation worker, the planning (on the worker's or the host's thread)
// and the shell's GPS processing use it. Which word guards what:
//  - `busy`, the engine's BusyState: 1 a frame is drawn (render thread),
//    2 a route is planned, 3 a road match, 4 the junction cache, 5 the map
//    under a point, 6 a map is selected for a view, 7 map tables are loaded;
//    taken by atomic test-and-set (kit::BusyState_*), one holder at a time;
//  - `archiveBusy`: the map archive (`archive`) for a whole select-seek-read
//    sequence (MapArchiveLock, map_member.h);
//  - the handle's `mapTableBusy`: the slots of `maps` (read atomically,
//    MapHandle_Context); its `activationBusy`: which map's area and point
//    tables `fastMap` holds, and lending the buffer to planning;
//  - `planningThrottle`, `loadingThrottle`, `searchThrottle` and
//    `renderThrottle`: atomic words the planner, the table loader and the
//    search raise and the render thread and the worker read to back off;
//  - `viewRequests[1]` and `spare[0]`: the pending view request, published
//    and read whole through view_request.h;
//  - `pool` has its own lock (mem_pool.h);
//  - `dataDir`, `mode`, `draw` and the catalogue's folders are written by the
//    shell before the engine starts (slots 31, 32) and only read after;
//    `catalog->currentIndex` and `currentMap` change under the navigator's
//    BusyState (region switching, simulation) and are read without a word.
#pragma once

#include <cstdint>

#include "core/nav_records.h"
#include "platform/win_types.h"

namespace kit {
struct CodePageTable;
struct DibHeader;
struct DotFontSet;
struct FontEngine;
struct Geodesy;
struct PathPair;
struct PkgArchive;
}  // namespace kit
struct NavContext;
struct MapContext;
struct MapView;
struct FastMapRecord;
struct CrossMapState;
struct MatchArea;
struct MemPool;
struct KeyedIndexCache;
struct RouteEngine;
struct TextOut;
struct MotionState;
struct MovingObjectList;
struct PinyinTable;
struct MapEngineHandle;
struct FeaturePolyline;

// A map handle is the address of the engine's slot that holds the map.
typedef MapContext** MapHandle;

// Map-event callback: fn(&pair, code, phase, value); the result is not used.
typedef intptr_t (*MapEventFn)(CallbackPair* pair, int32_t code, int32_t phase, intptr_t value);
// Draw-layer callback: fn(&two context words, view, kind, layer, phase, back-buffer DC,
// scale). Kind 1 area, 2 road, 3 point, 4 overlays; phase 0 before, 1 after.
typedef intptr_t (*DrawLayerFn)(void** context, MapView* view, int32_t kind, int32_t layer,
                                int32_t phase, HDC dc, double scale);
// Hooks of a frame: frameHook(user, back-buffer DC, scale) on the render
// thread after a frame; paintHook(user, screen DC, scale) after presenting.
typedef intptr_t (*FrameHookFn)(void* user, HDC dc, double scale);
typedef intptr_t (*PaintHookFn)(void* user, HDC dc, double scale);

constexpr int kMapSlots = 128;
constexpr int kCatalogEntries = 3073;
constexpr int kRenderWorkBuffer = 40964;

// The engine's drawing state; the shell writes several of its fields.
struct DrawState {
  int32_t codePage;       // 936 by default
  char baseMapName[12];   // "00000001" by default
  HCURSOR waitCursor;
  HDC memoryDc[2];
  HBITMAP backBuffer;     // DIB section
  float six;              // 6.0
  MapEventFn mapEventFn;  // written by the shell after the engine starts
  CallbackPair mapEventPair;  // {5004, context}
  DrawLayerFn drawLayerFn;
  void* drawLayerContext[2];
  uint8_t reserved[64];
  LOGFONTW labelFont;   // overlay labels; the renderer writes the rotation into its escapement
  LOGFONTW secondFont;
  char codePagePath2[64];  // the skin folder's "MyCodePage.T"
  int32_t codePageVariant;
  char skinFolder[64];          // skin and voice folder name
  int32_t drawMode;             // 2 at creation
  kit::DotFontSet* dotFonts;    // loaded by the shell
  int32_t backWidth;            // written by the shell before the engine starts
  int32_t backHeight;
  kit::FontEngine* fontEngine;  // opened by the shell
};

struct RegionEntry {
  char name[12];
  int32_t extent;
  float box[4];  // min x, min y, max x, max y
};
static_assert(sizeof(RegionEntry) == 32);

// The catalogue of region maps and the folders the shell writes.
struct MapCatalog {
  char installDir[64];
  char startMarkerDir[64];
  char baseDir[64];
  char mapDir[64];
  char secondMapDir[64];
  MapContext** currentMap;  // map handle of the current region map
  RegionEntry entries[kCatalogEntries];
  int32_t firstKindCount;
  int32_t secondKindCount;
  int32_t currentIndex;  // -1 for none
  float scaleLimit;      // 20.0
  int32_t reserved[7];
  int32_t startWords[2];  // cleared by the shell at start
  int32_t ready;
};

// Entries of both kinds, at most the catalogue's room.
inline int32_t MapCatalog_Count(const MapCatalog* c) {
  const int64_t total = static_cast<int64_t>(c->firstKindCount > 0 ? c->firstKindCount : 0) +
                        (c->secondKindCount > 0 ? c->secondKindCount : 0);
  return static_cast<int32_t>(total < kCatalogEntries ? total : kCatalogEntries);
}

// Two view requests of eight words (the second is the navigator's pending
// one) and two spare words.
struct ViewRequest {
  MapView* view;
  intptr_t type, a, b, c, p, fn, d;
};

// The arrow shown over the map while the pen drags it (the panel's
// "RoavelOprt_MoveMap_Arrow_A"): a horizontal strip of square frames, frame
// k pointing k steps of 360 / frames degrees clockwise from up (a single
// frame stands for every direction), white transparent. The panel loads and
// frees it on the window thread, where pointer drags also run; null while
// none is loaded.
struct DragArrowImage {
  kit::DibHeader* header;
  HBITMAP bitmap;
};

struct MapEngine {
  NavContext* nav;
  char* statusText;
  char dataDir[128];
  int32_t mode;  // written by the shell; 1 accepts the saved view unchecked
  int32_t busy;  // engine BusyState
  DrawState* draw;
  FastMapRecord* fastMap;
  MapCatalog* catalog;
  CrossMapState* crossMap;
  MatchArea* matchArea;
  ViewRequest* viewRequests;  // two
  intptr_t spare[2];  // [0]: the pending request's publication count (view_request.h)
  kit::PkgArchive* archive;  // the one archive the map members are read through
  MemPool* pool;
  kit::CodePageTable* codePage;
  MapEngineHandle* handle;
  kit::Geodesy* geodesy;
  KeyedIndexCache* keyedIndex;
  RouteEngine* routeEngine;
  TextOut* textOut;
  MotionState* motion;
  MovingObjectList* movingObjects;
  kit::PathPair* namePair;
  PinyinTable* pinyin;
  MapContext** maps;  // 128 slots; a map handle is the address of a slot
  MapView** views;    // 128 slots
  FeaturePolyline* workBuffer;  // the renderer's work buffer: the shared decoded polyline
  int32_t planningThrottle;
  int32_t loadingThrottle;
  int32_t searchThrottle;
  int32_t renderThrottle;
  int32_t workerPeriod;  // ms; 0 means 100
  int32_t archiveBusy;   // held for a whole select-seek-read sequence on the map archive
  float promptLeadTime;  // s, 3.0: the guidance takes the distance driven in it off the next maneuver's
  DragArrowImage dragArrow;  // loaded by the panel
};

struct MapEngineHandle {
  MapEngine* engine;
  int32_t mapTableBusy;
  int32_t activationBusy;
};

// The engine is made and freed by the core's composition root
// (api/engine_setup.h), which also closes it (slot 18).

// Slot 31: copies the path (at most 127 characters) into the data
// directory; returns the directory.
char* MapEngine_SetDataDir(MapEngine* engine, const char* path);
// Slot 32: the drawing state's defaults and the back buffer. Returns 1.
int32_t MapEngine_Start(MapEngine* engine);
