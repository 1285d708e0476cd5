/*
 * Assembles the map package: the records shared by all maps, then styles and other members, then
 * one group per map with the member MapMemberBytes builds. MapPackageWriter fills the archive
 * writer, and MapPackageBytes and SaveMapPackage build on it. The GisBase and GisJC records and
 * the groups all follow the order of package.maps, so a map has the same index in each. Members
 * pass through one add step, where an override can replace them or leave them out.
 */
#include "tools/lib/map_package_writer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "tools/lib/byte_writer.h"
#include "tools/lib/geodesy_writer.h"
#include "tools/lib/map_member_writer.h"
#include "tools/lib/province_writer.h"

namespace tools {

namespace {

constexpr size_t kShellPart = 84;
constexpr size_t kNameField = 12;
constexpr size_t kStyleField = 16;

void Box(ByteWriter& w, const MapBox& b) {
  w.F32(b.minX);
  w.F32(b.minY);
  w.F32(b.maxX);
  w.F32(b.maxY);
}

// The fast-map sizes from the largest region map (the overview map keeps
// its tables in blocks of its own).
int32_t LargestRoom(const MapPackage& package, FeatureKind kind) {
  // Stays 0 when the package holds nothing but overview maps.
  int64_t room = 0;
  for (const RegionMap& m : package.maps)
    if (!m.overview) room = std::max(room, FastMapRoom(m, kind));
  return static_cast<int32_t>(room);
}

constexpr size_t kProvinceAt = 21;
constexpr size_t kProvinceField = 32;

}  // namespace

std::string GisBaseRecord(const RegionMap& map) {
  // The comparison keeps the last byte of the field for a closing zero, so 11 bytes is the longest
  // name.
  if (map.name.size() >= kNameField) throw std::invalid_argument("a map name of 12 bytes or more");
  if (map.styleName.size() >= kStyleField) throw std::invalid_argument("a style name too long");
  ByteWriter w;
  w.Text(map.shellPart, kShellPart);
  if (!map.province.empty()) {
    ProvinceMemberName(map.province);  // throws for a name that cannot name a member
    // The province and its zero; the shell's texts after it stay.
    std::string& b = w.bytes();
    // A province of 6 bytes clears 7 from byte 21 on and leaves byte 28 onward as the shell part
    // set it.
    const size_t length = std::min(map.province.size() + 1, kProvinceField);
    std::fill(b.begin() + kProvinceAt, b.begin() + kProvinceAt + length, '\0');
    std::copy(map.province.begin(), map.province.end(), b.begin() + kProvinceAt);
  }
  w.Text(map.name, kNameField);
  w.I32(map.extent);
  w.Zeros(64);
  w.Text(map.styleName, kStyleField);
  w.F32(map.lengthFactor);
  Box(w, map.box);
  Box(w, map.boxDegrees);
  return w.bytes();
}

std::string GisBaseBytes(const std::vector<RegionMap>& maps) {
  std::string bytes;
  for (const RegionMap& m : maps) bytes += GisBaseRecord(m);
  return bytes;
}

std::string FastMapParaBytes(int32_t areas, int32_t points) {
  ByteWriter w;
  w.Zeros(32);
  w.I32(areas);
  w.I32(points);
  return w.bytes();
}

std::string EmptyStyleBlock() { return std::string(kStyleBlockBytes, '\0'); }

int64_t FastMapRoom(const RegionMap& map, FeatureKind kind) {
  // These are the sizes of the plain tables, even for a packed package. An exact multiple of 8
  // still grows: 15 bytes take 16, but 16 take 24.
  return RoundedTableSize(GeometryTableBytes(map, kind).size()) +
         RoundedTableSize(NameTableBytes(map, kind).size());
}

PkgWriter MapPackageWriter(const MapPackage& package, const MemberOverrides& overrides) {
  PkgWriter pkg;
  pkg.SetGroupIndex(package.version);
  auto add = [&](const std::string& name, std::string data) {
    // Without an override the data goes in as built, a value replaces it, and nullopt adds
    // nothing. An override whose name is not passed to add has no effect.
    auto it = overrides.find(name);
    if (it == overrides.end())
      pkg.Add(name, std::move(data));
    else if (it->second)
      pkg.Add(name, *it->second);
  };
  std::vector<GisJcRecord> projections;
  for (const RegionMap& m : package.maps) projections.push_back(m.projection);
  add("GisBase", GisBaseBytes(package.maps));
  add("GisJC", GisJcBytes(projections));
  add("GisJW", GisJwBytes(KrassovskyArcs()));
  int32_t areas = package.fastMapAreas >= 0 ? package.fastMapAreas
                                            : LargestRoom(package, FeatureKind::kArea);
  int32_t points = package.fastMapPoints >= 0 ? package.fastMapPoints
                                              : LargestRoom(package, FeatureKind::kPoint);
  add("FastMapPara", FastMapParaBytes(areas, points));
  for (const auto& [name, block] : package.styles) add(name, block);
  for (const auto& [name, bytes] : package.members) add(name, bytes);
  for (const RegionMap& m : package.maps) {
    // Called even when an override leaves the member out, to keep map i at group i.
    pkg.BeginGroup();
    std::string member = m.name + ".mhw";
    // With an override the empty string is only a filler that add ignores, which spares building
    // the map's tables here.
    add(member, overrides.count(member) ? std::string() : MapMemberBytes(m, package.packed()));
  }
  return pkg;
}

std::string MapPackageBytes(const MapPackage& package, const MemberOverrides& overrides) {
  return std::move(MapPackageWriter(package, overrides).Build().bytes());
}

void SaveMapPackage(const MapPackage& package, const std::string& hostPath) {
  SaveBytes(hostPath, MapPackageBytes(package));
}

}  // namespace tools
