// The in-memory model of a map package that the map writers turn into bytes:
// region maps in catalogue order, each with its catalogue and projection
// records, its tiles and its features (areas, roads, points) by tile and
// layer. Map compilers and data generators fill it; tests build fixtures
// from it and compare what the readers give back with it.
//
// Coordinates are map units. Tile 0 keeps absolute float positions; a
// feature in tile t (1..n) keeps its position as u16 offsets from the tile's
// origin (min x, min y), so that offset must be a whole number from 0 to
// 65,535. Areas and roads keep their further points as i16 steps from the
// previous point, the first step taken from the position cut to a whole
// number (the overview map keeps float pairs instead), so those points are
// whole numbers within 32,767 of each other. The writers check this and
// throw std::invalid_argument for a feature they cannot store.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/lib/geodesy_writer.h"

namespace tools {

struct MapPoint {
  float x;
  float y;
};

struct MapBox {
  float minX, minY, maxX, maxY;
};

enum class FeatureKind { kArea = 0, kRoad = 1, kPoint = 2 };
inline constexpr int kFeatureKinds = 3;
inline constexpr int kLayersPerKind = 50;

// Layer codes: 100-149 areas, 200-249 roads, 300-349 points.
constexpr int LayerCode(FeatureKind kind, int layer) {
  return 100 * (static_cast<int>(kind) + 1) + layer;
}
// The kind of a layer code; throws std::invalid_argument for other codes.
FeatureKind KindOfLayer(int layerCode);

struct RouteNetRec;  // route_net_writer.h
struct LinkTable;    // province_writer.h

struct MapFeature {
  uint32_t id = 0;                    // ObjId
  std::string name;                   // bytes in the map code page, at most 255
  std::vector<MapPoint> points;       // the position first; a point feature has only it
  std::array<uint8_t, 3> category{};  // the attribute bytes
};

// The search indexes of a region map, as its compiler fills them (empty
// lists leave the tables out).
//
// Name index (table 19): a key of up to 8 bytes and the ObjId of a feature.
struct NameIndexEntry {
  std::string key;
  uint32_t id = 0;
};
// Crossing index (table 18): for a road (the ObjId the crossroad search
// finds first for its name), the roads that cross it and where, in whole
// map units.
struct CrossingPoint {
  uint32_t road = 0;
  int32_t x = 0, y = 0;
};
struct CrossingRecord {
  uint32_t road = 0;
  std::vector<CrossingPoint> crossings;
};
// Keyed index (table 3): values with positions under a key ObjId, in the
// group of a tile (positions as offsets from its origin) or group 0
// (positions as floats).
struct KeyedEntry {
  int32_t value = 0;
  MapPoint at{};
};
struct KeyedRecord {
  uint32_t key = 0;
  int group = 0;  // 0, or a tile 1..n
  std::vector<KeyedEntry> entries;
};

// One region map.
class RegionMap {
 public:
  explicit RegionMap(std::string name) : name(std::move(name)) {}

  // Catalogue and "GisBase" record.
  std::string name;           // at most 11 bytes
  int32_t extent = 10000;
  MapBox box{};               // map units
  MapBox boxDegrees{};
  std::string styleName;      // the style member, at most 15 bytes; empty: none
  float lengthFactor = 1.0f;
  std::string shellPart;      // the record's first 84 bytes: the caption, province, spoken
                              // name and region name the shell reads, 21 bytes each
  // "GisJC" record.
  GisJcRecord projection{1.0, 0.0, 117.0, 1.0, 0.0, 500000.0, 0.0};

  bool overview = false;   // float point data (the map named like the base map)
  bool tileTable = true;   // false: the member has no tile table (tile 0 only)
  // false: the attribute table without its feature counts, as older
  // packages have it.
  bool attributeCounts = true;
  // The routing network (member tables 1 and 2), when the map has one.
  std::shared_ptr<const RouteNetRec> routing;
  // Cross-map data: the province the map belongs to (a GisBase text at byte
  // 21, written with its zero over the shell part; empty: none), its link table (member table 0) and its boundary
  // polygons (member table 6), when it has them.
  std::string province;
  std::shared_ptr<const LinkTable> links;
  std::vector<std::vector<MapPoint>> boundary;

  // Search indexes.
  std::vector<NameIndexEntry> nameIndex;
  std::vector<CrossingRecord> crossings;
  std::vector<KeyedRecord> keyedIndex;

  // Adds a tile; returns its number (1..n).
  int AddTile(const MapBox& box);
  int tileCount() const { return static_cast<int>(tiles_.size()); }
  const MapBox& tile(int t) const { return tiles_.at(t - 1); }

  // Appends a feature to the run of (tile, layer code); 0 is the tile of
  // absolute positions. Returns the stored feature.
  MapFeature& Add(int tile, int layerCode, MapFeature feature);
  // Appends a feature to the first tile whose box holds its position and
  // can keep it as offsets, else to tile 0; returns the tile used.
  int Place(int layerCode, MapFeature feature);
  // The features of one run, in the order they were added.
  const std::vector<MapFeature>& Run(FeatureKind kind, int tile, int layer) const;
  int FeatureCount(FeatureKind kind) const;

 private:
  std::vector<MapBox> tiles_;
  // runs_[kind][tile * 50 + layer]
  std::array<std::vector<std::vector<MapFeature>>, kFeatureKinds> runs_{};
};

// The whole package.
struct MapPackage {
  // Header text after "ROAVEL_MAP_PKG ": "2.0.0.2" packs the layer tables
  // with Huffman codes; any other version stores them plain.
  std::string version = "2.0.0.2";
  std::vector<RegionMap> maps;  // catalogue order; map i is group i
  // Style members: name and block (9,332 bytes).
  std::vector<std::pair<std::string, std::string>> styles;
  // Other package-wide members, by name ("MapCodePage.T", "GB_PY_2.DAT",
  // style files and icon strips), written after the style members.
  std::vector<std::pair<std::string, std::string>> members;
  // The two "FastMapPara" integers; negative: sized from the maps' area and
  // point tables.
  int32_t fastMapAreas = -1;
  int32_t fastMapPoints = -1;
  bool packed() const { return version == "2.0.0.2"; }
};

}  // namespace tools
