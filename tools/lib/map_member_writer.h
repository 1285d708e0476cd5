// The map member "<name>.mhw" written from its format: a 256-byte directory
// of 32 entries {i32 offset from the member's start, i32 size} (a size of 0:
// the table is absent), then the tables. Integers little-endian.
//
// Tables written here, from a RegionMap:
//   5   tile table: i32 count n, n records {f32 min x, min y, max x, max y, i32 0}
//   7/9 area/road geometry: (n + 1) x 50 u32 run counts, then each run: ids,
//       positions (tile 0: f32 x, y; else u16 offsets), i16 point counts
//       padded to 4 x ((c + 1) / 2) bytes, then the points (i16 steps; f32
//       pairs in the overview map)
//   11  point geometry: the counts, then per run ids and positions
//   8/10/12 names: per run c u8 lengths, then the names without terminators
//   15  attributes: a 64-byte sub-header {i32 data offset in the member,
//       i32 data size, the tag "FCNT", u32 feature counts of the areas, the
//       roads and the points, zeros}, then 3 bytes per feature (areas,
//       roads, points, each in run order). Older packages have zeros after
//       the size.
//   0/6 the link table and the boundary polygons, when the map has them
//       (province_writer.h)
//   1/2 the routing network and its turn restrictions, when the map has
//       them (route_net_writer.h)
//   3/18/19 the search indexes, when the map has them (search_index_writer.h)
// In the packed form (package version 2.0.0.2) tables 7 to 12 are Huffman
// stretches of those bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/lib/map_model.h"

namespace tools {

inline constexpr int kMapDirectoryEntries = 32;
inline constexpr size_t kMapDirectoryBytes = 256;
inline constexpr size_t kAttributeSubHeader = 64;
// Where the attribute sub-header keeps its tag and its three feature counts.
inline constexpr size_t kAttributeCountsTagAt = 8;
inline constexpr size_t kAttributeCountsAt = 12;
inline constexpr char kAttributeCountsTag[] = "FCNT";

enum MapMemberTable : int {
  kMemberLinkTable = 0,
  kMemberBoundaryTable = 6,
  kMemberTileTable = 5,
  kMemberAreaGeometry = 7,
  kMemberAreaNames = 8,
  kMemberRoadGeometry = 9,
  kMemberRoadNames = 10,
  kMemberPointGeometry = 11,
  kMemberPointNames = 12,
  kMemberAttributes = 15,
};

class MapMemberWriter {
 public:
  // Places a table after those set before and points its entry at it.
  void SetTable(int entry, std::string bytes);
  // Writes a directory entry as given, whatever it points at.
  void SetEntry(int entry, int32_t offset, int32_t size);
  // The offset the next table will get.
  size_t NextOffset() const { return kMapDirectoryBytes + tables_.size(); }
  std::string Build() const;

 private:
  std::array<std::pair<int32_t, int32_t>, kMapDirectoryEntries> directory_{};
  std::string tables_;
};

std::string TileTableBytes(const RegionMap& map);
std::string GeometryTableBytes(const RegionMap& map, FeatureKind kind);
std::string NameTableBytes(const RegionMap& map, FeatureKind kind);
// 3 bytes per feature: areas, roads, points, each in run order.
std::string AttributeData(const RegionMap& map);
// Features of each kind (areas, roads, points) as the tables hold them.
using FeatureCounts = std::array<uint32_t, kFeatureKinds>;
FeatureCounts TableFeatureCounts(const RegionMap& map);
// The table; with `counts` the sub-header carries them (the tag and the
// three counts), without it zeros as in older packages.
std::string AttributeTableBytes(const std::string& data, size_t tableOffset,
                                const FeatureCounts* counts = nullptr);
// The runs of a map's tables: tile n of the count block (0 without a tile
// table). Inline: the search index writer below this writer counts them too.
inline int TableTileCount(const RegionMap& map) { return map.tileTable ? map.tileCount() : 0; }

// The whole member in the plain or the packed form.
std::string MapMemberBytes(const RegionMap& map, bool packed);

// The rounded size (size / 8 + 1) x 8 of a table of `size` raw bytes, as the
// reader reserves it.
inline int64_t RoundedTableSize(size_t size) { return static_cast<int64_t>(size / 8 + 1) * 8; }

}  // namespace tools
