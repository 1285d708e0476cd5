// The base API slots of the map data queries and the place searches: what
// each slot checks, waits for and passes on to the search wing (slots 49
// to 51, 71, 73 to 76, 109 to 111), and the engine's start (slot 32) with
// its pinyin table.
//
// Threads: the host's thread; the searches behind the slots run under the
// search cancel word (search_run.h) and read maps under the engine's map
// archive lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/map/map_engine.h"
#include "core/nav_records.h"
#include "core/search_records.h"
#include "kit/obj_id.h"
#include "platform/win_types.h"

inline constexpr char kPinyinFile[] = "GB_PY_2.DAT";

// Slot 32: MapEngine_Start, then the pinyin table "GB_PY_2.DAT" of the data
// directory (a loose file, else the map package's member) read into the
// engine's table through the map archive. Returns 1.
int32_t Api_EngineStart(MapEngine* engine);

// Slot 71: the 12-byte class style entry of the class in the view's style
// block (class / 100 = 1 areas, 2 roads, 3 points; class % 100 the entry,
// 0-49); null for any other class, a null view or a view without a map.
char* Api_ClassStyle(MapView* view, int32_t classCode);
// The feature with the id on the view's map (Feature_FindById: every tile
// without `near`, else the tiles within `halfSize` of it) with its class
// style entry copied in; null when not found, for a null view or a view
// without a map.
FoundFeature* Api_FindFeatureById(MapView* view, const kit::ObjId* id, const MapPointF* near,
                                  float halfSize);
// Slot 49: the feature a search result or a pick names, by the address of
// its id (the ids keyword searches report and picks return), looked for in
// every tile of the view's map, so a feature drawn in one tile and stored
// in another is found; the record's name starts at byte 14. The two words
// after the id are 0 in every call and change nothing. Null as
// Api_FindFeatureById.
FoundFeature* Api_FindFeatureByName(MapView* view, const kit::ObjId* id, intptr_t, intptr_t);
// The engine's pinyin table replaced by the file `folder` + `name` (a
// view's skin copy), read through the map archive: the render passes' hook
// of the style load. 1 loaded; a missing file leaves the table.
int32_t Api_LoadPinyin(MapEngine* engine, const char* folder, const char* name);
// Control code 2: the `count` (1 or 2; 0 counts as 1) nearest named roads
// to the point on every road layer (Road_NearestNamedRoads), the n-th into
// the n-th query of `queries`; `point` is the address of the point (two
// floats, map units), replaced by the foot point on the nearest road. Each
// road's points are copied within the capacity its query gives; a query
// without a road gets an invalid id and no points. The roads found (0 to
// count); 0 for a null view, query or point.
int32_t Api_RoadQuery(MapView* view, intptr_t count, RoadQuery* queries, intptr_t point);
// Slot 50: Pinyin_Match on the engine's table.
int32_t Api_PinyinMatch(MapEngine* engine, const char* typed, const char* name, char* out);
// Slot 51: Search_AreasAtPoint on the handle's map.
int32_t Api_AreasAtPoint(MapHandle map, float x, float y, int32_t maxCount, kit::ObjId* ids,
                         char (*names)[31]);
// Slot 73: without a callback or with a negative layer code stops a running
// search (cancel word 0) and returns 0. Otherwise waits until the catalogue
// is ready, activates the map, sets the cancel word and the engine's
// keyword-search throttle word to 1, converts the keyword to the map code
// page (a buffer of this call) and runs Search_Keyword; clears the throttle
// word and returns 1 (0 without a map).
int32_t Api_KeywordSearch(MapHandle map, const uint8_t* category, KeywordHitFn hit, void* user,
                          const WCHAR* keyword, int32_t layerCode);
// Slot 74: Search_MatchKeywords on the handle's map.
int32_t Api_MatchKeywords(MapHandle map, int32_t partCount, const char* const* parts,
                          const char* name, int32_t nameLength);
// Slot 75: query 600 or 700; 0 for any other code.
int32_t Api_QueryMessage(int32_t query, SearchRequest* request);
// Slot 76: KeyedIndex_Enumerate with the engine's cache.
void Api_EnumIndexRecords(MapHandle map, const kit::ObjId* key, IndexRecordFn fn, void* user);

// Control code 24: the points of interest along the route. Nothing unless
// the route has a leg whose polyline has two points or more; the centre is
// the request's, else the leg's first point; the request's layer (0: every
// point layer 300 to 349 in turn) of the catalogue's current map is searched
// with the request's tolerance, half-size and category filter, every point
// going to the request's callback. Returns 0.
int32_t Nav_PoiAround(NavContext* nav, PoiAroundRequest* request);
