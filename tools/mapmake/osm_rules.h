// What the map compiler keeps of OpenStreetMap data, by tags: ways of the
// road classes a car uses (and ferries, and pedestrian streets, drawn but
// not routed) go to the road layers, areas (closed ways and multipolygons)
// of land cover, water, parking and buildings to the area layers, and
// tagged nodes of places and points of interest to the point layers
// (tools/lib/map_layer_plan.h); a point of interest mapped as an area also
// gives a point, a river or canal mapped as a line becomes a water area,
// and the coastline closes the sea. The first rule that matches wins;
// everything else is dropped, counted under its main tag and value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <osmium/osm/tag.hpp>
#include <osmium/tags/tags_filter.hpp>

namespace mapmake {

struct RoadClass {
  int layer;
  uint8_t flags;   // tools::RoadFlag bits
  int speedKmh;    // from maxspeed, 0 when unknown
  bool reversed;   // one-way against the way's direction: its points are turned round
};
std::optional<RoadClass> ClassifyRoad(const osmium::TagList& tags);
// A closed road driven one way round (`closed`: its first and last nodes
// are one) is a roundabout to the driver, whatever its junction tag says
// (many small rings carry junction=yes or none); a service road's loop (a
// car park's, a drive-through's) is not.
void MarkRing(RoadClass* road, bool closed);

struct AreaClass {
  int layer;
  int subclass;         // from 1, the rule's place in its class
  double heightMetres;  // buildings: height, or levels x 3 m; 0 when unknown
};
std::optional<AreaClass> ClassifyArea(const osmium::TagList& tags);

// Whether access tags close a road to cars: the most specific of motorcar,
// motor_vehicle, vehicle and access that is tagged says "no" or "private".
// Such roads are drawn but not routed.
bool ClosedToCars(const osmium::TagList& tags);

// A relation as a turn restriction for cars: type=restriction with
// restriction (or restriction:motorcar) no_left_turn, no_right_turn,
// no_straight_on, no_u_turn, only_left_turn, only_right_turn,
// only_straight_on or only_u_turn, not excepting cars. `reason` says why
// anything else is not one ("restriction: no_entry", "restriction: except
// motorcar"); empty for a relation that is no restriction at all.
struct RestrictionKind {
  bool restriction = false;
  bool only = false;
  std::string reason;
};
RestrictionKind ClassifyRestriction(const osmium::TagList& tags);

// A river or canal mapped as a line, kept as a water area of its width.
struct WaterLineClass {
  int layer;
  int subclass;  // after the subclasses of the water area rules
  double widthMetres;  // from width, else the kind's usual width
};
std::optional<WaterLineClass> ClassifyWaterLine(const osmium::TagList& tags);

// A way of the coastline (natural=coastline), the land on its left.
bool IsCoastline(const osmium::TagList& tags);
// The class of the sea the coastline closes: water, after the subclasses
// of the water areas and water lines.
AreaClass SeaClass();

struct PointClass {
  int layer;
  int subclass;
  // A place's rank as it names the region map it lies in (PlaceRank); -1
  // for a point of interest.
  int placeRank = -1;
};
std::optional<PointClass> ClassifyPoint(const osmium::TagList& tags);
// The class of a point of interest mapped as an area (a school's grounds, a
// fuel station's forecourt); places are kept from their nodes only.
std::optional<PointClass> ClassifyAreaPoint(const osmium::TagList& tags);

// The rank of a place kind (the value of place) as it names a region map,
// the most important first: city 0, town 1, village 2, suburb 3, hamlet 4,
// quarter 5, neighbourhood 6, isolated_dwelling 7, locality 8; -1 for any
// other value.
int PlaceRank(std::string_view place);

// Matches the tags any area rule or area point rule looks at: closed ways
// and multipolygon relations so tagged are assembled into areas.
osmium::TagsFilter AreaTagsFilter();

// What a dropped object is, as the report counts it: its main tag and value
// ("highway=footway", "landuse=farmland", "natural=tree"), else the key of
// its first tag that is not an editing note ("ele", "name"), else
// kAddressReason (only addr:* tags) or kNotesReason (only notes such as
// created_by, source, fixme).
std::string DropReason(const osmium::TagList& tags);
inline constexpr char kAddressReason[] = "address only";
inline constexpr char kNotesReason[] = "editing notes only";

// The first of the values of a multi-valued tag ("A;B" gives "A"; ";;"
// stands for a semicolon within a value), without surrounding spaces;
// empty values are passed over.
std::string FirstValue(const char* value);

// The speed of a maxspeed value in km/h ("50", "30 mph"), 0 when unknown.
int ParseSpeed(const char* value);
// The number of people a population value gives ("12345", "12 345",
// "12,345"; the first of several values), 0 when it gives none.
int64_t ParsePopulation(const char* value);
// Metres of a height or width value ("12", "12.5 m", "40'"), 0 when unknown.
double ParseHeight(const char* value);

}  // namespace mapmake
