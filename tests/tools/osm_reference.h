// What the checks against osmium-tool share: the Andorra extract, shell
// commands and their output, OPL listings (tags, node ids and locations),
// names as the compiler writes them in code page 1252, the road classes as
// osmium filter expressions, and distances on the ground.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/mapmake/map_projection.h"

namespace osmref {

inline const std::string kExtract = std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf";

// A class as osmium filters it: the compiler's layer and the same rules as
// osmium filter expressions, in the compiler's order of precedence.
struct OsmiumClass {
  int layer;
  const char* expressions;
};
extern const OsmiumClass kRoads[11];

// Standard output of a shell command; fails the test when it fails.
std::string Shell(const std::string& command);
// osmium with its arguments, its messages left out.
std::string Osmium(const std::string& args);

// One object of an OPL listing.
struct OplObject {
  char type;
  int64_t id;
  std::map<std::string, std::string> tags;
  std::vector<mapmake::GeoPoint> nodes;  // with locations (a node: its own)
  std::vector<int64_t> nodeIds;          // of the nodes with locations
};
std::vector<OplObject> ParseOpl(const std::string& text);
std::vector<std::string> Split(const std::string& s, char sep);

// The first of a name's values ("A;B" gives "A") in code page 1252, whole;
// *ok is false when it does not convert.
std::string Cp1252(const std::string& utf8, bool* ok);
// Whether a written name is the whole name, or, when that is longer than
// the limit, a cut of it that keeps two thirds of the limit and ends where
// a word does (the rest starts with a space or a separator).
bool WrittenAs(const std::string& written, const std::string& whole, size_t limit);
// A road's name as the compiler takes it from the tags: its name, else the
// first value of its ref (a road known only by its reference).
std::string RoadName(const std::map<std::string, std::string>& tags);

// Metres between two positions (a local flat approximation).
double Metres(mapmake::GeoPoint a, mapmake::GeoPoint b);

}  // namespace osmref
