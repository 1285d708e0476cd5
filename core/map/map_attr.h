// The 3-byte attribute table of a map (member entry 15, packages of version
// 2002 on): a 64-byte sub-header whose first two i32 are the offset (from the
// start of the map member) and the size of the data; the data hold 3 bytes
// per feature, all areas in run order, then all roads, then all points.
// Our compiler also writes the tag "FCNT" and the u32 feature counts of the
// areas, the roads and the points (bytes 8 to 23); older packages hold
// zeros there.
//
// The sections are placed by the recorded counts when the sub-header has
// them: each kind that is loaded must agree with its count and the data
// must be exactly 3 bytes per counted feature, else the table is refused.
// So a map with only its roads loaded (route planning, road matching) has
// its attributes, and they are released with the roads only. Without
// recorded counts the sections are placed once all three kinds are loaded,
// data too short for their counts is refused, and the attributes are
// released with the areas, roads or points.
//
// Threads: loads and releases hold the map archive lock, and the data
// pointer is published last, so a reader sees whole sections or none. A
// reader is kept from a release under it as it is for the road tables: the
// matcher and route planning read the marks (Attr_RoadRun) under the
// engine's word, which planning also holds when it releases roads, and
// Attr_RoadRun gives only attributes that live with the roads, which an
// activation on another thread (releasing areas and points, not always
// under that word) leaves alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {
struct PkgArchive;
}
struct MapContext;

inline constexpr int kAttrSubHeaderSize = 64;
inline constexpr int kAttrBytes = 3;
// A road's second attribute byte holds its flags; this one marks a
// neighbouring map's road copied near the border, drawn but no part of the
// map's routing network.
inline constexpr int kRoadFlagsByte = 1;
inline constexpr uint8_t kRoadFlagDrawnOnly = 64;

inline constexpr int kAttrCountsTagAt = 8;
inline constexpr int kAttrCountsAt = 12;
inline constexpr char kAttrCountsTag[] = "FCNT";

struct AttrState {
  uint8_t* data;  // heap; published last (atomic), read through Attr_Data
  uint32_t size;
  uint8_t* area;  // section starts
  uint8_t* road;
  uint8_t* point;
  int32_t loaded;  // set while a load is done or under way; cleared by Attr_Free
  uint64_t counts[3];  // features of each kind the sections were placed by
  int32_t recorded;    // 1: placed by the sub-header's counts (kept with the roads)
};

// Loads the attributes once (package version 2002 and later). Returns 1
// when the map holds attributes afterwards. A table refused for its counts
// is not read again until the attributes are released.
int32_t Attr_EnsureLoaded(MapContext* map);
// What Attr_Load did.
enum AttrLoad : int32_t {
  kAttrNotYet = -1,  // no counts recorded and a kind not loaded, or the read failed
  kAttrRefused = 0,  // size below 1, or counts that disagree with the loaded kinds or the size
  kAttrHeld = 1,
};
// Reads the data the sub-header names through the cell (its member
// selected, the map archive lock held) and places the sections: by the
// recorded counts when the sub-header has them, else by those of the
// loaded kinds (all three needed, the data at least 3 bytes a feature).
AttrLoad Attr_Load(MapContext* map, kit::PkgArchive** cell, const uint8_t* subHeader);
// The attribute data while they are held, else null.
const uint8_t* Attr_Data(const MapContext* map);
// The attribute bytes of the first feature of run (tile, layer code), or
// null when there are no attributes or the run does not exist.
const uint8_t* Attr_Locate(const MapContext* map, int32_t tile, int32_t layerCode);
// The attributes of run (tile, layer code) when it is a run of roads and
// the attributes live with the roads (placed by recorded counts), for
// Attr_DrawnOnly; null otherwise. Only our compiler marks roads drawn only,
// and it records the counts.
const uint8_t* Attr_RoadRun(const MapContext* map, int32_t tile, int32_t layerCode);
// True when road `index` of a run from Attr_RoadRun is marked drawn only
// (false for a null run).
inline bool Attr_DrawnOnly(const uint8_t* roadRun, int32_t index) {
  return roadRun && index >= 0 &&
         (roadRun[static_cast<size_t>(kAttrBytes) * static_cast<size_t>(index) + kRoadFlagsByte] &
          kRoadFlagDrawnOnly) != 0;
}
// Releases the attributes (with the roads, or the context).
void Attr_Free(MapContext* map);
// As areas or points are released: the attributes go too unless they live
// with the roads.
void Attr_KindReleased(MapContext* map);
