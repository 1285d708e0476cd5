// Cross-map fixtures: packages of small region maps in provinces whose
// files the province writer makes (or a test damages), and an engine with
// its route engine and province cache over them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/route/border_costs.h"
#include "core/route/cross_map_state.h"
#include "core/route/route_engine.h"
#include "tests/core/map/map_test_support.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/province_writer.h"

namespace crossmaptest {

// Matrix cell (a, b) of map m for key index k: a value that tells them apart.
inline uint16_t Value(int k, int m, int a, int b) {
  return static_cast<uint16_t>(1000 * k + 100 * m + 10 * a + b);
}

// Map "R<m+1>" of a province: n border points (100 m + i, 50) and one
// matrix of Value cells per key.
tools::ProvinceMap ProvinceMapOf(const std::string& name, int m, int n, int keys);
tools::ProvinceFile File(std::vector<tools::ProvinceMap> maps, std::vector<int32_t> keys = {1, 2});

// Maps "R1".."Rn" (small region maps) in the provinces given, province files
// from `files`, members overridden, and a last change to the package.
struct PackageSetup {
  std::vector<std::string> provinceOfMap;
  std::map<std::string, tools::ProvinceFile> files;
  std::string version = "2.0.0.2";
  tools::MemberOverrides overrides;
  std::function<void(tools::MapPackage&)> change;
};

class ClbFixture {
 public:
  explicit ClbFixture(const PackageSetup& s);
  MapEngine* engine() const { return maps_->engine(); }
  ClbCache* clb() const { return engine()->crossMap->clb; }
  std::string HostPath(const std::string& name) const { return maps_->HostPath(name); }

 private:
  std::unique_ptr<maptest::MapEngineFixture> maps_;
};

}  // namespace crossmaptest
