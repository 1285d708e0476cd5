/*
 * Builds the bytes of the link index and of the traffic state file, makes links and states to fill
 * them, and writes bytes to disk. The two files meet in the link id: RoadTrafficLinks numbers its
 * links from 0 without gaps, and CyclingStates names ids from 0 up.
 */
#include "tools/lib/traffic_writer.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "tools/lib/byte_writer.h"
#include "tools/lib/map_layer_plan.h"

namespace tools {
namespace {

constexpr int32_t kHeaderBytes = 16;
constexpr int32_t kRecordBytes = 16;
constexpr int32_t kGroups = 32;
constexpr int32_t kCells = 16;
constexpr int32_t kCellLinks = kGroups * 256;
constexpr int32_t kRecordLinks = 65536;

void BigU16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v >> 8));
  out->push_back(static_cast<char>(v & 0xFF));
}

}  // namespace

std::string LinkIndexBytes(const std::vector<TrafficLink>& links) {
  ByteWriter w;
  const int32_t n = static_cast<int32_t>(links.size());
  int64_t values = 0;
  for (const TrafficLink& l : links) values += static_cast<int64_t>(l.points.size()) * 2;
  // The points follow the last record: two links start them at 16 + 2 * 16 = 48, and five points
  // in all (10 values of 4 bytes) end at 88.
  const int32_t start = kHeaderBytes + n * kRecordBytes;
  w.I32(n);
  w.I32(kHeaderBytes);
  w.I32(start);
  w.I32(static_cast<int32_t>(start + values * 4));
  // Counts values, not bytes or points: after a first link of 3 points the second one starts at 6.
  int32_t first = 0;
  for (const TrafficLink& l : links) {
    w.I32(l.id);
    w.I32(static_cast<int32_t>(l.points.size()));
    w.I32(first);
    w.I32(0);
    first += static_cast<int32_t>(l.points.size()) * 2;
  }
  for (const TrafficLink& l : links)
    for (const auto& [x, y] : l.points) {
      w.F32(x);
      w.F32(y);
    }
  return w.bytes();
}

std::string TrafficStateBytes(const std::vector<TrafficState>& states, bool recordsOnly, uint16_t count0) {
  // Cells: per group and cell (status * 4 + direction) the low bytes in order.
  std::array<std::array<std::string, kCells>, kGroups> cells;
  std::string records;
  size_t idBytes = 0;
  for (const TrafficState& s : states) {
    // The range tests come before the indexing they protect. A cell's count is one byte, hence at
    // most 255 ids, and the total must fit 16 bits; a state refused here can still become a
    // record. Link 300 with status 2 and direction 1 goes to group 1, cell 9, as id byte 44.
    const bool cell = !recordsOnly && s.link >= 0 && s.link < kCellLinks && s.status >= 0 && s.status <= 3 &&
                      s.direction >= 0 && s.direction <= 3 &&
                      cells[s.link / 256][s.status * 4 + s.direction].size() < 255 && idBytes < 65535;
    if (cell) {
      cells[s.link / 256][s.status * 4 + s.direction].push_back(static_cast<char>(s.link % 256));
      // A state that fits neither form is dropped without notice. A status below 64 keeps status *
      // 4 + 3 within one byte: link 9000, status 4, direction 1 becomes 23 28 11 in hex.
      ++idBytes;
    } else if (s.link >= 0 && s.link < kRecordLinks && s.status >= 0 && s.status < 64 &&
               records.size() / 3 < 65535) {
      records.push_back(static_cast<char>(s.link >> 8));
      records.push_back(static_cast<char>(s.link & 0xFF));
      records.push_back(static_cast<char>(s.status * 4 + (s.direction & 3)));
    }
  }
  // Table and ids are filled in the same walk, so a cell's ids begin after the sum of the counts
  // before it.
  std::string table, ids;
  for (const auto& group : cells)
    for (const std::string& c : group) {
      table.push_back(static_cast<char>(c.size()));
      ids += c;
    }
  std::string out;
  BigU16(&out, count0);
  BigU16(&out, static_cast<uint16_t>(ids.size()));
  BigU16(&out, static_cast<uint16_t>(records.size() / 3));
  return out + table + ids + records;
}

std::vector<TrafficState> CyclingStates(int32_t count, int32_t seed) {
  std::vector<TrafficState> states;
  // Status 4 fits no cell, so these states fill both the cells and the records.
  for (int32_t id = 0; id < std::min(count, kRecordLinks); ++id)
    states.push_back({id, (id + seed) % 5, id % 2});
  return states;
}

std::vector<TrafficLink> RoadTrafficLinks(const RegionMap& map) {
  std::vector<TrafficLink> links;
  for (int tile = 0; tile <= map.tileCount(); ++tile)
    for (int layer = road_layer::kService; layer <= road_layer::kMotorway; ++layer)
      for (const MapFeature& f : map.Run(FeatureKind::kRoad, tile, layer)) {
        // Skipped before an id is taken, so that each id stays equal to the link's index in the
        // result.
        if (f.points.size() < 2) continue;
        TrafficLink link;
        link.id = static_cast<int32_t>(links.size());
        for (const MapPoint& p : f.points) link.points.push_back({p.x, p.y});
        links.push_back(std::move(link));
      }
  return links;
}

bool WriteTrafficFile(const std::string& hostPath, const std::string& bytes) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace tools
