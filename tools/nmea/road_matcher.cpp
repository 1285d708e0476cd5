/*
 * Matches a GPS fix to a road of a region map, through one map session opened at construction and
 * used for every fix. Match takes the first region map whose box holds the projected point, edges
 * included, and asks the engine for a road there. That map settles the answer: with no road found
 * in it the result is empty, and later maps are not tried.
 */
#include "tools/nmea/road_matcher.h"

#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/map/map_table.h"
#include "core/route/road_match.h"
#include "tools/lib/text_codes.h"
#include "tools/render/map_session.h"

namespace nmea {

namespace {

constexpr float kMatchDistance = 80.0f;  // metres, the navigator's default

// The name handed to Recode: 936 gives "GBK", another page such as 1252 gives "CP1252".
std::string CodePageName(int32_t codePage) {
  return codePage == 936 ? "GBK" : "CP" + std::to_string(codePage);
}

}  // namespace

RoadMatcher::RoadMatcher(const std::string& dataFolder) {
  render::SessionOptions options;
  options.dataFolder = dataFolder;
  // Match asks the session for regions, maps, the engine and the code page, not for a picture, so
  // fonts stay off and the size is small.
  options.fonts = false;
  options.width = 64;
  options.height = 64;
  session_ = std::make_unique<render::MapSession>(options);
}

RoadMatcher::~RoadMatcher() = default;

std::optional<RoadFix> RoadMatcher::Match(double lon, double lat, double speedKmh,
                                          double courseRadians) {
  for (const render::RegionInfo& region : session_->Regions()) {
    if (region.overview) continue;
    MapHandle handle = session_->OpenMap(region.name);
    MapContext* map = MapHandle_Context(handle);
    kit::PointF p{};
    if (!map || !Geo_LonLatToMap(&p, map, static_cast<float>(lon), static_cast<float>(lat)))
      continue;
    if (p.x < region.box[0] || p.x > region.box[2] || p.y < region.box[1] || p.y > region.box[3])
      continue;
    RoadMatch* m = Match_FindInMap(session_->Engine(), handle, p.x, p.y, kMatchDistance,
                                   static_cast<float>(speedKmh), static_cast<float>(courseRadians),
                                   nullptr);
    if (!m) return std::nullopt;
    char name[256];
    RoadMatch_Name(m, name, sizeof name);
    kit::PointF foot{};
    Geo_MapToLonLat(&foot, map, m->footX, m->footY);
    return RoadFix{tools::Recode(name, CodePageName(session_->CodePage()).c_str(), "UTF-8"),
                   region.name, foot.x, foot.y, m->distance};
  }
  return std::nullopt;
}

}  // namespace nmea
