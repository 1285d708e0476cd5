// Test support: a tertiary road of the plane, as the route tests lay out
// small towns of their own for the package builder. Used on the test's own
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/lib/map_layer_plan.h"
#include "tools/mapmake/map_names.h"
#include "tools/mapmake/package_builder.h"

namespace test {

// A two-way tertiary road at 40 km/h named `name` through `points`, whose
// node keys are `nodes` (0 where a point is no node), from source way `way`
// (0: none, for a test that bans no turn).
inline mapmake::SourceFeature PlaneRoad(mapmake::NameEncoder& names, const std::string& name,
                                        std::vector<mapmake::PlanePoint> points, std::vector<int64_t> nodes,
                                        int64_t way = 0) {
  mapmake::SourceFeature f;
  f.layerCode = tools::LayerCode(tools::FeatureKind::kRoad, tools::road_layer::kTertiary);
  f.name = names.Encode(name, mapmake::kLineNameLimit);
  f.points = std::move(points);
  f.nodes = std::move(nodes);
  f.category = tools::RoadAttributes(tools::road_layer::kTertiary, 0, 40);
  f.way = way;
  return f;
}

}  // namespace test
