/*
 * Turns administrative boundaries into named areas with rings, a code and a label point, and
 * collects country nodes. A reader works in two phases divided by Prepare: relations first
 * register their member ways with libosmium's multipolygon manager, then nodes and ways go to the
 * manager's second-pass handler, whose assembled areas come back through a callback and pass
 * AreaOf into the shared result. The last of them arrive on flush, so Take belongs after it.
 * ReadAdminAreas drives these steps over three readings of the file, the middle one finding the
 * nodes that boundary ways use.
 */
#include "tools/mapmake/admin_areas.h"

#include <osmium/area/assembler.hpp>
#include <osmium/area/multipolygon_manager.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/thread/pool.hpp>
#include <osmium/visitor.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "tools/mapmake/label_point.h"
#include "tools/mapmake/node_location_index.h"
#include "tools/mapmake/osm_rules.h"

namespace mapmake {

namespace {

constexpr int kAdminCountry = 2;
constexpr int kDecodeThreads = 2;

bool IsAdministrative(const osmium::TagList& tags) {
  const char* boundary = tags.get_value_by_key("boundary");
  return boundary && std::strcmp(boundary, "administrative") == 0;
}

osmium::TagsFilter AdministrativeFilter() {
  osmium::TagsFilter filter{false};
  filter.add_rule(true, osmium::TagMatcher{"boundary", "administrative"});
  return filter;
}

// The area of an assembled boundary, when it is a named one of a level at
// or below the country's with at least one outer ring of three points.
std::optional<AdminArea> AreaOf(const osmium::Area& area) {
  const char* level = area.tags().get_value_by_key("admin_level");
  const char* name = area.tags().get_value_by_key("name");
  if (!IsAdministrative(area.tags()) || !level || !name || !name[0]) return std::nullopt;
  AdminArea a;
  // Text that is no number gives 0 and is turned away with level 1 by the next test.
  a.level = std::atoi(level);
  if (a.level < kAdminCountry) return std::nullopt;
  a.name = name;
  // The first key with a non-empty value wins, so an area with both ISO3166-2 and ref gets the ISO
  // code.
  for (const char* key : {"ISO3166-2", "ISO3166-1", "ref", "postal_code"})
    if (const char* v = area.tags().get_value_by_key(key); v && v[0]) {
      a.code = v;
      break;
    }
  for (const auto& outer : area.outer_rings()) {
    std::vector<GeoPoint> ring;
    for (const auto& node : outer)
      if (node.location().valid()) ring.push_back({node.location().lon(), node.location().lat()});
    if (ring.size() >= 3) a.rings.push_back(std::move(ring));
  }
  if (a.rings.empty()) return std::nullopt;
  // Compared without sign, because the sign of a ring's area depends on the direction it runs in.
  const auto largest = std::max_element(a.rings.begin(), a.rings.end(), [](const auto& x, const auto& y) {
    return std::abs(RingArea2(x)) < std::abs(RingArea2(y));
  });
  a.label = LabelPoint(*largest);
  return a;
}

// The ways administrative areas are made of: the way members of boundary
// relations, then (a pass over the ways) the nodes of those ways and of
// ways tagged as boundaries themselves (a closed one is an area of its
// own). Only these nodes' locations are kept when the areas are read
// alone: an extract's every node would be the reading's peak memory.
class BoundaryNodes : public osmium::handler::Handler {
 public:
  using Id = osmium::unsigned_object_id_type;
  void relation(const osmium::Relation& relation) {
    if (!IsAdministrative(relation.tags())) return;
    for (const osmium::RelationMember& m : relation.members())
      if (m.type() == osmium::item_type::way) ways_.push_back(m.positive_ref());
  }
  void way(const osmium::Way& way) {
    // Sorted once, at the first way, for the binary search below. Every relation must have been
    // seen by then: a member added later would break the order. A way shared by two relations is
    // listed twice, which does the search no harm.
    if (!sorted_) {
      std::sort(ways_.begin(), ways_.end());
      sorted_ = true;
    }
    if (!IsAdministrative(way.tags()) && !std::binary_search(ways_.begin(), ways_.end(), way.positive_id())) return;
    for (const osmium::NodeRef& n : way.nodes()) nodes_.push_back(n.positive_ref());
  }
  std::vector<Id> TakeNodes() { return std::move(nodes_); }

 private:
  std::vector<Id> ways_, nodes_;
  bool sorted_ = false;
};

}  // namespace

struct AdminAreaReader::State {
  using Manager = osmium::area::MultipolygonManager<osmium::area::Assembler>;
  using SecondPass = std::remove_reference_t<decltype(std::declval<Manager&>().handler())>;

  State() : manager(osmium::area::Assembler::config_type{}, AdministrativeFilter()) {}

  Manager manager;
  // Also marks the phase: null means the relations are still being gathered.
  SecondPass* second = nullptr;  // the manager's, from Prepare on
  PlaceAreas read;
};

AdminAreaReader::AdminAreaReader() : state_(std::make_unique<State>()) {}
// Defined here, where State is complete, as the unique_ptr needs in order to delete it.
AdminAreaReader::~AdminAreaReader() = default;

void AdminAreaReader::relation(const osmium::Relation& relation) {
  // A second pass over the whole file meets the relations again; they are ignored once Prepare has
  // run.
  if (!state_->second) state_->manager.relation(relation);
}

void AdminAreaReader::Prepare() {
  state_->manager.prepare_for_lookup();
  std::vector<AdminArea>* areas = &state_->read.areas;
  // The callback keeps a pointer into the State, which lives on the heap and does not move.
  state_->second = &state_->manager.handler([areas](osmium::memory::Buffer&& buffer) {
    for (const osmium::Area& area : buffer.select<osmium::Area>())
      if (std::optional<AdminArea> a = AreaOf(area)) areas->push_back(std::move(*a));
  });
}

void AdminAreaReader::node(const osmium::Node& node) {
  const char* place = node.tags().get_value_by_key("place");
  const char* name = node.tags().get_value_by_key("name");
  // Does not look at the phase, so nodes must be passed in only once, or each country is listed
  // twice.
  if (place && std::strcmp(place, "country") == 0 && name && name[0] && node.location().valid())
    state_->read.countries.push_back({name, {node.location().lon(), node.location().lat()}});
  if (state_->second) state_->second->node(node);
}

void AdminAreaReader::way(const osmium::Way& way) {
  if (state_->second) state_->second->way(way);
}

void AdminAreaReader::flush() {
  // osmium::apply flushes at the end of the first pass too, when there is no second handler yet.
  if (state_->second) state_->second->flush();
}

PlaceAreas AdminAreaReader::Take() { return std::move(state_->read); }

PlaceAreas ReadAdminAreas(const std::string& path) {
  try {
    osmium::io::File file{path};
    osmium::thread::Pool pool{kDecodeThreads};
    AdminAreaReader admin;
    BoundaryNodes boundaries;
    osmium::io::Reader relations{file, pool, osmium::osm_entity_bits::relation};
    osmium::apply(relations, admin, boundaries);
    relations.close();
    admin.Prepare();
    osmium::io::Reader ways{file, pool, osmium::osm_entity_bits::way};
    // Nodes come before ways in a file, so the ids worth keeping must be known before the pass
    // that reads locations.
    osmium::apply(ways, boundaries);
    ways.close();
    NodeLocationIndex index;
    index.KeepOnly(SortedIdSet(boundaries.TakeNodes()));
    osmium::handler::NodeLocationsForWays<NodeLocationIndex> locations{index};
    // Ways that are no boundaries have nodes the index left out; without this the first such way
    // would throw.
    locations.ignore_errors();
    osmium::io::Reader reader{file, pool, osmium::io::read_meta::no};
    // The order matters: locations fills in a way's nodes before admin sees the way.
    osmium::apply(reader, locations, admin);
    reader.close();
    return admin.Take();
  } catch (const std::exception& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

}  // namespace mapmake
