// Map packages for the map tests, built by the writers, and an engine that
// reads them: its data and map directory are the device root and its
// catalogue holds the package's maps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/map/map_context.h"
#include "core/map/map_engine.h"
#include "tests/support/test_support.h"
#include "tools/lib/map_model.h"

namespace maptest {

inline constexpr char kOverview[] = "00000001";

// The overview map: one tile, float point data.
tools::RegionMap OverviewMap();
// A region map with four tiles (tile 2 empty, tile 3 at (1000, 2000)), odd
// runs, a road of 6,000 points, 31-byte names and attributes.
tools::RegionMap RegionA();
// A smaller region map with two tiles.
tools::RegionMap RegionB();
// A region map with a few features, named as given (for many-map packages).
tools::RegionMap SmallRegion(const std::string& name, int seed);
// The overview map, RegionA ("R1") and RegionB ("R2") with a style member.
tools::MapPackage SmallPackage(const std::string& version = "2.0.0.2");

// Fills the catalogue entries (name, extent, box) from the maps.
void FillCatalog(MapCatalog* catalog, const std::vector<tools::RegionMap>& maps);

// An engine over a package saved under a fresh device root.
class MapEngineFixture {
 public:
  explicit MapEngineFixture(const tools::MapPackage& package);
  // An engine over raw package bytes (maps as the catalogue lists them).
  MapEngineFixture(const std::string& packageBytes, const std::vector<tools::RegionMap>& catalog);
  ~MapEngineFixture();
  MapEngineFixture(const MapEngineFixture&) = delete;
  MapEngineFixture& operator=(const MapEngineFixture&) = delete;

  MapEngine* engine() const { return engine_; }
  MapHandle Open(const std::string& name) const;
  std::string HostPath(const std::string& name) const { return root_.Host(name); }

 private:
  void Start(const std::vector<tools::RegionMap>& catalog);
  test::DeviceRoot root_;
  MapEngine* engine_ = nullptr;
};

// Map events as the shell's callback receives them.
struct MapEvent {
  int32_t code;
  int32_t phase;
  intptr_t value;
};
// Registers a recording callback in the engine's DrawState.
void RecordMapEvents(MapEngine* engine, std::vector<MapEvent>* events);

// Walks every run of a kind and expects the model's features in it: ids,
// names, positions and (areas and roads) their points.
void ExpectSameFeatures(const MapContext* map, const tools::RegionMap& model,
                        tools::FeatureKind kind);
// The features of every run of a kind in walk order.
size_t CountWalked(const MapContext* map, int32_t kind);

}  // namespace maptest
