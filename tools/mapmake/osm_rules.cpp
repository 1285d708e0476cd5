/*
 * Turns the tags of a map object into what the reader needs to keep it: a layer, a subclass and
 * attributes such as height, width, speed or road flags, or else a reason for dropping it. Roads,
 * areas and points each have an ordered rule table. A classifier finds the earliest rule that fits
 * through a lookup index built from the table, then refines the result from further tags. A rule's
 * position therefore matters twice, as its precedence and as the source of its subclass number.
 * The tables and indexes are built on first use and only read afterwards.
 */
#include "tools/mapmake/osm_rules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/lib/map_layer_plan.h"

namespace mapmake {

namespace {

namespace al = tools::area_layer;
namespace pl = tools::point_layer;
namespace rl = tools::road_layer;

// One tag rule: the tag (value "*": any value but "no") and the layer it
// puts a feature in; rules of one layer number their subclasses from 1.
struct TagRule {
  int layer;
  // A string literal: RuleIndex::byKey keeps views of these characters, so they must outlive the
  // index.
  const char* key;
  const char* value;
};

// Used for buildings without a usable height tag: building:levels=4 gives 12 m.
constexpr double kMetresPerLevel = 3.0;
constexpr double kKmhPerMph = 1.609344;
constexpr double kMetresPerFoot = 0.3048;

// Earlier rules win, so a way tagged both highway=service and route=ferry is a service road.
// Highway values without a rule here, such as footway or track, make the way no road.
const std::vector<TagRule>& RoadRules() {
  // One static list, returned by reference, because IndexOf tells the lists apart by address; a
  // copy would not be recognised.
  static const std::vector<TagRule> kRules = {
      {rl::kMotorway, "highway", "motorway"},     {rl::kMotorwayLink, "highway", "motorway_link"},
      {rl::kTrunk, "highway", "trunk"},           {rl::kTrunk, "highway", "trunk_link"},
      {rl::kPrimary, "highway", "primary"},       {rl::kPrimary, "highway", "primary_link"},
      {rl::kSecondary, "highway", "secondary"},   {rl::kSecondary, "highway", "secondary_link"},
      {rl::kTertiary, "highway", "tertiary"},     {rl::kTertiary, "highway", "tertiary_link"},
      {rl::kUnclassified, "highway", "unclassified"},
      {rl::kResidential, "highway", "residential"},
      {rl::kResidential, "highway", "living_street"},
      {rl::kResidential, "highway", "road"},      {rl::kService, "highway", "service"},
      {rl::kFerry, "route", "ferry"},             {rl::kPedestrian, "highway", "pedestrian"},
  };
  return kRules;
}

// Building comes first, so a building that also carries amenity=parking is a building. Subclasses
// follow the order within a layer: the water rules are 1 (natural=water) to 5 (waterway=dock).
// Inserting a rule before others of its layer renumbers those, while appending one to the water
// rules moves the subclasses of water lines and sea. kBuildingLow only stands for buildings here;
// ClassifyArea replaces it by height.
const std::vector<TagRule>& AreaRules() {
  static const std::vector<TagRule> kRules = {
      {al::kBuildingLow, "building", "*"},
      {al::kWater, "natural", "water"},         {al::kWater, "landuse", "reservoir"},
      {al::kWater, "landuse", "basin"},         {al::kWater, "waterway", "riverbank"},
      {al::kWater, "waterway", "dock"},
      {al::kParking, "amenity", "parking"},
      {al::kGreen, "leisure", "park"},          {al::kGreen, "leisure", "garden"},
      {al::kGreen, "leisure", "playground"},    {al::kGreen, "leisure", "pitch"},
      {al::kGreen, "leisure", "golf_course"},   {al::kGreen, "landuse", "grass"},
      {al::kGreen, "landuse", "meadow"},        {al::kGreen, "landuse", "recreation_ground"},
      {al::kGreen, "landuse", "village_green"}, {al::kGreen, "landuse", "cemetery"},
      {al::kGreen, "natural", "grassland"},     {al::kGreen, "natural", "heath"},
      {al::kGreen, "natural", "scrub"},         {al::kGreen, "natural", "wetland"},
      {al::kForest, "landuse", "forest"},       {al::kForest, "natural", "wood"},
      {al::kBuiltUp, "landuse", "residential"}, {al::kBuiltUp, "landuse", "commercial"},
      {al::kBuiltUp, "landuse", "retail"},      {al::kBuiltUp, "landuse", "industrial"},
  };
  return kRules;
}

// Water mapped as lines, with the width it gets when untagged.
struct WaterLineRule {
  const char* value;  // of waterway
  double widthMetres;
};
// The order sets the subclass, counted on from the water area rules: river 6, canal 7.
constexpr WaterLineRule kWaterLineRules[] = {{"river", 12}, {"canal", 8}};
// The limits apply to tagged widths only: width=0.5 becomes 2 and width=500 becomes 200.
constexpr double kMinWaterWidth = 2;
constexpr double kMaxWaterWidth = 200;

// Places come first, so a node with both a place and an amenity rule is a place. The shop=* rule
// has to stay behind the car shops: shop=tyres would otherwise become an ordinary shop.
const std::vector<TagRule>& PointRules() {
  static const std::vector<TagRule> kRules = {
      {pl::kCity, "place", "city"},
      {pl::kTown, "place", "town"},
      {pl::kVillage, "place", "village"},           {pl::kVillage, "place", "suburb"},
      {pl::kLocality, "place", "hamlet"},           {pl::kLocality, "place", "neighbourhood"},
      {pl::kLocality, "place", "locality"},         {pl::kLocality, "place", "quarter"},
      {pl::kLocality, "place", "isolated_dwelling"},
      {pl::kCarService, "shop", "car"},             {pl::kCarService, "shop", "car_repair"},
      {pl::kCarService, "shop", "tyres"},           {pl::kCarService, "amenity", "car_wash"},
      {pl::kCarService, "amenity", "car_rental"},
      {pl::kFuel, "amenity", "fuel"},
      {pl::kParking, "amenity", "parking"},
      {pl::kHospital, "amenity", "hospital"},       {pl::kHospital, "amenity", "clinic"},
      {pl::kHospital, "amenity", "doctors"},
      {pl::kPharmacy, "amenity", "pharmacy"},
      {pl::kPolice, "amenity", "police"},           {pl::kPolice, "amenity", "fire_station"},
      {pl::kBank, "amenity", "bank"},               {pl::kBank, "amenity", "atm"},
      {pl::kGovernment, "amenity", "townhall"},     {pl::kGovernment, "amenity", "courthouse"},
      {pl::kGovernment, "amenity", "public_building"},
      {pl::kFood, "amenity", "restaurant"},         {pl::kFood, "amenity", "fast_food"},
      {pl::kFood, "amenity", "cafe"},               {pl::kFood, "amenity", "bar"},
      {pl::kFood, "amenity", "pub"},
      {pl::kHotel, "tourism", "hotel"},             {pl::kHotel, "tourism", "motel"},
      {pl::kHotel, "tourism", "guest_house"},       {pl::kHotel, "tourism", "hostel"},
      {pl::kHotel, "tourism", "alpine_hut"},        {pl::kHotel, "tourism", "chalet"},
      {pl::kHotel, "tourism", "apartments"},
      {pl::kShop, "shop", "*"},
      {pl::kAttraction, "tourism", "attraction"},   {pl::kAttraction, "tourism", "museum"},
      {pl::kAttraction, "tourism", "viewpoint"},    {pl::kAttraction, "tourism", "theme_park"},
      {pl::kAttraction, "tourism", "zoo"},          {pl::kAttraction, "tourism", "artwork"},
      {pl::kAttraction, "tourism", "gallery"},
      {pl::kSchool, "amenity", "school"},           {pl::kSchool, "amenity", "university"},
      {pl::kSchool, "amenity", "college"},          {pl::kSchool, "amenity", "kindergarten"},
      {pl::kWorship, "amenity", "place_of_worship"},
      {pl::kPost, "amenity", "post_office"},
      {pl::kTransport, "amenity", "bus_station"},   {pl::kTransport, "railway", "station"},
      {pl::kTransport, "railway", "halt"},          {pl::kTransport, "aeroway", "aerodrome"},
      {pl::kToilets, "amenity", "toilets"},
      {pl::kInformation, "tourism", "information"},
      {pl::kCamp, "tourism", "camp_site"},          {pl::kCamp, "tourism", "picnic_site"},
      {pl::kCamp, "tourism", "caravan_site"},
      {pl::kSports, "leisure", "sports_centre"},    {pl::kSports, "leisure", "stadium"},
      {pl::kSports, "leisure", "swimming_pool"},
  };
  return kRules;
}

// Relies on the place layers being numbered up to kLocality and the other point layers above it.
bool IsPlaceLayer(int layer) { return layer <= pl::kLocality; }

// The keys whose value says what a dropped object is, in order of precedence
// (after highway).
constexpr const char* kMainKeys[] = {
    "waterway", "railway",  "boundary",  "barrier",   "power",     "natural",  "landuse",
    "leisure",  "amenity",  "tourism",   "shop",      "place",     "man_made", "aerialway",
    "aeroway",  "piste:type", "route",   "historic",  "sport",     "military", "emergency",
    "office",   "craft",    "healthcare", "public_transport", "building", "building:part",
    "entrance", "indoor",
};
// Reasons are keys of the dropped counts; the cut keeps a long free-text value from making a long
// key.
constexpr size_t kReasonValueBytes = 32;

// Keys that describe the editing rather than the thing.
bool IsNoteKey(const char* key) {
  for (const char* k : {"created_by", "source", "note", "fixme", "FIXME", "comment", "attribution"})
    if (std::strcmp(key, k) == 0) return true;
  return std::strncmp(key, "source:", 7) == 0 || std::strncmp(key, "note:", 5) == 0;
}

// The first rule that matches, with its subclass (its place among the rules
// of its layer, from 1).
struct Match {
  // Points into one of the static rule lists, so it stays valid after the tags are gone.
  const TagRule* rule;
  int subclass;
};

// The rules of one list by key (each key's rules in list order) and each
// rule's subclass, so that an object's tags find their rules by look-up.
struct RuleIndex {
  std::unordered_map<std::string_view, std::vector<size_t>> byKey;
  std::vector<int> subclass;

  // Each subclass starts at 1 and gains one for every earlier rule of the same layer: trunk_link,
  // after trunk, gets 2. Positions are pushed in rising order, which FirstMatch needs to stop
  // early.
  explicit RuleIndex(const std::vector<TagRule>& rules) : subclass(rules.size(), 1) {
    for (size_t i = 0; i < rules.size(); ++i) {
      byKey[rules[i].key].push_back(i);
      for (size_t j = 0; j < i; ++j) subclass[i] += rules[j].layer == rules[i].layer;
    }
  }
};

const RuleIndex& IndexOf(const std::vector<TagRule>& rules) {
  static const RuleIndex roads(RoadRules()), areas(AreaRules()), points(PointRules());
  if (&rules == &RoadRules()) return roads;
  // A list that is neither roads nor areas is taken for the points, so a further rule list needs
  // an index and a test of its own.
  return &rules == &AreaRules() ? areas : points;
}

// Whether a rule takes its key's value.
bool ValueMatches(const TagRule& rule, const char* v) {
  if (std::strcmp(rule.value, "*") == 0) return std::strcmp(v, "no") != 0;
  return std::strcmp(v, rule.value) == 0;
}

// The first rule of the list whose key's value (the key's first tag) it
// takes, found through the list's index.
std::optional<Match> FirstMatch(const std::vector<TagRule>& rules, const osmium::TagList& tags,
                               bool (*skip)(int layer) = nullptr) {
  const RuleIndex& index = IndexOf(rules);
  // The lowest rule position found so far, with the list's size meaning none. Taking the lowest
  // makes the result independent of tag order: landuse=grass (position 12) with leisure=park
  // (position 7) ends at 7, the park.
  size_t best = rules.size();
  for (const osmium::Tag& t : tags) {
    auto found = index.byKey.find(t.key());
    // Compares pointers, not text: the look-up returns the value of the key's first tag, so a
    // repeat of the same key further on has another address and is passed over.
    if (found == index.byKey.end() || tags.get_value_by_key(t.key()) != t.value()) continue;
    for (size_t i : found->second) {
      // Positions rise within a key, so nothing from here on can beat the rule already found.
      if (i >= best) break;
      if ((skip && skip(rules[i].layer)) || !ValueMatches(rules[i], t.value())) continue;
      best = i;
      break;
    }
  }
  if (best == rules.size()) return std::nullopt;
  return Match{&rules[best], index.subclass[best]};
}

bool Is(const osmium::TagList& tags, const char* key, const char* value) {
  const char* v = tags.get_value_by_key(key);
  return v && std::strcmp(v, value) == 0;
}

// Any value but "no" counts, so bridge=viaduct is a bridge.
bool Set(const osmium::TagList& tags, const char* key) {
  const char* v = tags.get_value_by_key(key);
  return v && std::strcmp(v, "no") != 0;
}

// The number at the start of a value, or 0.
double LeadingNumber(const char* value, const char** rest) {
  char* end = nullptr;
  double v = std::strtod(value, &end);
  *rest = end;
  // No number read gives 0, and so does a negative one; written as !(v > 0), the test catches NaN
  // too. The rest pointer is set in every case, so callers may look for a unit without checking
  // first.
  return end == value || !(v > 0) ? 0 : v;
}

}  // namespace

// Splits a value at semicolons and returns the first part that is not blank, trimmed of spaces: "
// ;A-7 ; B" gives "A-7". Null or an all-blank value gives an empty string.
std::string FirstValue(const char* value) {
  std::string v;
  for (const char* p = value ? value : "";; ++p) {
    // A doubled semicolon is a literal one, so "a;;b;c" gives "a;b". It must be tested before the
    // separator; this step takes the first and the loop's increment passes the second.
    if (*p == ';' && p[1] == ';') {
      v += *p++;
      continue;
    }
    if (*p != ';' && *p != '\0') {
      v += *p;
      continue;
    }
    const size_t from = v.find_first_not_of(' ');
    if (from != std::string::npos) return v.substr(from, v.find_last_not_of(' ') - from + 1);
    if (*p == '\0') return {};
    v.clear();
  }
}

// Whole km/h, rounded to nearest: "50 mph" is 80.47 and gives 80. A missing value, or one that
// starts with no number, gives 0.
int ParseSpeed(const char* value) {
  if (!value) return 0;
  const char* rest;
  double v = LeadingNumber(value, &rest);
  if (std::strstr(rest, "mph")) v *= kKmhPerMph;
  return static_cast<int>(v + 0.5);
}

int64_t ParsePopulation(const char* value) {
  constexpr int64_t kMost = int64_t{1} << 40;  // far beyond any place's people
  const std::string v = FirstValue(value);
  auto digit = [&](size_t i) { return i < v.size() && v[i] >= '0' && v[i] <= '9'; };
  int64_t n = 0;
  for (size_t i = 0; digit(i); ++i) {
    // Capping at every digit keeps the next multiplication by ten well inside 64 bits, however
    // long the digit string.
    n = std::min(kMost, n * 10 + (v[i] - '0'));
    // A thousands separator: a space, comma, point or apostrophe before
    // exactly three digits.
    const size_t next = i + 1;
    // "12,345" reads as 12345, while "1.5" stops at 1 because three digits do not follow. The zero
    // test is needed since strchr also finds the terminator of its list.
    if (next < v.size() && v[next] != '\0' && std::strchr(" ,.'", v[next]) && digit(next + 1) && digit(next + 2) &&
        digit(next + 3) && !digit(next + 4))
      i = next;
  }
  return n;
}

// Metres, or 0 without a positive number. It also reads widths and level counts, which follow the
// same number-first form.
double ParseHeight(const char* value) {
  if (!value) return 0;
  const char* rest;
  double v = LeadingNumber(value, &rest);
  while (*rest == ' ') ++rest;
  // Feet are marked by an apostrophe or "ft", after optional spaces: "40 ft" gives 12.192. Inches
  // after the apostrophe are ignored.
  if (*rest == '\'' || std::strncmp(rest, "ft", 2) == 0) v *= kMetresPerFoot;
  return v;
}

std::optional<RoadClass> ClassifyRoad(const osmium::TagList& tags) {
  auto m = FirstMatch(RoadRules(), tags);
  if (!m) return std::nullopt;
  RoadClass r{m->rule->layer, 0, ParseSpeed(tags.get_value_by_key("maxspeed")), false};
  const char* highway = tags.get_value_by_key("highway");
  bool roundabout = Is(tags, "junction", "roundabout") || Is(tags, "junction", "circular");
  const char* oneway = tags.get_value_by_key("oneway");
  // An explicit oneway tag overrides the defaults, so a motorway with oneway=no stays two-way.
  // Without the tag, motorways, their links and roundabouts are one-way.
  if (oneway ? (Is(tags, "oneway", "yes") || Is(tags, "oneway", "true") || Is(tags, "oneway", "1"))
             : (r.layer == rl::kMotorway || r.layer == rl::kMotorwayLink || roundabout))
    r.flags |= tools::kRoadOneWay;
  // Traffic runs against the way's direction. KeepRoad turns the points and node ids round when
  // reversed is set, so that the one-way flag holds along the stored points.
  if (Is(tags, "oneway", "-1") || Is(tags, "oneway", "reverse")) {
    r.flags |= tools::kRoadOneWay;
    r.reversed = true;
  }
  if (Set(tags, "bridge")) r.flags |= tools::kRoadBridge;
  if (Set(tags, "tunnel")) r.flags |= tools::kRoadTunnel;
  if (roundabout) r.flags |= tools::kRoadRoundabout;
  if (Is(tags, "toll", "yes")) r.flags |= tools::kRoadToll;
  // Most link roads share the layer of their main road, so this flag tells them apart. A ferry may
  // have no highway tag, hence the null test.
  if (highway && std::strstr(highway, "_link")) r.flags |= tools::kRoadLink;
  return r;
}

// Treats a closed one-way loop as a roundabout even without a junction tag. It reads the one-way
// flag, so it must run after ClassifyRoad.
void MarkRing(RoadClass* road, bool closed) {
  if (closed && (road->flags & tools::kRoadOneWay) && road->layer != rl::kService &&
      road->layer != rl::kPedestrian && road->layer != rl::kFerry)
    road->flags |= tools::kRoadRoundabout;
}

std::optional<AreaClass> ClassifyArea(const osmium::TagList& tags) {
  auto m = FirstMatch(AreaRules(), tags);
  if (!m) return std::nullopt;
  AreaClass a{m->rule->layer, m->subclass, 0};
  if (a.layer == al::kBuildingLow) {
    a.heightMetres = ParseHeight(tags.get_value_by_key("height"));
    // Levels are used when height is missing, unreadable or zero. With neither tag the height
    // stays 0, and BuildingLayer picks the layer from that.
    if (a.heightMetres == 0)
      a.heightMetres = ParseHeight(tags.get_value_by_key("building:levels")) * kMetresPerLevel;
    a.layer = tools::BuildingLayer(a.heightMetres);
  }
  return a;
}

namespace {

// Counted from the table, currently 5, so that the subclasses of water lines and sea move along
// when a water area rule is added instead of colliding with it.
int WaterAreaRules() {
  static const int kCount = static_cast<int>(std::count_if(
      AreaRules().begin(), AreaRules().end(), [](const TagRule& r) { return r.layer == al::kWater; }));
  return kCount;
}

}  // namespace

std::optional<WaterLineClass> ClassifyWaterLine(const osmium::TagList& tags) {
  int subclass = WaterAreaRules();
  for (const WaterLineRule& r : kWaterLineRules) {
    // Raised before the test so that each rule has its number whether or not it matches: river 6,
    // canal 7.
    ++subclass;
    if (!Is(tags, "waterway", r.value)) continue;
    double width = ParseHeight(tags.get_value_by_key("width"));
    width = width > 0 ? std::clamp(width, kMinWaterWidth, kMaxWaterWidth) : r.widthMetres;
    return WaterLineClass{al::kWater, subclass, width};
  }
  return std::nullopt;
}

bool IsCoastline(const osmium::TagList& tags) { return Is(tags, "natural", "coastline"); }

// The next subclass after the water lines: 5 + 2 + 1 = 8.
AreaClass SeaClass() {
  return {al::kWater, WaterAreaRules() + static_cast<int>(std::size(kWaterLineRules)) + 1, 0};
}

std::optional<PointClass> ClassifyPoint(const osmium::TagList& tags) {
  auto m = FirstMatch(PointRules(), tags);
  if (!m) return std::nullopt;
  PointClass c{m->rule->layer, m->subclass};
  if (IsPlaceLayer(c.layer)) c.placeRank = PlaceRank(m->rule->value);
  return c;
}

// The position in the list is the rank, from city 0 to locality 8. Each place value in PointRules
// is listed; a place rule added there without an entry here gets -1, and the reader then skips its
// population.
int PlaceRank(std::string_view place) {
  static constexpr std::string_view kRanked[] = {"city",    "town",          "village",
                                                 "suburb",  "hamlet",        "quarter",
                                                 "neighbourhood", "isolated_dwelling", "locality"};
  for (size_t i = 0; i < std::size(kRanked); ++i)
    if (kRanked[i] == place) return static_cast<int>(i);
  return -1;
}

// Place rules are skipped, so an area tagged place=village and amenity=school gives a school
// point, and one with only a place tag gives none. Subclasses are still those of the whole table,
// the same as for nodes.
std::optional<PointClass> ClassifyAreaPoint(const osmium::TagList& tags) {
  auto m = FirstMatch(PointRules(), tags, IsPlaceLayer);
  if (!m) return std::nullopt;
  return PointClass{m->rule->layer, m->subclass};
}

// Matches on keys alone, whatever the value, so it lets through more than the rules take;
// KeepHandler::area classifies again. The area assembler and NodesToLocate both use this filter,
// so the ways assembled by their tags have their nodes located.
osmium::TagsFilter AreaTagsFilter() {
  osmium::TagsFilter filter{false};
  for (const TagRule& r : AreaRules()) filter.add_rule(true, osmium::TagMatcher{r.key});
  for (const TagRule& r : PointRules())
    if (!IsPlaceLayer(r.layer)) filter.add_rule(true, osmium::TagMatcher{r.key});
  return filter;
}

bool ClosedToCars(const osmium::TagList& tags) {
  // From the most specific key to the most general; the first one present decides alone. With
  // motorcar=yes and access=no the road is open to cars.
  for (const char* key : {"motorcar", "motor_vehicle", "vehicle", "access"}) {
    const char* v = tags.get_value_by_key(key);
    if (!v) continue;
    return std::strcmp(v, "no") == 0 || std::strcmp(v, "private") == 0;
  }
  return false;
}

RestrictionKind ClassifyRestriction(const osmium::TagList& tags) {
  RestrictionKind k;
  // Returned without a reason, so the reader does not count other kinds of relation as dropped.
  if (!Is(tags, "type", "restriction")) return k;
  // The value for cars takes precedence over the general one.
  const char* value = tags.get_value_by_key("restriction:motorcar");
  if (!value) value = tags.get_value_by_key("restriction");
  if (!value) {
    k.reason = tags.get_value_by_key("restriction:conditional") ? "restriction: conditional only"
                                                                 : "restriction: of other vehicles";
    return k;
  }
  if (const char* except = tags.get_value_by_key("except")) {
    // Searched as substrings because the tag may list several vehicles, as in "bicycle;motorcar".
    // A restriction that exempts cars does not bind them.
    for (const char* car : {"motorcar", "motor_vehicle", "vehicle"})
      if (std::strstr(except, car)) {
        k.reason = "restriction: except motorcar";
        return k;
      }
  }
  static const char* const kTurns[] = {"left_turn", "right_turn", "straight_on", "u_turn"};
  for (const char* prefix : {"no_", "only_"}) {
    // The value must be a prefix followed by exactly one of the turns: "only_straight_on" is taken
    // with only set, while "no_entry" falls through and is reported by its value.
    if (std::strncmp(value, prefix, std::strlen(prefix)) != 0) continue;
    for (const char* turn : kTurns)
      if (std::strcmp(value + std::strlen(prefix), turn) == 0) {
        k.restriction = true;
        k.only = prefix[0] == 'o';
        return k;
      }
  }
  k.reason = std::string("restriction: ") + std::string(value).substr(0, kReasonValueBytes);
  return k;
}

// Tries highway, then the main keys in their order, so barrier=gate with natural=tree is counted
// as "barrier=gate". Failing those, the first key that is neither a note nor an address names the
// object, without its value.
std::string DropReason(const osmium::TagList& tags) {
  if (const char* highway = tags.get_value_by_key("highway"))
    return std::string("highway=") + highway;
  for (const char* key : kMainKeys)
    if (const char* v = tags.get_value_by_key(key))
      return std::string(key) + "=" + std::string(v).substr(0, kReasonValueBytes);
  bool address = false;
  for (const osmium::Tag& t : tags) {
    if (IsNoteKey(t.key())) continue;
    if (std::strncmp(t.key(), "addr:", 5) != 0) return t.key();
    address = true;
  }
  // KeepHandler::node compares against kAddressReason, so that a node with nothing but an address
  // and notes is not counted as dropped once its address is kept.
  return address ? kAddressReason : kNotesReason;
}

}  // namespace mapmake
