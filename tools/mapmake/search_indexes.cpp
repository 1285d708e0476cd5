/*
 * Fills the search tables of a finished map package: names, crossroads and house numbers, each
 * pointing at features by id. Names and crossroads are built one region map at a time from that
 * map's own features. House numbers come last, over the whole package, because an address goes to
 * the nearest road of its street's name in whichever map holds it. Overview maps get only the name
 * table. The helpers share one stats object, which counts entries made and addresses dropped.
 */
#include "tools/mapmake/search_indexes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "tools/lib/map_member_writer.h"

namespace mapmake {

namespace {

using tools::FeatureKind;
using tools::MapFeature;
using tools::RegionMap;

constexpr size_t kCrossroadNameMin = 2;
constexpr size_t kCrossroadNameMax = 30;
// The farthest an address may lie from its tile's minimum corner, per axis, to be grouped under
// that tile: the largest 16-bit unsigned value.
constexpr double kOffsetReach = 65535;

// Visits the features of a kind in walk order: tiles, layers, features.
template <class Fn>
void ForEachFeature(const RegionMap& m, FeatureKind kind, Fn fn) {
  const int tiles = tools::TableTileCount(m);
  // The upper bound is inclusive: a count of 4 visits tiles 0 to 4.
  for (int t = 0; t <= tiles; ++t)
    for (int l = 0; l < tools::kLayersPerKind; ++l)
      for (const MapFeature& f : m.Run(kind, t, l)) fn(t, f);
}

// A road name gets one entry per map, for its first piece in walk order, however many pieces carry
// it. Areas and points get an entry for each named feature, so equal names repeat there. Names
// whose key comes out empty are left out.
void AddNames(RegionMap* m, const tools::NameKeys& keys, SearchIndexStats* stats) {
  m->nameIndex.clear();
  auto add = [&](const MapFeature& f) {
    const std::string key = keys.KeyOf(f.name);
    if (key.empty()) return;
    m->nameIndex.push_back({key, f.id});
    ++stats->nameEntries;
  };
  std::set<std::string> roadNames;
  ForEachFeature(*m, FeatureKind::kRoad, [&](int, const MapFeature& f) {
    if (!f.name.empty() && roadNames.insert(f.name).second) add(f);
  });
  for (FeatureKind kind : {FeatureKind::kArea, FeatureKind::kPoint})
    ForEachFeature(*m, kind, [&](int, const MapFeature& f) {
      if (!f.name.empty()) add(f);
    });
}

struct RoadPiece {
  const MapFeature* feature;
  int tile;
};

void AddCrossings(RegionMap* m, const std::vector<const MapJunction*>& junctions,
                  SearchIndexStats* stats) {
  m->crossings.clear();
  // Holds the roads' names whatever their length, while firstPiece takes only those of 2 to 30
  // bytes. A road outside that range gets no list of its own but can still appear in another
  // road's list.
  std::map<uint32_t, std::string> nameOf;
  std::map<std::string, uint32_t> firstPiece;
  ForEachFeature(*m, FeatureKind::kRoad, [&](int, const MapFeature& f) {
    nameOf[f.id] = f.name;
    if (f.name.size() >= kCrossroadNameMin && f.name.size() <= kCrossroadNameMax)
      firstPiece.emplace(f.name, f.id);
  });
  std::map<std::string, std::vector<tools::CrossingPoint>> lists;
  // Keyed by names, not ids: where two pieces of one street meet the same cross street at one
  // point, the street's list gets a single entry.
  std::set<std::tuple<std::string, std::string, float, float>> seen;
  auto add = [&](uint32_t road, uint32_t other, tools::MapPoint at) {
    // An id that is not a road of this map yields an empty name, which firstPiece never holds, so
    // the entry is skipped.
    const std::string& name = nameOf[road];
    const std::string& otherName = nameOf[other];
    if (!firstPiece.count(name) || !seen.insert({name, otherName, at.x, at.y}).second) return;
    lists[name].push_back({other, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)});
    ++stats->crossings;
  };
  for (const MapJunction* j : junctions) {
    add(j->road, j->other, j->at);
    add(j->other, j->road, j->at);
  }
  for (auto& [name, list] : lists) {
    m->crossings.push_back({firstPiece[name], std::move(list)});
    ++stats->crossingRoads;
  }
}

double SegmentDistance(tools::MapPoint p, tools::MapPoint a, tools::MapPoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // Clamping keeps the nearest point on the segment: for (0,0) to (10,0) and the point (13,4), t
  // falls from 1.3 to 1 and the distance is 5.
  const double t =
      len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

double Distance(const MapFeature& road, tools::MapPoint p) {
  // Needs at least one point; starting from it also covers a road with no segments.
  double best = std::hypot(road.points[0].x - p.x, road.points[0].y - p.y);
  for (size_t i = 1; i < road.points.size(); ++i)
    best = std::min(best, SegmentDistance(p, road.points[i - 1], road.points[i]));
  return best;
}

bool Inside(const tools::MapBox& b, tools::MapPoint p) {
  return p.x >= b.minX && p.x <= b.maxX && p.y >= b.minY && p.y <= b.maxY;
}

bool FitsTile(const tools::MapBox& t, tools::MapPoint p) {
  const double dx = static_cast<double>(p.x) - t.minX, dy = static_cast<double>(p.y) - t.minY;
  return dx >= 0 && dy >= 0 && dx <= kOffsetReach && dy <= kOffsetReach;
}

void AddHouseNumbers(tools::MapPackage* package, const std::vector<SourceAddress>& addresses,
                     SearchIndexStats* stats) {
  // Road pieces of each region map by name.
  std::vector<std::map<std::string, std::vector<RoadPiece>>> streets(package->maps.size());
  for (size_t i = 0; i < package->maps.size(); ++i) {
    RegionMap& m = package->maps[i];
    m.keyedIndex.clear();
    if (m.overview) continue;
    ForEachFeature(m, FeatureKind::kRoad, [&](int tile, const MapFeature& f) {
      if (!f.name.empty()) streets[i][f.name].push_back({&f, tile});
    });
  }
  // (map, key, group) -> entries
  std::map<std::tuple<size_t, uint32_t, int>, std::vector<tools::KeyedEntry>> records;
  for (const SourceAddress& a : addresses) {
    const tools::MapPoint at{static_cast<float>(std::round(a.at.x)),
                             static_cast<float>(std::round(a.at.y))};
    const RoadPiece* best = nullptr;
    size_t bestMap = 0;
    double bestDistance = kAddressReach;
    for (size_t i = 0; i < package->maps.size(); ++i) {
      const RegionMap& m = package->maps[i];
      if (m.overview || !Inside(m.box, at)) continue;
      auto it = streets[i].find(a.street);
      if (it == streets[i].end()) continue;
      for (const RoadPiece& p : it->second) {
        const double d = Distance(*p.feature, at);
        // The reach itself still counts, and on equal distances the later piece or map wins.
        if (d <= bestDistance) {
          bestDistance = d;
          best = &p;
          bestMap = i;
        }
      }
    }
    if (!best) {
      ++stats->addressesDropped;
      continue;
    }
    const RegionMap& m = package->maps[bestMap];
    // Group 0 takes addresses that cannot be held as an offset from the road's tile, such as one 5
    // units west of its minimum corner.
    const int group = best->tile > 0 && FitsTile(m.tile(best->tile), at) ? best->tile : 0;
    records[{bestMap, best->feature->id, group}].push_back({a.number, at});
    ++stats->houseNumbers;
  }
  for (auto& [where, entries] : records) {
    // Stable, so addresses with equal numbers keep their input order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& x, const auto& y) { return x.value < y.value; });
    package->maps[std::get<0>(where)].keyedIndex.push_back(
        {std::get<1>(where), std::get<2>(where), std::move(entries)});
  }
}

}  // namespace

SearchIndexStats AddSearchIndexes(tools::MapPackage* package,
                                  const std::vector<MapJunction>& junctions,
                                  const std::vector<SourceAddress>& addresses,
                                  const tools::NameKeys& keys) {
  SearchIndexStats stats;
  std::vector<std::vector<const MapJunction*>> byMap(package->maps.size());
  for (const MapJunction& j : junctions)
    if (j.map < byMap.size()) byMap[j.map].push_back(&j);
  for (size_t i = 0; i < package->maps.size(); ++i) {
    RegionMap& m = package->maps[i];
    AddNames(&m, keys, &stats);
    if (!m.overview) AddCrossings(&m, byMap[i], &stats);
  }
  AddHouseNumbers(package, addresses, &stats);
  return stats;
}

}  // namespace mapmake
