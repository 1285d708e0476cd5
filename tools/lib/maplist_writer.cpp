/*
 * Turns a model of regions and places into one byte string in a single forward pass. The block
 * offsets are computed from record counts before anything is written and are not patched
 * afterwards, so the writing loops must emit the blocks in the layout's order and each record at
 * its exact size. Sorting works on place numbers, not on the places themselves. The name order is
 * settled first, because the code and map indexes refer to places by their position in it.
 */
#include "tools/lib/maplist_writer.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "tools/lib/byte_writer.h"

namespace tools {

namespace {

// These sizes feed the offsets while the bytes come from separate write calls, so the two must
// change together. A level-1 record, for instance, is 24 + 8 + 4 + 4 + 4 + 12 = 56 bytes.
constexpr size_t kHeaderBytes = 32;
constexpr size_t kDirectoryWords = 128;
constexpr size_t kLevel1Bytes = 56;
constexpr size_t kLevel2Bytes = 60;
constexpr size_t kLevel3Bytes = 44;
constexpr size_t kPlaceBytes = 64;
constexpr size_t kCodeBytes = 12;
constexpr size_t kMapIndexBytes = 16;
constexpr size_t kNameField = 24;

std::string Field(const std::string& text, size_t bytes, int32_t codePage) {
  return MapList_Cut(text, bytes, codePage);
}

// Writes the records of both the place list and the name index, so a change here alters the two
// blocks alike; the fields must add up to kPlaceBytes.
void Place(ByteWriter& w, const MapListPlace& p, int32_t codePage) {
  w.Text(Field(p.name, kMapListNameBytes, codePage), kNameField);
  w.F32(p.lon);
  w.F32(p.lat);
  w.Text(p.code.substr(0, kMapListCodeBytes), kMapListCodeBytes);
  w.Zeros(12);  // 40..51
  w.U16(p.mapId);
  w.Zeros(2);
  w.U8(p.rank);
  w.Zeros(3);
  w.U16(p.order);
  w.Zeros(2);
}

struct Sizes {
  size_t level1, level2, level3, places, codes;
};

Sizes SizesOf(const MapListModel& m) {
  Sizes s{m.tree.size(), 0, 0, m.places.size(), 0};
  for (const auto& l1 : m.tree) {
    s.level2 += l1.regions.size();
    for (const auto& l2 : l1.regions) s.level3 += l2.maps.size();
  }
  // Uses the same test that later picks the places for the code index; if the two differed, the
  // map index would not begin at its stated offset.
  for (const auto& p : m.places) s.codes += p.code.empty() ? 0 : 1;
  return s;
}

}  // namespace

// Advances by whole characters and stops before one that would pass the limit or the end of the
// text. Twelve double-byte characters cut to 23 bytes give 22, since the twelfth would end at 24;
// a lead byte with nothing after it is dropped.
std::string MapList_Cut(const std::string& text, size_t bytes, int32_t codePage) {
  size_t n = 0;
  const size_t end = std::min(text.find('\0'), text.size());
  while (n < end) {
    const size_t width = codePage == 936 && static_cast<uint8_t>(text[n]) >= 0x81 ? 2 : 1;
    if (n + width > bytes || n + width > end) break;
    n += width;
  }
  return text.substr(0, n);
}

std::string MapList_KeyOf(const MapListKeyRules& rules, const std::string& text) {
  std::string key;
  for (char ch : text) {
    if (ch == '\0') break;
    auto b = static_cast<uint8_t>(ch);
    // The table counts only with exactly 256 entries; at any other size the ASCII rule below
    // applies.
    if (rules.codePage != 936 && rules.compare.size() == 256) b = rules.compare[b];
    else if (b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 'a' + 'A');
    // Tested after the mapping, so a byte that the compare table turns into a space is dropped as
    // well.
    if (b == ' ' || (b == '\'' && rules.codePage != 936)) continue;
    key.push_back(static_cast<char>(b));
  }
  return key;
}

MapListLayout MapList_LayoutOf(const MapListModel& m) {
  const Sizes s = SizesOf(m);
  MapListLayout l;
  // 32 + 4 * 128 = 544; with one record at each tree level the next three blocks start at 600, 660
  // and 704.
  l.level1 = static_cast<uint32_t>(kHeaderBytes + 4 * kDirectoryWords);
  l.level2 = static_cast<uint32_t>(l.level1 + s.level1 * kLevel1Bytes);
  l.level3 = static_cast<uint32_t>(l.level2 + s.level2 * kLevel2Bytes);
  l.places = static_cast<uint32_t>(l.level3 + s.level3 * kLevel3Bytes);
  l.names = static_cast<uint32_t>(l.places + s.places * kPlaceBytes);
  l.codes = static_cast<uint32_t>(l.names + s.places * kPlaceBytes);
  l.mapIndex = static_cast<uint32_t>(l.codes + s.codes * kCodeBytes);
  return l;
}

std::string MapList_Build(const MapListModel& m, const MapListKeyRules& rules) {
  const Sizes s = SizesOf(m);
  const MapListLayout l = MapList_LayoutOf(m);
  // The two place blocks take 128 bytes a place, so 16777215 places pass and one more throws.
  if (s.places * kPlaceBytes * 2 > UINT32_MAX / 2) throw std::length_error("MapList.Dat: too many places");

  // The name index: positions of the places sorted by their normalised names.
  std::vector<std::string> keys;
  keys.reserve(m.places.size());
  // Keys come from the cut name, the one stored, so the order agrees with the bytes in the
  // records.
  for (const auto& p : m.places) keys.push_back(MapList_KeyOf(rules, Field(p.name, kMapListNameBytes, rules.codePage)));
  std::vector<uint32_t> byName(m.places.size());
  std::iota(byName.begin(), byName.end(), 0u);
  std::stable_sort(byName.begin(), byName.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  // The inverse of byName: for byName {2, 0, 1} it is {1, 2, 0}, as place 0 stands at position 1.
  std::vector<uint32_t> nameRank(m.places.size());
  for (uint32_t i = 0; i < byName.size(); ++i) nameRank[byName[i]] = i;

  ByteWriter w;
  w.Text("MapList 1.0", kHeaderBytes);
  uint32_t dir[kDirectoryWords] = {};
  dir[0] = l.level1;
  dir[1] = static_cast<uint32_t>(s.level1 * kLevel1Bytes);
  dir[2] = l.level2;
  dir[3] = static_cast<uint32_t>(s.level2 * kLevel2Bytes);
  dir[4] = l.level3;
  dir[5] = static_cast<uint32_t>(s.level3 * kLevel3Bytes);
  dir[8] = l.places;
  dir[9] = static_cast<uint32_t>(s.places * kPlaceBytes);
  dir[12] = l.names;
  dir[13] = dir[9];
  dir[16] = l.codes;
  dir[17] = static_cast<uint32_t>(s.codes * kCodeBytes);
  dir[18] = l.mapIndex;
  dir[19] = static_cast<uint32_t>(s.places * kMapIndexBytes);
  // An index outside the list leaves the word at 0, the same as no start place.
  if (m.startPlace >= 0 && static_cast<size_t>(m.startPlace) < m.places.size())
    dir[kMapListStartPlaceWord] = static_cast<uint32_t>(m.startPlace) + 1;
  for (uint32_t word : dir) w.U32(word);

  for (const auto& l1 : m.tree) {
    size_t level3 = 0;
    for (const auto& l2 : l1.regions) level3 += l2.maps.size();
    w.Text(Field(l1.name, kMapListNameBytes, rules.codePage), kNameField);
    w.Zeros(8);
    w.U32(static_cast<uint32_t>(l1.regions.size()));
    w.U32(0);
    w.U32(static_cast<uint32_t>(level3));
    w.Zeros(12);
  }
  // Parents carry counts but no offsets of their children, so this loop and the next must walk the
  // tree in the same order as the first.
  for (const auto& l1 : m.tree)
    for (const auto& l2 : l1.regions) {
      w.Text(Field(l2.name, kMapListNameBytes, rules.codePage), kNameField);
      w.Zeros(20);
      w.U32(static_cast<uint32_t>(l2.maps.size()));
      w.U32(0);
      w.Zeros(8);
    }
  for (const auto& l1 : m.tree)
    for (const auto& l2 : l1.regions)
      for (const auto& l3 : l2.maps) {
        w.Text(Field(l3.name, kMapListNameBytes, rules.codePage), kNameField);
        w.Zeros(12);
        w.U32(0);
        w.U32(l3.mapId);
      }
  for (const auto& p : m.places) Place(w, p, rules.codePage);
  for (uint32_t i : byName) Place(w, m.places[i], rules.codePage);

  std::vector<uint32_t> coded;
  for (uint32_t i = 0; i < m.places.size(); ++i)
    if (!m.places[i].code.empty()) coded.push_back(i);
  // Sized for all places so that a place number indexes it directly; places without a code keep an
  // empty key that is not used.
  std::vector<std::string> codeKeys(m.places.size());
  for (uint32_t i : coded) codeKeys[i] = MapList_KeyOf(rules, m.places[i].code.substr(0, kMapListCodeBytes));
  std::stable_sort(coded.begin(), coded.end(), [&](uint32_t a, uint32_t b) { return codeKeys[a] < codeKeys[b]; });
  for (uint32_t i : coded) {
    w.Text(m.places[i].code.substr(0, kMapListCodeBytes), kMapListCodeBytes);
    w.U32(nameRank[i]);
  }

  std::vector<uint32_t> byMap(m.places.size());
  std::iota(byMap.begin(), byMap.end(), 0u);
  // Places equal in all three values keep their order in the place list.
  std::stable_sort(byMap.begin(), byMap.end(), [&](uint32_t a, uint32_t b) {
    const MapListPlace &pa = m.places[a], &pb = m.places[b];
    if (pa.mapId != pb.mapId) return pa.mapId < pb.mapId;
    if (pa.rank != pb.rank) return pa.rank < pb.rank;
    return pa.order < pb.order;
  });
  for (uint32_t i : byMap) {
    w.U16(m.places[i].mapId);
    w.U16(0);
    w.U16(m.places[i].rank);
    w.U16(0);
    w.U32(m.places[i].order);
    w.U32(nameRank[i]);
  }
  return w.bytes();
}

}  // namespace tools
