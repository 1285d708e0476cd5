/*
 * Turns one RegionMap into the bytes of its map member. MapMemberBytes builds the tables one by
 * one and hands them to MapMemberWriter, which appends the bytes and records their place in the
 * directory. Geometry, names and attributes all walk the features through ForEachRun; that shared
 * order is the only tie between a feature's shape, name and attributes. A table that holds offsets
 * into the member needs its own position first, so it is built just before it is set.
 */
#include "tools/lib/map_member_writer.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "tools/lib/byte_writer.h"
#include "tools/lib/huffman_writer.h"
#include "tools/lib/province_writer.h"
#include "tools/lib/route_net_writer.h"
#include "tools/lib/search_index_writer.h"

namespace tools {

namespace {

constexpr int kMaxPointCount = 32767;
constexpr size_t kMaxName = 255;

// A whole number held exactly, or an error naming what is wrong.
int64_t Whole(double v, const char* what) {
  // NaN fails the first test because it differs from itself, and infinity fails the second, so the
  // cast only sees values of 32-bit size.
  if (v != std::floor(v) || std::fabs(v) > 2147483647.0)
    throw std::invalid_argument(std::string(what) + " is not a whole number of map units");
  return static_cast<int64_t>(v);
}

uint16_t Offset(float value, float origin) {
  // The difference is taken in double, since a float result could round a fraction away and pass
  // the whole-number test.
  int64_t d = Whole(static_cast<double>(value) - origin, "a tile offset");
  if (d < 0 || d > 65535) throw std::invalid_argument("a position lies outside its tile's reach");
  return static_cast<uint16_t>(d);
}

int16_t Step(int64_t from, double to) {
  int64_t d = Whole(to, "a polyline point") - from;
  if (d < std::numeric_limits<int16_t>::min() || d > std::numeric_limits<int16_t>::max())
    throw std::invalid_argument("a polyline step does not fit 16 bits");
  return static_cast<int16_t>(d);
}

void Position(ByteWriter& w, const RegionMap& map, int tile, MapPoint p) {
  if (tile == 0) {
    w.F32(p.x);
    w.F32(p.y);
    return;
  }
  const MapBox& t = map.tile(tile);
  w.U16(Offset(p.x, t.minX));
  w.U16(Offset(p.y, t.minY));
}

void Points(ByteWriter& w, const RegionMap& map, const MapFeature& f) {
  if (map.overview) {
    for (size_t i = 1; i < f.points.size(); ++i) {
      w.F32(f.points[i].x);
      w.F32(f.points[i].y);
    }
    return;
  }
  // The first step starts from the truncated position: from x 10.5 to 15 it is 5, counted from 10.
  // A reader has to truncate the position too before it adds the steps.
  int64_t x = static_cast<int64_t>(std::trunc(f.points[0].x));
  int64_t y = static_cast<int64_t>(std::trunc(f.points[0].y));
  for (size_t i = 1; i < f.points.size(); ++i) {
    w.U16(static_cast<uint16_t>(Step(x, f.points[i].x)));
    w.U16(static_cast<uint16_t>(Step(y, f.points[i].y)));
    x = static_cast<int64_t>(f.points[i].x);
    y = static_cast<int64_t>(f.points[i].y);
  }
}

void Run(ByteWriter& w, const RegionMap& map, FeatureKind kind, int tile,
         const std::vector<MapFeature>& run) {
  for (const MapFeature& f : run) w.U32(f.id);
  for (const MapFeature& f : run) Position(w, map, tile, f.points[0]);
  if (kind == FeatureKind::kPoint) return;
  for (const MapFeature& f : run) {
    // The count leaves out the position, so 32,767 further points make up the 32,768 of the
    // message. RegionMap::Add guarantees at least one point.
    if (f.points.size() - 1 > static_cast<size_t>(kMaxPointCount))
      throw std::invalid_argument("a polyline of more than 32,768 points");
    w.U16(static_cast<uint16_t>(f.points.size() - 1));
  }
  // Counts take two bytes each; an odd run gets one more so that the block stays a multiple of
  // four: 3 roads give 6 + 2 bytes.
  if (run.size() % 2) w.U16(0);
  for (const MapFeature& f : run) Points(w, map, f);
}

template <class Fn>
void ForEachRun(const RegionMap& map, FeatureKind kind, Fn fn) {
  // Tile 0 is visited even without a tile table, and empty runs are passed on too: with 2 tiles fn
  // runs 150 times.
  int n = TableTileCount(map);
  for (int t = 0; t <= n; ++t)
    for (int l = 0; l < kLayersPerKind; ++l) fn(t, map.Run(kind, t, l));
}

std::string Packed(const std::string& raw, bool packed) { return packed ? HuffmanPack(raw) : raw; }

}  // namespace

void MapMemberWriter::SetTable(int entry, std::string bytes) {
  // The offset is read before the bytes are appended; the other way round the entry would point
  // past its table.
  SetEntry(entry, static_cast<int32_t>(NextOffset()), static_cast<int32_t>(bytes.size()));
  tables_ += bytes;
}

void MapMemberWriter::SetEntry(int entry, int32_t offset, int32_t size) {
  directory_.at(static_cast<size_t>(entry)) = {offset, size};
}

std::string MapMemberWriter::Build() const {
  ByteWriter w;
  for (const auto& [offset, size] : directory_) {
    w.I32(offset);
    w.I32(size);
  }
  w.Bytes(tables_);
  return w.bytes();
}

std::string TileTableBytes(const RegionMap& map) {
  ByteWriter w;
  w.I32(map.tileCount());
  for (int t = 1; t <= map.tileCount(); ++t) {
    const MapBox& b = map.tile(t);
    w.F32(b.minX);
    w.F32(b.minY);
    w.F32(b.maxX);
    w.F32(b.maxY);
    w.I32(0);
  }
  return w.bytes();
}

std::string GeometryTableBytes(const RegionMap& map, FeatureKind kind) {
  ByteWriter w;
  // Two passes in the same order: a run has no header of its own, so its size has to come from
  // this count block.
  ForEachRun(map, kind, [&](int, const std::vector<MapFeature>& run) {
    w.U32(static_cast<uint32_t>(run.size()));
  });
  ForEachRun(map, kind, [&](int t, const std::vector<MapFeature>& run) { Run(w, map, kind, t, run); });
  return w.bytes();
}

std::string NameTableBytes(const RegionMap& map, FeatureKind kind) {
  ByteWriter w;
  ForEachRun(map, kind, [&](int, const std::vector<MapFeature>& run) {
    for (const MapFeature& f : run) {
      // Checked before the cast, which would turn a length of 256 into 0.
      if (f.name.size() > kMaxName) throw std::invalid_argument("a name of more than 255 bytes");
      w.U8(static_cast<uint8_t>(f.name.size()));
    }
    for (const MapFeature& f : run) w.Bytes(f.name);
  });
  return w.bytes();
}

std::string AttributeData(const RegionMap& map) {
  ByteWriter w;
  for (int k = 0; k < kFeatureKinds; ++k) {
    ForEachRun(map, static_cast<FeatureKind>(k), [&](int, const std::vector<MapFeature>& run) {
      for (const MapFeature& f : run)
        for (uint8_t b : f.category) w.U8(b);
    });
  }
  return w.bytes();
}

FeatureCounts TableFeatureCounts(const RegionMap& map) {
  FeatureCounts counts{};
  for (int k = 0; k < kFeatureKinds; ++k)
    ForEachRun(map, static_cast<FeatureKind>(k), [&](int, const std::vector<MapFeature>& run) {
      counts[k] += static_cast<uint32_t>(run.size());
    });
  return counts;
}

std::string AttributeTableBytes(const std::string& data, size_t tableOffset,
                                const FeatureCounts* counts) {
  ByteWriter w;
  w.U32(static_cast<uint32_t>(tableOffset + kAttributeSubHeader));
  w.U32(static_cast<uint32_t>(data.size()));
  // How much of the sub-header is filled: 8 bytes without counts, leaving 56 zeros, or 12 + 12 =
  // 24 with them, leaving 40.
  size_t written = kAttributeCountsTagAt;
  if (counts) {
    w.Bytes(std::string(kAttributeCountsTag, kAttributeCountsAt - kAttributeCountsTagAt));
    for (uint32_t n : *counts) w.U32(n);
    written = kAttributeCountsAt + sizeof(FeatureCounts);
  }
  w.Zeros(kAttributeSubHeader - written);
  w.Bytes(data);
  return w.bytes();
}

std::string MapMemberBytes(const RegionMap& map, bool packed) {
  // Without the tile table ForEachRun stops at tile 0, so features of other tiles would drop out
  // unnoticed.
  if (!map.tileTable && map.tileCount() > 0)
    throw std::invalid_argument("tiles need the tile table");
  MapMemberWriter w;
  if (map.tileTable) w.SetTable(kMemberTileTable, TileTableBytes(map));
  for (int k = 0; k < kFeatureKinds; ++k) {
    auto kind = static_cast<FeatureKind>(k);
    w.SetTable(kMemberAreaGeometry + 2 * k, Packed(GeometryTableBytes(map, kind), packed));
    w.SetTable(kMemberAreaNames + 2 * k, Packed(NameTableBytes(map, kind), packed));
  }
  const FeatureCounts counts = TableFeatureCounts(map);
  // NextOffset is evaluated before SetTable appends, so it gives the offset this table is about to
  // get.
  w.SetTable(kMemberAttributes, AttributeTableBytes(AttributeData(map), w.NextOffset(),
                                                    map.attributeCounts ? &counts : nullptr));
  if (!map.keyedIndex.empty()) w.SetTable(kMemberKeyedIndex, KeyedIndexTableBytes(map));
  if (!map.crossings.empty())
    w.SetTable(kMemberCrossings, CrossingTableBytes(map.crossings, w.NextOffset()));
  if (!map.nameIndex.empty())
    w.SetTable(kMemberNameIndex, NameIndexTableBytes(map.nameIndex, w.NextOffset()));
  if (map.links) w.SetTable(kMemberLinkTable, LinkTableBytes(*map.links, packed, w.NextOffset()));
  if (!map.boundary.empty()) w.SetTable(kMemberBoundaryTable, BoundaryTableBytes(map.boundary));
  if (map.routing) {
    w.SetTable(kRoutingTable, RoutingTableBytes(*map.routing, map, packed, w.NextOffset()));
    w.SetTable(kTurnTable, TurnTableBytes(*map.routing, packed, w.NextOffset()));
  }
  return w.Build();
}

}  // namespace tools
