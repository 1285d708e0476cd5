// The texts a region map's catalogue record ("GisBase") gives the navigator:
// the caption, the name the shell speaks when the map becomes current and
// the region name the panel's city bar shows, all three the name of the
// most important place inside the map's box. The most important is the
// highest rank of place kind (city, town, village, suburb, hamlet, ...,
// osm_rules.h PlaceRank), then the larger population, then the nearest to
// the box's centre, then the smaller name and position, so that the same
// extract names its maps the same way every time. A map with no place in
// its box keeps empty texts, and so does the overview map: the navigator
// starts on a region map and switches between region maps as the car
// moves, so the bar and the voice name those.
//
// Runs on the compiler's thread; no busy word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/map_model.h"
#include "tools/mapmake/map_names.h"
#include "tools/mapmake/map_projection.h"

namespace mapmake {

// Each text is a field of 21 bytes: at most 20 and the zero.
inline constexpr size_t kRegionTextLimit = 20;

// A named place node as it may name the region map it lies in.
struct NamingPlace {
  int rank = 0;            // PlaceRank: 0 city, 1 town, ...
  int64_t population = 0;  // 0 when untagged
  PlanePoint at{};         // map units
  std::string name;        // UTF-8
};

// Whether `a` counts more than `b` for a map centred on `centre`: the
// order that names a map and leads its places in the place list.
bool MoreImportant(const NamingPlace& a, const NamingPlace& b, const PlanePoint& centre);

// The centre of a map's box (map units), which a place's nearness counts from.
PlanePoint BoxCentre(const tools::MapBox& box);

// The places of an extract, looked up by box or by position.
class NamingPlaces {
 public:
  explicit NamingPlaces(std::vector<NamingPlace> places);

  // The most important place inside `box` (edges included, and half a map
  // unit beyond them, where a node whose rounded point is on the edge
  // lies); nullptr when none lies in it.
  const NamingPlace* PlaceIn(const tools::MapBox& box) const;
  // The place at a package's point `at` (its node within half a map unit
  // on each axis), the most important of several; nullptr when none lies
  // there.
  const NamingPlace* PlaceAt(const PlanePoint& at) const;

 private:
  std::vector<NamingPlace> places_;  // by x
};

// The record's first 84 bytes with `name` (bytes in the map code page, at
// most 20) as the caption, spoken name and region name, the province
// between them empty (the cross-map data writes it). Throws
// std::invalid_argument for a longer name.
std::string ShellTexts(const std::string& name);

// Gives every region map the texts of the place inside its box, its name
// written by `encoder` within 20 bytes; returns how many maps got a name.
int NameRegionMaps(tools::MapPackage* package, const NamingPlaces& places, NameEncoder* encoder);

}  // namespace mapmake
