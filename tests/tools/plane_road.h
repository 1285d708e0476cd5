// Test support: a tertiary road of the plane, and a small town of such
// roads built into a map package, as the route tests lay out towns of their
// own for the package builder. Used on the test's own thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/lib/map_layer_plan.h"
#include "tools/lib/map_model.h"
#include "tools/mapmake/default_style.h"
#include "tools/mapmake/map_names.h"
#include "tools/mapmake/package_builder.h"

namespace test {

// A tertiary road at 40 km/h named `name` through `points`, whose node
// keys are `nodes` (0 where a point is no node), from source way `way` (0:
// none, for a test that bans no turn); two-way unless `flags` holds
// tools::kRoadOneWay (open in the direction of its points).
inline mapmake::SourceFeature PlaneRoad(mapmake::NameEncoder& names, const std::string& name,
                                        std::vector<mapmake::PlanePoint> points, std::vector<int64_t> nodes,
                                        int64_t way = 0, uint8_t flags = 0) {
  mapmake::SourceFeature f;
  f.layerCode = tools::LayerCode(tools::FeatureKind::kRoad, tools::road_layer::kTertiary);
  f.name = names.Encode(name, mapmake::kLineNameLimit);
  f.points = std::move(points);
  f.nodes = std::move(nodes);
  f.category = tools::RoadAttributes(tools::road_layer::kTertiary, flags, 40);
  f.way = way;
  return f;
}

// A town of plane roads in map units of a metre, the plane point `anchor`
// lying at 116 E 40 N: built as one map, or, with `regionSide` above 0, cut
// into region maps of that side from the plane's origin. The builder is
// the test's to add turn bans to.
class PlaneTown {
  // The builder holds on to the projection, so the projection comes first.
  mapmake::MapProjection projection_;
  mapmake::NameEncoder names_{mapmake::kGbkCodePage, false};

 public:
  PlaneTown(mapmake::PlanePoint anchor, double regionSide)
      : projection_(mapmake::MapProjection::Anchored({116.0, 40.0}, anchor, 1.0)),
        builder(projection_, Options(regionSide)) {}
  void Road(const std::string& name, std::vector<mapmake::PlanePoint> points, std::vector<int64_t> nodes,
            int64_t way = 0) {
    builder.Add(PlaneRoad(names_, name, std::move(points), std::move(nodes), way));
  }
  // The same, open only in the direction of its points.
  void OneWay(const std::string& name, std::vector<mapmake::PlanePoint> points, std::vector<int64_t> nodes,
              int64_t way = 0) {
    builder.Add(PlaneRoad(names_, name, std::move(points), std::move(nodes), way, tools::kRoadOneWay));
  }
  // No turn from way `from` to way `to` at node `via`.
  void Ban(int64_t from, int64_t via, int64_t to) {
    mapmake::SourceRestriction banned;
    banned.from = from;
    banned.viaNode = via;
    banned.to = to;
    builder.AddRestriction(banned);
  }
  // The package, with the default style to draw it.
  tools::MapPackage Build() {
    tools::MapPackage package = builder.Build(nullptr);
    mapmake::AddDefaultStyle(&package, mapmake::kDefaultStyleName, mapmake::kGbkCodePage);
    return package;
  }

  mapmake::PackageBuilder builder;

 private:
  static mapmake::BuildOptions Options(double regionSide) {
    mapmake::BuildOptions build;
    build.regionSize = regionSide;
    if (regionSide > 0) build.gridOrigin = mapmake::PlanePoint{0, 0};
    build.styleName = mapmake::kDefaultStyleName;
    return build;
  }
};

}  // namespace test
