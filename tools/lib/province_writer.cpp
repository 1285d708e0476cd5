/*
 * Turns province, link and boundary structures into member bytes held in memory. The province and
 * link builders check all sizes first, so that their loops can index freely, and throw on a
 * mismatch. Their packed forms reserve zeroed header words and offset slots, append the blocks and
 * patch in each offset once its block's place is known.
 */
#include "tools/lib/province_writer.h"

#include <stdexcept>

#include "tools/lib/byte_writer.h"
#include "tools/lib/huffman_writer.h"

namespace tools {

namespace {

constexpr size_t kNameField = 12;
constexpr size_t kProvinceNameField = 32;
constexpr size_t kPackedHeader = 64;
constexpr int kLinkWords = 12;
constexpr int32_t kThreeTableKey = 4;

// Writes bare cells without a count, so a reader derives the size from the border count: 3 borders
// give 9 cells, 18 bytes.
void Table(ByteWriter& w, const std::vector<uint16_t>& cells) {
  for (uint16_t v : cells) w.U16(v);
}

std::string TableBytes(const std::vector<uint16_t>& cells) {
  ByteWriter w;
  Table(w, cells);
  return w.bytes();
}

// Must pass before any matrix loop runs, as those take matrices[k] for every key untested. A map
// without borders still needs one empty matrix per key.
void CheckMatrices(const ProvinceFile& p) {
  if (p.keys.size() > 16) throw std::invalid_argument("a province holds at most 16 route modes");
  for (const ProvinceMap& m : p.maps) {
    if (m.name.size() >= kNameField) throw std::invalid_argument("a map name of 12 bytes or more");
    if (m.borders.size() > 32767) throw std::invalid_argument("more border nodes than a twin can name");
    if (m.matrices.size() != p.keys.size())
      throw std::invalid_argument("a province map needs one matrix per key");
    for (const auto& x : m.matrices)
      if (x.size() != m.borders.size() * m.borders.size())
        throw std::invalid_argument("a border matrix is not n x n");
  }
}

void Head(ByteWriter& w, const ProvinceFile& p) {
  w.I32(static_cast<int32_t>(p.maps.size()));
  for (const ProvinceMap& m : p.maps) w.Text(m.name, kNameField);
  for (const ProvinceMap& m : p.maps) w.I32(static_cast<int32_t>(m.borders.size()));
  for (int32_t h : p.header) w.I32(h);
  w.F32(p.timeDivisor);
  w.F32(p.distanceScale);
  w.I32(static_cast<int32_t>(p.keys.size()));
  for (int32_t k : p.keys) w.I32(k);
}

// All maps' points form one run, so the packed form needs a single offset for them; the border
// counts from Head tell where each map's points begin.
std::string Points(const ProvinceFile& p) {
  ByteWriter w;
  for (const ProvinceMap& m : p.maps)
    for (const MapPoint& b : m.borders) {
      w.F32(b.x);
      w.F32(b.y);
    }
  return w.bytes();
}

}  // namespace

bool SafeFileName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\,:") == std::string::npos &&
         name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

std::string ProvinceMemberName(const std::string& province) {
  if (!SafeFileName(province) || province.size() >= kProvinceNameField)
    throw std::invalid_argument("the province name \"" + province +
                                "\" cannot name a member (empty, separators, \"..\", commas, or 32 bytes or more)");
  return "pv_" + province + ".clb";
}

std::string ProvinceBytes(const ProvinceFile& p, bool packed) {
  CheckMatrices(p);
  if (!packed) {
    ByteWriter w;
    Head(w, p);
    w.Bytes(Points(p));
    for (size_t k = 0; k < p.keys.size(); ++k)
      for (const ProvinceMap& m : p.maps) Table(w, m.matrices[k]);
    return w.bytes();
  }
  ByteWriter w;
  // Held open first, so that w.size() already counts from the member's start and can be patched in
  // as an offset unchanged.
  w.Zeros(kPackedHeader);
  Head(w, p);
  w.PatchU32(2 * 4, static_cast<uint32_t>(w.size()));
  w.Bytes(HuffmanPack(Points(p)));
  const size_t offsets = w.size();
  w.PatchU32(4 * 4, static_cast<uint32_t>(offsets));
  w.Zeros(4 * p.keys.size() * p.maps.size());
  for (size_t k = 0; k < p.keys.size(); ++k)
    for (size_t j = 0; j < p.maps.size(); ++j) {
      // With 3 maps, key index 1 and map index 2 use slot 1 * 3 + 2 = 5, 20 bytes into the offset
      // table.
      w.PatchU32(offsets + 4 * (k * p.maps.size() + j), static_cast<uint32_t>(w.size()));
      w.Bytes(HuffmanPack(TableBytes(p.maps[j].matrices[k])));
    }
  return w.bytes();
}

std::string LinkTableBytes(const LinkTable& l, bool packed, size_t tableOffset) {
  const size_t n = l.borders.size();
  if (l.lengths.size() != l.keys.size() || l.times.size() != l.keys.size())
    throw std::invalid_argument("a link table needs lengths and times per key");
  for (size_t k = 0; k < l.keys.size(); ++k)
    if (l.lengths[k].size() != n * n || l.times[k].size() != n * n)
      throw std::invalid_argument("a link table's cells are not n x n");
  ByteWriter w;
  if (!packed) {
    for (int i = 0; i < kLinkWords; ++i) w.I32(0);
    for (int32_t k : l.keys) w.I32(k);
    for (const MapPoint& b : l.borders) {
      w.F32(b.x);
      w.F32(b.y);
    }
    for (size_t k = 0; k < l.keys.size(); ++k) {
      Table(w, l.lengths[k]);
      Table(w, l.times[k]);
      if (l.keys[k] == kThreeTableKey) Table(w, l.times[k]);
    }
    return w.bytes();
  }
  w.Zeros(kPackedHeader);
  const size_t offsets = w.size();
  // Patch positions count from this table, but stored values from the member: at tableOffset 1000
  // the slots start at 64 and word 2 holds 1064; with two keys the first block lies at 1000 + 64 +
  // 8 = 1072.
  w.PatchU32(2 * 4, static_cast<uint32_t>(tableOffset + offsets));
  w.Zeros(4 * l.keys.size());
  for (size_t k = 0; k < l.keys.size(); ++k) {
    w.PatchU32(offsets + 4 * k, static_cast<uint32_t>(tableOffset + w.size()));
    if (l.keys[k] == 1) {
      Table(w, l.times[k]);
    } else {
      Table(w, l.lengths[k]);
      if (l.keys[k] == kThreeTableKey) Table(w, l.times[k]);
    }
  }
  return w.bytes();
}

std::string BoundaryTableBytes(const std::vector<std::vector<MapPoint>>& polygons) {
  ByteWriter w;
  w.I32(static_cast<int32_t>(polygons.size()));
  for (const auto& poly : polygons) {
    // Tested before size() - 1, which would wrap round for an empty polygon, and before the first
    // point is read.
    if (poly.empty()) throw std::invalid_argument("a boundary polygon without points");
    w.I32(static_cast<int32_t>(poly.size() - 1));
    w.F32(poly[0].x);
    w.F32(poly[0].y);
  }
  // Each step is taken from the point before, not from the start, so a reader adds them up in
  // turn: (10, 10) to (13, 8) is stored as 3, -2.
  for (const auto& poly : polygons)
    for (size_t i = 1; i < poly.size(); ++i) {
      const float dx = poly[i].x - poly[i - 1].x, dy = poly[i].y - poly[i - 1].y;
      if (dx != static_cast<int16_t>(dx) || dy != static_cast<int16_t>(dy))
        throw std::invalid_argument("a boundary step that is not a whole 16-bit number");
      w.U16(static_cast<uint16_t>(static_cast<int16_t>(dx)));
      w.U16(static_cast<uint16_t>(static_cast<int16_t>(dy)));
    }
  return w.bytes();
}

}  // namespace tools
