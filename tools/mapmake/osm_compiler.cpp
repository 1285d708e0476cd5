#include "tools/mapmake/osm_compiler.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <deque>
#include <iomanip>
#include <memory>
#include <ostream>
#include <stdexcept>

#include "tools/lib/map_layer_plan.h"
#include "tools/lib/camera_table.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/default_style.h"
#include "tools/mapmake/package_members.h"
#include "tools/mapmake/region_texts.h"

namespace mapmake {

namespace {

constexpr double kMarginUnits = 100;
constexpr double kMetresPerKm = 1000;

size_t NameLimit(tools::FeatureKind kind) {
  return kind == tools::FeatureKind::kPoint ? kPointNameLimit : kLineNameLimit;
}

BuildOptions BuildOptionsOf(const CompileOptions& o) {
  if (!(o.metresPerUnit > 0)) throw std::invalid_argument("--unit must be positive");
  BuildOptions b;
  b.version = o.plain ? "2.0.0.1" : "2.0.0.2";
  b.regionSize = o.regionKm * kMetresPerKm / o.metresPerUnit;
  b.borderMargin = o.marginKm * kMetresPerKm / o.metresPerUnit;
  b.tileSize = o.tileKm * kMetresPerKm / o.metresPerUnit;
  b.styleName = kDefaultStyleName;
  return b;
}

std::string KeyText(std::string s) {
  for (char& c : s)
    if (c == ' ') c = '_';
  return s;
}

std::string ClassKeyOf(int layerCode) {
  const tools::LayerClass* c = tools::FindLayerClass(layerCode);
  return c ? c->key : "layer-" + std::to_string(layerCode);
}

// Dropped objects by key, the most frequent values of each named:
// "natural: 113 (tree 80, peak 20, spring 10, ...)".
void PrintDropped(const std::map<std::string, int64_t>& dropped, std::ostream& out) {
  constexpr size_t kValuesShown = 6;
  struct Group {
    int64_t total = 0;
    std::vector<std::pair<int64_t, std::string>> values;
  };
  std::map<std::string, Group> groups;
  for (const auto& [reason, n] : dropped) {
    const size_t eq = reason.find('=');
    Group& g = groups[reason.substr(0, eq)];
    g.total += n;
    if (eq != std::string::npos) g.values.push_back({n, reason.substr(eq + 1)});
  }
  for (auto& [key, g] : groups) {
    out << "  " << key << ": " << g.total;
    std::sort(g.values.begin(), g.values.end(),
              [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    for (size_t i = 0; i < g.values.size() && i < kValuesShown; ++i)
      out << (i ? ", " : " (") << g.values[i].second << " " << g.values[i].first;
    if (g.values.size() > kValuesShown) out << ", " << g.values.size() - kValuesShown << " more";
    out << (g.values.empty() ? "\n" : ")\n");
  }
}

// The number at the start of a house number ("12", "12a", "12-14"); 0 for
// none.
int32_t HouseNumber(const std::string& text) {
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || n > 100000000) break;
    n = n * 10 + (c - '0');
  }
  return static_cast<int32_t>(n);
}

// Points read from nodes lie on the extract's grid of 1e-7 degrees: held as
// those whole numbers (8 bytes a point, not 16) from the reading until the
// projection is known, the features' points are the largest part of the
// reading's peak memory. A point off the grid (a widened river's outline, a
// label point) keeps its feature's points as they are.
constexpr double kGridPerDegree = 1e7;

// The grid steps of every point, or false (and `grid` empty) when one is
// not exactly on the grid.
bool OnGrid(const std::vector<GeoPoint>& points, std::vector<int32_t>* grid) {
  grid->reserve(points.size() * 2);
  for (const GeoPoint& p : points)
    for (const double v : {p.lon, p.lat}) {
      const double steps = std::nearbyint(v * kGridPerDegree);
      if (!(std::fabs(steps) <= INT32_MAX) || static_cast<double>(static_cast<int32_t>(steps)) / kGridPerDegree != v) {
        std::vector<int32_t>().swap(*grid);
        return false;
      }
      grid->push_back(static_cast<int32_t>(steps));
    }
  return true;
}

std::vector<GeoPoint> OffGrid(const std::vector<int32_t>& grid) {
  std::vector<GeoPoint> points;
  points.reserve(grid.size() / 2);
  for (size_t i = 0; i + 1 < grid.size(); i += 2)
    points.push_back({static_cast<double>(grid[i]) / kGridPerDegree, static_cast<double>(grid[i + 1]) / kGridPerDegree});
  return points;
}

const char* KindName(tools::FeatureKind kind) {
  static const char* kNames[] = {"area", "road", "point"};
  return kNames[static_cast<int>(kind)];
}

}  // namespace

CompileReport CompileOsm(const CompileOptions& options) {
  auto start = std::chrono::steady_clock::now();
  BuildOptions build = BuildOptionsOf(options);
  NameEncoder names(options.codePage, options.transliterate);
  CompileReport report;

  // The features read are held in deques: a list grown by doubling held
  // its old copy and one twice its size at once, at the reading's peak
  // (beside the full node index), and the features leave from the front
  // as the builder takes them.
  std::deque<OsmFeature> features;
  std::vector<OsmAddress> addresses;
  std::vector<OsmRestriction> restrictions;
  OsmReadOptions read;
  read.nameKeys = options.nameKeys;
  read.seaPieceMetres = options.tileKm * kMetresPerKm;
  read.placeAreas = options.placeAreas;
  // The cameras are directed along the roads' points as read.
  const bool holdOnGrid = options.cameraOutput.empty();
  std::deque<std::vector<int32_t>> grids;  // by feature; empty: its points are as read
  ReadOsm(
      options.input, read,
      [&](OsmFeature&& f) {
        grids.emplace_back();
        if (holdOnGrid && OnGrid(f.points, &grids.back())) std::vector<GeoPoint>().swap(f.points);
        features.push_back(std::move(f));
      },
      &report.osm, [&addresses](OsmAddress&& a) { addresses.push_back(std::move(a)); },
      [&restrictions](OsmRestriction&& r) { restrictions.push_back(std::move(r)); });
  if (features.empty()) throw std::invalid_argument(options.input + ": nothing to keep");
  // The reader's node index and decoded blocks are freed by now, much of
  // them in its decoding threads' arenas, which keep freed memory: given
  // back here, the compiler's peak is what it holds, not what it held.
  malloc_trim(0);

  MapProjection projection =
      MapProjection::ForArea(report.osm.box, options.metresPerUnit, kMarginUnits);
  std::vector<OsmCamera> cameras;
  if (!options.cameraOutput.empty()) {
    cameras = ReadSpeedCameras(options.input);
    DirectCamerasAlongRoads(&cameras, features);
  }
  // What the compiler holds goes as soon as it is taken over: each feature
  // read, the list of them, then the builder's own copies once the package
  // and its indexes are made (the peak memory grows with the extract).
  auto builder = std::make_unique<PackageBuilder>(projection, build);
  std::vector<NamingPlace> places;
  for (; !features.empty(); features.pop_front(), grids.pop_front()) {
    OsmFeature& f = features.front();
    if (!grids.front().empty()) f.points = OffGrid(grids.front());
    if (f.placeRank >= 0 && !f.name.empty() && !f.points.empty())
      places.push_back({f.placeRank, f.population, projection.Forward(f.points[0]), f.name});
    SourceFeature s;
    s.layerCode = tools::LayerCode(f.kind, f.layer);
    s.name = names.Encode(f.name, NameLimit(f.kind));
    s.category = f.category;
    s.points.reserve(f.points.size());
    for (const GeoPoint& p : f.points) s.points.push_back(projection.Forward(p));
    s.nodes = std::move(f.nodes);
    s.way = f.way;
    s.noCars = f.noCars;
    builder->Add(std::move(s));
  }
  for (OsmRestriction& r : restrictions)
    builder->AddRestriction({r.only, r.from, r.to, r.viaNode, std::move(r.viaWays)});
  std::vector<OsmRestriction>().swap(restrictions);
  for (const OsmAddress& a : addresses) {
    const int32_t number = HouseNumber(a.number);
    if (number > 0)
      builder->AddAddress({names.Encode(a.street, kLineNameLimit), number, projection.Forward(a.at)});
  }
  std::vector<OsmAddress>().swap(addresses);
  tools::MapPackage package = builder->Build(&report.build);
  {
    // The region texts are no feature names: an encoder of their own keeps
    // them out of the names' counts.
    NameEncoder texts(options.codePage, options.transliterate);
    if (options.places) *options.places = places;
    report.namedMaps = NameRegionMaps(&package, NamingPlaces(std::move(places)), &texts);
  }
  report.codePageTable = AddCodePageTable(&package, names);
  if (options.pinyin && options.codePage == kGbkCodePage) {
    report.pinyin = AddPinyinTable(&package, options.unihanPath);
    report.pinyinTable = true;
  }
  report.search = AddSearchIndexes(&package, builder->junctions(), builder->addresses(),
                                   NameKeysOf(package, options.codePage));
  builder.reset();
  // The builder's features went while the maps were made, leaving holes
  // between them: given back, the package's bytes are made within what the
  // maps hold, not on top of all that was ever held.
  malloc_trim(0);
  AddDefaultStyle(&package, build.styleName, options.codePage);
  // Written from the members as they are made, without an image of the
  // whole package beside them.
  const int64_t packageBytes = [&] {
    const tools::PkgWriter writer = tools::MapPackageWriter(package);
    writer.Save(options.output);
    return static_cast<int64_t>(writer.ByteSize());
  }();
  if (!options.cameraOutput.empty())
    tools::SaveBytes(options.cameraOutput,
                     tools::CameraPackage(CameraTables(cameras, package, projection,
                                                       options.cameraForm, &report.cameras)));
  if (options.package) *options.package = std::move(package);

  report.names = names.stats();
  report.codePage = options.codePage;
  report.projection = projection.record();
  report.packageBytes = packageBytes;
  report.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return report;
}

void PrintReport(const CompileReport& r, std::ostream& out) {
  out << "read " << r.osm.nodes << " nodes, " << r.osm.ways << " ways, " << r.osm.relations
      << " relations\n";
  out << "kept (objects, named, features in the region maps, in the overview map):\n";
  for (const tools::LayerClass& c : tools::LayerClasses()) {
    int code = tools::LayerCode(c.kind, c.layer);
    auto get = [](const std::map<std::string, int64_t>& m, const std::string& k) {
      auto it = m.find(k);
      return it == m.end() ? int64_t{0} : it->second;
    };
    auto getCode = [](const std::map<int, int64_t>& m, int k) {
      auto it = m.find(k);
      return it == m.end() ? int64_t{0} : it->second;
    };
    int64_t region = getCode(r.build.regionFeatures, code);
    if (region == 0) continue;
    out << "  " << std::left << std::setw(6) << KindName(c.kind) << std::setw(16) << c.key
        << std::right << std::setw(8) << get(r.osm.kept, c.key) << std::setw(8)
        << get(r.osm.keptNamed, c.key) << std::setw(8) << region << std::setw(8)
        << getCode(r.build.overviewFeatures, code) << "\n";
  }
  if (r.osm.pointsFromAreas)
    out << "  (points of interest include " << r.osm.pointsFromAreas << " mapped as areas)\n";
  if (r.osm.waterLines)
    out << "  (water includes " << r.osm.waterLines << " rivers and canals mapped as lines)\n";
  if (r.osm.roadsByRef)
    out << "  (named roads include " << r.osm.roadsByRef << " without a name, named by their ref)\n";
  // A coast whose ends lie far inside the extract has a gap, or the extract
  // was cut along a shape other than its box: cut along a box with the
  // coastline ways cut at its edge, and it closes.
  const char* const kCutAdvice =
      "cut it with `osmium extract --bbox LEFT,BOTTOM,RIGHT,TOP --strategy simple --set-bounds` "
      "along a box its data covers";
  if (r.osm.sea.unclosed)
    out << "  (no sea: " << r.osm.sea.coastlineWays << " coastline ways end inside the extract, "
        << "far from its edge, and it has no bounds in its header to close them against; "
        << kCutAdvice << ")\n";
  else if (r.osm.sea.coastlineWays)
    out << "  (water includes " << r.osm.sea.areas << " pieces of sea closed from "
        << r.osm.sea.coastlineWays << " coastline ways"
        << (r.osm.sea.closedEnds ? ", " + std::to_string(r.osm.sea.closedEnds) +
                                       " ends closed against the bounds where the coast leaves the data"
                                 : std::string())
        << (r.osm.sea.openEnds ? ", " + std::to_string(r.osm.sea.openEnds) +
                                     " coastline pieces that end inside the bounds left out: " + kCutAdvice
                               : std::string())
        << ")\n";
  out << "dropped (by what they are):\n";
  PrintDropped(r.osm.dropped, out);
  if (r.osm.innerRings) out << "  inner rings of areas: " << r.osm.innerRings << "\n";
  if (r.build.collapsed) out << "  features that round to too few points: " << r.build.collapsed << "\n";
  out << "names: " << r.names.names << " written in code page " << r.codePage
      << (r.codePageTable ? " (with MapCodePage.T), " : ", ") << r.names.transliterated
      << " transliterated, " << r.names.cut << " cut to their byte limit (" << r.names.cutInWord
      << " inside a word), " << r.names.dropped << " characters without any written form\n";
  out << "geometry: " << r.build.stepsSplit << " points inserted into long steps, "
      << r.build.linesCut << " roads cut into pieces, " << r.build.ringsThinned
      << " rings thinned\n";
  PrintRouting(r.build.routing, out);
  out << "maps: " << r.build.regionMaps << " region maps (" << r.namedMaps
      << " named after a place inside them) and the overview map, " << r.build.tiles
      << " tiles";
  if (r.build.roadGapTiles) out << " (" << r.build.roadGapTiles << " of them for roads outside the others)";
  out << ", " << r.build.absolute << " features with absolute positions\n";
  out << "projection: central meridian " << std::setprecision(10) << r.projection.centralMeridian
      << ", " << r.projection.metresPerUnit << " m a map unit\n";
  out << "search: " << r.search.nameEntries << " names in the name index, "
      << r.search.crossings / 2 << " crossroads of " << r.search.crossingRoads << " named roads, "
      << r.search.houseNumbers << " house numbers (" << r.search.addressesDropped
      << " without their street nearby)\n";
  if (r.pinyinTable)
    out << "pinyin table: " << r.pinyin.withLetters << " of " << r.pinyin.characters
        << " characters with initials, " << r.pinyin.twoLetters << " with two\n";
  if (r.cameras.cameras > 0)
    out << "speed cameras: " << r.cameras.cameras << " (" << r.cameras.limited
        << " with maxspeed, " << r.cameras.directed << " directed, " << r.cameras.outside
        << " outside the region maps)\n";
  out << "package: " << r.packageBytes << " bytes in " << std::setprecision(3) << r.seconds
      << " s\n";
}

void WriteReportLines(const CompileReport& r, std::ostream& out) {
  for (const auto& [k, n] : r.osm.kept) out << "kept." << k << " " << n << "\n";
  for (const auto& [k, n] : r.osm.keptNamed) out << "named." << k << " " << n << "\n";
  for (const auto& [k, n] : r.osm.keptRings) out << "rings." << k << " " << n << "\n";
  for (const auto& [k, n] : r.osm.dropped) out << "dropped." << KeyText(k) << " " << n << "\n";
  for (const auto& [code, n] : r.build.regionFeatures)
    out << "region." << ClassKeyOf(code) << " " << n << "\n";
  for (const auto& [code, n] : r.build.overviewFeatures)
    out << "overview." << ClassKeyOf(code) << " " << n << "\n";
  for (const auto& [why, n] : r.build.routing.network.dropped)
    out << "route.dropped." << KeyText(why) << " " << n << "\n";
  out << "inner_rings " << r.osm.innerRings << "\n"
      << "points_from_areas " << r.osm.pointsFromAreas << "\n"
      << "water_lines " << r.osm.waterLines << "\n"
      << "roads_by_ref " << r.osm.roadsByRef << "\n"
      << "coastline_ways " << r.osm.sea.coastlineWays << "\n"
      << "sea_areas " << r.osm.sea.areas << "\n"
      << "coastline_closed_ends " << r.osm.sea.closedEnds << "\n"
      << "coastline_open_ends " << r.osm.sea.openEnds << "\n"
      << "sea_unclosed " << (r.osm.sea.unclosed ? 1 : 0) << "\n"
      << "collapsed " << r.build.collapsed << "\n"
      << "names " << r.names.names << "\n"
      << "names.transliterated " << r.names.transliterated << "\n"
      << "names.cut " << r.names.cut << "\n"
      << "names.cut_in_word " << r.names.cutInWord << "\n"
      << "names.dropped_characters " << r.names.dropped << "\n"
      << "region_maps " << r.build.regionMaps << "\n"
      << "region_maps.named " << r.namedMaps << "\n"
      << "search.names " << r.search.nameEntries << "\n"
      << "search.crossing_roads " << r.search.crossingRoads << "\n"
      << "search.crossings " << r.search.crossings << "\n"
      << "search.house_numbers " << r.search.houseNumbers << "\n"
      << "search.addresses_dropped " << r.search.addressesDropped << "\n"
      << "addresses " << r.osm.addresses << "\n"
      << "tiles " << r.build.tiles << "\n"
      << "route.roads " << r.build.routing.network.roads << "\n"
      << "route.nodes " << r.build.routing.network.nodes << "\n"
      << "route.arcs " << r.build.routing.network.arcs << "\n"
      << "route.one_way_arcs " << r.build.routing.network.oneWayArcs << "\n"
      << "route.junctions " << r.build.routing.network.junctions << "\n"
      << "route.borders " << r.build.routing.network.borders << "\n"
      << "route.restrictions " << r.build.routing.restrictions << "\n"
      << "route.node_restrictions " << r.build.routing.network.nodeRestrictions << "\n"
      << "route.turn_records " << r.build.routing.network.turnRecords << "\n"
      << "route.restrictions_across_maps " << r.build.routing.restrictionsAcrossMaps << "\n"
      << "route.restrictions_unknown_ways " << r.build.routing.restrictionsUnknownWays << "\n"
      << "route.no_car_roads " << r.build.routing.noCarRoads << "\n"
      << "ways " << r.osm.ways << "\n"
      << "package_bytes " << r.packageBytes << "\n"
      << "cameras " << r.cameras.cameras << "\n"
      << "cameras.limited " << r.cameras.limited << "\n"
      << "cameras.directed " << r.cameras.directed << "\n"
      << "cameras.undirected " << r.cameras.undirected << "\n"
      << "cameras.outside " << r.cameras.outside << "\n"
      << std::setprecision(10) << "box " << r.osm.box.minLon << " " << r.osm.box.minLat << " "
      << r.osm.box.maxLon << " " << r.osm.box.maxLat << "\n";
}

}  // namespace mapmake
