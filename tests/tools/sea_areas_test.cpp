// The sea closed from the coastline: on the right of the coastline's
// direction, around islands, cut into pieces without holes, against the
// bounds; then a small coastal extract written here, compiled, walked and
// drawn, with the sea in the water layer on the sea side of its coast.
#include "tools/mapmake/sea_areas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "kit/geom_segments.h"
#include "tests/support/test_support.h"
#include "tests/tools/map_walk.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/label_point.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/mapmake/osm_rules.h"
#include "tools/render/map_session.h"

namespace {

namespace fs = std::filesystem;
using mapmake::GeoBox;
using mapmake::GeoPoint;
using Rings = std::vector<std::vector<GeoPoint>>;

constexpr double kMetresPerDegree = 111320.0;

// A box of 0.04 x 0.02 degrees at 41.36 N: about 3.3 km x 2.2 km.
GeoBox Bounds() {
  GeoBox b;
  b.Add(GeoPoint{2.10, 41.36});
  b.Add(GeoPoint{2.14, 41.38});
  return b;
}

double Area(const std::vector<GeoPoint>& ring) {  // square metres, signed
  const double metresPerLon = kMetresPerDegree * std::cos(41.37 * std::numbers::pi / 180);
  return mapmake::RingArea2(ring) / 2 * metresPerLon * kMetresPerDegree;
}

double TotalArea(const Rings& rings) {
  double sum = 0;
  for (const auto& r : rings) sum += Area(r);
  return sum;
}

bool Inside(const Rings& rings, GeoPoint p) {
  for (const auto& r : rings) {
    std::vector<kit::PointF> ring;
    for (const GeoPoint& q : r) ring.push_back({static_cast<float>((q.lon - 2) * 1e4), static_cast<float>((q.lat - 41) * 1e4)});
    if (kit::Geom_PointInPolygon(static_cast<float>((p.lon - 2) * 1e4), static_cast<float>((p.lat - 41) * 1e4),
                                 ring.data(), static_cast<int32_t>(ring.size())) == 1)
      return true;
  }
  return false;
}

// A coast from north to south through the box's middle, in two ways that
// meet, reaching beyond the bounds at both ends: walking south the land is
// on the left, east; the sea lies west.
std::vector<std::vector<GeoPoint>> NorthToSouth() {
  return {{{2.121, 41.385}, {2.119, 41.375}, {2.123, 41.371}},
          {{2.123, 41.371}, {2.120, 41.366}, {2.121, 41.355}}};
}

std::vector<std::vector<GeoPoint>> Reversed(std::vector<std::vector<GeoPoint>> ways) {
  for (auto& w : ways) std::reverse(w.begin(), w.end());
  return ways;
}

// An island west of the coast, drawn anticlockwise (land on the left).
std::vector<GeoPoint> Island() {
  return {{2.108, 41.368}, {2.113, 41.368}, {2.113, 41.372}, {2.108, 41.372}, {2.108, 41.368}};
}

const GeoPoint kWest{2.105, 41.375}, kEast{2.135, 41.375}, kOnIsland{2.110, 41.370};

// The bounds' area in square metres.
double BoundsArea() {
  const GeoBox b = Bounds();
  return (b.maxLon - b.minLon) * (b.maxLat - b.minLat) * kMetresPerDegree * kMetresPerDegree *
         std::cos(41.37 * std::numbers::pi / 180);
}

TEST(BuildSea, TheSeaLiesOnTheRightOfTheCoastlinesDirection) {
  const GeoBox box = Bounds();
  const double whole = BoundsArea();
  const struct {
    const char* name;
    std::vector<std::vector<GeoPoint>> coast;
    bool westIsSea;
  } kCases[] = {{"north to south", NorthToSouth(), true},
                {"south to north", Reversed(NorthToSouth()), false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    mapmake::SeaStats stats;
    const Rings sea = mapmake::BuildSea(c.coast, box, 100000, &stats);
    ASSERT_FALSE(sea.empty());
    EXPECT_EQ(Inside(sea, kWest), c.westIsSea);
    EXPECT_EQ(Inside(sea, kEast), !c.westIsSea);
    // The coast runs near the middle: about half of the box either way.
    EXPECT_NEAR(TotalArea(sea) / whole, 0.5, 0.1);
    EXPECT_EQ(stats.coastlineWays, 2);
    EXPECT_EQ(stats.openEnds, 0);
    EXPECT_EQ(stats.areas, static_cast<int64_t>(sea.size()));
    for (const auto& ring : sea) {
      EXPECT_GT(Area(ring), 0) << "anticlockwise";
      EXPECT_EQ(ring.front().lon, ring.back().lon);
      EXPECT_EQ(ring.front().lat, ring.back().lat);
    }
  }
}

// One straight way from outside the bounds to outside them across the
// south-west corner: no segment of it lies within the bounds whole.
TEST(BuildSea, ACoastThatOnlyCutsACornerStillTellsItsSides) {
  const std::vector<GeoPoint> across = {{2.095, 41.375}, {2.115, 41.355}};  // south-east
  const GeoPoint corner{2.101, 41.361}, middle{2.12, 41.37};
  const struct {
    const char* name;
    std::vector<GeoPoint> way;
    bool cornerIsSea;
  } kCases[] = {{"heading south-east", across, true},
                {"heading north-west", {across[1], across[0]}, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Rings sea = mapmake::BuildSea({c.way}, Bounds(), 100000, nullptr);
    ASSERT_FALSE(sea.empty());
    EXPECT_EQ(Inside(sea, corner), c.cornerIsSea);
    EXPECT_EQ(Inside(sea, middle), !c.cornerIsSea);
  }
}

TEST(BuildSea, IslandsStayLandAndNoPieceHasAHole) {
  auto coast = NorthToSouth();
  coast.push_back(Island());
  const Rings withIsland = mapmake::BuildSea(coast, Bounds(), 100000, nullptr);
  const Rings without = mapmake::BuildSea(NorthToSouth(), Bounds(), 100000, nullptr);
  EXPECT_FALSE(Inside(withIsland, kOnIsland));
  EXPECT_TRUE(Inside(without, kOnIsland));
  EXPECT_TRUE(Inside(withIsland, kWest));
  EXPECT_GT(withIsland.size(), without.size()) << "cut open around the island";
  const double island = Area(Island());
  EXPECT_NEAR(TotalArea(without) - TotalArea(withIsland), island, island * 0.01);
}

TEST(BuildSea, PiecesAreNoLargerThanAskedAndCoverTheSameSea) {
  const Rings whole = mapmake::BuildSea(NorthToSouth(), Bounds(), 100000, nullptr);
  const Rings pieces = mapmake::BuildSea(NorthToSouth(), Bounds(), 500, nullptr);
  EXPECT_GT(pieces.size(), 8u);
  for (const auto& ring : pieces) {
    GeoBox b;
    for (const GeoPoint& p : ring) b.Add(p);
    EXPECT_LE((b.maxLat - b.minLat) * kMetresPerDegree, 500.5);
  }
  EXPECT_NEAR(TotalArea(pieces), TotalArea(whole), 1.0);
}

TEST(BuildSea, NoCoastOrACoastThatDoesNotCloseGivesNoSea) {
  mapmake::SeaStats stats;
  EXPECT_TRUE(mapmake::BuildSea({}, Bounds(), 8000, &stats).empty());
  // Only the northern way: it ends inside the bounds.
  EXPECT_TRUE(mapmake::BuildSea({NorthToSouth()[0]}, Bounds(), 8000, &stats).empty());
  EXPECT_EQ(stats.coastlineWays, 1);
  EXPECT_GT(stats.openEnds, 0);
  EXPECT_TRUE(mapmake::BuildSea(NorthToSouth(), GeoBox{}, 8000, nullptr).empty());
}

// A coast from north to south as dense as mapped coasts are (a node about
// every 100 m), winding a little about 2.121 E, beyond the bounds at both
// ends.
std::vector<GeoPoint> DenseCoast() {
  std::vector<GeoPoint> way;
  for (int k = 0; k <= 40; ++k) {
    const double lat = 41.3905 - k * 0.001;
    way.push_back({2.121 + 0.002 * std::sin(k * 0.7), lat});
  }
  return way;
}

// What an extract cut along the bounds keeps of a way: its nodes inside
// them; and where the way leaves them, its last node inside.
std::vector<GeoPoint> CutToBounds(const std::vector<GeoPoint>& way, std::vector<GeoPoint>* leaving) {
  const GeoBox b = Bounds();
  std::vector<GeoPoint> kept;
  for (const GeoPoint& p : way)
    if (p.lon >= b.minLon && p.lon <= b.maxLon && p.lat >= b.minLat && p.lat <= b.maxLat) kept.push_back(p);
  if (kept.size() >= 2 && leaving) {
    if (kept.front().lat != way.front().lat) leaving->push_back(kept.front());
    if (kept.back().lat != way.back().lat) leaving->push_back(kept.back());
  }
  return kept;
}

// The coast cut where it leaves the extract ends inside the bounds: it is
// closed against them there, and the sea lies on its right either way it
// runs. A coast cut within a way's length of the edge is closed by its
// nearness; one whose ends lie farther in, only where the extract says it
// left it (nodes referred to and missing).
TEST(BuildSea, ACoastTheExtractCutIsClosedAgainstTheBoundsWhereItLeavesThem) {
  const GeoBox box = Bounds();
  const double whole = BoundsArea();
  struct Case {
    const char* name;
    Rings coast;
    bool leavingGiven;
    bool closes;
  };
  std::vector<Case> cases;
  for (bool reversed : {false, true}) {
    auto turn = [&](Rings ways) { return reversed ? Reversed(std::move(ways)) : ways; };
    cases.push_back({reversed ? "dense, south to north" : "dense, north to south",
                     turn({CutToBounds(DenseCoast(), nullptr)}), false, true});
    Rings sparse;
    for (const auto& w : NorthToSouth()) sparse.push_back(CutToBounds(w, nullptr));
    cases.push_back({reversed ? "sparse, told where it leaves, south to north" : "sparse, told where it leaves",
                     turn(sparse), true, true});
    cases.push_back({reversed ? "sparse, untold, south to north" : "sparse, untold", turn(sparse), false, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool westIsSea = std::string(c.name).find("south to north") == std::string::npos;
    std::vector<GeoPoint> leaving;
    if (c.leavingGiven)
      for (const auto& w : c.coast) leaving.insert(leaving.end(), {w.front(), w.back()});
    for (bool known : {true, false}) {
      SCOPED_TRACE(known ? "the extract's bounds" : "the box of its nodes");
      mapmake::SeaStats stats;
      const Rings sea = mapmake::BuildSea(c.coast, box, 100000, &stats, known, leaving);
      if (!c.closes) {
        EXPECT_EQ(stats.closedEnds, 0);
        EXPECT_FALSE(Inside(sea, kWest) && Inside(sea, kEast));
        continue;
      }
      EXPECT_EQ(stats.closedEnds, 2);
      EXPECT_EQ(stats.openEnds, 0);
      EXPECT_FALSE(stats.unclosed);
      EXPECT_EQ(Inside(sea, kWest), westIsSea);
      EXPECT_EQ(Inside(sea, kEast), !westIsSea);
      EXPECT_NEAR(TotalArea(sea) / whole, 0.5, 0.1);
    }
  }
}

// A coast that ends inside the bounds (only its northern way) with an islet
// (a breakwater's closed ring) in the water: the islet's ring alone never
// makes the rest of the box sea. With bounds that are only the box of the
// data the coast cannot be closed and no sea is made at all; with known
// bounds the islet decides only where the coast closes wholly.
TEST(BuildSea, ACoastEndingInsideTheBoundsWithAnIsletTurnsNoLandIntoSea) {
  const auto open = NorthToSouth()[0];
  struct Case {
    const char* name;
    Rings coast;
    bool boundsKnown;
    bool unclosed;
    bool westIsSea, eastIsSea;
  } cases[] = {
      {"the node box, the coast ending inside", {open, Island()}, false, true, false, false},
      {"known bounds, the coast ending inside", {open, Island()}, true, false, false, false},
      {"known bounds, the coast whole", {NorthToSouth()[0], NorthToSouth()[1], Island()}, true, false, true, false},
      {"known bounds, an island alone at sea", {Island()}, true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mapmake::SeaStats stats;
    const Rings sea = mapmake::BuildSea(c.coast, Bounds(), 8000, &stats, c.boundsKnown);
    EXPECT_EQ(stats.unclosed, c.unclosed);
    EXPECT_FALSE(Inside(sea, kOnIsland));
    EXPECT_EQ(Inside(sea, kWest), c.westIsSea);
    EXPECT_EQ(Inside(sea, kEast), c.eastIsSea);
    if (c.unclosed) {
      EXPECT_TRUE(sea.empty());
    }
  }
}

// A small coastal town: the coast and the island above, a street and a
// harbour on the land, a quay that is a pedestrian street, within the
// extract's bounds.
// Without `bounds` the extract has none in its header; with `openCoast`
// only the coast's northern way is in it, ending inside. `cut`: the coast's
// nodes beyond the bounds are left out, its ways still naming them, as an
// extract cut along its box has them.
std::string CoastalExtract(bool bounds = true, bool openCoast = false, bool cut = false) {
  std::ostringstream x;
  x.precision(10);
  x << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n";
  if (bounds) x << "<bounds minlat=\"41.36\" minlon=\"2.10\" maxlat=\"41.38\" maxlon=\"2.14\"/>\n";
  int id = 0;
  auto way = [&](const std::vector<GeoPoint>& points, const std::string& tags) {
    std::string refs;
    const int first = id + 1;
    for (size_t i = 0; i < points.size(); ++i) {
      const bool closing = i + 1 == points.size() && points.size() > 2 &&
                           points.front().lon == points.back().lon && points.front().lat == points.back().lat;
      if (closing) {
        refs += "<nd ref=\"" + std::to_string(first) + "\"/>";
        continue;
      }
      const GeoBox b = Bounds();
      const bool beyond = points[i].lon < b.minLon || points[i].lon > b.maxLon || points[i].lat < b.minLat ||
                          points[i].lat > b.maxLat;
      ++id;
      if (!(cut && beyond))
        x << "<node id=\"" << id << "\" version=\"1\" lat=\"" << points[i].lat << "\" lon=\""
          << points[i].lon << "\"/>\n";
      refs += "<nd ref=\"" + std::to_string(id) + "\"/>";
    }
    static int wayId = 0;
    return "<way id=\"" + std::to_string(++wayId) + "\" version=\"1\">" + refs + tags + "</way>\n";
  };
  const std::string coastTag = "<tag k=\"natural\" v=\"coastline\"/>";
  std::string ways;
  for (const auto& w : NorthToSouth()) {
    ways += way(w, coastTag);
    if (openCoast) break;
  }
  ways += way(Island(), coastTag);
  ways += way({{2.130, 41.362}, {2.131, 41.378}},
              "<tag k=\"highway\" v=\"residential\"/><tag k=\"name\" v=\"Carrer del Port\"/>");
  ways += way({{2.1245, 41.372}, {2.1235, 41.378}},
              "<tag k=\"highway\" v=\"pedestrian\"/><tag k=\"name\" v=\"Moll\"/>");
  x << "<node id=\"" << ++id << "\" version=\"1\" lat=\"41.374\" lon=\"2.127\">"
    << "<tag k=\"amenity\" v=\"ferry_terminal\"/><tag k=\"name\" v=\"Port\"/></node>\n";
  x << ways << "</osm>\n";
  return x.str();
}

// The extract compiled into root's "maps" folder, pieces of sea no larger
// than a kilometre.
mapmake::CompileReport CompileCoast(const test::DeviceRoot& root, const std::string& extract,
                                    mapmake::CompileOptions* used) {
  test::WriteHostFile(root.Host("coast.osm"), extract);
  fs::create_directories(root.Host("maps"));
  mapmake::CompileOptions& o = *used;
  o.input = root.Host("coast.osm");
  o.output = root.Host("maps/" + std::string(tools::kMapPackageFile));
  o.codePage = 1252;
  o.pinyin = false;
  o.tileKm = 1;
  return mapmake::CompileOsm(o);
}

// One frame of the compiled map, 3 km wide at the given centre, saved as
// `png` under the test output when named.
std::vector<uint16_t> CoastFrame(const test::DeviceRoot& root, double lon, double lat, const char* png) {
  render::SessionOptions options;
  options.dataFolder = root.Host("maps");
  render::MapSession session(options);
  render::ViewSettings view;
  view.centre = render::CentreKind::kLonLat;
  view.x = lon;
  view.y = lat;
  view.widthMetres = 3000;
  session.SetView(view);
  EXPECT_TRUE(session.Render());
  if (png) {
    const fs::path dir = fs::path(ROAVEL_TEST_OUTPUT_DIR) / "render";
    fs::create_directories(dir);
    EXPECT_TRUE(session.SavePng((dir / png).string()));
  }
  return session.Pixels();
}

bool Blue(uint16_t p) {
  const int r = (p >> 11) << 3, b = (p & 31) << 3;
  return b > r + 40;
}

TEST(CoastalExtract, TheSeaIsWaterOnTheSeaSideAndDrawsBlue) {
  test::DeviceRoot root;
  mapmake::CompileOptions o;
  const mapmake::CompileReport report = CompileCoast(root, CoastalExtract(), &o);
  EXPECT_EQ(report.osm.sea.coastlineWays, 3);
  EXPECT_GT(report.osm.sea.areas, 4);
  EXPECT_EQ(report.osm.kept.count("pedestrian"), 1u);
  // The data's box is the bounds: the sea reaches them.
  EXPECT_NEAR(report.osm.box.minLon, 2.10, 1e-9);
  EXPECT_NEAR(report.osm.box.maxLat, 41.38, 1e-9);

  // The sea in the water layer, of the sea's subclass, in map units.
  const mapwalk::WalkedPackage walked = mapwalk::WalkPackage(o.output);
  ASSERT_FALSE(walked.maps.empty());
  const mapmake::MapProjection plane(report.projection);
  Rings sea;
  for (const auto* f : mapwalk::FeaturesOf(walked, tools::LayerCode(tools::FeatureKind::kArea, tools::area_layer::kWater))) {
    EXPECT_EQ(f->attributes[1], mapmake::SeaClass().subclass);
    std::vector<GeoPoint> ring;
    for (const kit::PointF& p : f->points) ring.push_back(plane.Inverse(p.x, p.y));
    sea.push_back(std::move(ring));
  }
  EXPECT_EQ(static_cast<int64_t>(sea.size()), report.osm.sea.areas);
  EXPECT_TRUE(Inside(sea, kWest));
  EXPECT_FALSE(Inside(sea, kEast));
  EXPECT_FALSE(Inside(sea, kOnIsland));

  // Drawn: sea blue west of the coast and around the island, land east.
  const std::vector<uint16_t> pixels = CoastFrame(root, 2.12, 41.37, "coast.png");
  ASSERT_EQ(pixels.size(), 800u * 480u);
  auto blue = [&](int x, int y) { return Blue(pixels[static_cast<size_t>(y) * 800 + x]); };
  // 3.75 m a pixel: the island's middle (2.1105, 41.370) lies 190 pixels
  // west of the centre, on the centre row.
  const struct {
    const char* what;
    int x, y;
    bool sea;
  } kSamples[] = {{"open sea", 60, 100, true},   {"sea south-west", 100, 440, true},
                  {"land", 700, 100, false},     {"land south-east", 740, 440, false},
                  {"the island", 210, 240, false}, {"between island and coast", 320, 240, true}};
  for (const auto& s : kSamples) EXPECT_EQ(blue(s.x, s.y), s.sea) << s.what;
}

}  // namespace

namespace {

// The coastal town without bounds in its header and with its coast ending
// inside (the island in the water as a breakwater would be): no sea can be
// closed, so none is written and the report says so; the land, the town and
// the island are drawn as land, nothing blue.
TEST(CoastalExtract, WithoutBoundsACoastEndingInsideDrawsNoSeaOverTheLand) {
  test::DeviceRoot root;
  mapmake::CompileOptions o;
  const mapmake::CompileReport report = CompileCoast(root, CoastalExtract(false, true), &o);
  EXPECT_EQ(report.osm.sea.coastlineWays, 2);
  EXPECT_TRUE(report.osm.sea.unclosed);
  EXPECT_EQ(report.osm.sea.areas, 0);
  std::ostringstream printed;
  mapmake::PrintReport(report, printed);
  EXPECT_NE(printed.str().find("no sea: 2 coastline ways end inside the extract"), std::string::npos)
      << printed.str();
  const mapwalk::WalkedPackage walked = mapwalk::WalkPackage(o.output);
  EXPECT_TRUE(mapwalk::FeaturesOf(walked, tools::LayerCode(tools::FeatureKind::kArea, tools::area_layer::kWater))
                  .empty());
  const std::vector<uint16_t> pixels = CoastFrame(root, 2.125, 41.37, "coast-unclosed.png");
  EXPECT_EQ(std::count_if(pixels.begin(), pixels.end(), Blue), 0) << "pixels drawn as water";
}

}  // namespace

namespace {

// The coastal town as an extract cut along its box keeps it: the coast's
// ways end at their last node inside, naming the nodes beyond that it left
// out; with the box in its header (osmium's --set-bounds) and without. The
// coast is closed against the box where it leaves it and the sea lies west,
// drawn blue, the land and the island east of it and in it drawn as land.
TEST(CoastalExtract, ACoastCutWithTheExtractGetsItsSeaWithTheBoundsInTheHeaderOrNot) {
  for (bool bounds : {true, false}) {
    SCOPED_TRACE(bounds ? "bounds in the header" : "no bounds");
    test::DeviceRoot root;
    mapmake::CompileOptions o;
    const mapmake::CompileReport report = CompileCoast(root, CoastalExtract(bounds, false, true), &o);
    EXPECT_EQ(report.osm.sea.coastlineWays, 3);
    EXPECT_EQ(report.osm.sea.closedEnds, 2);
    EXPECT_EQ(report.osm.sea.openEnds, 0);
    EXPECT_FALSE(report.osm.sea.unclosed);
    std::ostringstream printed;
    mapmake::PrintReport(report, printed);
    EXPECT_NE(printed.str().find("2 ends closed against the bounds where the coast leaves the data"),
              std::string::npos)
        << printed.str();
    const mapwalk::WalkedPackage walked = mapwalk::WalkPackage(o.output);
    const mapmake::MapProjection plane(report.projection);
    Rings sea;
    for (const auto* f : mapwalk::FeaturesOf(walked, tools::LayerCode(tools::FeatureKind::kArea, tools::area_layer::kWater))) {
      std::vector<GeoPoint> ring;
      for (const kit::PointF& p : f->points) ring.push_back(plane.Inverse(p.x, p.y));
      sea.push_back(std::move(ring));
    }
    // West of the coast within the nodes' box too (the island reaches 2.108 E).
    const GeoPoint west{2.110, 41.376};
    EXPECT_TRUE(Inside(sea, west));
    EXPECT_FALSE(Inside(sea, kEast));
    EXPECT_FALSE(Inside(sea, kOnIsland));
    const std::vector<uint16_t> pixels =
        CoastFrame(root, 2.12, 41.37, bounds ? "coast-cut.png" : "coast-cut-no-bounds.png");
    ASSERT_EQ(pixels.size(), 800u * 480u);
    auto blue = [&](int x, int y) { return Blue(pixels[static_cast<size_t>(y) * 800 + x]); };
    // 3.75 m a pixel: 2.110 E lies 215 pixels west of the centre.
    EXPECT_TRUE(blue(200, 100)) << "the sea north of the island";
    EXPECT_TRUE(blue(320, 240)) << "between island and coast";
    EXPECT_FALSE(blue(700, 100)) << "land";
    EXPECT_FALSE(blue(210, 240)) << "the island";
  }
}

}  // namespace
