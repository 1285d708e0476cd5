/*
 * Stores route points in degrees and map units, and finds the record field that holds each point's
 * map index.
 */
#include "core/nav/route_point.h"

#include "core/map/map_engine.h"
#include "core/view/view_frame.h"

void RoutePt_Store(NavContext* nav, int32_t i, float lon, float lat) {
  if (i < 0 || i >= kRoutePoints) return;
  RouteRecord* route = nav->route;
  route->routePoints[i] = {lon, lat};
  // Without an open map, or when the conversion fails, routePointsMap[i] keeps its earlier value.
  if (MapHandle map = nav->engine->catalog->currentMap) {
    MapPointF p{};
    if (Map_LonLatToMap(map, &p.x, &p.y, lon, lat)) route->routePointsMap[i] = p;
  }
}

int32_t* RoutePt_MapIndex(RouteRecord* route, int32_t i) {
  if (i == 0) return &route->startMapIndex;
  if (i > 0 && i < kRouteLegs) return &route->legMapIndex[i];
  return nullptr;
}
