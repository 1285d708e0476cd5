// The map compiler on a real extract (Andorra, ../shared/data) checked
// against osmium-tool: counts of roads, named roads, points of interest and
// areas per class and the bounding box agree with what osmium reports for
// the same filters, and a cursor walk over the compiled package gives back
// every kept way's name and points within the projection's rounding, forward
// and inverse. Roads are counted and given back way by way on the extract
// compiled as one map; cut into region maps, each cut at a border adds one
// piece. Skipped when the extract or osmium is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iconv.h>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <tuple>

#include "kit/code_page.h"
#include "kit/code_page_file.h"
#include "kit/geodesy.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tests/tools/map_walk.h"
#include "tests/tools/osm_reference.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/mapmake/osm_compiler.h"

namespace {

using tools::FeatureKind;
using tools::LayerCode;
namespace al = tools::area_layer;
namespace pl = tools::point_layer;
namespace rl = tools::road_layer;

using osmref::Cp1252;
using osmref::kExtract;
using osmref::kRoads;
using osmref::Metres;
using osmref::Osmium;
using osmref::OsmiumClass;
using osmref::OplObject;
using osmref::ParseOpl;
using osmref::Shell;
using osmref::Split;
using osmref::WrittenAs;

constexpr size_t kNameLimit = 30;

const OsmiumClass kAreas[] = {
    {al::kBuildingLow, "wr/building!=no"},  // all three building layers
    {al::kWater, "wr/natural=water wr/landuse=reservoir,basin wr/waterway=riverbank,dock"},
    {al::kParking, "wr/amenity=parking"},
    {al::kGreen,
     "wr/leisure=park,garden,playground,pitch,golf_course "
     "wr/landuse=grass,meadow,recreation_ground,village_green,cemetery "
     "wr/natural=grassland,heath,scrub,wetland"},
    {al::kForest, "wr/landuse=forest wr/natural=wood"},
    {al::kBuiltUp, "wr/landuse=residential,commercial,retail,industrial"},
};

// Places come from nodes only; points of interest also from areas.
const OsmiumClass kPoints[] = {
    {pl::kCity, "n/place=city"},
    {pl::kTown, "n/place=town"},
    {pl::kVillage, "n/place=village,suburb"},
    {pl::kLocality, "n/place=hamlet,neighbourhood,locality,quarter,isolated_dwelling"},
    {pl::kCarService, "nwr/shop=car,car_repair,tyres nwr/amenity=car_wash,car_rental"},
    {pl::kFuel, "nwr/amenity=fuel"},
    {pl::kParking, "nwr/amenity=parking"},
    {pl::kHospital, "nwr/amenity=hospital,clinic,doctors"},
    {pl::kPharmacy, "nwr/amenity=pharmacy"},
    {pl::kPolice, "nwr/amenity=police,fire_station"},
    {pl::kBank, "nwr/amenity=bank,atm"},
    {pl::kGovernment, "nwr/amenity=townhall,courthouse,public_building"},
    {pl::kFood, "nwr/amenity=restaurant,fast_food,cafe,bar,pub"},
    {pl::kHotel, "nwr/tourism=hotel,motel,guest_house,hostel,alpine_hut,chalet,apartments"},
    {pl::kShop, "nwr/shop!=no"},
    {pl::kAttraction, "nwr/tourism=attraction,museum,viewpoint,theme_park,zoo,artwork,gallery"},
    {pl::kSchool, "nwr/amenity=school,university,college,kindergarten"},
    {pl::kWorship, "nwr/amenity=place_of_worship"},
    {pl::kPost, "nwr/amenity=post_office"},
    {pl::kTransport, "nwr/amenity=bus_station nwr/railway=station,halt nwr/aeroway=aerodrome"},
    {pl::kToilets, "nwr/amenity=toilets"},
    {pl::kInformation, "nwr/tourism=information"},
    {pl::kCamp, "nwr/tourism=camp_site,picnic_site,caravan_site"},
    {pl::kSports, "nwr/leisure=sports_centre,stadium,swimming_pool"},
};

std::set<std::pair<char, int64_t>> Ids(const std::string& opl) {
  std::set<std::pair<char, int64_t>> ids;
  for (const OplObject& o : ParseOpl(opl)) ids.insert({o.type, o.id});
  return ids;
}

// The objects each class matches, minus those an earlier class took.
std::vector<std::set<std::pair<char, int64_t>>> ClassIds(const OsmiumClass* classes, size_t n) {
  std::vector<std::set<std::pair<char, int64_t>>> result;
  std::set<std::pair<char, int64_t>> taken;
  for (size_t i = 0; i < n; ++i) {
    std::set<std::pair<char, int64_t>> mine;
    for (const auto& id : Ids(Osmium("tags-filter -R -f opl,add_metadata=false -o - " + kExtract +
                                     " " + classes[i].expressions)))
      if (taken.insert(id).second) mine.insert(id);
    result.push_back(std::move(mine));
  }
  return result;
}

// Filter expressions narrowed to nodes: "nwr/k=v" -> "n/k=v".
std::string NodesOnly(std::string expressions) {
  for (size_t at = 0; (at = expressions.find("nwr/", at)) != std::string::npos;)
    expressions.replace(at, 4, "n/");
  return expressions;
}

// Every area osmium assembles from the extract, with its number of outer
// rings.
std::map<std::pair<char, int64_t>, int64_t> OuterRingsOsmiumAssembles() {
  std::map<std::pair<char, int64_t>, int64_t> rings;
  for (const std::string& line :
       Split(Osmium("export -f text --geometry-types=polygon -a type,id " + kExtract), '\n')) {
    size_t t = line.find("@type="), id = line.find(",@id=");
    if (t == std::string::npos || id == std::string::npos) continue;
    int64_t outer = 1;
    for (size_t at = line.find(")),(("); at < t; at = line.find(")),((", at + 1)) ++outer;
    rings[{line[t + 6], std::stoll(line.substr(id + 5))}] = outer;
  }
  return rings;
}

// Rivers and canals mapped as lines, as osmium lists them.
const std::string kWaterLines =
    "tags-filter -R -f opl,add_metadata=false -o - " + kExtract + " w/waterway=river,canal";

class Andorra : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(kExtract) || std::system("command -v osmium > /dev/null") != 0)
      return;
    root_ = new test::DeviceRoot;
    mapmake::CompileOptions o;
    o.input = kExtract;
    o.output = root_->Host("andorra.pkg");
    o.codePage = 1252;  // Catalan names fit it whole
    o.regionKm = 15;    // several region maps
    o.pinyin = false;
    report_ = new mapmake::CompileReport(mapmake::CompileOsm(o));
    walked_ = new mapwalk::WalkedPackage(mapwalk::WalkPackage(o.output));
    // The same extract as one map: a road that crosses a region border is
    // cut there into pieces, so the way-by-way checks read this one.
    o.output = root_->Host("andorra_whole.pkg");
    o.regionKm = 0;
    wholeReport_ = new mapmake::CompileReport(mapmake::CompileOsm(o));
    whole_ = new mapwalk::WalkedPackage(mapwalk::WalkPackage(o.output));
  }
  static void TearDownTestSuite() {
    delete whole_;
    delete wholeReport_;
    whole_ = nullptr;
    delete walked_;
    delete report_;
    delete root_;
    walked_ = nullptr;
  }
  void SetUp() override {
    if (!walked_) GTEST_SKIP() << kExtract << " or osmium-tool is missing";
  }

  static int64_t RegionCount(int code, bool namedOnly = false, const mapwalk::WalkedPackage* p = walked_) {
    int64_t n = 0;
    for (const auto* f : mapwalk::FeaturesOf(*p, code)) n += !namedOnly || !f->name.empty();
    return n;
  }

  static mapmake::MapProjection Plane() {
    const kit::GisJC& j = walked_->maps.front().projection;
    return mapmake::MapProjection(
        {j.metresPerUnit, j.unused, j.centralMeridian, j.rotationC, j.rotationS, j.eastOffset, j.northOffset});
  }

  static inline test::DeviceRoot* root_ = nullptr;
  static inline mapmake::CompileReport* report_ = nullptr;
  static inline mapwalk::WalkedPackage* walked_ = nullptr;
  static inline mapmake::CompileReport* wholeReport_ = nullptr;
  static inline mapwalk::WalkedPackage* whole_ = nullptr;
};

TEST_F(Andorra, PackageOpensInTheEngineAndEveryMemberReads) {
  EXPECT_GE(walked_->maps.size(), 3u);  // region maps and the overview
  EXPECT_EQ(walked_->messageBoxes, 0);
  EXPECT_TRUE(walked_->arcTableRead);
  for (const auto& m : walked_->maps) {
    EXPECT_EQ(m.version, 2002);
    // Each kind reads whole; a kind without features may read as empty.
    int64_t walked[3] = {0, 0, 0};
    for (const auto& f : m.features) ++walked[f.layerCode / 100 - 1];
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(m.tableFeatures[k], walked[k] ? walked[k] : m.tableFeatures[k] == -1 ? -1 : 0)
          << m.name << " kind " << k;
  }
  test::DeviceRoot root;
  std::filesystem::copy_file(root_->Host("andorra.pkg"), root.Host("ROAVEL_MAP_A_2.PKG"));
  kit::CodePageTable* table = kit::CodePageTable_Create();
  EXPECT_EQ(kit::CodePage_LoadTables(table, "\\ROAVEL_MAP_A_2.PKG,MapCodePage.T", 1252, 0), 1252);
  kit::CodePageTable_Destroy(table);
  EXPECT_EQ(report_->build.collapsed, 0);
}

TEST_F(Andorra, NamesAreFirstValuesWithinTheirLimitsCutAtWords) {
  int64_t points = 0, cutPoints = 0;
  for (const auto& m : walked_->maps) {
    for (const auto& f : m.features) {
      const bool point = f.layerCode / 100 == 3;
      EXPECT_LE(f.name.size(), point ? mapmake::kPointNameLimit : mapmake::kLineNameLimit) << f.name;
      EXPECT_EQ(f.name.find(';'), std::string::npos) << f.name;
      points += point && !m.overview;
      cutPoints += point && !m.overview && f.name.size() > kNameLimit;
    }
  }
  EXPECT_GT(report_->names.cut, 0);
  EXPECT_EQ(report_->names.cutInWord, 0);
  std::printf("Andorra: %lld names cut (%lld inside a word), %lld of %lld point names over 30 bytes\n",
              static_cast<long long>(report_->names.cut), static_cast<long long>(report_->names.cutInWord),
              static_cast<long long>(cutPoints), static_cast<long long>(points));
}

TEST_F(Andorra, RoadsAndNamedRoadsPerClassAgreeWithOsmium) {
  int64_t total = 0;
  for (const OsmiumClass& c : kRoads) {
    std::string filter = "tags-filter -R -f opl,add_metadata=false -o - " + kExtract + " " + c.expressions;
    int64_t all = static_cast<int64_t>(Ids(Osmium(filter)).size());
    int64_t named = static_cast<int64_t>(
        Ids(Shell("osmium " + filter + " 2>/dev/null | osmium tags-filter -R -F opl -f opl,add_metadata=false -o - - w/name w/ref"))
            .size());
    int code = LayerCode(FeatureKind::kRoad, c.layer);
    EXPECT_EQ(RegionCount(code, false, whole_), all) << c.expressions;
    EXPECT_EQ(RegionCount(code, true, whole_), named) << c.expressions;
    total += all;
  }
  EXPECT_GT(total, 1000);
}

// Cut into region maps, each cut at a border adds one piece to the roads.
TEST_F(Andorra, RoadsCutAtRegionBordersComeBackAsOnePieceACut) {
  int64_t whole = 0, cut = 0;
  for (const OsmiumClass& c : kRoads) {
    const int code = LayerCode(FeatureKind::kRoad, c.layer);
    whole += RegionCount(code, false, whole_);
    cut += RegionCount(code);
  }
  EXPECT_GT(report_->build.routing.borderCuts, 0);
  EXPECT_EQ(wholeReport_->build.routing.borderCuts, 0);
  EXPECT_EQ(cut - whole, report_->build.routing.borderCuts);
}

TEST_F(Andorra, PointsOfInterestPerClassAgreeWithOsmium) {
  // A node gives a point; a way or relation does when osmium assembles it.
  const auto rings = OuterRingsOsmiumAssembles();
  auto ids = ClassIds(kPoints, std::size(kPoints));
  int64_t total = 0, fromAreas = 0;
  for (size_t i = 0; i < std::size(kPoints); ++i) {
    int64_t want = 0;
    for (const auto& id : ids[i]) {
      bool area = id.first != 'n' && rings.count(id);
      want += id.first == 'n' || area;
      fromAreas += area;
    }
    EXPECT_EQ(RegionCount(LayerCode(FeatureKind::kPoint, kPoints[i].layer)), want)
        << kPoints[i].expressions;
    total += want;
  }
  EXPECT_GT(total, 300);
  EXPECT_GT(fromAreas, 50);
}

TEST_F(Andorra, AreasPerClassAgreeWithTheRingsOsmiumAssembles) {
  const auto rings = OuterRingsOsmiumAssembles();
  auto ids = ClassIds(kAreas, std::size(kAreas));
  for (size_t i = 0; i < std::size(kAreas); ++i) {
    int64_t want = 0;
    for (const auto& id : ids[i])
      if (auto it = rings.find(id); it != rings.end()) want += it->second;
    // Each river or canal mapped as a line is one ring of water.
    if (kAreas[i].layer == al::kWater) want += static_cast<int64_t>(Ids(Osmium(kWaterLines)).size());
    int64_t got = 0;
    if (kAreas[i].layer == al::kBuildingLow) {
      for (int layer : {al::kBuildingLow, al::kBuildingMid, al::kBuildingTall})
        got += RegionCount(LayerCode(FeatureKind::kArea, layer));
    } else {
      got = RegionCount(LayerCode(FeatureKind::kArea, kAreas[i].layer));
    }
    EXPECT_EQ(got, want) << kAreas[i].expressions;
    EXPECT_GT(want, 0) << kAreas[i].expressions;
  }
}

TEST_F(Andorra, BoundingBoxAgreesWithOsmium) {
  // Roads and points with their nodes, by osmium; areas from their rings.
  std::string expressions;
  for (const OsmiumClass& c : kRoads) expressions += std::string(" ") + c.expressions;
  // A point of interest mapped as an area adds only its inside point to the
  // box; this extract's lie within the box of the rest.
  for (const OsmiumClass& c : kPoints) expressions += " " + NodesOnly(c.expressions);
  expressions += " w/waterway=river,canal";  // the box takes their lines
  std::string kept = root_->Host("kept.osm.pbf");
  Osmium("tags-filter -O -o " + kept + " " + kExtract + expressions);
  std::string bbox = Osmium("fileinfo -e -g data.bbox " + kept);
  double w, s, e, n;
  ASSERT_EQ(std::sscanf(bbox.c_str(), "(%lf,%lf,%lf,%lf)", &w, &s, &e, &n), 4) << bbox;
  mapmake::GeoBox want;
  want.Add(mapmake::GeoPoint{w, s});
  want.Add(mapmake::GeoPoint{e, n});
  std::set<std::pair<char, int64_t>> areaIds;
  for (const auto& set : ClassIds(kAreas, std::size(kAreas))) areaIds.insert(set.begin(), set.end());
  for (const std::string& line :
       Split(Osmium("export -f text --geometry-types=polygon -a type,id " + kExtract), '\n')) {
    size_t t = line.find("@type="), id = line.find(",@id=");
    if (t == std::string::npos || !areaIds.count({line[t + 6], std::stoll(line.substr(id + 5))})) continue;
    std::string wkt = line.substr(0, t);
    for (char& c : wkt)
      if (c == '(' || c == ')' || c == ',' || std::isalpha(static_cast<unsigned char>(c))) c = ' ';
    std::istringstream in(wkt);
    for (double lon, lat; in >> lon >> lat;) want.Add(mapmake::GeoPoint{lon, lat});
  }
  const mapmake::GeoBox& got = report_->osm.box;
  EXPECT_NEAR(got.minLon, want.minLon, 1e-7);
  EXPECT_NEAR(got.minLat, want.minLat, 1e-7);
  EXPECT_NEAR(got.maxLon, want.maxLon, 1e-7);
  EXPECT_NEAR(got.maxLat, want.maxLat, 1e-7);
  // The package's vertices, taken back to degrees, span the same box.
  mapmake::MapProjection plane = Plane();
  mapmake::GeoBox back;
  for (const auto& m : walked_->maps) {
    if (m.overview) continue;
    for (const auto& f : m.features)
      if (f.layerCode != LayerCode(FeatureKind::kArea, al::kCoverage))
        for (const kit::PointF& p : f.points) back.Add(plane.Inverse(p.x, p.y));
  }
  EXPECT_NEAR(back.minLon, want.minLon, 6e-5);
  EXPECT_NEAR(back.minLat, want.minLat, 6e-5);
  EXPECT_NEAR(back.maxLon, want.maxLon, 6e-5);
  EXPECT_NEAR(back.maxLat, want.maxLat, 6e-5);
  const GisBase& overview = walked_->maps.back().base;
  EXPECT_LE(overview.boxDegrees[0], want.minLon);
  EXPECT_LE(overview.boxDegrees[1], want.minLat);
  EXPECT_GE(overview.boxDegrees[2], want.maxLon);
  EXPECT_GE(overview.boxDegrees[3], want.maxLat);
  EXPECT_LT(overview.boxDegrees[2] - overview.boxDegrees[0], want.maxLon - want.minLon + 0.01);
}

// Each region map is named after the place node inside its box that counts
// most, as osmium lists them: the kind (a city before a town, a village, a
// suburb, a hamlet, ...), then the larger population, then the nearest to
// the box's centre; the overview map and a map without a place keep empty
// texts.
TEST_F(Andorra, EachRegionMapIsNamedAfterTheMostImportantPlaceInIt) {
  const std::vector<std::string> kinds = {"city",    "town",          "village",
                                          "suburb",  "hamlet",        "quarter",
                                          "neighbourhood", "isolated_dwelling", "locality"};
  const std::vector<OplObject> places = ParseOpl(Osmium(
      "tags-filter -f opl,add_metadata=false -o - " + kExtract +
      " n/place=city,town,village,suburb,hamlet,quarter,neighbourhood,isolated_dwelling,locality"));
  ASSERT_GT(places.size(), 10u);
  const mapmake::MapProjection plane = Plane();
  auto text = [](const char* field) { return std::string(field, strnlen(field, 21)); };
  int named = 0;
  for (const auto& m : walked_->maps) {
    const GisBaseTexts& t = m.base.texts;
    const std::string region = text(t.regionName);
    EXPECT_EQ(text(t.caption), region) << m.name;
    EXPECT_EQ(text(t.spokenName), region) << m.name;
    if (m.overview) {
      EXPECT_EQ(region, "") << "the overview map";
      continue;
    }
    const float* box = m.base.box;
    const double cx = (static_cast<double>(box[0]) + box[2]) / 2, cy = (static_cast<double>(box[1]) + box[3]) / 2;
    std::string best;
    std::tuple<size_t, int64_t, double> bestKey{kinds.size(), 0, 0};
    for (const OplObject& p : places) {
      const auto name = p.tags.find("name");
      if (name == p.tags.end() || p.nodes.empty()) continue;
      const mapmake::PlanePoint at = plane.Forward(p.nodes[0]);
      if (at.x < box[0] || at.x > box[2] || at.y < box[1] || at.y > box[3]) continue;
      const auto population = p.tags.find("population");
      const int64_t people = population == p.tags.end() ? 0 : std::atoll(population->second.c_str());
      const size_t kind = std::find(kinds.begin(), kinds.end(), p.tags.at("place")) - kinds.begin();
      const std::tuple<size_t, int64_t, double> key{kind, -people, std::hypot(at.x - cx, at.y - cy)};
      if (key < bestKey) {
        bestKey = key;
        bool ok = false;
        best = Cp1252(name->second, &ok);
      }
    }
    EXPECT_TRUE(WrittenAs(region, best, 20)) << m.name << ": \"" << region << "\" for \"" << best << "\"";
    named += !region.empty();
  }
  EXPECT_GT(named, 0);
  EXPECT_EQ(named, report_->namedMaps);
}

TEST_F(Andorra, EveryKeptWayComesBackWithItsNameAndPoints) {
  std::string expressions;
  for (const OsmiumClass& c : kRoads) expressions += std::string(" ") + c.expressions;
  std::string roads = root_->Host("roads.osm.pbf");
  Osmium("tags-filter -O -o " + roads + " " + kExtract + expressions);
  std::vector<OplObject> ways;
  for (OplObject& o : ParseOpl(Osmium("add-locations-to-ways -f opl,add_metadata=false -o - " + roads)))
    if (o.type == 'w') ways.push_back(std::move(o));
  ASSERT_GT(ways.size(), 1000u);

  mapmake::MapProjection plane = Plane();
  const kit::GisJC jc = whole_->maps.front().projection;
  kit::Geodesy* g = kit::Geodesy_Create(nullptr, 0, nullptr, nullptr);
  tools::GisJwTable arcs = tools::KrassovskyArcs();
  std::copy(arcs.begin(), arcs.end(), g->arcs);
  g->arcsRead = 1;
  auto forward = [&](mapmake::GeoPoint p) {
    kit::PointF m{};
    EXPECT_EQ(kit::Geo_LonLatToMap(&m, g, jc, static_cast<float>(p.lon), static_cast<float>(p.lat)), 1);
    return m;
  };

  // The road layer of a way by its tag, from the class expressions above.
  std::map<std::pair<std::string, std::string>, int> layerOf;
  for (const OsmiumClass& c : kRoads) {
    std::string e = std::string(c.expressions).substr(2);  // "highway=a,b"
    size_t eq = e.find('=');
    for (const std::string& v : Split(e.substr(eq + 1), ',')) layerOf[{e.substr(0, eq), v}] = c.layer;
  }
  // Whether a feature gives back the way's nodes, each within the rounding
  // of its decoded point and in order (nodes that round to the point before
  // share it); the worst distance of the decoded points taken back to degrees.
  auto givesBack = [&](const mapwalk::WalkedFeature& f, const OplObject& way, double* worst) {
    size_t j = 0;
    for (const mapmake::GeoPoint& node : way.nodes) {
      kit::PointF m = forward(node);
      auto off = [&](size_t k) {
        return k < f.points.size()
                   ? std::max(std::fabs(f.points[k].x - m.x), std::fabs(f.points[k].y - m.y))
                   : 1e30f;
      };
      // A node about halfway between two points goes on: the compiler rounds
      // its own projection, which differs from the engine's float one by a
      // few hundredths of a unit.
      if (off(j + 1) <= std::min(off(j) + 0.1f, 1.0f)) ++j;
      if (off(j) > 1) return false;
      *worst = std::max(*worst, Metres(plane.Inverse(f.points[j].x, f.points[j].y), node));
    }
    return j + 1 == f.points.size();
  };

  std::map<int, std::vector<const mapwalk::WalkedFeature*>> features;
  size_t featureCount = 0;
  for (int layer = 0; layer < tools::kLayersPerKind; ++layer)
    for (const auto* f : mapwalk::FeaturesOf(*whole_, LayerCode(FeatureKind::kRoad, layer))) {
      features[layer].push_back(f);
      ++featureCount;
    }
  std::set<const mapwalk::WalkedFeature*> used;
  int64_t exactNames = 0;
  double worstInverse = 0;
  for (OplObject& way : ways) {
    const std::string& oneway = way.tags["oneway"];
    if (oneway == "-1" || oneway == "reverse") std::reverse(way.nodes.begin(), way.nodes.end());
    int layer = way.tags.count("highway") ? layerOf[{"highway", way.tags["highway"]}]
                                           : layerOf[{"route", way.tags["route"]}];
    bool encodable = false;
    std::string name = Cp1252(osmref::RoadName(way.tags), &encodable);
    const mapwalk::WalkedFeature* match = nullptr;
    double worst = 0;
    for (const auto* f : features[layer]) {
      if (used.count(f) || (encodable && !WrittenAs(f->name, name, kNameLimit))) continue;
      double w = 0;
      if (givesBack(*f, way, &w)) {
        match = f;
        worst = w;
        break;
      }
    }
    ASSERT_NE(match, nullptr) << "way " << way.id << " " << way.tags["name"];
    used.insert(match);
    exactNames += encodable;
    worstInverse = std::max(worstInverse, worst);
  }
  kit::Geodesy_Destroy(g);
  EXPECT_EQ(used.size(), featureCount);
  EXPECT_GT(exactNames, static_cast<int64_t>(ways.size()) * 9 / 10);
  EXPECT_LT(worstInverse, 4.5) << "metres";
  std::printf("Andorra: %zu ways back, %lld names compared exactly, worst inverse %.2f m\n",
              ways.size(), static_cast<long long>(exactNames), worstInverse);
}

}  // namespace
