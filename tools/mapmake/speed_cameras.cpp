/*
 * Turns the speed camera nodes of an OpenStreetMap extract into one camera table per region map.
 * ReadSpeedCameras collects the nodes, DirectCamerasAlongRoads fills in a direction where the tag
 * gave none, and CameraTables sorts the cameras by region and encodes them. The direction step
 * changes the list in place and has to run before CameraTables, which in the older form writes
 * neither limit nor direction for a camera still at -1.
 */
#include "tools/mapmake/speed_cameras.h"

#include <osmium/handler.hpp>
#include <osmium/visitor.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "tools/lib/camera_table.h"
#include "tools/mapmake/osm_input.h"
#include "tools/mapmake/osm_rules.h"

namespace mapmake {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRegionReachMetres = 1000;

class CameraHandler : public osmium::handler::Handler {
 public:
  explicit CameraHandler(std::vector<OsmCamera>* out) : out_(out) {}
  void node(const osmium::Node& node) {
    const char* highway = node.tags().get_value_by_key("highway");
    if (!highway || std::strcmp(highway, "speed_camera") != 0 || !node.location().valid()) return;
    OsmCamera c;
    c.node = node.id();
    c.at = {node.location().lon(), node.location().lat()};
    c.limit = ParseSpeed(node.tags().get_value_by_key("maxspeed"));
    const char* d = node.tags().get_value_by_key("direction");
    if (!d) d = node.tags().get_value_by_key("camera:direction");
    const std::string dir = d ? d : "";
    c.direction = CameraDirection(dir);
    // Both words parse to -1 as a direction, so `relative` carries them until the road is known. A
    // missing or unreadable tag leaves both unset and counts as watching both ways.
    c.relative = dir == "forward" ? 1 : dir == "backward" ? -1 : 0;
    c.bothWays = c.direction < 0 && c.relative == 0;
    out_->push_back(c);
  }

 private:
  std::vector<OsmCamera>* out_;
};

// Compass bearing from a to b, treating the short stretch as flat. The longitude difference
// shrinks by the cosine of the latitude (by half at 60 degrees). atan2 takes the eastward part
// first, so north is 0 and east 90; due west comes out as -90 and becomes 270.
double Bearing(GeoPoint a, GeoPoint b) {
  const double dx = (b.lon - a.lon) * std::cos(a.lat / kDegreesPerRadian);
  const double dy = b.lat - a.lat;
  double d = std::atan2(dx, dy) * kDegreesPerRadian;
  return d < 0 ? d + 360 : d;
}

}  // namespace

double CameraDirection(const std::string& v) {
  static const std::array<const char*, 16> kPoints = {"N",  "NNE", "NE", "ENE", "E",  "ESE",
                                                      "SE", "SSE", "S",  "SSW", "SW", "WSW",
                                                      "W",  "WNW", "NW", "NNW"};
  for (size_t i = 0; i < kPoints.size(); ++i)
    if (v == kPoints[i]) return static_cast<double>(i) * 22.5;
  if (v.empty()) return -1;
  char* end = nullptr;
  const double d = std::strtod(v.c_str(), &end);
  if (end == v.c_str() || *end != 0 || !std::isfinite(d)) return -1;
  // Adding a turn between the two remainders brings negative angles into range: -45 gives 315, and
  // 725 gives 5.
  return std::fmod(std::fmod(d, 360) + 360, 360);
}

std::vector<OsmCamera> ReadSpeedCameras(const std::string& path) {
  std::vector<OsmCamera> cameras;
  try {
    OsmInputOptions input;
    input.entities = osmium::osm_entity_bits::node;
    input.meta = false;
    CameraHandler handler{&cameras};
    ApplyOsm(path, input, handler);
  } catch (const std::exception& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
  return cameras;
}

void DirectCamerasAlongRoads(std::vector<OsmCamera>* cameras, const std::deque<OsmFeature>& roads) {
  std::unordered_map<int64_t, OsmCamera*> byNode;
  for (OsmCamera& c : *cameras)
    if (c.direction < 0) byNode[c.node] = &c;
  if (byNode.empty()) return;
  for (const OsmFeature& f : roads) {
    // One index serves both lists below, so a feature whose lists differ in length is passed over.
    if (f.kind != tools::FeatureKind::kRoad || f.nodes.size() != f.points.size()) continue;
    for (size_t i = 0; i < f.nodes.size(); ++i) {
      auto it = byNode.find(f.nodes[i]);
      if (it == byNode.end() || f.points.size() < 2) continue;
      // The bearing runs from the point before the camera to the one after it, or along the single
      // adjoining segment at an end of the road.
      const size_t a = i > 0 ? i - 1 : i, b = i + 1 < f.points.size() ? i + 1 : i;
      OsmCamera& c = *it->second;
      c.direction = Bearing(f.points[a], f.points[b]);
      if (c.relative < 0) c.direction = std::fmod(c.direction + 180, 360);
      // Once erased, a camera keeps the bearing of the first road in the list that passes through
      // its node.
      byNode.erase(it);
      if (byNode.empty()) return;
    }
  }
}

std::map<std::string, std::string> CameraTables(const std::vector<OsmCamera>& cameras,
                                                const tools::MapPackage& package,
                                                const MapProjection& projection, CameraForm form,
                                                CameraStats* stats) {
  std::map<std::string, std::vector<tools::CameraOld>> older;
  std::map<std::string, std::vector<tools::CameraA>> versioned;
  for (const OsmCamera& c : cameras) {
    ++stats->cameras;
    stats->limited += c.limit > 0;
    const PlanePoint p = projection.Forward(c.at);
    // The region map holding the camera, else the nearest one within reach:
    // a map's box ends at its outermost feature, a camera may stand beyond.
    const tools::RegionMap* in = nullptr;
    // The reach in map units: at 2 metres a unit, 1000 m become 500. It then shrinks to the
    // distance of the nearest box found so far.
    double best = kRegionReachMetres / projection.record().metresPerUnit;
    for (const tools::RegionMap& m : package.maps) {
      if (m.overview) continue;
      // Distance to the box along this axis, 0 within it: for a box from 100 to 200, x = 230 gives
      // max(-130, 0, 30) = 30.
      const double dx = std::max({m.box.minX - p.x, 0.0, p.x - m.box.maxX});
      const double dy = std::max({m.box.minY - p.y, 0.0, p.y - m.box.maxY});
      const double d = std::hypot(dx, dy);
      if (d <= best) {
        best = d;
        in = &m;
        if (d == 0) break;
      }
    }
    if (!in) {
      ++stats->outside;
      continue;
    }
    ++stats->byRegion[in->name];
    if (form == CameraForm::Versioned) {
      versioned[in->name].push_back(
          {1, static_cast<float>(c.at.lon), static_cast<float>(c.at.lat)});
      continue;
    }
    tools::CameraOld o{static_cast<float>(p.x), static_cast<float>(p.y), 0, 0, false};
    if (c.direction >= 0) {
      ++stats->directed;
      o.limit = static_cast<uint8_t>(std::min(c.limit, 255));
      // Rounding can reach 360, which the remainder takes back to 0, as for 359.6.
      o.direction = static_cast<int16_t>(std::lround(c.direction) % 360);
      o.bothWays = c.bothWays;
    } else {
      ++stats->undirected;
    }
    older[in->name].push_back(o);
  }
  std::map<std::string, std::string> tables;
  for (const auto& [name, list] : older) tables[name] = tools::CameraTableOld(list);
  for (const auto& [name, list] : versioned) tables[name] = tools::CameraTableA(list);
  return tables;
}

}  // namespace mapmake
