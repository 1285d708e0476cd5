// Points of interest along the route (control request 24 through the
// navigator): the points of one point layer that lie on the route's
// polyline within a corridor, optionally within a square around a centre.
// Runs on the caller's thread while the request's run word is positive;
// every point examined goes through the yield counter (search_run.h).
#pragma once

#include <cstdint>

#include "core/search_records.h"
#include "kit/geom_point.h"

struct MapContext;

// Walks every tile of point layer `layerCode` of the map: points the
// category filter accepts, within `halfSize` of the centre in x and in y
// when the half-size is above 0, and on the route within `tolerance`
// (kit::Geom_PointOnPolyline) are counted and reported with their foot on
// the route, the route vertex index that function gives (the segment the
// foot lies on, or the vertex it equals) and their distance. A
// callback result of 0 ends the walk. Returns 0 at once without a map or
// while *runWord is not positive; otherwise the number reported.
int32_t Search_PoiAround(const int32_t* runWord, void* user, float centreX, float centreY,
                         int32_t routeCount, const kit::PointF* route, float tolerance,
                         float halfSize, MapContext** map, int32_t layerCode,
                         const uint8_t* category, PoiAroundFn callback);
