// The administrative areas and countries of an extract, for the place list
// ("MapList.Dat", place_list.h): boundary=administrative relations and
// closed ways assembled into rings by libosmium, each with its level, name,
// code (ISO 3166-2, ISO 3166-1, ref or postal_code) and a point inside its
// largest outer ring; and place=country nodes, for extracts cut through
// their countries' boundaries.
//
// AdminAreaReader is a libosmium handler that takes part in another
// reader's passes: the relations in a first pass, then (after Prepare) the
// nodes and ways with their node locations set. The map compiler reads the
// areas in its own two passes this way, so the extract is decoded once for
// both. ReadAdminAreas reads them alone, keeping only the boundary ways'
// node locations.
//
// Threads: the reader's.
#pragma once

#include <osmium/handler.hpp>
#include <osmium/osm/node.hpp>
#include <osmium/osm/relation.hpp>
#include <osmium/osm/way.hpp>

#include <memory>
#include <string>
#include <vector>

#include "tools/mapmake/map_projection.h"

namespace mapmake {

struct AdminArea {
  int level = 0;
  std::string name;  // UTF-8
  std::string code;
  std::vector<std::vector<GeoPoint>> rings;  // outer rings
  GeoPoint label{};
};

struct CountryNode {
  std::string name;  // UTF-8
  GeoPoint at;
};

// What the place list reads of an extract: its administrative areas that
// close into rings and its countries mapped as points.
struct PlaceAreas {
  std::vector<AdminArea> areas;
  std::vector<CountryNode> countries;
};

class AdminAreaReader : public osmium::handler::Handler {
 public:
  AdminAreaReader();
  ~AdminAreaReader();
  AdminAreaReader(const AdminAreaReader&) = delete;
  AdminAreaReader& operator=(const AdminAreaReader&) = delete;

  // First pass: the boundary relations whose ways make areas.
  void relation(const osmium::Relation& relation);
  // Between the passes.
  void Prepare();
  // Second pass, in file order, the ways' node locations set.
  void node(const osmium::Node& node);
  void way(const osmium::Way& way);
  // After the second pass: the areas assembled last are handed out.
  void flush();

  // What was read; the reader is spent.
  PlaceAreas Take();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The areas of the extract at `path`, read on passes of its own. Throws
// std::runtime_error when it cannot be read.
PlaceAreas ReadAdminAreas(const std::string& path);

}  // namespace mapmake
