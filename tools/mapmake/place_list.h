// "MapList.Dat" of a map folder: the places the navigator's place query and
// select-map dialog list (cities, towns, villages and smaller places of the
// package's region maps, and the administrative areas of an extract) under
// a region tree of three levels: the country, the area each region map
// lies in, and the region maps themselves.
//
// The places of a package are its place points (the compiler took them from
// the extract's place nodes, the demo city from its own list), each with
// the region map it lies in; administrative areas come from the extract's
// boundary=administrative relations that close into rings: the outermost
// level (admin_level 2) gives the first level of the tree, the finest level
// that holds a region map's centre the second, and every area is a place at
// a point inside its largest ring, with its ISO 3166-2 or ref as its code.
//
// Each region map's places lead with its most important (region_texts.h:
// a city before a town, then the larger population, then the nearest to the
// map's centre), its administrative areas after them: the map index gives
// the navigator's current place as the first place of the current map, so
// that is the town the map is named after, never an area or a hamlet.
//
// With the extract's ranking the list also names its start place, the most
// important place of all the region maps, where the navigator opens when it
// keeps no view of its own; a list whose places are known by their layers
// alone (the demo city's) names none, and the navigator shows its whole map.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/lib/map_model.h"
#include "tools/lib/maplist_writer.h"
#include "tools/mapmake/admin_areas.h"
#include "tools/mapmake/map_projection.h"
#include "tools/mapmake/region_texts.h"

namespace mapmake {

struct PlaceListStats {
  int64_t places = 0;       // from the package's place points
  int64_t areas = 0;        // administrative areas that closed into rings
  int64_t duplicates = 0;   // copies of one place near a border, left out
  int32_t level1 = 0, level2 = 0, level3 = 0;
};

struct PlaceListOptions {
  int32_t codePage = 936;
  // The compare table of a single-byte code page ("MapCodePage.T"'s CMPER).
  std::vector<uint8_t> compare;
  // Without an extract: the names of the one first-level and second-level
  // entry (map code page text).
  std::string countryName = "Map";
  std::string areaName;  // empty: each region map is its own area
  // The extract's named places as the compiler ranked them (kind,
  // population); without them a place point counts by its layer alone.
  const NamingPlaces* ranking = nullptr;
};

// The areas of the extract at `extract` (a path; none when empty), read on
// passes of their own (the compiler reads them in its own passes instead:
// CompileOptions::placeAreas).
PlaceAreas ReadPlaceAreas(const std::string& extract);

// The model of a package's places and of the areas read from its extract,
// with names encoded by `encode` (UTF-8 in, map code page bytes out).
tools::MapListModel PlaceList(const tools::MapPackage& package, const PlaceAreas& areas,
                              const PlaceListOptions& options,
                              const std::function<std::string(const std::string&)>& encode,
                              PlaceListStats* stats);
// The same, reading the areas of `extract` (a path, else empty) first.
tools::MapListModel PlaceList(const tools::MapPackage& package, const std::string& extract,
                              const PlaceListOptions& options,
                              const std::function<std::string(const std::string&)>& encode,
                              PlaceListStats* stats);

// The compare table of a "MapCodePage.T" text (identity where it says nothing).
std::vector<uint8_t> CompareTableOf(const std::string& codePageFile);

// Writes the model as "MapList.Dat" at `path` (a temporary file renamed over
// it); throws std::runtime_error when it cannot.
void SavePlaceList(const tools::MapListModel& model, const PlaceListOptions& options,
                   const std::string& path);

}  // namespace mapmake
