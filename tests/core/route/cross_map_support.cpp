/*
 * Builds province records with predictable numbers, packs them with small region maps into one
 * package, and sets up an engine over its bytes.
 */
#include "tests/core/route/cross_map_support.h"

namespace crossmaptest {

tools::ProvinceMap ProvinceMapOf(const std::string& name, int m, int n, int keys) {
  tools::ProvinceMap pm;
  pm.name = name;
  for (int i = 0; i < n; ++i) pm.borders.push_back({100.0f * m + i, 50.0f});
  for (int k = 0; k < keys; ++k) {
    std::vector<uint16_t> cells;
    // Row by row, so (a, b) lands at a * n + b: with k 1 and m 2, cell (0, 3) holds 1203. Beyond
    // ten points values repeat, (0, 10) equalling (1, 0).
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) cells.push_back(Value(k, m, a, b));
    pm.matrices.push_back(cells);
  }
  return pm;
}

tools::ProvinceFile File(std::vector<tools::ProvinceMap> maps, std::vector<int32_t> keys) {
  tools::ProvinceFile f;
  f.keys = std::move(keys);
  f.maps = std::move(maps);
  return f;
}

ClbFixture::ClbFixture(const PackageSetup& s) {
  tools::MapPackage p;
  p.version = s.version;
  for (size_t i = 0; i < s.provinceOfMap.size(); ++i) {
    tools::RegionMap m = maptest::SmallRegion("R" + std::to_string(i + 1), static_cast<int>(i));
    m.province = s.provinceOfMap[i];
    p.maps.push_back(m);
  }
  for (const auto& [name, file] : s.files)
    p.members.emplace_back(tools::ProvinceMemberName(name), tools::ProvinceBytes(file, p.packed()));
  // Must run before the bytes are made below, so that its edits to maps and members reach the
  // engine.
  if (s.change) s.change(p);
  maps_ = std::make_unique<maptest::MapEngineFixture>(tools::MapPackageBytes(p, s.overrides), p.maps);
  RouteEngine_Create("\\", engine());
}

}  // namespace crossmaptest
