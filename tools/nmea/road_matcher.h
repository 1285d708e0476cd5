// The map matching of roavel_nmea --match: the core's engine started on a
// data folder (as the render session starts it, without fonts), its region
// maps opened as fixes reach them, and each fix matched to the roads of
// the region map that holds it, as the navigator matches a fix without a
// route (the match distance of 80 m as the search radius, the fix's speed
// and course).
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace render {
class MapSession;
}

namespace nmea {

struct RoadFix {
  std::string road;  // UTF-8; empty for an unnamed road
  std::string map;   // the region map
  double lon, lat;   // the foot point on the road
  double metres;     // from the fix to the foot point
};

class RoadMatcher {
 public:
  // Throws std::runtime_error with a message for people when the folder
  // holds no usable map package.
  explicit RoadMatcher(const std::string& dataFolder);
  ~RoadMatcher();
  RoadMatcher(const RoadMatcher&) = delete;
  RoadMatcher& operator=(const RoadMatcher&) = delete;

  // The road of a fix (degrees, km/h, radians clockwise from north); none
  // outside every region map or with no road near.
  std::optional<RoadFix> Match(double lon, double lat, double speedKmh, double courseRadians);

 private:
  std::unique_ptr<render::MapSession> session_;
};

}  // namespace nmea
