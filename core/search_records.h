// The records and callbacks of the place searches that other libraries
// build or read in place: the request of the name-index and crossroad
// queries with their result records, the found-feature record of a lookup
// by id, the point record of the points near a map point, and the per-hit
// callbacks of the keyword search, the search along the route and the
// keyed-index enumeration. Records that hold pointers keep their field
// order; the others their byte layout.
//
// Threads: filled and read on the thread of the search they belong to; no
// busy word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/obj_id.h"

struct MapContext;

// Control code 2 of slot 145 (the one or two named roads nearest to a point
// of a view, on every road layer): a2 is the count, a3 points at that many
// records of six pointer-sized words, a4 at the point (two floats, map
// units, replaced by the foot point on the nearest road). The caller says
// how many points its buffer holds: the road's decoded points are copied
// within it, the count says how many were.
inline constexpr int kRoadQueryNameBytes = 32;  // names are shorter than 31 bytes
struct RoadQuery {
  kit::ObjId* roadId;      // out: the road, or invalid when none is near
  float* distance;         // out: map units from the point to the road
  char* name;              // out: NUL-terminated, kRoadQueryNameBytes; may be null
  intptr_t pointCapacity;  // the points `points` holds (0: none are copied)
  float* points;           // out: the road's points in order, x and y floats; may be null
  int32_t* pointCount;     // out: the points copied; may be null
};
static_assert(sizeof(RoadQuery) == 6 * sizeof(void*));

// Query codes of base API slot 75.
inline constexpr int32_t kQueryCrossroads = 600;
inline constexpr int32_t kQueryNameIndex = 700;

inline constexpr int kSearchKeyBytes = 64;
inline constexpr int kSearchRoadNameBytes = 64;
inline constexpr int kCategoryBytes = 3;
// 0xFF in a category filter byte accepts any value.
inline constexpr uint8_t kCategoryAny = 0xFF;

// Per-result callback of slot 75: fn(query code, address of the NameHit or
// CrossroadHit). The result is not used.
typedef int32_t (*SearchResultFn)(int32_t query, void* record);

// Query 600: the category filter and the named road.
struct CrossingQuery {
  uint8_t category[kCategoryBytes];
  uint8_t unused;
  char roadName[kSearchRoadNameBytes];  // NUL-terminated
};

// The request of slot 75, built by the caller.
struct SearchRequest {
  int32_t reserved;         // callers write 0; not read
  SearchResultFn callback;  // called for every result
  MapContext** map;         // the map handle
  void* user;               // copied into every result record
  union {
    char key[kSearchKeyBytes];  // query 700: the key, NUL-terminated
    CrossingQuery crossing;     // query 600
  };
};

inline constexpr int kNameKeyBytes = 8;   // characters of a name-index key
inline constexpr int kHitNameBytes = 32;  // a hit's name: 31 bytes and the zero

// One result of query 700, zero-filled before it is filled.
struct NameHit {
  int32_t zero;
  void* user;
  kit::ObjId id;
  char key[64];  // the index key, NUL-terminated (8 characters at most)
  char name[kHitNameBytes];
  float x, y;  // map units
};

// One result of query 600, zero-filled before it is filled.
struct CrossroadHit {
  int32_t zero;
  void* user;
  kit::ObjId road;                      // the piece of the named road at the crossing
  char roadName[kSearchRoadNameBytes];  // the road name as given
  kit::ObjId crossing;                  // the crossing road
  float x, y;                           // the crossing, map units
};

inline constexpr int kFoundNameBytes = 34;
inline constexpr int kClassStyleBytes = 12;

// The result of a lookup by ObjId (one per map, overwritten by each lookup
// through base API slot 49).
struct FoundFeature {
  int16_t layerClass;                    // -1 after a lookup with an invalid id
  char classStyle[kClassStyleBytes];     // filled by slot 49
  char name[kFoundNameBytes];            // NUL-terminated
  float x, y;                            // the position, map units
  const int16_t* pointCount;             // areas and roads
  const uint8_t* points;                 // areas and roads
  const kit::ObjId* id;                  // inside the layer table; null when nothing was found
};

inline constexpr int kPickedNameBytes = 64;

// A point handed to the callback of Pick_FeaturesNear.
struct PickedPoint {
  kit::ObjId id;
  char name[kPickedNameBytes];  // NUL-terminated, empty without a name
  float x, y;
};
// Returns a negative value to stop the walk.
typedef int32_t (*PickedPointFn)(const PickedPoint* point);

// Per-hit callback of the keyword search: fn(user, the feature's 3
// attribute bytes or null, its ObjId, its name, x, y); 0 ends the search of
// the current layer.
typedef int32_t (*KeywordHitFn)(void* user, const uint8_t* attributes, const kit::ObjId* id,
                                const char* name, float x, float y);

// Per-point callback of the search along the route: fn(user record, the
// point's 3 attribute bytes or null, its ObjId, its name, x, y, the foot on
// the route, 0, the route vertex index of the foot (its segment, as
// kit::Geom_PointOnPolyline gives it), the distance from the route).
typedef int32_t (*PoiAroundFn)(void* user, const uint8_t* attributes, const kit::ObjId* id,
                               const char* name, float x, float y, float footX, float footY,
                               int32_t zero, int32_t nextVertex, float distance);

// The request of control code 24, the points of interest along the route:
// eight words, built by the requester.
struct PoiAroundRequest;
// Its callback, for every point found: fn(the request, the point's name, its
// 3 attribute bytes or null, its ObjId, x, y, the foot on the route, 0, the
// route vertex index of the foot, the distance from the route). The result
// is not used.
typedef int32_t (*PoiAroundHitFn)(PoiAroundRequest* request, const char* name,
                                  const uint8_t* attributes, const kit::ObjId* id, float x,
                                  float y, float footX, float footY, int32_t zero,
                                  int32_t nextVertex, float distance);
struct PoiAroundRequest {
  int32_t run;               // the search goes on while it is positive
  const float* centre;       // x, y in map units, or null: the route's first point
  float tolerance;           // of the corridor along the route, map units
  float halfSize;            // of the square around the centre; 0: no square
  const uint8_t* category;   // 3-byte filter (0xFF = any) or null
  int32_t layer;             // 0: point layers 300 to 349; 300-349: that one
  void* requester;           // the requester's own
  PoiAroundHitFn callback;
};

// Per-record callback of the keyed-index enumeration: fn(user, the key, the
// entry's bytes, x, y); 0 stops.
typedef int32_t (*IndexRecordFn)(void* user, const kit::ObjId* key, const void* entry, float x,
                                 float y);
