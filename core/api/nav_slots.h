// Base API slots of the navigator that adapt their arguments: a slot whose
// first argument is a view reaches the navigator through the view's engine.
//
// Threads: the host's thread; the navigator's functions behind the slots
// take the navigation word themselves.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"
#include "core/nav_records.h"

// The NavContext of a view (its engine's back pointer); null for a null
// view or a view without an engine.
NavContext* MapView_GetNavContext(MapView* view);
// Slot 34: Nav_ViewCommand on the view's navigator; 1 for a null view.
int32_t Api_ViewCommand(MapView* view, int32_t command, int32_t a, int32_t b, int32_t c,
                        FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser);
// Slots 119 and 120: the wave-output volume of the loaded core's navigator.
// Without the volume module the get writes -1, -1 and both return 0.
int32_t Api_GetVolume(void* ignored, int32_t* left, int32_t* right);
int32_t Api_SetVolume(void* ignored, const int32_t* left, const int32_t* right);
// Slot 122: clears the record the held road match points at, when there is
// one. Returns 1.
int32_t Api_ClearHeldMatch(NavContext* nav);

// Route points and matching (slots 115, 123 to 127, 136 to 143): the
// operation on the view's navigator; a view without one is refused (0, -1
// for slot 115, null for the matches).
int32_t Api_ReplanAll(MapView* view);
RoadMatch* Api_MatchPoint(MapView* view, float x, float y, float searchDistance, float speed,
                          float ignored, int32_t* count);
RoadMatch* Api_MatchGps(MapView* view, int32_t* count);
int32_t Api_HoldMatch(MapView* view, RoadMatch* match);
int32_t Api_ReplanFromHere(MapView* view, RoadMatch* match);
int32_t Api_MatchDetails(MapView* view, RoadMatch* match);
int32_t Api_SetDestination(MapView* view, float lon, float lat);
int32_t Api_SetStart(MapView* view, float lon, float lat);
int32_t Api_SetWaypoint(MapView* view, float lon, float lat);
int32_t Api_SetRoutePoint(MapView* view, int32_t count, int32_t index, float lon, float lat);
int32_t Api_OptimiseWaypoints(MapView* view);
int32_t Api_FitRoute(MapView* view);
int32_t Api_ClearRoute(MapView* view);
int32_t Api_Simulate(MapView* view, int32_t on);
// Control code 18: the destination's longitude and latitude (two floats,
// unaligned) from `lonLat`, the plan flag from the word `planFlag` points to
// (0 without it); nothing without the point.
void Api_SetDestinationFromWords(NavContext* nav, const void* lonLat, const void* planFlag);
// Slot 122's clear of a road match record.
void Api_ClearMatchRecord(RoadMatch* match);

// Control codes 29 and 30: the junction view's geometry of the junction
// ending a step of the current leg of the view's navigator, and the arms
// refining a straight-on class there (Guidance_JunctionGeometry and
// Guidance_JunctionArms); nothing without a navigator.
void Api_JunctionGeometry(MapView* view, int32_t step, float probe, float* turn, float* approach,
                          float* departure);
void Api_JunctionArms(MapView* view, int32_t step, int32_t* turnClass, float turn, float approach,
                      int32_t kindBefore, int32_t kindAfter);
struct JunctionCacheEntry;
// Control code 32: the junction cache of the map's engine.
JunctionCacheEntry* Api_JunctionRoads(int32_t clear, MapHandle map, int32_t mapId, int32_t link,
                                      float x, float y, int32_t probe);
// Installs route following's entries of the navigator's services (the
// follower's reset, the clear of a road match record), keeping the others.
void NavSlots_InstallFollowing();
