/*
 * Checks the arguments of the base table's map queries and place searches, then hands the work to
 * the search functions, taking the archive lock or setting the cancel word where a call needs it.
 * A map handle or a view is first resolved to its map context, and a null one ends the call early
 * or is passed on. The feature lookup by name runs the lookup by id, which in turn fetches the
 * class style. A keyword search and its stop request share one cancel word, so a call can end a
 * search that another began. The search along the route takes its line from the first leg and
 * visits its layers one by one.
 */
#include "core/api/search_slots.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/map/map_context.h"
#include "core/map/map_member.h"
#include "core/map/map_table.h"
#include "core/map/style_block.h"
#include "core/search/crossroads.h"
#include "core/search/feature_lookup.h"
#include "core/search/feature_pick.h"
#include "core/search/keyed_index.h"
#include "core/search/keyword_search.h"
#include "core/search/nearest_road.h"
#include "core/search/name_index.h"
#include "core/search/pinyin_table.h"
#include "core/search/poi_around.h"
#include "core/search/search_run.h"
#include "core/view/map_view.h"
#include "kit/code_page.h"
#include "kit/pkg.h"
#include "platform/platform.h"

int32_t Api_EngineStart(MapEngine* engine) {
  MapEngine_Start(engine);
  if (!engine->pinyin) return 1;
  // Both load attempts read through the engine's one archive object, so the lock is held over the
  // two of them.
  MapArchiveLock lock(engine);
  const std::string_view dir = FieldText(engine->dataDir, sizeof engine->dataDir);
  char folder[kit::kPkgPathMax];
  std::snprintf(folder, sizeof folder, "%.*s", static_cast<int>(dir.size()), dir.data());
  if (Pinyin_Load(engine->pinyin, &engine->archive, folder, kPinyinFile)) return 1;
  // The fallback path ends in the package name and a comma, which makes the pinyin file a member
  // of that package. Directory and package name are joined with nothing between them.
  std::snprintf(folder, sizeof folder, "%.*s%s,", static_cast<int>(dir.size()), dir.data(),
                kMapPackage);
  Pinyin_Load(engine->pinyin, &engine->archive, folder, kPinyinFile);
  return 1;
}

// The name is copied by the size of the source array, so a smaller buffer on the query's side
// would be overrun. This keeps the two sizes equal at compile time.
static_assert(kRoadQueryNameBytes == kNearestRoadNameBytes);

int32_t Api_RoadQuery(MapView* view, intptr_t count, RoadQuery* queries, intptr_t pointAddress) {
  auto* point = reinterpret_cast<float*>(pointAddress);
  if (!view || !queries || !point) return 0;
  // Callers that name no count ask for the one road.
  const auto want = static_cast<int32_t>(std::clamp<intptr_t>(count, 1, kNearestRoadsMax));
  NearestRoad roads[kNearestRoadsMax];
  const int32_t found = Road_NearestNamedRoads(view, kit::PointF{point[0], point[1]}, want, roads);
  // The loop runs to the count asked for, not the count found, so leftover queries are reset too.
  // With two wanted and one found, the second query gets an invalid id and zero points, while its
  // distance and name keep their old content.
  for (int32_t i = 0; i < want; ++i) {
    RoadQuery& q = queries[i];
    if (i >= found) {
      if (q.roadId) kit::ObjId_SetInvalid(q.roadId);
      if (q.pointCount) *q.pointCount = 0;
      continue;
    }
    const NearestRoad& r = roads[i];
    // A null buffer or a negative capacity counts as 0. A road of 40 points with a capacity of 16
    // writes 32 floats and reports 16, the number copied and not the road's full length.
    const auto capacity = std::clamp<intptr_t>(q.points ? q.pointCapacity : 0, 0, INT32_MAX);
    const size_t copied = std::min(r.points.size(), static_cast<size_t>(capacity));
    for (size_t k = 0; k < copied; ++k) {
      q.points[2 * k] = r.points[k].x;
      q.points[2 * k + 1] = r.points[k].y;
    }
    if (q.roadId) *q.roadId = r.id;
    if (q.pointCount) *q.pointCount = static_cast<int32_t>(copied);
    if (q.distance) *q.distance = r.distance;
    if (q.name) std::memcpy(q.name, r.name, sizeof r.name);
  }
  if (found > 0) {
    point[0] = roads[0].foot.x;
    point[1] = roads[0].foot.y;
  }
  return found;
}

int32_t Api_LoadPinyin(MapEngine* engine, const char* folder, const char* name) {
  if (!engine || !engine->pinyin) return 0;
  MapArchiveLock lock(engine);
  return Pinyin_Load(engine->pinyin, &engine->archive, folder, name);
}

char* Api_ClassStyle(MapView* view, int32_t classCode) {
  if (!view || !MapHandle_Context(view->mapCell) || !view->styleBlock) return nullptr;
  return const_cast<char*>(Style_ClassEntry(view->styleBlock, classCode));
}

FoundFeature* Api_FindFeatureById(MapView* view, const kit::ObjId* id, const MapPointF* near,
                                  float halfSize) {
  MapContext* map = view ? MapHandle_Context(view->mapCell) : nullptr;
  if (!map) return nullptr;
  FoundFeature* found = Feature_FindById(map, id, near, halfSize);
  if (!found) return nullptr;
  // The style goes into the found record itself. When the class has no entry, the record's style
  // bytes stay as the lookup left them.
  if (const char* style = Api_ClassStyle(view, found->layerClass))
    std::memcpy(found->classStyle, style, sizeof found->classStyle);
  return found;
}

FoundFeature* Api_FindFeatureByName(MapView* view, const kit::ObjId* id, intptr_t, intptr_t) {
  return Api_FindFeatureById(view, id, nullptr, 0);
}

int32_t Api_PinyinMatch(MapEngine* engine, const char* typed, const char* name, char* out) {
  // The name and the typed text change places here, as the matcher takes the name first.
  return Pinyin_Match(engine ? engine->pinyin : nullptr, name, typed, out);
}

int32_t Api_AreasAtPoint(MapHandle map, float x, float y, int32_t maxCount, kit::ObjId* ids,
                         char (*names)[31]) {
  return Search_AreasAtPoint(MapHandle_Context(map), x, y, maxCount, ids, names);
}

int32_t Api_KeywordSearch(MapHandle map, const uint8_t* category, KeywordHitFn hit, void* user,
                          const WCHAR* keyword, int32_t layerCode) {
  // The stop request is handled before the map is looked at, so it works with a null handle too.
  if (!hit || layerCode < 0) {
    Search_SetRun(0);
    return 0;
  }
  MapContext* m = MapHandle_Context(map);
  if (!m || !keyword) return 0;
  MapEngine* engine = m->engine;
  Search_WaitForCatalog(engine);
  MapEngine_ActivateMap(engine, map);
  Search_SetRun(1);
  std::atomic_ref<int32_t> throttle(engine->searchThrottle);
  throttle.store(1);
  char text[kit::kCodePageText];
  kit::CodePage_WideToAnsi(engine->codePage, keyword, text);
  Search_Keyword(m, category, hit, user, text, layerCode);
  throttle.store(0);
  return 1;
}

int32_t Api_MatchKeywords(MapHandle map, int32_t partCount, const char* const* parts,
                          const char* name, int32_t nameLength) {
  return Search_MatchKeywords(MapHandle_Context(map), partCount, parts, name, nameLength);
}

int32_t Api_QueryMessage(int32_t query, SearchRequest* request) {
  if (query == kQueryCrossroads) return Search_OnQuery600(query, request);
  if (query == kQueryNameIndex) return Search_OnQuery700(query, request);
  return 0;
}

void Api_EnumIndexRecords(MapHandle map, const kit::ObjId* key, IndexRecordFn fn, void* user) {
  MapContext* m = MapHandle_Context(map);
  if (!m) return;
  KeyedIndex_Enumerate(m->engine->keyedIndex, m, key, fn, user);
}

namespace {

constexpr int32_t kPoiFirst = 300, kPoiLast = 349;

// Hands each point of the search to the request's callback; the search goes on.
int32_t PoiAround_Deliver(void* user, const uint8_t* attributes, const kit::ObjId* id,
                          const char* name, float x, float y, float footX, float footY,
                          int32_t zero, int32_t nextVertex, float distance) {
  auto* request = static_cast<PoiAroundRequest*>(user);
  // The callback takes the name first, then the attributes and the id, unlike the search, which
  // gives the name last of the three.
  if (request->callback)
    request->callback(request, name, attributes, id, x, y, footX, footY, zero, nextVertex, distance);
  return 1;
}

}  // namespace

int32_t Nav_PoiAround(NavContext* nav, PoiAroundRequest* request) {
  if (!nav || !request || !nav->route || !nav->engine || nav->route->legCount < 1) return 0;
  const RouteResult& leg = nav->route->legs[0];
  if (leg.pointCount < 2 || !leg.points) return 0;
  const float cx = request->centre ? request->centre[0] : leg.points[0].x;
  const float cy = request->centre ? request->centre[1] : leg.points[0].y;
  // Layer 0 becomes the range 300 to 349, layer 305 becomes 305 to 305, and a layer such as 299 or
  // 350 ends the call without a search.
  int32_t first = request->layer, last = request->layer;
  if (request->layer == 0) {
    first = kPoiFirst;
    last = kPoiLast;
  } else if (request->layer < kPoiFirst || request->layer > kPoiLast) {
    return 0;
  }
  MapHandle map = nav->engine->catalog ? nav->engine->catalog->currentMap : nullptr;
  for (int32_t layer = first; layer <= last; ++layer)
    Search_PoiAround(&request->run, request, cx, cy, leg.pointCount, leg.points,
                     request->tolerance, request->halfSize, map, layer, request->category,
                     PoiAround_Deliver);
  return 0;
}
