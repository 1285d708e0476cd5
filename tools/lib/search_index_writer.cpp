/*
 * Builds three search tables as byte strings; the builders share constants and small helpers but
 * no state. The name and crossing builders add the table's own position to the offsets they store,
 * so they must be told where the table will stand, while the keyed builder counts from its own
 * start. For crossings, each road is first cut into records, then the records are encoded, grouped
 * and packed. The cutting and the encoding apply the same limits, so a change to one has to be
 * made in the other.
 */
#include "tools/lib/search_index_writer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "tools/lib/byte_writer.h"
#include "tools/lib/huffman_writer.h"
#include "tools/lib/map_member_writer.h"

namespace tools {

namespace {

constexpr size_t kCrossingDataAt = 32;
constexpr size_t kKeyedHeader = 32;
constexpr size_t kKeyedGroupLastAt = 24;
constexpr size_t kKeyRecordBytes = 16;

bool FitsI16(int64_t v) {
  return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
}

// Works in double and refuses rather than rounds: value 1200 at origin 1000 gives 200, while
// 1200.5, 999 or a distance of 65536 throws. NaN fails the floor comparison and throws too.
uint16_t TileOffset(float value, float origin) {
  const double d = static_cast<double>(value) - origin;
  if (d != std::floor(d) || d < 0 || d > 65535)
    throw std::invalid_argument("a keyed entry lies beyond its tile's reach");
  return static_cast<uint16_t>(d);
}

}  // namespace

std::string NameIndexTableBytes(std::vector<NameIndexEntry> entries, size_t tableOffset) {
  for (NameIndexEntry& e : entries) {
    if (e.key.size() > kNameKeyBytes) throw std::invalid_argument("a name key of more than 8 bytes");
    // Padding comes before sorting, so keys are compared as the 8 bytes that get written.
    e.key.resize(kNameKeyBytes, '\0');
  }
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return std::lexicographical_compare(
        a.key.begin(), a.key.end(), b.key.begin(), b.key.end(),
        [](char x, char y) { return static_cast<uint8_t>(x) < static_cast<uint8_t>(y); });
  });
  ByteWriter w;
  w.U32(static_cast<uint32_t>(tableOffset + kSearchSubHeader));
  w.U32(static_cast<uint32_t>(entries.size() * 12));
  w.Zeros(kSearchSubHeader - 8);
  for (const NameIndexEntry& e : entries) {
    w.Bytes(e.key);
    w.U32(e.id);
  }
  return w.bytes();
}

std::vector<CrossingRecord> CrossingRecordsOf(const CrossingRecord& road) {
  std::vector<CrossingPoint> sorted = road.crossings;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.road < b.road; });
  std::vector<CrossingRecord> out;
  for (const CrossingPoint& c : sorted) {
    CrossingRecord* last = out.empty() ? nullptr : &out.back();
    // The id is measured from the record's first crossing but x and y from its last, just as the
    // encoder does. After first road 100, road 40000 differs by 39900, above 32767, and opens a
    // new record. A road without crossings yields no record.
    const bool fits = last && last->crossings.size() < kCrossingCountMax &&
                      FitsI16(static_cast<int64_t>(c.road) - last->crossings.front().road) &&
                      FitsI16(static_cast<int64_t>(c.x) - last->crossings.back().x) &&
                      FitsI16(static_cast<int64_t>(c.y) - last->crossings.back().y);
    if (!fits) out.push_back({road.road, {}});
    out.back().crossings.push_back(c);
  }
  return out;
}

std::string CrossingRecordBytes(const CrossingRecord& record) {
  ByteWriter w;
  if (record.crossings.size() > kCrossingCountMax)
    throw std::invalid_argument("a crossing record of more than 255 crossings");
  if (record.crossings.empty()) return w.bytes();
  const CrossingPoint& head = record.crossings.front();
  w.U32(head.road);
  w.I32(head.x);
  w.I32(head.y);
  for (size_t k = 1; k < record.crossings.size(); ++k) {
    const CrossingPoint& c = record.crossings[k];
    const CrossingPoint& previous = record.crossings[k - 1];
    const int64_t diff = static_cast<int64_t>(c.road) - head.road;
    const int64_t dx = static_cast<int64_t>(c.x) - previous.x;
    const int64_t dy = static_cast<int64_t>(c.y) - previous.y;
    // Checked again because a caller may pass a record that was never cut. The casts below keep
    // the two's complement bits, so a step of -2 is stored as 0xFFFE.
    if (!FitsI16(diff) || !FitsI16(dx) || !FitsI16(dy))
      throw std::invalid_argument("a crossing that does not fit its record's 16-bit steps");
    w.U16(static_cast<uint16_t>(diff));
    w.U16(static_cast<uint16_t>(dx));
    w.U16(static_cast<uint16_t>(dy));
  }
  return w.bytes();
}

std::string CrossingTableBytes(const std::vector<CrossingRecord>& roads, size_t tableOffset,
                               int perBlock) {
  if (perBlock < 1) throw std::invalid_argument("a crossing block holds at least one record");
  std::vector<CrossingRecord> records;
  for (const CrossingRecord& road : roads)
    for (CrossingRecord& r : CrossingRecordsOf(road)) records.push_back(std::move(r));
  const size_t n = records.size();
  const size_t k = static_cast<size_t>(perBlock);
  // Rounds up: 33 records at 32 per block make 2 blocks, and dataSize is then 12 + 8 + 165 = 185.
  // No records give no blocks and 12 bytes.
  const size_t b = (n + k - 1) / k;
  const size_t dataSize = 12 + 4 * b + 5 * n;
  std::vector<std::string> blocks;
  for (size_t first = 0; first < n; first += k) {
    std::string raw;
    for (size_t i = first; i < std::min(n, first + k); ++i) raw += CrossingRecordBytes(records[i]);
    blocks.push_back(HuffmanPack(raw));
  }
  ByteWriter w;
  w.Zeros(kCrossingDataAt);
  w.U32(static_cast<uint32_t>(tableOffset + kSearchSubHeader));
  w.U32(static_cast<uint32_t>(dataSize));
  w.Zeros(kSearchSubHeader - kCrossingDataAt - 8);
  w.U32(static_cast<uint32_t>(n));
  w.U32(static_cast<uint32_t>(k));
  w.U32(static_cast<uint32_t>(b));
  // Block offsets add up packed sizes, which is why the blocks are packed before this header is
  // written.
  size_t at = tableOffset + kSearchSubHeader + dataSize;
  for (const std::string& block : blocks) {
    w.U32(static_cast<uint32_t>(at));
    at += block.size();
  }
  for (const CrossingRecord& r : records) w.U32(r.road);
  for (const CrossingRecord& r : records) w.U8(static_cast<uint8_t>(r.crossings.size()));
  for (const std::string& block : blocks) w.Bytes(block);
  return w.bytes();
}

std::string KeyedIndexTableBytes(const RegionMap& map) {
  const int tiles = TableTileCount(map);
  // A map without tiles still gets groups 0 and 1, the latter empty; 4 tiles give groups 0 to 4.
  const int groups = std::max(1, tiles) + 1;
  std::vector<std::vector<const KeyedRecord*>> byGroup(static_cast<size_t>(groups));
  for (const KeyedRecord& r : map.keyedIndex) {
    if (r.group < 0 || r.group > tiles) throw std::invalid_argument("a keyed record of no tile");
    if (r.entries.size() > static_cast<size_t>(std::numeric_limits<int16_t>::max()))
      throw std::invalid_argument("a keyed record of more than 32,767 entries");
    byGroup[static_cast<size_t>(r.group)].push_back(&r);
  }
  // Entries start after all fixed-size parts: 2 groups and 3 keys give 32 + 16 + 48 = 96. If the
  // first key has two group 0 entries of 12 bytes, the second key's offset is 120.
  size_t at = kKeyedHeader + 8 * static_cast<size_t>(groups) +
              kKeyRecordBytes * map.keyedIndex.size();
  ByteWriter head, keys, entries;
  head.Zeros(kKeyedGroupLastAt);
  head.I32(groups - 1);
  head.Zeros(4);
  for (int g = 0; g < groups; ++g) {
    head.I32(static_cast<int32_t>(byGroup[static_cast<size_t>(g)].size()));
    head.I32(0);
    for (const KeyedRecord* r : byGroup[static_cast<size_t>(g)]) {
      keys.U32(r->key);
      keys.U16(static_cast<uint16_t>(r->entries.size()));
      keys.Zeros(2);
      keys.U32(static_cast<uint32_t>(at + entries.size()));
      keys.Zeros(4);
      for (const KeyedEntry& e : r->entries) {
        entries.I32(e.value);
        if (g == 0) {
          entries.F32(e.at.x);
          entries.F32(e.at.y);
        } else {
          // Reached only for a group that has entries, so the empty group 1 of a tileless map
          // never asks for a tile.
          const MapBox& t = map.tile(g);
          entries.U16(TileOffset(e.at.x, t.minX));
          entries.U16(TileOffset(e.at.y, t.minY));
        }
      }
    }
  }
  // This order must match the sum in `at`, or the key offsets point astray.
  return head.bytes() + keys.bytes() + entries.bytes();
}

}  // namespace tools
