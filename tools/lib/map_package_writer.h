// The map package "ROAVEL_MAP_A_2.PKG" written from its format: a package
// archive with a group index (header "ROAVEL_MAP_PKG " and the version), the
// package-wide members first ("GisBase", "GisJC", "GisJW", "FastMapPara",
// the style members), then one group per map holding its "<name>.mhw".
//
//   "GisBase"      one 216-byte record per map in catalogue order: 84 bytes
//                  for the shell, name (12, zero-padded), i32 extent, 64
//                  zeros, style name (16), f32 length factor, f32 box in map
//                  units (min x, min y, max x, max y), f32 box in degrees
//   "GisJC"        one 56-byte record per map (geodesy_writer.h)
//   "GisJW"        the meridian arc table (geodesy_writer.h)
//   "FastMapPara"  40 bytes: zeros, then two i32 at 32 and 36 whose sum
//                  sizes the fast-map buffer
//   style member   a 9,332-byte style block
//   other members  as the package lists them (code page, pinyin table, ...)
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "tools/lib/map_model.h"
#include "tools/lib/pkg_writer.h"

namespace tools {

inline constexpr char kMapPackageFile[] = "ROAVEL_MAP_A_2.PKG";
inline constexpr size_t kGisBaseRecordBytes = 216;
inline constexpr size_t kFastMapParaBytes = 40;
inline constexpr size_t kStyleBlockBytes = 9332;

std::string GisBaseRecord(const RegionMap& map);
std::string GisBaseBytes(const std::vector<RegionMap>& maps);
std::string FastMapParaBytes(int32_t areas, int32_t points);
// A style block with nothing set: all 9,332 bytes zero.
std::string EmptyStyleBlock();
// The room a map's area (or point) tables take in the fast-map buffer: the
// rounded sizes of its geometry and name tables.
int64_t FastMapRoom(const RegionMap& map, FeatureKind kind);

// Members written in place of the ones the package would get (by entry
// name), or left out (nullopt): for damaged packages.
using MemberOverrides = std::map<std::string, std::optional<std::string>>;

// The package writer filled with every member of the package.
PkgWriter MapPackageWriter(const MapPackage& package, const MemberOverrides& overrides = {});
std::string MapPackageBytes(const MapPackage& package, const MemberOverrides& overrides = {});
// Writes it to a host file; throws std::runtime_error on failure.
void SaveMapPackage(const MapPackage& package, const std::string& hostPath);

}  // namespace tools
