// The route points and the query point the panel keeps in the page
// table's tail (OprtPageTail): the destination set by name (slot 33), the
// route-point records with their map and region, the country and city of
// the place a query found.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); no busy word of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "panel/oprt_api.h"

// Slot 33: the destination at a position with its name; the name is saved
// as key "DSTNAME" whether or not the core took the point. Returns 1.
int32_t Oprt_SetDestName(float lon, float lat, const char* name);
// What a driver reads in the road-name bar when "Go here" made no route
// because the navigator knows neither where the car is nor a start: in GBK
// on the Chinese code page (请先设起点), else in English. Each fits the
// bar's width at its text size.
inline constexpr char kNoStartGbk[] = "\xC7\xEB\xCF\xC8\xC9\xE8\xC6\xF0\xB5\xE3 Set a start first";
inline constexpr char kNoStartText[] = "No GPS: set a start first";

// What a driver reads there when "Go here" made no route although the
// navigator knows where to start: no road near the start and the
// destination joins them (the planner put each end on the nearest road
// the other end can be reached from and found none).
inline constexpr char kNoRouteGbk[] = "\xCE\xDE\xC2\xB7\xCF\xDF\xB5\xBD\xB4\xEF\xC4\xBF\xB5\xC4\xB5\xD8 No route";
inline constexpr char kNoRouteText[] = "No route reaches the destination";

// After "Go here": when no route came of it, the road-name bar says why: a
// start is missing when the navigator has neither a GPS fix nor a start,
// else no route reaches the destination.
void Oprt_TellNoStart();
// A start set: those words go from the bar.
void Oprt_ForgetNoStart();
// Fills a route-point record: name, position, map units and region name.
void Oprt_FillRoutePoint(RoutePointRecord* record, float lon, float lat, const char* name,
                         int32_t mapIndex);
// A text that is to stand as one value of a settings line: line breaks and
// commas are left out, and it is cut to fit.
void Oprt_SettingValue(const char* text, char* out, size_t size);
// The current map's name from its base record (empty without a map).
void Oprt_QueryMapName(char* out, size_t size);
// The city of the query point becomes the current place's name.
void Oprt_QueryCityFromPlace();
