// The map compiler on a small extract written here, read back through the
// engine: what is kept, where it goes, its attributes, names and counts.
#include "tools/mapmake/osm_compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <sstream>

#include "kit/code_page.h"
#include "kit/code_page_file.h"
#include "kit/geom_segments.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tests/tools/map_walk.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/mapmake/osm_rules.h"
#include "tools/search/place_search.h"

namespace {

using tools::FeatureKind;
using tools::LayerCode;
namespace al = tools::area_layer;
namespace pl = tools::point_layer;
namespace rl = tools::road_layer;

// Nodes 1-99 on a grid around (1.5, 42.5), about 80 m apart: node id lies in
// row id / 10 and column id % 10.
std::string Node(int id, const std::string& tags = "") {
  std::ostringstream s;
  // Ten digits print each coordinate in full. Node 23 lies in row 2, column 3, so at latitude
  // 42.5014 and longitude 1.503.
  s.precision(10);
  s << "<node id=\"" << id << "\" version=\"1\" lat=\"" << 42.5 + (id / 10) * 0.0007 << "\" lon=\""
    << 1.5 + (id % 10) * 0.001 << "\"" << (tags.empty() ? "/>" : ">" + tags + "</node>") << "\n";
  return s.str();
}

// The value goes in unescaped, so a tag given here must not hold a quote, an ampersand or an angle
// bracket.
std::string Tag(const std::string& k, const std::string& v) {
  return "<tag k=\"" + k + "\" v=\"" + v + "\"/>";
}

// Points come in the order of the list, which is also the direction a oneway tag refers to. A
// closed way repeats its first node at the end.
std::string Way(int id, std::initializer_list<int> nodes, const std::string& tags) {
  std::string s = "<way id=\"" + std::to_string(id) + "\" version=\"1\">";
  for (int n : nodes) s += "<nd ref=\"" + std::to_string(n) + "\"/>";
  return s + tags + "</way>\n";
}

// Builds the extract that the CompiledExtract tests share, nodes first, then ways, then the
// relation, the usual order of OSM files. The tests count features by layer and by reason, so a
// node or way added here changes the numbers expected below.
std::string Extract() {
  std::string x = "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n";
  for (int id = 1; id < 100; ++id) {
    std::string tags;
    // The tagged nodes stand in the last row and no way uses them, so each gives a feature, or a
    // count of dropped ones, of its own.
    if (id == 91) tags = Tag("amenity", "fuel") + Tag("name", "Repsol");
    if (id == 92) tags = Tag("shop", "car") + Tag("name", "Garatge");
    if (id == 93) tags = Tag("place", "town") + Tag("name", "Encamp;Encamp Centre");
    if (id == 94) tags = Tag("tourism", "hotel") + Tag("name", "Hotel Plaça");
    // A node with nothing but an editing note, which is counted under kNotesReason and not under
    // its tag.
    if (id == 95) tags = Tag("created_by", "JOSM");
    if (id == 96) tags = Tag("highway", "crossing");
    if (id == 98)
      tags = Tag("amenity", "restaurant") +
             Tag("name", "Restaurant Ca l'Isidre i Apartaments Turístics del Pas");
    x += Node(id, tags);
  }
  // Drawn from west to east but open only from east to west, so the compiler has to turn its
  // points round.
  x += Way(101, {1, 2, 3}, Tag("highway", "primary") + Tag("name", "Carretera General") + Tag("oneway", "-1") + Tag("bridge", "yes"));
  // Carries no oneway tag: the one-way flag expected of it comes from the roundabout alone.
  x += Way(102, {11, 12, 22, 21, 11}, Tag("highway", "residential") + Tag("name", "北京路") + Tag("junction", "roundabout"));
  x += Way(103, {4, 5}, Tag("highway", "footway"));
  // One building gives its height in metres and the next only its levels, to cover both ways of
  // finding a height.
  x += Way(104, {31, 32, 42, 41, 31}, Tag("building", "yes") + Tag("height", "45"));
  x += Way(105, {33, 34, 44, 43, 33}, Tag("building", "yes") + Tag("building:levels", "5"));
  // Has no tags of its own; the name and the kind of the water are on relation 201.
  x += Way(106, {51, 58, 88, 81, 51}, "");  // the outer ring of 201
  x += Way(107, {62, 64, 74, 62}, "");      // its inner ring
  x += Way(108, {6, 7, 8}, Tag("waterway", "river") + Tag("name", "Valira") + Tag("width", "20"));
  // No oneway tag here either: a motorway is taken as one-way by its class.
  x += Way(109, {13, 14, 15}, Tag("highway", "motorway"));
  x += Way(110, {16, 17},
           Tag("highway", "service") + Tag("maxspeed", "20 mph") +
               Tag("name", "Carrer de Mossèn Cinto Verdaguer i Santaló"));
  // An L-shaped school building whose centroid lies outside it, a parking
  // lot (each an area and a point) and a village's outline (its node is
  // the place).
  x += Way(111, {25, 29, 39, 36, 86, 85, 25},
           Tag("building", "school") + Tag("amenity", "school") + Tag("name", "Escola"));
  x += Way(112, {97, 99, 89, 97}, Tag("amenity", "parking") + Tag("name", "Aparcament"));
  x += Way(113, {47, 49, 69, 47}, Tag("place", "village") + Tag("name", "Ordino"));
  // Without a width tag, so the compiler's own width for a canal is used; the river above states
  // its 20 metres.
  x += Way(114, {18, 19}, Tag("waterway", "canal") + Tag("name", "Canal"));
  // The stream, like the farmland and the footway, is there to be dropped and counted.
  x += Way(115, {23, 24}, Tag("waterway", "stream"));
  x += Way(116, {26, 27}, Tag("highway", "pedestrian") + Tag("name", "Carrer Major"));
  x += Way(117, {52, 53, 63, 52}, Tag("landuse", "farmland"));
  x += "<relation id=\"201\" version=\"1\"><member type=\"way\" ref=\"106\" role=\"outer\"/>"
       "<member type=\"way\" ref=\"107\" role=\"inner\"/>" +
       Tag("type", "multipolygon") + Tag("natural", "water") + Tag("name", "Estany") + "</relation>\n";
  return x + "</osm>\n";
}

// The options that compile an extract written as OSM text into the map
// package of a Western (code page 1252) install, without pinyin.
mapmake::CompileOptions LatinExtract(const test::DeviceRoot& root, const std::string& osm) {
  // The package needs this file name because PlaceSearch is given only the folder, root.dir(), and
  // finds the package in it.
  test::WriteHostFile(root.Host("x.osm"), osm);
  mapmake::CompileOptions o;
  o.input = root.Host("x.osm");
  o.output = root.Host("ROAVEL_MAP_A_2.PKG");
  o.codePage = 1252;
  o.pinyin = false;
  return o;
}

// Holds one compiled extract and what was read back from it. A test calls Compile() first, with
// the code page it wants; until then the report and the walked package are empty and the lookups
// find nothing.
class CompiledExtract : public ::testing::Test {
 protected:
  void Compile(int32_t codePage) {
    test::WriteHostFile(root_.Host("x.osm"), Extract());
    mapmake::CompileOptions o;
    o.input = root_.Host("x.osm");
    o.output = root_.Host("x.pkg");
    o.codePage = codePage;
    o.pinyin = false;
    // The report is what the compiler says it did, the walk is what the engine finds in the
    // written package. The tests check both, so a count that doesn't match the file shows up.
    report_ = mapmake::CompileOsm(o);
    walked_ = mapwalk::WalkPackage(o.output);
  }

  // For layers that should hold exactly one feature. The check doesn't stop the test, so an empty
  // layer yields a blank feature to go on with. The reference points into walked_ and holds until
  // the next Compile().
  const mapwalk::WalkedFeature& Only(FeatureKind kind, int layer) {
    auto f = mapwalk::FeaturesOf(walked_, LayerCode(kind, layer));
    EXPECT_EQ(f.size(), 1u) << "layer " << LayerCode(kind, layer);
    // Static, because the function returns a reference to it that must outlive the call.
    static const mapwalk::WalkedFeature kNone{};
    return f.empty() ? kNone : *f[0];
  }

  // For layers that several features share, such as water, which holds the lake, the river and the
  // canal. Should a name occur twice, the last one is returned.
  const mapwalk::WalkedFeature& Named(FeatureKind kind, int layer, const std::string& name) {
    const mapwalk::WalkedFeature* found = nullptr;
    for (const auto* f : mapwalk::FeaturesOf(walked_, LayerCode(kind, layer)))
      if (f->name == name) found = f;
    EXPECT_NE(found, nullptr) << name;
    static const mapwalk::WalkedFeature kNone{};
    return found ? *found : kNone;
  }

  test::DeviceRoot root_;
  mapmake::CompileReport report_;
  mapwalk::WalkedPackage walked_;
};

// Gives the bytes a name has in a package of code page 936. The length -1 makes the conversion
// include the closing zero in its count, so n - 1 is the text: the three characters of 北京路 take
// six bytes and n is 7. The buffer limits a name to 255 bytes.
std::string Gbk(const char16_t* text) {
  char out[256] = {};
  int n = WideCharToMultiByte(936, 0, text, -1, out, sizeof out, nullptr, nullptr);
  return std::string(out, n - 1);
}

TEST_F(CompiledExtract, RoadsKeepTheirDirectionFlagsAndSpeeds) {
  Compile(936);
  ASSERT_EQ(walked_.maps.size(), 2u);
  EXPECT_EQ(walked_.messageBoxes, 0);
  const auto& primary = Only(FeatureKind::kRoad, rl::kPrimary);
  EXPECT_EQ(primary.name, "Carretera General");
  ASSERT_EQ(primary.points.size(), 3u);
  // Points are stored in the direction of travel. The way runs from node 1 east to node 3, so
  // after turning, the first point has the larger x, and the flags need no separate mark for a
  // reversed street.
  EXPECT_GT(primary.points[0].x, primary.points[2].x);  // oneway=-1: turned round
  EXPECT_EQ(primary.attributes[1], tools::kRoadOneWay | tools::kRoadBridge);
  const auto& ring = Only(FeatureKind::kRoad, rl::kResidential);
  EXPECT_EQ(ring.name, Gbk(u"北京路"));
  EXPECT_EQ(ring.attributes[1], tools::kRoadOneWay | tools::kRoadRoundabout);
  // A roundabout stays a closed line: its last point repeats the first.
  EXPECT_EQ(ring.points.front().x, ring.points.back().x);
  EXPECT_EQ(Only(FeatureKind::kRoad, rl::kMotorway).attributes[1], tools::kRoadOneWay);
  // 20 mph is 32.19 km/h, stored as the whole number 32.
  EXPECT_EQ(Only(FeatureKind::kRoad, rl::kService).attributes[2], 32);  // 20 mph
  // Dropped features are counted under "key=value" of the tag that decided it. A reason that never
  // occurred reads as 0 here and fails the check.
  EXPECT_EQ(report_.osm.dropped["highway=footway"], 1);
  EXPECT_EQ(report_.osm.dropped["waterway=stream"], 1);
}

TEST_F(CompiledExtract, AreasBuildingsAndPoints) {
  Compile(936);
  // The layer follows from the height: 45 metres is tall, 15 is mid, and the school, which states
  // no height, is found in the low layer by a later test.
  const auto& tall = Only(FeatureKind::kArea, al::kBuildingTall);
  EXPECT_EQ(tall.attributes[2], 45);
  // Four corners and the first one again, which closes the ring.
  EXPECT_EQ(tall.points.size(), 5u);
  // Levels count three metres each, so 5 levels give 15.
  EXPECT_EQ(Only(FeatureKind::kArea, al::kBuildingMid).attributes[2], 15);  // 5 levels
  const auto& lake = Named(FeatureKind::kArea, al::kWater, "Estany");  // the outer ring only
  EXPECT_EQ(lake.name, "Estany");
  EXPECT_EQ(lake.points.size(), 5u);
  // The hole of the lake is counted but not drawn, which is why the lake above has only the five
  // points of its outer ring.
  EXPECT_EQ(report_.osm.innerRings, 1);
  EXPECT_EQ(Only(FeatureKind::kPoint, pl::kFuel).name, "Repsol");
  EXPECT_EQ(Only(FeatureKind::kPoint, pl::kCarService).name, "Garatge");  // not a shop
  EXPECT_EQ(Only(FeatureKind::kPoint, pl::kTown).name, "Encamp");
  EXPECT_EQ(Only(FeatureKind::kPoint, pl::kHotel).name, "Hotel Placa");  // ç is not GBK
  EXPECT_EQ(mapwalk::FeaturesOf(walked_, LayerCode(FeatureKind::kPoint, pl::kTown), true).size(), 1u);
  EXPECT_EQ(report_.osm.dropped[mapmake::kNotesReason], 1);  // created_by only
  EXPECT_EQ(report_.osm.dropped["highway=crossing"], 1);
  EXPECT_EQ(report_.osm.dropped["landuse=farmland"], 1);
  EXPECT_EQ(report_.osm.kept["water"], 3);  // the lake, the river and the canal
  EXPECT_EQ(report_.osm.kept["fuel"], 1);
  // Only the hotel's name loses a letter. The è, ó and í of the other names exist in GBK and are
  // kept.
  EXPECT_EQ(report_.names.transliterated, 1);
}

// An area that is also a point of interest yields two features, the area and a point. For the
// L-shaped school the centroid falls near column 6.2, row 4.2, just right of the upright arm
// between columns 5 and 6, so a compiler that used the centroid would fail here.
TEST_F(CompiledExtract, PointsOfInterestMappedAsAreasGiveAPointInside) {
  Compile(936);
  // Asks for exactly one point, then for the result 1 of the polygon test, which means inside.
  auto inside = [](const mapwalk::WalkedFeature& point, const mapwalk::WalkedFeature& area) {
    return point.points.size() == 1 &&
           kit::Geom_PointInPolygon(point.points[0].x, point.points[0].y, area.points.data(),
                                    static_cast<int32_t>(area.points.size())) == 1;
  };
  const auto& school = Only(FeatureKind::kPoint, pl::kSchool);
  EXPECT_EQ(school.name, "Escola");
  EXPECT_TRUE(inside(school, Named(FeatureKind::kArea, al::kBuildingLow, "Escola")));
  const auto& parking = Only(FeatureKind::kPoint, pl::kParking);
  EXPECT_EQ(parking.name, "Aparcament");
  EXPECT_TRUE(inside(parking, Only(FeatureKind::kArea, al::kParking)));
  EXPECT_TRUE(mapwalk::FeaturesOf(walked_, LayerCode(FeatureKind::kPoint, pl::kVillage)).empty());
  // The outline of a village gives neither an area nor a point and is counted as dropped.
  EXPECT_EQ(report_.osm.dropped["place=village"], 1);
  EXPECT_EQ(report_.osm.kept["school"], 1);
  EXPECT_EQ(report_.osm.kept["parking"], 1);
  // The parking lot is counted twice under two names, once for its point and once for its area.
  EXPECT_EQ(report_.osm.kept["parking-area"], 1);
  // The school and the parking lot. The village's outline adds nothing to this count.
  EXPECT_EQ(report_.osm.pointsFromAreas, 2);
}

TEST_F(CompiledExtract, RiversAndCanalsMappedAsLinesBecomeWaterOfTheirWidth) {
  Compile(936);
  // Both run along a row of nodes, 0.001 degrees of longitude apart.
  const struct {
    const char* name;
    double width;    // metres: map units
    double columns;  // longitude steps
    int subclass;
  } kCases[] = {{"Valira", 20, 2, 6}, {"Canal", 8, 1, 7}};
  // A degree of longitude shrinks with the cosine of the latitude: 111.32 m x 0.737 gives about 82
  // m for one column of nodes.
  const double metresPerColumn = 111320.0 * 0.001 * std::cos(42.5007 * std::numbers::pi / 180);
  for (const auto& c : kCases) {
    const auto& water = Named(FeatureKind::kArea, al::kWater, c.name);
    ASSERT_GE(water.points.size(), 4u) << c.name;
    // Start beyond any real coordinate, so that the first point sets all four limits.
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (const kit::PointF& p : water.points) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // The line runs due east, so the height of its box is the full width of the water.
    EXPECT_NEAR(maxY - minY, c.width, 1.5) << c.name;
    // The water reaches half its width past each end of the line. The river spans 2 x 82 + 20 =
    // 184 m, the canal 82 + 8 = 90 m.
    EXPECT_NEAR(maxX - minX, c.columns * metresPerColumn + c.width, 4) << c.name;
    EXPECT_EQ(water.attributes[0], al::kWater);
    // Rivers and canals share the water layer and differ only in this second attribute, 6 for a
    // river and 7 for a canal.
    EXPECT_EQ(water.attributes[1], c.subclass) << c.name;
  }
  EXPECT_EQ(report_.osm.waterLines, 2);
}

TEST_F(CompiledExtract, NamesTakeTheFirstValueAndLongOnesEndAtAWord) {
  Compile(936);
  EXPECT_EQ(Only(FeatureKind::kPoint, pl::kTown).name, "Encamp");  // of "Encamp;Encamp Centre"
  // A road's 30 bytes and a point's 40 (the accented letters are two GBK bytes).
  EXPECT_EQ(Only(FeatureKind::kRoad, rl::kService).name, Gbk(u"Carrer de Mossèn Cinto"));
  // These 36 bytes fit in 40, but the next word would bring them to 47, so the name ends before
  // it. In the same way the road's name ends at 23 bytes, since Verdaguer would make it 33, over
  // its 30.
  EXPECT_EQ(Only(FeatureKind::kPoint, pl::kFood).name, "Restaurant Ca l'Isidre i Apartaments");
  // The road and the restaurant. Taking the first of several values, as for Encamp, is not counted
  // as a cut.
  EXPECT_EQ(report_.names.cut, 2);
  EXPECT_EQ(report_.names.cutInWord, 0);
}

TEST_F(CompiledExtract, APedestrianStreetIsKeptInItsOwnRoadLayer) {
  Compile(936);
  const auto& street = Only(FeatureKind::kRoad, rl::kPedestrian);
  EXPECT_EQ(street.name, "Carrer Major");
  // The first attribute repeats the number of the layer the road is in, as it does for the water
  // areas.
  EXPECT_EQ(street.attributes[0], rl::kPedestrian);
  EXPECT_EQ(street.points.size(), 2u);
  EXPECT_EQ(report_.osm.kept["pedestrian"], 1);
  // Uses count, not the index operator, to ask whether the reason exists at all: an entry of 0
  // would fail too.
  EXPECT_EQ(report_.osm.dropped.count("highway=pedestrian"), 0u);
}

TEST_F(CompiledExtract, ASingleByteCodePageComesWithItsTable) {
  Compile(1252);
  // Code page 1252 has the ç as the single byte E7. The literal is split because the hex escape
  // would otherwise take the following a as another digit.
  EXPECT_EQ(Only(FeatureKind::kPoint, pl::kHotel).name, "Hotel Pla\xE7" "a");
  // Code page 1252 has no Chinese characters, so the name is written in Latin letters, even with
  // the pinyin option off.
  EXPECT_EQ(Only(FeatureKind::kRoad, rl::kResidential).name, "bei jing lu");
  EXPECT_TRUE(report_.codePageTable);
  test::DeviceRoot root;
  // The engine asks for the table by the package's own file name, so the package is copied to a
  // fresh device root under that name.
  std::filesystem::copy_file(root_.Host("x.pkg"), root.Host("ROAVEL_MAP_A_2.PKG"));
  kit::CodePageTable* table = kit::CodePageTable_Create();
  // The part after the comma names the entry inside the package. The call returns the code page it
  // loaded, so 1252 means success.
  EXPECT_EQ(kit::CodePage_LoadTables(table, "\\ROAVEL_MAP_A_2.PKG,MapCodePage.T", 1252, 0), 1252);
  ASSERT_NE(table->map, nullptr);
  // In code page 1252 the byte E7 stands for the Unicode character of the same number, so the
  // entry shows that the table was filled and is indexed by byte.
  EXPECT_EQ(table->map->entries[0xE7].wide, 0xE7);
  kit::CodePageTable_Destroy(table);
}

TEST_F(CompiledExtract, ReportsTheCountsForPeopleAndScripts) {
  Compile(936);
  std::ostringstream people, lines;
  mapmake::PrintReport(report_, people);
  mapmake::WriteReportLines(report_, lines);
  // Dropped features are grouped by key with the total first, here one node and one way.
  EXPECT_NE(people.str().find("highway: 2 (crossing 1, footway 1)"), std::string::npos) << people.str();
  EXPECT_NE(people.str().find("landuse: 1 (farmland 1)"), std::string::npos) << people.str();
  EXPECT_EQ(people.str().find("other"), std::string::npos) << people.str();
  // The newline in the searched text matters: without it "kept.primary 1" would also match a count
  // of 10 or more.
  EXPECT_NE(lines.str().find("kept.primary 1\n"), std::string::npos) << lines.str();
  // The named lines count the kept features that carry a name, apart from the kept lines.
  EXPECT_NE(lines.str().find("named.residential 1\n"), std::string::npos);
  EXPECT_NE(lines.str().find("region.building-tall 1\n"), std::string::npos);
  EXPECT_NE(lines.str().find("dropped.editing_notes_only 1\n"), std::string::npos);
  EXPECT_NE(lines.str().find("dropped.landuse=farmland 1\n"), std::string::npos);
  EXPECT_NE(lines.str().find("names.cut 2\n"), std::string::npos);
}

// Two named streets that share a node and an address of one of them: the
// compiled map answers the name index, the crossroads and the house numbers
// through the engine's searches.
TEST(CompileOsm, AnExtractsMapCarriesItsNameIndexCrossroadsAndHouseNumbers) {
  test::DeviceRoot root;
  std::string x = "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n";
  for (int id = 1; id < 40; ++id)
    x += Node(id, id == 23 ? Tag("addr:housenumber", "7") + Tag("addr:street", "Carrer Alt") : "");
  // Both streets pass through node 12, one along its row and the other along its column. Sharing
  // the node is what makes them cross.
  x += Way(301, {11, 12, 13}, Tag("highway", "residential") + Tag("name", "Carrer Alt"));
  x += Way(302, {2, 12, 22}, Tag("highway", "residential") + Tag("name", "Carrer Baix"));
  mapmake::CompileOptions o = LatinExtract(root, x + "</osm>\n");
  const mapmake::CompileReport report = mapmake::CompileOsm(o);
  // Counts the roads that cross another one, not the crossings: one crossing of two streets gives
  // 2.
  EXPECT_EQ(report.search.crossingRoads, 2);
  EXPECT_EQ(report.search.houseNumbers, 1);

  placesearch::PlaceSearch search(root.dir());
  const placesearch::Query all;
  // The letters are matched without the space between the words. "carreral" begins "Carrer Alt"
  // and not "Carrer Baix", so one result shows that the second word is taken into account.
  const std::vector<placesearch::Match> named = search.ByInitials("carreral", all);
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].name, "Carrer Alt");
  // Lists the roads that cross the one asked for, each at the crossing, and not the road itself.
  const std::vector<placesearch::Match> crossing = search.Crossroads("Carrer Alt", all);
  ASSERT_EQ(crossing.size(), 1u);
  EXPECT_EQ(crossing[0].name, "Carrer Baix");
  // Two hundred-thousandths of a degree, about two metres, leave room for the rounding of
  // positions in the map.
  EXPECT_NEAR(crossing[0].lon, 1.502, 2e-5);  // node 12
  EXPECT_NEAR(crossing[0].lat, 42.5007, 2e-5);
  const std::vector<placesearch::Match> numbers = search.HouseNumbers("Carrer Alt", all);
  ASSERT_EQ(numbers.size(), 1u);
  EXPECT_EQ(numbers[0].number, 7);
  EXPECT_NEAR(numbers[0].lon, 1.503, 2e-5);  // node 23
  EXPECT_NEAR(numbers[0].lat, 42.5014, 2e-5);
}

// The place list's administrative areas, read in the compiler's own passes,
// are the ones a reading of their own finds: a country's boundary relation of
// two ways, a parish as a closed way, a level above the country's (left out)
// and a country mapped as a point.
TEST(CompileOsm, ReadsTheAdministrativeAreasInItsOwnPassesAsAReadingOfTheirOwnFindsThem) {
  test::DeviceRoot root;
  std::string x = "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n";
  for (int id = 1; id < 100; ++id)
    x += Node(id, id == 55 ? Tag("place", "country") + Tag("name", "Andorra") : "");
  // Neither way is closed. Together they run 1, 9, 99, 91 and back to 1, so the ring of the
  // country exists only once the relation has joined them.
  x += Way(401, {1, 9, 99}, "");
  x += Way(402, {99, 91, 1}, "");
  x += Way(403, {22, 26, 66, 62, 22},
           Tag("boundary", "administrative") + Tag("admin_level", "7") + Tag("name", "Escaldes") +
               Tag("postal_code", "AD700"));
  // The outline of the level 1 relation. It is complete, so that area can be left out only because
  // of its level.
  x += Way(404, {33, 34, 44, 33}, "");
  x += Way(405, {12, 13, 14}, Tag("highway", "residential") + Tag("name", "Carrer Alt"));
  x += "<relation id=\"501\" version=\"1\"><member type=\"way\" ref=\"401\" role=\"outer\"/>"
       "<member type=\"way\" ref=\"402\" role=\"outer\"/>" +
       Tag("type", "boundary") + Tag("boundary", "administrative") + Tag("admin_level", "2") +
       Tag("name", "Andorra") + Tag("ISO3166-1", "AD") + "</relation>\n";
  x += "<relation id=\"502\" version=\"1\"><member type=\"way\" ref=\"404\" role=\"outer\"/>" +
       Tag("type", "boundary") + Tag("boundary", "administrative") + Tag("admin_level", "1") +
       Tag("name", "Europa") + "</relation>\n";
  mapmake::CompileOptions o = LatinExtract(root, x + "</osm>\n");
  mapmake::PlaceAreas compiled;
  // Filled while CompileOsm runs, so the object has to outlive the call.
  o.placeAreas = &compiled;
  mapmake::CompileOsm(o);
  const mapmake::PlaceAreas alone = mapmake::ReadAdminAreas(o.input);

  ASSERT_EQ(compiled.areas.size(), 2u);
  std::vector<std::string> names;
  for (const mapmake::AdminArea& a : compiled.areas) names.push_back(a.name + " " + a.code);
  // Sorted so that this check doesn't depend on the order of the areas; the comparison further
  // down does. A country's code comes from its ISO tag, the parish's from its postal code.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Andorra AD", "Escaldes AD700"}));
  ASSERT_EQ(compiled.countries.size(), 1u);
  EXPECT_EQ(compiled.countries[0].name, "Andorra");
  EXPECT_NEAR(compiled.countries[0].at.lon, 1.505, 1e-9);

  // Stops the test if the numbers differ, since the loop uses one index for both lists. The two
  // readings must therefore give the areas in the same order as well.
  ASSERT_EQ(alone.areas.size(), compiled.areas.size());
  for (size_t i = 0; i < alone.areas.size(); ++i) {
    const mapmake::AdminArea& a = alone.areas[i];
    const mapmake::AdminArea& b = compiled.areas[i];
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.code, b.code);
    // Coordinates are compared exactly, not within a tolerance: both readings start from the same
    // file and must come to the same values.
    EXPECT_EQ(a.label.lon, b.label.lon);
    EXPECT_EQ(a.label.lat, b.label.lat);
    // The same guard for the rings, and below for their points, before both are read with one
    // index.
    ASSERT_EQ(a.rings.size(), b.rings.size()) << a.name;
    for (size_t r = 0; r < a.rings.size(); ++r) {
      ASSERT_EQ(a.rings[r].size(), b.rings[r].size()) << a.name;
      for (size_t k = 0; k < a.rings[r].size(); ++k) {
        EXPECT_EQ(a.rings[r][k].lon, b.rings[r][k].lon);
        EXPECT_EQ(a.rings[r][k].lat, b.rings[r][k].lat);
      }
    }
  }
  ASSERT_EQ(alone.countries.size(), compiled.countries.size());
  EXPECT_EQ(alone.countries[0].at.lat, compiled.countries[0].at.lat);
}

// The compiler keeps the locations of the nodes of the ways it uses alone,
// named before it reads the nodes: a way dropped for its own tags (a track,
// a fence) or without tags still gives its points to the multipolygon it is
// a member of, its ring whole.
TEST(CompileOsm, AWayDroppedForItsOwnTagsStillOutlinesTheAreaItIsAMemberOf) {
  test::DeviceRoot root;
  std::string x = "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n";
  for (int id = 1; id < 100; ++id) x += Node(id);
  // An open line over three sides of the lake; the untagged way 602 brings the fourth from node 51
  // back to node 1. If the nodes of either were missing, the ring could not close.
  x += Way(601, {1, 5, 55, 51}, Tag("highway", "track"));
  x += Way(602, {51, 1}, "");
  // Closed by itself, so it tests the fence's tags alone, without any joining of ways.
  x += Way(603, {61, 69, 99, 91, 61}, Tag("barrier", "fence"));
  x += Way(604, {7, 8, 9}, Tag("highway", "residential") + Tag("name", "Carrer Alt"));
  x += "<relation id=\"701\" version=\"1\"><member type=\"way\" ref=\"601\" role=\"outer\"/>"
       "<member type=\"way\" ref=\"602\" role=\"outer\"/>" +
       Tag("type", "multipolygon") + Tag("natural", "water") + Tag("name", "Estany") + "</relation>\n";
  x += "<relation id=\"702\" version=\"1\"><member type=\"way\" ref=\"603\" role=\"outer\"/>" +
       Tag("type", "multipolygon") + Tag("leisure", "park") + Tag("name", "Parc") + "</relation>\n";
  const mapmake::CompileOptions o = LatinExtract(root, x + "</osm>\n");
  const mapmake::CompileReport report = mapmake::CompileOsm(o);
  const mapwalk::WalkedPackage walked = mapwalk::WalkPackage(o.output);

  const struct {
    int layer;
    const char* name;
  } kAreas[] = {{al::kWater, "Estany"}, {al::kGreen, "Parc"}};
  for (const auto& a : kAreas) {
    const auto areas = mapwalk::FeaturesOf(walked, LayerCode(FeatureKind::kArea, a.layer));
    ASSERT_EQ(areas.size(), 1u) << a.name;
    EXPECT_EQ(areas[0]->name, a.name);
    // For the lake the points are 1, 5, 55, 51 and 1 again. A lost node would leave fewer.
    EXPECT_EQ(areas[0]->points.size(), 5u) << a.name;  // four corners, closed
  }
  EXPECT_EQ(mapwalk::FeaturesOf(walked, LayerCode(FeatureKind::kRoad, rl::kResidential)).size(), 1u);
  // The track still counts as dropped, because it gives no road of its own although its points are
  // used. The report is const here, so at() is used, which throws if the reason is absent.
  EXPECT_EQ(report.osm.dropped.at("highway=track"), 1);
  EXPECT_EQ(report.osm.dropped.at("barrier=fence"), 1);
}

TEST(CompileOsm, RefusesMissingInputAndBadOptions) {
  test::DeviceRoot root;
  mapmake::CompileOptions o;
  o.input = root.Host("absent.osm.pbf");
  o.output = root.Host("x.pkg");
  o.pinyin = false;
  EXPECT_THROW(mapmake::CompileOsm(o), std::runtime_error);
  // The input is still absent, yet the error is now a different one: the options are checked
  // before the file is opened.
  o.metresPerUnit = 0;
  EXPECT_THROW(mapmake::CompileOsm(o), std::invalid_argument);
  test::WriteHostFile(root.Host("empty.osm"), "<osm version=\"0.6\"></osm>\n");
  // A valid scale again, so that the empty extract is the only thing left to refuse.
  o.metresPerUnit = 1;
  o.input = root.Host("empty.osm");
  EXPECT_THROW(mapmake::CompileOsm(o), std::invalid_argument);
}

}  // namespace
