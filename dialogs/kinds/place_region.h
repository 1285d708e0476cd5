// The region of a place, the filter of the searches: once the user has
// chosen a place (a town or a district, the host's current place with its
// region code), the road and name queries list only what lies in it, and the
// house numbers of a chosen road are those of the road in the place of the
// row chosen.
//
// Our maps keep a feature's class, one-way flags and speed in its three
// attribute bytes, not the code of the place it lies in, so the core's
// category filter cannot pick a place's features. The place is found by
// position instead: a result lies in the chosen place when no other place
// of the same rank in the current map is nearer to it (the places of a rank
// share the map between them). Kept rows carry the chosen place's region
// code, which names the place again when no area is found at a row.
//
// Threads: the window thread, from the dialog's search; the place list is
// read through the host's map-list callbacks before the core's search
// starts (the place query takes one search at a time).
#pragma once

#include <cstdint>

#include "common/query_cursor.h"
#include "core/base_api.h"

inline constexpr int32_t kPlaceRegionPlaces = 512;  // places of one rank compared in a map

struct PlaceRegion {
  uint8_t code[3];  // rank, order (low byte first); 0xFF bytes: no place chosen
  int32_t chosen;   // index of the chosen place in `places`, -1: no filter
  int32_t count;
  MapPointF places[kPlaceRegionPlaces];  // map units
};

// The region of the place `key` names (its map id, rank and order): its
// code, and the map's places of its rank. No filter (code 0xFF, chosen -1)
// for a key without rank and order, without the place list or when the
// place is not in it.
void PlaceRegion_Begin(PlaceRegion* region, MapHandle map, const QueryKey& key);
// The key of the host's current place, and of a region code word (as the
// road query keeps the chosen row's) in the current place's map.
QueryKey PlaceRegion_CurrentKey();
QueryKey PlaceRegion_KeyOfCode(int32_t code);
// True when the point lies in the chosen place (always without a filter).
bool PlaceRegion_Takes(const PlaceRegion* region, float x, float y);
// The region code a kept row carries, null without a filter.
const uint8_t* PlaceRegion_Code(const PlaceRegion* region);
