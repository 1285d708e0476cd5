// The demo city: a small synthetic city in the package form the system
// reads, made the same way every time. Streets on a bent grid (each grid
// line named in sections, "北路", "中路", "南路"), two ring roads and a
// motorway with its ramps, a river with bridges, parks and a lake, buildings
// with heights, points of interest of several categories, the city, its
// districts and neighbourhoods, one-way streets; Chinese names built from a
// list of common name parts and written in GBK. The city straddles the line
// between two region maps side by side, "00000002" (west) and "00000003"
// (east), so roads cross from one into the other; the overview map
// "00000001" comes with them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/lib/map_model.h"
#include "tools/lib/pinyin_writer.h"
#include "tools/mapmake/package_builder.h"
#include "tools/mapmake/search_indexes.h"

namespace mapmake {

struct DemoCityOptions {
  std::string version = "2.0.0.2";
  std::string unihanPath;  // for GB_PY_2.DAT; empty: no pinyin table
  // Named shops, restaurants and offices added to every city block (about
  // 940 blocks), for benchmarks of a large city; 0 adds none.
  int size = 0;
  // Metres of the neighbouring map each region map also draws (its copied
  // roads drawn only); 0: none.
  double borderMargin = 0;
};

struct DemoCityReport {
  std::map<std::string, int64_t> generated;  // features by class key, before the map split
  BuildStats build;
  SearchIndexStats search;
  bool pinyinTable = false;
  tools::PinyinTableStats pinyin;
};

// The city's place: its centre lies at this longitude and latitude, and at
// these map units.
inline constexpr double kDemoCentreLon = 112.30;
inline constexpr double kDemoCentreLat = 30.00;
inline constexpr double kDemoCentreX = 12000;
inline constexpr double kDemoCentreY = 6000;
// The line between the two region maps, and their names. The navigator
// says "西城区" and "东城区" as each becomes the current map (the overview map
// is "演示城").
inline constexpr double kDemoBorderX = 12000;
inline constexpr char kDemoWestMap[] = "00000002";
inline constexpr char kDemoEastMap[] = "00000003";
// Their indexes in the package's catalogue, which a saved route's points
// carry: the region maps come first, in the order of their numbers, and the
// overview map "00000001" last.
inline constexpr int32_t kDemoWestIndex = 0;
inline constexpr int32_t kDemoEastIndex = 1;

tools::MapPackage DemoCityPackage(const DemoCityOptions& options, DemoCityReport* report);

// The city's speed cameras, one table a region map, in both forms: the
// west map "00000002" in the older form (on the motorway, limit 100, each
// watching its carriageway's way, and one on the ring road watching both
// ways without a limit), the east map "00000003" in the versioned form (a
// speed camera on the motorway and a traffic camera on the inner ring).
// Table contents by region name, for tools::CameraPackage.
std::map<std::string, std::string> DemoCityCameras();
// Where the demo cameras stand, in map units, as the tables hold them.
struct DemoCamera {
  const char* region;
  double x, y;
  int limit;      // older form; 0 none
  int direction;  // older form, degrees clockwise from north
  bool bothWays;
  int type;       // versioned form: 1 speed, 2 traffic; 0 older form
};
const std::vector<DemoCamera>& DemoCameraList();

}  // namespace mapmake
