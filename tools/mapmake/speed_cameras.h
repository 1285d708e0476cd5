// Speed cameras of an OpenStreetMap extract (nodes tagged
// highway=speed_camera, with maxspeed where tagged and the direction they
// watch where tagged) and the camera tables of the region maps built from
// them, in either form the navigator reads.
//
// The direction is the tag's own when it gives degrees or a compass point;
// "forward" and "backward" (and no direction at all) take the way the road
// through the camera's node runs, the latter two watching both ways. A
// camera neither directed nor on a kept road is written without a limit,
// so the navigator checks it without a direction.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "tools/lib/map_model.h"
#include "tools/mapmake/map_projection.h"
#include "tools/mapmake/osm_reader.h"

namespace mapmake {

struct OsmCamera {
  int64_t node = 0;
  GeoPoint at{};
  int limit = 0;           // km/h, 0 unknown
  double direction = -1;   // degrees clockwise from north, -1 unknown
  bool bothWays = false;
  int relative = 0;        // 1 forward, -1 backward along the road, 0 neither
};

enum class CameraForm { Versioned, Older };

struct CameraStats {
  int64_t cameras = 0;       // read
  int64_t limited = 0;       // with a maxspeed
  int64_t directed = 0;      // with a direction from the tag or the road
  int64_t undirected = 0;    // written without limit and direction (older form)
  int64_t outside = 0;       // more than 1 km from every region map
  std::map<std::string, int64_t> byRegion;
};

// Throws std::runtime_error when the file cannot be read.
std::vector<OsmCamera> ReadSpeedCameras(const std::string& path);
// The degrees of a direction tag ("45", "NE"), -1 for anything else.
double CameraDirection(const std::string& value);
// Gives cameras on a road (by node id) the road's bearing at that node.
void DirectCamerasAlongRoads(std::vector<OsmCamera>* cameras, const std::deque<OsmFeature>& roads);
// The tables by region map name ("<name>" without ".plm"); the overview
// map gets none.
std::map<std::string, std::string> CameraTables(const std::vector<OsmCamera>& cameras,
                                                const tools::MapPackage& package,
                                                const MapProjection& projection, CameraForm form,
                                                CameraStats* stats);

}  // namespace mapmake
