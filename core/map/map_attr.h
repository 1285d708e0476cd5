// The 3-byte attribute table of a map (member entry 15, packages of version
// 2002 on): a 64-byte sub-header whose first two i32 are the offset (from the
// start of the map member) and the size of the data; the data hold 3 bytes
// per feature, all areas in run order, then all roads, then all points.
//
// The sections are placed only when all three kinds are loaded, so their
// feature counts are known; data too short for the counts is refused. The
// attributes are released with the areas, roads or points.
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

struct AttrState {
  uint8_t* data;  // heap
  uint32_t size;
  uint8_t* area;  // section starts
  uint8_t* road;
  uint8_t* point;
  int32_t loaded;  // set while a load is done or under way; cleared by Attr_Free
};

// Loads the attributes once (package version 2002 and later). Returns 1
// when the map holds attributes afterwards.
int32_t Attr_EnsureLoaded(MapContext* map);
// Reads the data the sub-header names through the cell (its member
// selected, the map archive lock held) and places the sections. Nothing
// when attributes are held, the size is below 1, a kind is not loaded or
// the data do not cover every feature. Returns 1 when attributes are held.
int32_t Attr_Load(MapContext* map, kit::PkgArchive** cell, const uint8_t* subHeader);
// The attribute bytes of the first feature of run (tile, layer code), or
// null when there are no attributes or the run does not exist.
const uint8_t* Attr_Locate(const MapContext* map, int32_t tile, int32_t layerCode);
// The attributes of run (tile, layer code) when it is a run of roads, for
// Attr_DrawnOnly; null for another kind or while no attributes are held.
const uint8_t* Attr_RoadRun(const MapContext* map, int32_t tile, int32_t layerCode);
// True when road `index` of a run from Attr_RoadRun is marked drawn only
// (false for a null run).
inline bool Attr_DrawnOnly(const uint8_t* roadRun, int32_t index) {
  return roadRun && index >= 0 &&
         (roadRun[static_cast<size_t>(kAttrBytes) * static_cast<size_t>(index) + kRoadFlagsByte] &
          kRoadFlagDrawnOnly) != 0;
}
void Attr_Free(MapContext* map);
