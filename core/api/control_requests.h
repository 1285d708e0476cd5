// Slot 145, BaseApi_Control(code, a1, a2, a3, a4): single values of the
// core read and set by integer code, and core functions handed out by code.
// a1 is the object (a view, the NavContext or the engine, by code), a2 the
// input of a set (a pointer to the new value), a3 the output of a get (or
// of a hand-out); a request with both swaps (the old value is written to
// a3 first). Values are copied byte by byte, so neither pointer needs to be
// aligned, and every copy is exactly the size of the field the code names.
// A null a2 or a3 skips that half; a request on a missing object does
// nothing. A code no stage knows does nothing and returns 0.
//
// Codes of modules still to come are not known yet.
//
// Threads: the caller's (the host's thread); no busy word of its own: a
// code's value is copied in place, as the modules that own it read it.
#pragma once

#include <cstdint>

// Codes 5, 6 and 7 are answered first (6 and 7: a2 receives the applied or
// requested parameters of view a1); every other code goes to the navigator
// stage and then to the engine stage, whose result is returned (0 for
// every known code but 2, the road query's).
int32_t BaseApi_Control(int32_t code, void* a1, void* a2, void* a3, intptr_t a4);
// The navigator stage (a1 the NavContext): 10 nothing; 11, 12, 13 and 19,
// 20, 21 the far, middle and near distances (three floats) of groups 0, 1
// and 6 of the prompt tables' miles and metres tables; 14 a2 receives 1
// when both tables hold their defaults; 22 the guidance lead time (float
// seconds); 24 the points of interest along the route (a2
// the PoiAroundRequest, search_slots.h); 88 a3 receives the held road
// match's HeldRoadNames (nav_records.h). Returns 0.
int32_t NavEngine_ParamCtl(int32_t code, void* a1, void* a2, void* a3, intptr_t a4);
// The engine stage: 2 the one or two named roads nearest to a point of
// view a1 on every road layer (a2 the count, a3 that many RoadQuery
// records, search_records.h, a4 the address of the point), whose result it
// returns; view words (3 show3D, 4 point layer a4 = 300..349, 9
// icon blend, 16 spreadY), view records (8 screen bitmap, 15 route-line
// style and its reload, 38 style block and list, 82 parameters), 25 map
// selection, and the hand-outs 17, 26, 27, 28-31 and 80 (the maneuver
// helpers), 33-37, 48-51, 81 (the class style entry), 83, 85 and 87 (the points near a map point).
int32_t MapEngine_ParamCtl(int32_t code, void* a1, void* a2, void* a3, intptr_t a4);
