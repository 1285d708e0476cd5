// Positions of one open map: longitude and latitude to its map units and
// back through its "GisJC" record and the engine's Geodesy, the scale between
// its map units and metres (base API slots 44 and 45), and the engine's
// Geodesy itself, made from the map package in the data directory.
//
// With the engine's coordinate mode word at 1, positions are map units
// already and pass unchanged.
//
// Threads: any; the map's records are read only (they do not change while
// the map is open) and the engine's Geodesy is made once at the engine's
// start, before other threads use it. No busy word.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"
#include "kit/geom_point.h"

// Makes the engine's Geodesy from the arc table "GisJW" of the map package in
// the data directory, read through the engine's map archive cell (which keeps
// the package open). The data directory is left as it is: map paths already
// name the package. A Geodesy made before is replaced. Returns 1, 0 when the
// record cannot be allocated.
int32_t MapEngine_CreateGeodesy(MapEngine* engine);
// Frees the engine's Geodesy and clears it.
void MapEngine_FreeGeodesy(MapEngine* engine);

// Longitude and latitude (degrees) to map units of the map. Returns 1, or 0
// with nothing written without a map, without the engine's Geodesy, or for a
// position or projection record that cannot be converted.
int32_t Geo_LonLatToMap(kit::PointF* out, const MapContext* map, float longitude, float latitude);
// The same, except that in coordinate mode 1 the values pass unchanged.
int32_t Geo_ToMapUnits(kit::PointF* out, const MapContext* map, float longitude, float latitude);
// Map units to longitude (out->x) and latitude (out->y); the same
// pass-through in coordinate mode 1 and the same failures.
int32_t Geo_MapToLonLat(kit::PointF* out, const MapContext* map, float x, float y);

// units x k (k rounded to single precision first); 0 without a map.
float Geo_UnitsToMetres(const MapContext* map, float units);
// metres / k in double precision, rounded to float; 0 without a map.
float Geo_MetresToUnits(const MapContext* map, float metres);

// Slots 44 and 45: the two for the map in the handle's slot.
float Geo_MetresToMapUnits(MapHandle map, float metres);
float Geo_MapUnitsToMetres(MapHandle map, float units);
