/*
 * Turns a built map package and its extract's administrative areas into a map list model, with
 * named places, a start place and a tree of countries, areas and maps, and writes it out. Place
 * points go in first, assigned to a region map by position, freed of repeats and sorted by
 * importance; the tree follows from the areas around each map's centre, and the areas themselves
 * join the places last. Map ids are indices into package.maps, so the overview map keeps its
 * number but gets no places and no tree entry.
 */
#include "tools/mapmake/place_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include "tools/lib/map_layer_plan.h"
#include "tools/mapmake/map_projection.h"
#include "tools/mapmake/osm_rules.h"

namespace mapmake {

namespace {

namespace pl = tools::point_layer;

// Smaller level numbers mean larger areas, and 2 is the level of a country boundary.
constexpr int kAdminCountry = 2;

bool Inside(const std::vector<GeoPoint>& ring, GeoPoint p) {
  bool in = false;
  // For an empty ring j starts at a wrapped value, but the loop body never runs and the answer is
  // false.
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const GeoPoint& a = ring[i];
    const GeoPoint& b = ring[j];
    // Even-odd test: each edge crossed to the east of the point flips the answer. In a square from
    // 0 to 10, the point (5, 5) flips once at the edge on 10 and not at the one on 0, so it is
    // inside. The first condition skips edges of constant latitude, which keeps the division from
    // meeting zero.
    if ((a.lat > p.lat) != (b.lat > p.lat) &&
        p.lon < (b.lon - a.lon) * (p.lat - a.lat) / (b.lat - a.lat) + a.lon)
      in = !in;
  }
  return in;
}

bool Inside(const AdminArea& a, GeoPoint p) {
  for (const auto& ring : a.rings)
    if (Inside(ring, p)) return true;
  return false;
}

// The region map a point lies in: the first whose box holds it, else the
// nearest box's.
int MapOf(const tools::MapPackage& package, GeoPoint p) {
  // Stays -1 when the package has no region map; the callers then drop the place.
  int best = -1;
  double bestDistance = 1e300;
  for (size_t i = 0; i < package.maps.size(); ++i) {
    const tools::RegionMap& m = package.maps[i];
    if (m.overview) continue;
    const tools::MapBox& b = m.boxDegrees;
    const double dx = std::max({0.0, b.minX - p.lon, p.lon - b.maxX});
    const double dy = std::max({0.0, b.minY - p.lat, p.lat - b.maxY});
    const double d = dx * dx + dy * dy;
    // A box holding the point gives distance 0, and the strict comparison keeps the first of
    // equals, so a point on a shared border goes to the lower index. Distances are squared
    // degrees: 1 degree east of a box and level with it gives 1.
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

GeoPoint CentreOf(const tools::RegionMap& m) {
  return {(m.boxDegrees.minX + m.boxDegrees.maxX) / 2.0, (m.boxDegrees.minY + m.boxDegrees.maxY) / 2.0};
}

// The country node inside (or else nearest to) a region map's box.
const CountryNode* NearestCountry(const std::vector<CountryNode>& countries, const tools::RegionMap& m) {
  const CountryNode* best = nullptr;
  double bestDistance = 1e300;
  const GeoPoint c = CentreOf(m);
  for (const CountryNode& n : countries) {
    const bool inside = n.at.lon >= m.boxDegrees.minX && n.at.lon <= m.boxDegrees.maxX &&
                        n.at.lat >= m.boxDegrees.minY && n.at.lat <= m.boxDegrees.maxY;
    // The penalty exceeds any distance in degrees, so a node inside the box beats every node
    // outside it, however near. Null comes back only for an empty list.
    const double d = (inside ? 0 : 1e6) + std::hypot(n.at.lon - c.lon, n.at.lat - c.lat);
    if (d < bestDistance) {
      bestDistance = d;
      best = &n;
    }
  }
  return best;
}

// The ranks the map index orders a map's places by: its settlements first,
// then its administrative areas.
uint8_t RankOfLayer(int layer) {
  switch (layer) {
    case pl::kCity: return 1;
    case pl::kTown: return 2;
    case pl::kVillage: return 3;
    default: return 4;
  }
}

uint8_t RankOfLevel(int level) {
  // Area ranks start above 4, the last settlement rank: level 2 gives 5, level 4 gives 6, level 6
  // gives 7 and level 8 gives 8.
  if (level <= kAdminCountry) return 5;
  if (level <= 5) return 6;
  if (level <= 7) return 7;
  return 8;
}

// A place point's standing without the extract's ranking: its layer's place
// kind (osm_rules.h PlaceRank), no population.
int PlaceRankOfLayer(int layer) {
  switch (layer) {
    case pl::kCity: return PlaceRank("city");
    case pl::kTown: return PlaceRank("town");
    case pl::kVillage: return PlaceRank("village");
    default: return PlaceRank("hamlet");
  }
}

}  // namespace

// Starts from the identity table and overwrites entries from the rows below the line holding
// "CMPER". The row's position selects the entry, not the field before the comma: a third row
// "2,65" sets table[2] to 65. The first row without a comma ends the reading, and later entries
// keep their own value.
std::vector<uint8_t> CompareTableOf(const std::string& text) {
  std::vector<uint8_t> table(256);
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  const size_t at = text.find("CMPER");
  if (at == std::string::npos) return table;
  size_t line = text.find('\n', at);
  // Here line is the newline just before the row to read; it becomes npos after an unterminated
  // last row, which ends the loop.
  for (int j = 0; j < 256 && line != std::string::npos; ++j) {
    const size_t next = text.find('\n', line + 1);
    const std::string l = text.substr(line + 1, next == std::string::npos ? std::string::npos : next - line - 1);
    const size_t comma = l.find(',');
    if (comma == std::string::npos) break;
    table[j] = static_cast<uint8_t>(std::atoi(l.c_str() + comma + 1));
    line = next;
  }
  return table;
}

PlaceAreas ReadPlaceAreas(const std::string& extract) {
  PlaceAreas read;
  // With no extract the tree falls back on the country and area names of the options, or on map
  // names.
  if (!extract.empty()) read = ReadAdminAreas(extract);
  return read;
}

tools::MapListModel PlaceList(const tools::MapPackage& package, const std::string& extract,
                              const PlaceListOptions& options,
                              const std::function<std::string(const std::string&)>& encode,
                              PlaceListStats* stats) {
  return PlaceList(package, ReadPlaceAreas(extract), options, encode, stats);
}

// Feature names are used as they stand, while area and country names pass through encode first.
// The counters are added to what the caller's stats hold, except areas, which is overwritten.
tools::MapListModel PlaceList(const tools::MapPackage& package, const PlaceAreas& read,
                              const PlaceListOptions& options,
                              const std::function<std::string(const std::string&)>& encode,
                              PlaceListStats* stats) {
  PlaceListStats local;
  PlaceListStats& st = stats ? *stats : local;
  tools::MapListModel model;
  std::vector<uint16_t> orders(package.maps.size(), 0);
  auto add = [&](std::string name, GeoPoint at, int map, uint8_t rank, std::string code) {
    if (name.empty() || map < 0) return;
    tools::MapListPlace p;
    p.name = tools::MapList_Cut(name, tools::kMapListNameBytes, options.codePage);
    p.lon = static_cast<float>(at.lon);
    p.lat = static_cast<float>(at.lat);
    p.code = code.substr(0, tools::kMapListCodeBytes);
    p.mapId = static_cast<uint16_t>(map);
    p.rank = rank;
    // The order number is simply the count of places already added to that map, so the calls to
    // add must come in order of importance.
    p.order = orders[static_cast<size_t>(map)]++;
    model.places.push_back(std::move(p));
  };

  // The package's place points, once each (a border's copies left out),
  // each map's most important first.
  struct Point {
    const tools::MapFeature* feature;
    GeoPoint at;
    int map;
    int layer;
    NamingPlace standing;
    bool ranked;  // by the extract's ranking, not by its layer alone
  };
  std::vector<Point> points;
  std::set<std::tuple<std::string, long, long>> seen;
  for (size_t i = 0; i < package.maps.size(); ++i) {
    const tools::RegionMap& m = package.maps[i];
    if (m.overview) continue;
    const MapProjection projection(m.projection);
    // Runs through tileCount inclusive because tile 0, which holds features with absolute
    // positions, comes on top of the counted tiles.
    for (int tile = 0; tile <= m.tileCount(); ++tile)
      for (int layer = pl::kCity; layer <= pl::kLocality; ++layer)
        for (const tools::MapFeature& f : m.Run(tools::FeatureKind::kPoint, tile, layer)) {
          if (f.name.empty() || f.points.empty()) continue;
          const GeoPoint at = projection.Inverse(f.points[0].x, f.points[0].y);
          // Copies are matched by name and by position rounded to 1/10000 degree: longitudes
          // 10.12341 and 10.12344 both give 101234.
          if (!seen.insert({f.name, std::lround(at.lon * 1e4), std::lround(at.lat * 1e4)}).second) {
            ++st.duplicates;
            continue;
          }
          // The owner is chosen by position, not by the map being read, since the copy met first
          // may be a neighbour's margin copy.
          const int map = MapOf(package, at);
          if (map < 0) continue;
          const PlanePoint plane{static_cast<double>(f.points[0].x), static_cast<double>(f.points[0].y)};
          const NamingPlace* ranked = options.ranking ? options.ranking->PlaceAt(plane) : nullptr;
          const NamingPlace byLayer{PlaceRankOfLayer(layer), 0, plane, f.name};
          points.push_back({&f, at, map, layer, ranked ? *ranked : byLayer, ranked != nullptr});
        }
  }
  // Grouping by map comes first, so the centre passed to MoreImportant belongs to both points.
  std::stable_sort(points.begin(), points.end(), [&](const Point& a, const Point& b) {
    if (a.map != b.map) return a.map < b.map;
    return MoreImportant(a.standing, b.standing, BoxCentre(package.maps[static_cast<size_t>(a.map)].box));
  });
  for (const Point& p : points) {
    add(p.feature->name, p.at, p.map, RankOfLayer(p.layer), "");
    ++st.places;
  }
  // The navigator's start place: the most important of all, when the
  // extract's ranking knows the places (kind and population; nearer the
  // centre of all the region maps between equals). Places known by their
  // layer alone name none: the navigator then shows the whole map.
  if (options.ranking) {
    tools::MapBox all{};
    // The first region map replaces the zero box outright; merging with it would pull the origin
    // into the extent and shift the centre.
    bool first = true;
    for (const tools::RegionMap& m : package.maps) {
      if (m.overview) continue;
      all = first ? m.box : tools::MapBox{std::min(all.minX, m.box.minX), std::min(all.minY, m.box.minY),
                                          std::max(all.maxX, m.box.maxX), std::max(all.maxY, m.box.maxY)};
      first = false;
    }
    const PlanePoint centre = BoxCentre(all);
    for (size_t i = 0; i < points.size(); ++i) {
      const Point& p = points[i];
      if (!p.ranked) continue;
      // The index into points also serves as an index into model.places: the loop above added
      // every point in this order, and points without a name or map were left out earlier. Adding
      // other places before them would break this.
      if (model.startPlace < 0 ||
          MoreImportant(p.standing, points[static_cast<size_t>(model.startPlace)].standing, centre))
        model.startPlace = static_cast<int32_t>(i);
    }
  }

  // The region tree: countries, the area of each region map, the maps.
  const std::vector<CountryNode>& countries = read.countries;
  const std::vector<AdminArea>& areas = read.areas;
  st.areas = static_cast<int64_t>(areas.size());
  std::map<int, int> level1Of;  // map -> country area (index), -1 none
  std::map<int, int> level2Of;  // map -> area (index), -1 none
  for (size_t i = 0; i < package.maps.size(); ++i) {
    if (package.maps[i].overview) continue;
    const GeoPoint c = CentreOf(package.maps[i]);
    int country = -1, area = -1;
    for (size_t a = 0; a < areas.size(); ++a) {
      if (!Inside(areas[a], c)) continue;
      // Of the other areas around the centre the one with the highest level wins, being the
      // smallest: among levels 4, 6 and 8 it is 8. Equal levels keep the first.
      if (areas[a].level == kAdminCountry) country = static_cast<int>(a);
      else if (area < 0 || areas[a].level > areas[static_cast<size_t>(area)].level) area = static_cast<int>(a);
    }
    level1Of[static_cast<int>(i)] = country;
    level2Of[static_cast<int>(i)] = area;
  }
  std::map<int, size_t> level1Index;  // country area (or -1) -> tree entry
  std::map<std::pair<size_t, int>, size_t> level2Index;
  for (const auto& [map, country] : level1Of) {
    // All maps without a country area share the key -1, so they form one entry, named from the
    // first such map.
    if (!level1Index.count(country)) {
      level1Index[country] = model.tree.size();
      std::string name = options.countryName;
      if (country >= 0) {
        name = encode(areas[static_cast<size_t>(country)].name);
      } else if (const CountryNode* node = NearestCountry(countries, package.maps[static_cast<size_t>(map)])) {
        name = encode(node->name);  // the country's boundary did not close in the extract
      }
      model.tree.push_back({name, {}});
    }
    // Taken only after the push_back above, which may move the tree's entries and leave an earlier
    // reference dangling.
    tools::MapListLevel1& l1 = model.tree[level1Index[country]];
    const int area = level2Of[map];
    const std::string& mapName = package.maps[static_cast<size_t>(map)].name;
    const std::string areaName = area >= 0 ? encode(areas[static_cast<size_t>(area)].name)
                                 : !options.areaName.empty() ? options.areaName
                                                             : mapName;
    // Negative keys stand for maps without an area. If the options name an area they all share -1
    // and one region; otherwise map 3 gets -4, and each map forms a region of its own under its
    // map name.
    const auto key = std::make_pair(level1Index[country], area >= 0 ? area : -1 - (options.areaName.empty() ? map : 0));
    if (!level2Index.count(key)) {
      level2Index[key] = l1.regions.size();
      l1.regions.push_back({areaName, {}});
    }
    l1.regions[level2Index[key]].maps.push_back({mapName, static_cast<uint32_t>(map)});
  }
  for (const auto& l1 : model.tree) {
    ++st.level1;
    for (const auto& l2 : l1.regions) {
      ++st.level2;
      st.level3 += static_cast<int32_t>(l2.maps.size());
    }
  }
  // The areas themselves are places too.
  for (const AdminArea& a : areas) add(encode(a.name), a.label, MapOf(package, a.label), RankOfLevel(a.level), a.code);
  return model;
}

void SavePlaceList(const tools::MapListModel& model, const PlaceListOptions& options,
                   const std::string& path) {
  tools::MapListKeyRules rules;
  rules.codePage = options.codePage;
  rules.compare = options.compare;
  const std::string bytes = tools::MapList_Build(model, rules);
  // The list is written beside its target and then renamed over it. A write error seen here throws
  // before the rename and leaves the temporary file behind.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + temporary);
  }
  // The block above has closed the stream by now, so its buffered bytes are handed over before the
  // file takes its final name.
  std::filesystem::rename(temporary, path);
}

}  // namespace mapmake
