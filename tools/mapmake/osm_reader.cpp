#include "tools/mapmake/osm_reader.h"

#include <osmium/area/assembler.hpp>
#include <osmium/area/multipolygon_manager.hpp>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/relations/relations_manager.hpp>
#include <osmium/tags/taglist.hpp>
#include <osmium/thread/pool.hpp>
#include <osmium/visitor.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "tools/lib/map_layer_plan.h"
#include "tools/mapmake/label_point.h"
#include "tools/mapmake/node_location_index.h"
#include "tools/mapmake/osm_input.h"
#include "tools/mapmake/line_buffer.h"
#include "tools/mapmake/osm_rules.h"
#include "tools/mapmake/sea_areas.h"
#include "tools/mapmake/sorted_id_set.h"

namespace mapmake {

namespace {

using tools::FeatureKind;

std::string ClassKey(FeatureKind kind, int layer) {
  const tools::LayerClass* c = tools::FindLayerClass(tools::LayerCode(kind, layer));
  return c ? c->key : "layer " + std::to_string(tools::LayerCode(kind, layer));
}

class KeepHandler : public osmium::handler::Handler {
 public:
  KeepHandler(const OsmReadOptions& options, const OsmSink& sink, OsmCounts* counts,
              const AddressSink& addresses, const RestrictionSink& restrictions)
      : options_(options),
        sink_(sink),
        counts_(counts),
        addresses_(addresses),
        restrictions_(restrictions) {}

  void node(const osmium::Node& node) {
    ++counts_->nodes;
    if (node.location().valid()) nodeBox_.Add(Geo(node.location()));
    if (node.tags().empty()) return;
    const bool address = node.location().valid() && KeepAddress(node.tags(), Geo(node.location()));
    auto c = ClassifyPoint(node.tags());
    if (!c || !node.location().valid()) {
      if (!(address && DropReason(node.tags()) == kAddressReason)) Drop(node.tags());
      return;
    }
    const int64_t population =
        c->placeRank >= 0 ? ParsePopulation(node.tags().get_value_by_key("population")) : 0;
    Keep(node.tags(), FeatureKind::kPoint, c->layer, tools::PointAttributes(c->layer, c->subclass),
         {Geo(node.location())}, {}, 0, false, c->placeRank, population);
  }

  void way(const osmium::Way& way) {
    ++counts_->ways;
    if (IsCoastline(way.tags())) {
      KeepCoastline(way);
    } else if (auto road = ClassifyRoad(way.tags())) {
      KeepRoad(way, *road);
    } else if (auto water = ClassifyWaterLine(way.tags())) {
      KeepWaterLine(way, *water);
    } else if (!way.tags().empty() && !AreaTags(way)) {
      // Untagged ways are parts of relations, not features of their own.
      Drop(way.tags());
    }
  }

  void relation(const osmium::Relation& relation) {
    ++counts_->relations;
    if (!restrictions_) return;
    const RestrictionKind kind = ClassifyRestriction(relation.tags());
    if (!kind.restriction) {
      if (!kind.reason.empty()) ++counts_->dropped[kind.reason];
      return;
    }
    OsmRestriction r;
    r.only = kind.only;
    int from = 0, to = 0, viaNodes = 0;
    for (const osmium::RelationMember& m : relation.members()) {
      const bool way = m.type() == osmium::item_type::way;
      if (std::strcmp(m.role(), "from") == 0 && way) {
        r.from = m.ref();
        ++from;
      } else if (std::strcmp(m.role(), "to") == 0 && way) {
        r.to = m.ref();
        ++to;
      } else if (std::strcmp(m.role(), "via") == 0) {
        if (way) {
          r.viaWays.push_back(m.ref());
        } else if (m.type() == osmium::item_type::node) {
          r.viaNode = m.ref();
          ++viaNodes;
        }
      }
    }
    if (from != 1 || to != 1 || viaNodes + (r.viaWays.empty() ? 0 : 1) != 1) {
      ++counts_->dropped["restriction: without one from, one via and one to"];
      return;
    }
    ++counts_->restrictions;
    restrictions_(std::move(r));
  }

  // The sea closed from the coastline against the bounds: the extract's own,
  // else those of every node read.
  void KeepSea(const osmium::Box& header, double pieceMetres) {
    GeoBox bounds = nodeBox_;
    if (header.valid()) {
      bounds = GeoBox{};
      bounds.Add(Geo(header.bottom_left()));
      bounds.Add(Geo(header.top_right()));
    }
    const auto rings = BuildSea(coastlines_, bounds, pieceMetres, &counts_->sea, header.valid(), leaving_);
    const AreaClass sea = SeaClass();
    for (const auto& ring : rings) {
      for (const GeoPoint& p : ring) counts_->box.Add(p);
      sink_({FeatureKind::kArea, sea.layer, std::string(), ring,
             tools::AreaAttributes(sea.layer, sea.subclass, 0), {}});
    }
  }

  void area(const osmium::Area& area) {
    auto asArea = ClassifyArea(area.tags());
    auto asPoint = ClassifyAreaPoint(area.tags());
    if (!asArea && !asPoint) return;  // assembled for a key whose rules do not match
    std::vector<std::vector<GeoPoint>> rings;
    for (const osmium::OuterRing& outer : area.outer_rings()) {
      rings.emplace_back();
      rings.back().reserve(outer.size());
      for (const osmium::NodeRef& n : outer) rings.back().push_back(Geo(n.location()));
      if (asArea)
        counts_->innerRings +=
            std::distance(area.inner_rings(outer).begin(), area.inner_rings(outer).end());
    }
    if (rings.empty()) {
      ++counts_->dropped["area that does not assemble"];
      return;
    }
    if (asArea) {
      for (const auto& ring : rings)
        for (const GeoPoint& p : ring) counts_->box.Add(p);
      KeepArea(area.tags(), *asArea, rings);
      KeepAddress(area.tags(), LabelPoint(Largest(rings)));
    }
    if (!asPoint) return;
    ++counts_->pointsFromAreas;
    Keep(area.tags(), FeatureKind::kPoint, asPoint->layer,
         tools::PointAttributes(asPoint->layer, asPoint->subclass), {LabelPoint(Largest(rings))});
  }

 private:
  static GeoPoint Geo(const osmium::Location& l) { return {l.lon(), l.lat()}; }

  // The first value of the first name key that has one.
  std::string Name(const osmium::TagList& tags) const {
    for (const std::string& key : options_.nameKeys)
      if (std::string v = FirstValue(tags.get_value_by_key(key.c_str())); !v.empty()) return v;
    return {};
  }

  static std::vector<GeoPoint> LocatedPoints(const osmium::Way& way,
                                             std::vector<int64_t>* nodes = nullptr) {
    // Sized once: features hold their points until the package is built,
    // and a list grown point by point kept a third more room than it used.
    std::vector<GeoPoint> points;
    points.reserve(way.nodes().size());
    if (nodes) nodes->reserve(way.nodes().size());
    for (const osmium::NodeRef& n : way.nodes()) {
      if (!n.location().valid()) continue;
      points.push_back(Geo(n.location()));
      if (nodes) nodes->push_back(n.ref());
    }
    return points;
  }

  // A coastline way; where the extract lacks its nodes at either end (it
  // was cut there), its last located node is where the coast leaves the
  // data.
  void KeepCoastline(const osmium::Way& way) {
    std::vector<GeoPoint> points = LocatedPoints(way);
    const osmium::WayNodeList& refs = way.nodes();
    if (points.size() >= 2) {
      if (!refs.front().location().valid()) leaving_.push_back(points.front());
      if (!refs.back().location().valid()) leaving_.push_back(points.back());
    }
    coastlines_.push_back(std::move(points));
  }

  // The address of an object that has both a house number and a street.
  bool KeepAddress(const osmium::TagList& tags, GeoPoint at) {
    if (!addresses_) return false;
    const char* number = tags.get_value_by_key("addr:housenumber");
    const char* street = tags.get_value_by_key("addr:street");
    if (!number || !street || !*number || !*street) return false;
    ++counts_->addresses;
    addresses_({FirstValue(street), number, at});
    return true;
  }

  void KeepRoad(const osmium::Way& way, const RoadClass& c) {
    std::vector<int64_t> nodes;
    std::vector<GeoPoint> points = LocatedPoints(way, &nodes);
    if (points.size() < 2) {
      ++counts_->dropped["road without two located nodes"];
      return;
    }
    if (c.reversed) {
      std::reverse(points.begin(), points.end());
      std::reverse(nodes.begin(), nodes.end());
    }
    RoadClass road = c;
    MarkRing(&road, way.nodes().size() > 2 && way.is_closed());
    const bool noCars = ClosedToCars(way.tags());
    counts_->noCarRoads += noCars;
    Keep(way.tags(), FeatureKind::kRoad, road.layer,
         tools::RoadAttributes(road.layer, road.flags, road.speedKmh), std::move(points),
         std::move(nodes), way.id(), noCars);
  }

  // The box takes the line, not its widened outline.
  void KeepWaterLine(const osmium::Way& way, const WaterLineClass& c) {
    const std::vector<GeoPoint> line = LocatedPoints(way);
    const auto rings = WidenLine(line, c.widthMetres / 2);
    if (rings.empty()) {
      ++counts_->dropped["water line without two located nodes"];
      return;
    }
    for (const GeoPoint& p : line) counts_->box.Add(p);
    ++counts_->waterLines;
    KeepArea(way.tags(), AreaClass{c.layer, c.subclass, 0}, rings);
  }

  // Each outer ring is an area feature of its own.
  void KeepArea(const osmium::TagList& tags, const AreaClass& c,
                const std::vector<std::vector<GeoPoint>>& rings) {
    std::string key = ClassKey(FeatureKind::kArea, c.layer);
    std::string name = Name(tags);
    for (const std::vector<GeoPoint>& ring : rings) {
      sink_({FeatureKind::kArea, c.layer, name, ring,
             tools::AreaAttributes(c.layer, c.subclass, c.heightMetres), {}});
    }
    ++counts_->kept[key];
    counts_->keptNamed[key] += !name.empty();
    counts_->keptRings[key] += static_cast<int64_t>(rings.size());
  }

  static const std::vector<GeoPoint>& Largest(const std::vector<std::vector<GeoPoint>>& rings) {
    return *std::max_element(rings.begin(), rings.end(), [](const auto& a, const auto& b) {
      return std::fabs(RingArea2(a)) < std::fabs(RingArea2(b));
    });
  }

  // Whether a way that is no road is kept as an area or gives a point (or
  // is part of one): it is then counted with those.
  static bool AreaTags(const osmium::Way& way) {
    return way.is_closed() && !way.tags().has_tag("area", "no") &&
           (ClassifyArea(way.tags()) || ClassifyAreaPoint(way.tags()));
  }

  void Drop(const osmium::TagList& tags) { ++counts_->dropped[DropReason(tags)]; }

  void Keep(const osmium::TagList& tags, FeatureKind kind, int layer,
            std::array<uint8_t, 3> category, std::vector<GeoPoint> points,
            std::vector<int64_t> nodes = {}, int64_t wayId = 0, bool noCars = false,
            int placeRank = -1, int64_t population = 0) {
    std::string key = ClassKey(kind, layer);
    std::string name = Name(tags);
    // A road known only by its reference (a motorway's "A-7", a national
    // road's "CG-2") goes by it: labelled on the map, said in the route.
    if (name.empty() && kind == FeatureKind::kRoad) {
      name = FirstValue(tags.get_value_by_key("ref"));
      counts_->roadsByRef += !name.empty();
    }
    ++counts_->kept[key];
    counts_->keptNamed[key] += !name.empty();
    for (const GeoPoint& p : points) counts_->box.Add(p);
    sink_({kind, layer, std::move(name), std::move(points), category, std::move(nodes), wayId,
           noCars, placeRank, population});
  }

  const OsmReadOptions& options_;
  const OsmSink& sink_;
  OsmCounts* counts_;
  const AddressSink& addresses_;
  const RestrictionSink& restrictions_;
  GeoBox nodeBox_;
  std::vector<std::vector<GeoPoint>> coastlines_;
  std::vector<GeoPoint> leaving_;  // where coastline ways leave the data
};

// The nodes whose locations the second pass reads, named in the first pass
// from the ways and relations so that the node index keeps those alone:
// the nodes of paths, tracks, streams, power lines and the like, which the
// compiler drops, were about half of its peak memory's largest part. A way
// is located by its tags when it is a feature of its own (a coastline, a
// road, a river or canal) or may be assembled into an area alone (more than
// three nodes, tags the area filter matches; any boundary=administrative
// way when the place list's areas are read); the others are held, their
// ids and nodes, until the relations (after the ways in an extract) say
// which are members of a multipolygon or boundary relation, the
// relations libosmium assembles areas of. More is located than is used
// (a member of a relation no filter takes), never less.
class NodesToLocate : public osmium::handler::Handler {
 public:
  using Id = SortedIdSet::Id;

  explicit NodesToLocate(bool adminAreas) : adminAreas_(adminAreas), areaTags_(AreaTagsFilter()) {}

  void way(const osmium::Way& way) {
    const bool byTags = ByTags(way);
    std::vector<std::vector<Id>>& to = byTags ? nodes_ : heldNodes_;
    for (const osmium::NodeRef& n : way.nodes()) {
      if (to.empty() || to.back().size() == kRun) to.emplace_back().reserve(kRun);
      to.back().push_back(n.positive_ref());
    }
    if (!byTags) held_.push_back({way.positive_id(), (heldNodes_.size() - 1) * kRun + heldNodes_.back().size()});
  }

  void relation(const osmium::Relation& relation) {
    const char* type = relation.tags().get_value_by_key("type");
    if (!type || (std::strcmp(type, "multipolygon") != 0 && std::strcmp(type, "boundary") != 0)) return;
    for (const osmium::RelationMember& m : relation.members())
      if (m.type() == osmium::item_type::way) members_.push_back(m.positive_ref());
  }

  // After the pass: the nodes of the ways located by their tags and of the
  // held ways that are members; the lists it held are freed.
  SortedIdSet Take() {
    std::sort(members_.begin(), members_.end());
    std::vector<Id> ofMembers;
    size_t from = 0;
    for (const HeldWay& w : held_) {
      if (std::binary_search(members_.begin(), members_.end(), w.id))
        for (size_t k = from; k < w.end; ++k) ofMembers.push_back(heldNodes_[k / kRun][k % kRun]);
      from = w.end;
    }
    std::vector<HeldWay>().swap(held_);
    std::vector<std::vector<Id>>().swap(heldNodes_);
    std::vector<Id>().swap(members_);
    nodes_.push_back(std::move(ofMembers));
    return SortedIdSet(std::move(nodes_));
  }

 private:
  struct HeldWay {
    Id id;
    size_t end;  // its nodes end here in heldNodes_, counted across the lists
  };

  bool ByTags(const osmium::Way& way) const {
    const osmium::TagList& tags = way.tags();
    if (IsCoastline(tags) || ClassifyRoad(tags) || ClassifyWaterLine(tags)) return true;
    if (way.nodes().size() <= 3 || tags.has_tag("area", "no")) return false;
    if (osmium::tags::match_any_of(tags, areaTags_)) return true;
    const char* boundary = tags.get_value_by_key("boundary");
    return adminAreas_ && boundary && std::strcmp(boundary, "administrative") == 0;
  }

  // Ids are gathered in lists of this many, each sized once: a list grown
  // by doubling copied all it held at each growth, and at the top held
  // twice what it needed.
  static constexpr size_t kRun = size_t{1} << 20;

  bool adminAreas_;
  osmium::TagsFilter areaTags_;
  std::vector<std::vector<Id>> nodes_;  // to locate, in any order, repeated
  std::vector<HeldWay> held_;
  std::vector<std::vector<Id>> heldNodes_;  // the held ways' nodes, one after another
  std::vector<Id> members_;  // ways of multipolygon and boundary relations
};

// A handler that hands each item to another when there is one: the
// optional readers of a pass.
template <class Reader>
class PassAlong : public osmium::handler::Handler {
 public:
  explicit PassAlong(Reader* reader) : reader_(reader) {}
  void node(const osmium::Node& node) {
    if (reader_) reader_->node(node);
  }
  void way(const osmium::Way& way) {
    if (reader_) reader_->way(way);
  }
  void relation(const osmium::Relation& relation) {
    if (reader_) reader_->relation(relation);
  }
  void flush() {
    if (reader_) reader_->flush();
  }

 private:
  Reader* reader_;
};

}  // namespace

constexpr int kDecodeThreads = 2;

void ReadOsm(const std::string& path, const OsmReadOptions& options, const OsmSink& sink,
             OsmCounts* counts, const AddressSink& addresses, const RestrictionSink& restrictions) {
  using Index = NodeLocationIndex;
  try {
    osmium::area::Assembler::config_type config;
    osmium::area::MultipolygonManager<osmium::area::Assembler> areas{config, AreaTagsFilter()};
    // Both passes decode on a pool of their own, of kDecodeThreads threads:
    // libosmium's shared pool starts a thread per core (less two), each with
    // its own allocator arena and decoded blocks queued ahead of the reader,
    // which was about a fifth of the compiler's peak memory on a small
    // extract, for no gain in its time.
    osmium::thread::Pool pool{kDecodeThreads};
    KeepHandler keep{options, sink, counts, addresses, restrictions};
    // The relations are taken in the first pass (the areas' members to
    // look for, the turn restrictions), so the second reads nodes and ways
    // alone: the reader's relation blocks, decoded ahead of the last ways,
    // are no longer held beside the node index and the features. The
    // first pass also reads the ways, for the nodes to locate.
    OsmInputOptions first;
    first.entities = osmium::osm_entity_bits::way | osmium::osm_entity_bits::relation;
    first.meta = false;
    first.pool = &pool;
    // The place list's administrative areas ride along in both passes:
    // their ways take their node locations from the same index.
    std::optional<AdminAreaReader> admin;
    if (options.placeAreas) admin.emplace();
    PassAlong<AdminAreaReader> adminPass{admin ? &*admin : nullptr};
    NodesToLocate toLocate{admin.has_value()};
    ReadOsmBuffers(path, first, [&](osmium::memory::Buffer& buffer) {
      for (auto it = buffer.begin<osmium::OSMObject>(); it != buffer.end<osmium::OSMObject>(); ++it) {
        if (it->type() == osmium::item_type::way) {
          toLocate.way(static_cast<const osmium::Way&>(*it));
        } else {
          osmium::apply_item(*it, areas, keep, adminPass, toLocate);
        }
      }
    });
    osmium::apply_flush(areas, keep, adminPass);
    areas.prepare_for_lookup();
    if (admin) admin->Prepare();

    Index index;
    index.KeepOnly(toLocate.Take());
    osmium::handler::NodeLocationsForWays<Index> locations{index};
    locations.ignore_errors();
    OsmInputOptions all;
    all.entities = osmium::osm_entity_bits::node | osmium::osm_entity_bits::way;
    all.meta = false;
    all.pool = &pool;
    const osmium::Box bounds =
        ApplyOsm(path, all, locations, keep, areas.handler([&keep](osmium::memory::Buffer&& buffer) {
                   osmium::apply(buffer, keep);
                 }), adminPass);
    keep.KeepSea(bounds, options.seaPieceMetres);
    if (admin) *options.placeAreas = admin->Take();
  } catch (const std::exception& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

}  // namespace mapmake
