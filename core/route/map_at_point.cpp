/*
 * Finds the map that holds a position, or the map across the nearest paired border node.
 * RouteMap_AtPoint goes through its sources in order: the current map's own area layer, the
 * boundary table already cached, then the tables of catalogue maps whose box holds the point, each
 * read by Boundary_Load over the one before. The cache holds one map at a time, so boundaryMap,
 * boundary and polygonCount belong together and change with a load. Boundary_Holds relies on the
 * counts in the table, which Boundary_Check therefore has to pass first.
 */
#include "core/route/map_at_point.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/map/layer_cursor.h"
#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/map/map_member.h"
#include "core/map/map_table.h"
#include "core/map/mem_pool.h"
#include "core/route/border_costs.h"
#include "core/route/cross_map_state.h"
#include "core/route/route_net.h"
#include "core/route/route_net_file.h"
#include "kit/busy.h"
#include "kit/geom_segments.h"
#include "kit/le_bytes.h"
#include "platform/platform.h"

namespace {

constexpr DWORD kBoundaryPollMs = 30;
constexpr DWORD kBoundaryWaitMs = 3000;

// Only the low 16 bits of the stored count are used, capped at 5,119: a stored 6000 gives 5119,
// and the start point makes 5,120 points.
int32_t DeltaCount(const uint8_t* table, int32_t index) {
  const int32_t k = kit::LoadLeI32(table + 4 + 12 * index) & 0xFFFF;
  return k < kBoundaryDeltasMax ? k : kBoundaryDeltasMax;
}

bool InBox(const RegionEntry& e, float x, float y) {
  return x >= e.box[0] && x <= e.box[2] && y >= e.box[1] && y <= e.box[3];
}

bool CachedHolds(const CrossMapState* s, float x, float y) {
  for (int32_t p = 0; p < s->polygonCount; ++p)
    if (Boundary_Holds(s->boundary, p, x, y)) return true;
  return false;
}

// Whether the current map's area layer 149 (in any tile) holds the point:
// 1 yes, 0 no, -1 when the map's area tables hold no such layer (then its
// boundary table answers, as for the other maps).
int32_t OwnBoundaryHolds(const MapContext* map, float x, float y) {
  auto outline = std::make_unique<FeaturePolyline>();
  const int32_t tiles = map->tileCount > 0 ? map->tileCount : 0;
  bool any = false;
  for (int32_t tile = 0; tile <= tiles; ++tile) {
    LayerCursor c;
    for (auto* f = Layer_First(map, tile, kBoundaryLayer, &c); f; f = Layer_Next(map, &c)) {
      any = true;
      const int32_t n = Feature_DecodePolyline(map, f, outline.get());
      // An outline of one or two points encloses nothing, yet it has already set any, so the
      // answer becomes 0 and not -1.
      if (n > 2 && kit::Geom_PointInPolygon(x, y, outline->points, n)) return 1;
    }
  }
  return any ? 0 : -1;
}

}  // namespace

int32_t Boundary_Check(const uint8_t* table, int64_t size) {
  if (!table || size < 4) return -1;
  const int32_t polygons = kit::LoadLeI32(table);
  if (polygons < 1 || polygons > kBoundaryPolygonsMax) return -1;
  int64_t need = 4 + 12 * static_cast<int64_t>(polygons);
  if (need > size) return -1;
  // Each polygon has a 12-byte head (delta count, start x, start y), and the 4-byte deltas follow
  // after all the heads. Two polygons with 3 and 5 deltas need 4 + 24 + 12 + 20 = 60 bytes. The
  // 64-bit sum cannot wrap on large counts.
  for (int32_t p = 0; p < polygons; ++p) {
    const int32_t k = kit::LoadLeI32(table + 4 + 12 * p);
    if (k < 0) return -1;
    need += 4 * static_cast<int64_t>(k);
  }
  return need <= size ? polygons : -1;
}

bool Boundary_Holds(const uint8_t* table, int32_t index, float x, float y) {
  const int32_t polygons = kit::LoadLeI32(table);
  if (index < 0 || index >= polygons) return false;
  int64_t at = 4 + 12 * static_cast<int64_t>(polygons);
  // Skips the earlier polygons' deltas by their full stored counts, as Boundary_Check summed them:
  // after a first polygon of 3 deltas, the second of two starts at 4 + 24 + 12 = 40. DeltaCount
  // never exceeds the stored count, so the reads below stay inside the checked bytes.
  for (int32_t p = 0; p < index; ++p) at += 4 * static_cast<int64_t>(kit::LoadLeI32(table + 4 + 12 * p));
  const int32_t k = DeltaCount(table, index);
  std::vector<kit::PointF> points(static_cast<size_t>(k) + 1);
  points[0] = {kit::LoadLeF32(table + 8 + 12 * index), kit::LoadLeF32(table + 12 + 12 * index)};
  for (int32_t d = 0; d < k; ++d) {
    const uint8_t* delta = table + at + 4 * d;
    points[d + 1] = {points[d].x + static_cast<int16_t>(kit::LoadLeU16(delta)),
                     points[d].y + static_cast<int16_t>(kit::LoadLeU16(delta + 2))};
  }
  return kit::Geom_PointInPolygon2(x, y, points.data(), k + 1) != 0;
}

int32_t Boundary_Load(MapEngine* engine, int32_t i) {
  CrossMapState* s = engine ? engine->crossMap : nullptr;
  if (!s || !s->clb || i < 0 || i >= MapCatalog_Count(engine->catalog)) return 0;
  const DWORD since = GetTickCount();
  // The unsigned difference stays right when the tick count wraps.
  while (!kit::BusyState_TryEnter(&engine->busy, kEngineBusyBoundary)) {
    if (GetTickCount() - since >= kBoundaryWaitMs) return 0;
    Sleep(kBoundaryPollMs);
  }
  int32_t loaded = 0;
  {
    MapArchiveLock lock(engine);
    MapTableEntry directory[kMapTables];
    if (Map_OpenMember(&engine->archive, engine, i, directory, nullptr) &&
        MapTable_Present(&engine->archive, directory[kBoundaryTable])) {
      const int32_t size = directory[kBoundaryTable].size;
      ClbCache* clb = s->clb;
      // The buffer is kept for later maps and only grows. A failed allocation sets the capacity to
      // 0, so the next load tries again.
      if (size > clb->boundaryCapacity) {
        void* old = s->boundary;
        MemPool_Free(engine->pool, &old);
        s->boundary = static_cast<uint8_t*>(MemPool_Alloc(engine->pool, static_cast<size_t>(size)));
        clb->boundaryCapacity = s->boundary ? size : 0;
      }
      // The cache is disowned before the read overwrites it, so a failed read leaves no map
      // claiming the bytes.
      s->boundaryMap = -1;
      s->polygonCount = 0;
      if (s->boundary &&
          Member_ReadAt(&engine->archive, directory[kBoundaryTable].offset, s->boundary, size)) {
        const int32_t polygons = Boundary_Check(s->boundary, size);
        s->boundaryMap = i;
        s->boundaryBytes = size;
        // A table that fails the check still counts as loaded, but with no polygons CachedHolds
        // answers false for it.
        s->polygonCount = polygons > 0 ? polygons : 0;
        loaded = 1;
      }
    }
  }
  kit::BusyState_Leave(&engine->busy, kEngineBusyBoundary);
  return loaded;
}

int32_t RouteMap_AtPoint(MapHandle handle, float x, float y) {
  MapContext* map = MapHandle_Context(handle);
  if (!map || !map->engine) return -1;
  MapEngine* engine = map->engine;
  const MapCatalog* catalog = engine->catalog;
  const int32_t current = catalog->currentIndex;
  if (current < 0) return -1;
  const int32_t own = OwnBoundaryHolds(map, x, y);
  if (own == 1) return current;
  CrossMapState* s = engine->crossMap;
  if (!s) return -1;
  if (s->boundaryMap >= 0 && CachedHolds(s, x, y)) return s->boundaryMap;
  const int32_t total = MapCatalog_Count(catalog);
  // Boundary_Load changes boundaryMap during the loop, so the map just tested is remembered here
  // and not read again.
  const int32_t cached = s->boundaryMap;
  for (int32_t i = 0; i < total; ++i) {
    // The current map is passed over only when its own layer said no; with own at -1 its boundary
    // table is tried like the others.
    if (i == cached || (i == current && own == 0) || !InBox(catalog->entries[i], x, y)) continue;
    if (Boundary_Load(engine, i) && CachedHolds(s, x, y)) return i;
  }
  return -1;
}

int32_t RouteMap_NearestBorder(MapHandle handle, float x, float y, float* metres) {
  MapContext* map = MapHandle_Context(handle);
  if (!map || !map->engine || !map->engine->crossMap || !map->engine->crossMap->clb) return -1;
  const int32_t current = map->engine->catalog->currentIndex;
  const ClbCache* clb = map->engine->crossMap->clb;
  if (current < 0 || current >= clb->borderMaps) return -1;
  // The limit starts as the search radius and shrinks to the distance of each nearer node, so the
  // last node accepted is the nearest.
  float limit = metres ? Geo_MetresToUnits(map, *metres) : kNoCost;
  int32_t result = -1;
  const MapBorders& b = clb->borders[current];
  for (int32_t k = 0; k < b.count; ++k) {
    if (b.nodes[k].twinMap < 0) continue;
    const float dx = std::fabs(b.points[k].x - x), dy = std::fabs(b.points[k].y - y);
    if (dx > limit || dy > limit) continue;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d <= limit) {
      result = b.nodes[k].twinMap;
      limit = d;
    }
  }
  if (result >= 0 && metres) *metres = Geo_UnitsToMetres(map, limit);
  return result == current ? -1 : result;
}

MapBorders* Border_RecordByName(MapEngine* engine, const char* name, int32_t* index) {
  if (!engine || !name || !engine->crossMap || !engine->crossMap->clb) return nullptr;
  ClbCache* clb = engine->crossMap->clb;
  // The name may fill its whole field without a terminator. Border records share the catalogue's
  // indices, and index is written only on a match.
  const std::string_view wanted(name, strnlen(name, kMapNameSize));
  const int32_t total = MapCatalog_Count(engine->catalog);
  for (int32_t i = 0; i < total && i < clb->borderMaps; ++i)
    if (FieldText(engine->catalog->entries[i].name, kMapNameSize) == wanted) {
      if (index) *index = i;
      return &clb->borders[i];
    }
  return nullptr;
}
