// The cross-map data of a map package written from its format: the
// province files ("pv_<province>.clb" package members), each map's link
// table (member table 0) and its boundary table (member table 6).
// Integers little-endian.
//
// Province file, plain (package version up to 2.0.0.1): i32 m; m map names
// char[12]; m i32 border counts n_j; eight i32 header words, f32 time
// divisor, f32 distance scale, i32 key count A; A i32 keys; the border
// points {f32 x, y} map by map; then per key, per map, the n_j x n_j u16
// matrix row-major (row: from-node). Packed: a 64-byte header of 16 words
// first (word 2: the member offset of the points as a Huffman stretch;
// word 4: the member offset of A x m i32 offsets, entry i m + j the packed
// matrix of key i and map j), then m, names, counts, block and keys.
// 65535 marks a border node that cannot be reached from another.
//
// Link table, plain: 12 + A i32 words (zeros, then the keys), the n points,
// then per key a length and a time table of n x n u16 (three tables for key
// 4: length, time and a third, written as the time again). Packed: a 64-byte
// sub-header whose word 2 is the member offset of A i32 block offsets; key
// 1's block holds the time table, key 4's the length and the time table,
// any other key's the length table.
//
// Boundary table: i32 P; per polygon i32 k, f32 x0, y0; then the k {i16 dx,
// i16 dy} steps of each polygon.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/map_model.h"

namespace tools {

inline constexpr uint16_t kProvinceUnreachable = 0xFFFF;

struct ProvinceMap {
  std::string name;                              // a catalogue map name, at most 11 bytes
  std::vector<MapPoint> borders;                 // its border nodes in order
  std::vector<std::vector<uint16_t>> matrices;   // per key: n x n
};

struct ProvinceFile {
  std::array<int32_t, 8> header{};
  float timeDivisor = 3.6f;
  float distanceScale = 10.0f;
  std::vector<int32_t> keys{1, 2};
  std::vector<ProvinceMap> maps;
};

// The member name "pv_<name>.clb"; throws std::invalid_argument for a name
// that could leave the package's names (empty, separators, "..", commas) or
// does not fit a GisBase record's 31 bytes.
std::string ProvinceMemberName(const std::string& province);
// Whether a text may become part of a file or member name.
bool SafeFileName(const std::string& name);

// Throws std::invalid_argument for matrices of the wrong size or counts
// beyond the format.
std::string ProvinceBytes(const ProvinceFile& province, bool packed);

struct LinkTable {
  std::vector<int32_t> keys;
  std::vector<MapPoint> borders;
  std::vector<std::vector<uint16_t>> lengths;  // per key, n x n, units of the distance scale
  std::vector<std::vector<uint16_t>> times;    // per key, n x n, seconds x time divisor
};
// `tableOffset`: where the table lies in the member (packed offsets count
// from the member's start).
std::string LinkTableBytes(const LinkTable& links, bool packed, size_t tableOffset);

std::string BoundaryTableBytes(const std::vector<std::vector<MapPoint>>& polygons);

}  // namespace tools
