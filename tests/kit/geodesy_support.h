// Shared set-up of the geodesy tests: a map package with the projection
// members in a device folder, a geodesy created from it, and a reference
// meridian arc.
#pragma once

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kit/geodesy.h"
#include "kit/pkg.h"
#include "tests/support/test_support.h"
#include "tools/lib/geodesy_writer.h"
#include "tools/lib/pkg_writer.h"

namespace geotest {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Writes "<folder>/ROAVEL_MAP_A_2.PKG" under the device root with the entries.
inline void WriteMapPackage(const test::DeviceRoot& root, const std::string& folder,
                            const Entries& entries) {
  std::filesystem::create_directories(root.Host(folder));
  tools::PkgWriter w;
  w.SetGroupIndex("2.0.0.2");
  w.BeginGroup();
  for (const auto& [name, data] : entries) w.Add(name, data);
  w.Save(root.Host(folder + "/" + kit::kMapPackageName));
}

// A geodesy created from a data directory, with the archive cell it used.
struct Created {
  std::vector<char> dataDir;
  kit::PkgArchive* archive = nullptr;
  kit::Geodesy* geodesy = nullptr;

  Created(const std::string& dir, size_t bufferSize) : dataDir(bufferSize, '\0') {
    dir.copy(dataDir.data(), dir.size());
    geodesy = kit::Geodesy_Create(dataDir.data(), dataDir.size(), &archive, nullptr);
  }
  ~Created() {
    kit::Geodesy_Destroy(geodesy);
    kit::Pkg_Close(archive);
  }
  Created(const Created&) = delete;
  Created& operator=(const Created&) = delete;
  std::string dir() const { return dataDir.data(); }
};

// A device root whose "\maps\" folder holds the Krassovsky arc table.
struct KrassovskyGeodesy {
  test::DeviceRoot root;
  Created created;
  KrassovskyGeodesy()
      : root(),
        created((WriteMapPackage(root, "maps", {{"GisJW", tools::GisJwBytes(tools::KrassovskyArcs())}}),
                 "\\maps\\"),
                128) {}
  const kit::Geodesy* get() const { return created.geodesy; }
};

// Meridian arc of the Krassovsky ellipsoid from the equator, in metres
// (Simpson's rule in long double, 4096 steps).
inline double ReferenceArc(double latitudeDeg) {
  const long double a = 6378245.0L, b = 6356863.0L, e2 = (a * a - b * b) / (a * a);
  const long double phi = std::fabs(latitudeDeg) * std::acos(-1.0L) / 180;
  const int n = 4096;
  const long double h = phi / n;
  auto rate = [&](long double x) {
    long double s = std::sin(x);
    return a * (1 - e2) / std::pow(1 - e2 * s * s, 1.5L);
  };
  long double sum = rate(0) + rate(phi);
  for (int k = 1; k < n; ++k) sum += (k % 2 ? 4 : 2) * rate(k * h);
  double arc = static_cast<double>(sum * h / 3);
  return latitudeDeg < 0 ? -arc : arc;
}

}  // namespace geotest
