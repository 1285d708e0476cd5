/*
 * Converts between longitude/latitude and a map's own units, and between those units and metres.
 * Each conversion pairs the projection record of the open map with the engine-wide geodesy, which
 * has to be created after the data directory is set. Without a map the position conversions return
 * 0 and the lengths come out as 0.
 */
#include "core/map/map_geo.h"

#include <cstring>
#include <string_view>

#include "core/map/map_context.h"
#include "core/map/map_member.h"
#include "core/map/map_table.h"
#include "kit/geodesy.h"

int32_t MapEngine_CreateGeodesy(MapEngine* engine) {
  // A repeated start replaces the old geodesy instead of leaking it.
  MapEngine_FreeGeodesy(engine);
  // The creation appends the package name to the directory it is given; the
  // engine's own directory stays as the shell set it.
  char dir[sizeof engine->dataDir + sizeof kit::kMapPackageName + 1] = {};
  // The field may lack its zero; the zero-filled, longer dir ends the text even when all 128 bytes
  // are used.
  std::string_view text = FieldText(engine->dataDir, sizeof engine->dataDir);
  std::memcpy(dir, text.data(), text.size());
  // Creation is given the engine's one shared archive, so the lock is held throughout.
  MapArchiveLock lock(engine);
  engine->geodesy = kit::Geodesy_Create(dir, sizeof dir, &engine->archive, engine);
  return engine->geodesy ? 1 : 0;
}

void MapEngine_FreeGeodesy(MapEngine* engine) {
  kit::Geodesy_Destroy(engine->geodesy);
  // The conversions test this pointer, so it must not outlive the object.
  engine->geodesy = nullptr;
}

namespace {

// The coordinate mode, or -1 when the map cannot convert in it.
int32_t ConvertibleMode(const MapContext* map) {
  if (!map) return -1;
  const int32_t mode = map->engine->mode;
  // Mode 1 passes even with no geodesy; mode 0, say, then gives -1, which the callers turn into 0.
  return mode == 1 || map->engine->geodesy ? mode : -1;
}

}  // namespace

int32_t Geo_LonLatToMap(kit::PointF* out, const MapContext* map, float longitude, float latitude) {
  // No mode is passed on here, so the geodesy is required even when the engine is in mode 1.
  if (!map || !map->engine->geodesy) return 0;
  return kit::Geo_LonLatToMap(out, map->engine->geodesy, map->projection, longitude, latitude);
}

int32_t Geo_ToMapUnits(kit::PointF* out, const MapContext* map, float longitude, float latitude) {
  const int32_t mode = ConvertibleMode(map);
  if (mode < 0) return 0;
  return kit::Geo_ToMapUnits(out, map->engine->geodesy, map->projection, mode, longitude, latitude);
}

int32_t Geo_MapToLonLat(kit::PointF* out, const MapContext* map, float x, float y) {
  const int32_t mode = ConvertibleMode(map);
  if (mode < 0) return 0;
  return kit::Geo_MapToLonLat(out, map->engine->geodesy, map->projection, mode, x, y);
}

float Geo_UnitsToMetres(const MapContext* map, float units) {
  return map ? kit::Geo_UnitsToMetres(map->projection, units) : 0.0f;
}

float Geo_MetresToUnits(const MapContext* map, float metres) {
  return map ? kit::Geo_MetresToUnits(map->projection, metres) : 0.0f;
}

float Geo_MetresToMapUnits(MapHandle map, float metres) {
  return Geo_MetresToUnits(MapHandle_Context(map), metres);
}

float Geo_MapUnitsToMetres(MapHandle map, float units) {
  return Geo_UnitsToMetres(MapHandle_Context(map), units);
}
