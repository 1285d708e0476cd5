// The searches on the demo city, checked against outside references: the
// pinyin initials the engine gives its names agree with ICU's Han-Latin
// transliteration (uconv, icu-devtools) wherever every character has one
// reading, and the name index finds each street by them; picking at the
// screen position of a point of interest the frame drew returns it; and the
// areas at a point agree with GEOS point-in-polygon on the same rings.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/base_api.h"
#include "core/map/map_table.h"
#include "core/search/pinyin_table.h"
#include "core/view/map_view.h"
#include "core/view/view_frame.h"
#include "tests/support/test_support.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/map_member_writer.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/text_codes.h"
#include "tools/mapmake/demo_city.h"
#include "tools/mapmake/geos_plane.h"
#include "tools/mapmake/source_file.h"
#include "tools/render/map_session.h"
#include "tools/search/place_search.h"

namespace {

using tools::FeatureKind;
using tools::LayerCode;

using tools::Utf8OfGbk;

// Generates the demo city once for the suite, keeps it in memory as package_ and saves the same
// package under root_, so that every test opens the saved file while knowing from memory what it
// holds. ForEach walks the in-memory features and supplies the expected names, ids and positions.
// The tests that call the engine directly first construct a search or a map session on
// root_->dir() and then take the call table from BaseApi_Record(). Each comparison also counts
// what it compared, so that a test cannot pass on an empty sample.
class DemoSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new test::DeviceRoot;
    mapmake::DemoCityOptions options;
    // Without the Unihan file the options keep their default path and the city is still built; the
    // pinyin test then skips itself.
    if (std::filesystem::exists(mapmake::kDefaultUnihanPath)) options.unihanPath = mapmake::kDefaultUnihanPath;
    mapmake::DemoCityReport report;
    package_ = new tools::MapPackage(mapmake::DemoCityPackage(options, &report));
    tools::SaveMapPackage(*package_, root_->Host(tools::kMapPackageFile));
  }
  static void TearDownTestSuite() {
    delete package_;
    delete root_;
  }

  // The features of a kind in the region maps, with their map.
  template <class Fn>
  static void ForEach(FeatureKind kind, Fn fn) {
    for (const tools::RegionMap& m : package_->maps) {
      if (m.overview) continue;
      // The bound is inclusive: with a tile count of 4, t takes the five values 0 to 4. A loop
      // written with < would miss the last run.
      for (int t = 0; t <= tools::TableTileCount(m); ++t)
        for (int l = 0; l < tools::kLayersPerKind; ++l)
          for (const tools::MapFeature& f : m.Run(kind, t, l)) fn(m, LayerCode(kind, l), f);
    }
  }

  static inline test::DeviceRoot* root_ = nullptr;
  static inline tools::MapPackage* package_ = nullptr;
};

// The initials ICU gives each name: its characters transliterated one a
// line (ICU joins the syllables of a word it knows), the first letter of
// each, in capitals.
std::vector<std::string> IcuInitials(const std::vector<std::string>& gbkNames,
                                     const std::string& dir) {
  const std::string in = dir + "/characters.txt";
  {
    // The stream has a block of its own so that it is flushed and closed before uconv opens the
    // file.
    std::ofstream file(in);
    // GBK names are cut into two-byte characters, so a name of 8 bytes writes 4 lines. Callers
    // pass names made of such pairs only.
    for (const std::string& name : gbkNames)
      for (size_t i = 0; i + 1 < name.size(); i += 2) file << Utf8OfGbk(name.substr(i, 2)) << "\n";
  }
  std::string text;
  FILE* p = popen(("uconv -f utf-8 -t utf-8 -x 'Han-Latin; Latin-ASCII' " + in).c_str(), "r");
  char buffer[4096];
  // If the pipe did not open, the text stays empty. Each name then gets empty initials, and the
  // caller's comparisons fail rather than its size check.
  for (size_t n; p && (n = fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
  if (p) pclose(p);
  std::istringstream lines(text);
  std::vector<std::string> out;
  for (const std::string& name : gbkNames) {
    std::string initials;
    // Takes lines in the same steps as the loop that wrote them, which is what ties a line to its
    // character. A blank line adds no letter but is still consumed, so later names stay aligned.
    for (size_t i = 0; i + 1 < name.size(); i += 2) {
      std::string line;
      std::getline(lines, line);
      if (!line.empty()) initials += static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    }
    out.push_back(initials);
  }
  return out;
}

TEST_F(DemoSearch, PinyinInitialsAgreeWithIcusHanLatinWhereEveryCharacterHasOneReading) {
  if (!std::filesystem::exists(mapmake::kDefaultUnihanPath) ||
      std::system("command -v uconv > /dev/null") != 0)
    GTEST_SKIP() << "unicode-data or icu-devtools (uconv) is missing";
  // A set, since one name may stand on several features; each name is checked once.
  std::set<std::string> names;
  for (FeatureKind kind : {FeatureKind::kArea, FeatureKind::kRoad, FeatureKind::kPoint})
    ForEach(kind, [&](const tools::RegionMap&, int, const tools::MapFeature& f) {
      if (!f.name.empty()) names.insert(f.name);
    });
  placesearch::PlaceSearch search(root_->dir());
  BaseApiRecord* core = BaseApi_Record();
  PinyinTable* table = core->engine->pinyin;
  ASSERT_GT(table->count, 0);
  std::vector<std::string> single, utf8;
  for (const std::string& name : names) {
    bool one = true;
    for (size_t i = 0; i + 1 < name.size(); i += 2) {
      char letters[3];
      Pinyin_Letters(table, name.c_str() + i, letters);
      // A character qualifies when its first byte is outside ASCII and the table gives exactly one
      // letter for it. One character with two letters drops the whole name, since ICU settles on a
      // single reading.
      one = one && static_cast<uint8_t>(name[i]) >= 0x80 && letters[0] && !letters[1];
    }
    // The loop above ignores a last unpaired byte, so names of odd length are turned away here.
    if (!one || name.size() % 2) continue;
    single.push_back(name);
    utf8.push_back(Utf8OfGbk(name));
  }
  const std::vector<std::string> icu = IcuInitials(single, root_->dir());
  ASSERT_EQ(icu.size(), single.size());
  size_t agree = 0, indexed = 0, streets = 0;
  for (size_t i = 0; i < single.size(); ++i) {
    char out[kPinyinOutputBytes];
    // Letters no name holds: the initials text is every character's first letter.
    core->api->Api_PinyinMatch(core->engine, "#", single[i].c_str(), out);  // slot 50
    EXPECT_EQ(std::string(out), icu[i]) << utf8[i];
    agree += std::string(out) == icu[i];
    // A street is found through the name index by those initials.
    bool street = false;
    ForEach(FeatureKind::kRoad, [&](const tools::RegionMap&, int, const tools::MapFeature& f) {
      street = street || f.name == single[i];
    });
    // Names that only areas or points bear have had their initials compared by now; the index
    // lookup concerns roads alone.
    if (!street) continue;
    ++streets;
    // The query is spelled from ICU's letters, not from the engine's own output, so the index is
    // tested against the outside reference.
    std::string letters = icu[i];
    for (char& c : letters) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Several matches may share the initials, so the name decides. Stopping at the first hit
    // counts a street once and keeps indexed from exceeding streets.
    for (const placesearch::Match& m : search.ByInitials(letters, {}))
      if (m.name == utf8[i]) {
        ++indexed;
        break;
      }
  }
  EXPECT_EQ(agree, single.size());
  EXPECT_EQ(indexed, streets);
  // Guards against a filter that leaves too little to compare: of 300 names, more than 100 must
  // remain.
  EXPECT_GT(single.size(), names.size() / 3);
  std::printf("demo city: %zu names, %zu with one reading per character, %zu agree with ICU; "
              "%zu of %zu such streets found by their initials in the name index\n",
              names.size(), single.size(), agree, indexed, streets);
}

// Renders each view twice, changing only the last flag, and takes a point as drawn if the pixels
// around its position changed. Only those points are picked, so labels or icons the frame left out
// are not counted as misses.
TEST_F(DemoSearch, PickingAtTheScreenPositionOfADrawnPoiReturnsIt) {
  if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
    GTEST_SKIP() << "fonts-dejavu-core is missing";
  render::SessionOptions o;
  o.dataFolder = root_->dir();
  o.width = 800;
  o.height = 480;
  render::MapSession session(o);
  const BaseApiTable* api = BaseApi_Record()->api;
  size_t drawn = 0, picked = 0;
  // Views over the city's centre and around it.
  for (const mapmake::PlanePoint centre : {mapmake::PlanePoint{12000, 6000}, {17000, 5500},
                                           {6500, 5000}, {12000, 9000}, {9000, 3500}, {15000, 3000}}) {
    render::ViewSettings view;
    view.centre = render::CentreKind::kMapUnits;
    view.x = centre.x;
    view.y = centre.y;
    view.widthMetres = 2400;
    session.SetView(view);
    ASSERT_TRUE(session.Render({true, true, false}));
    // Kept in a vector of its own, because the second render draws the same view again before the
    // two are compared.
    const std::vector<uint16_t> without = session.Pixels();
    ASSERT_TRUE(session.Render({true, true, true}));
    const std::vector<uint16_t> with = session.Pixels();
    MapView* v = session.View();
    ForEach(FeatureKind::kPoint, [&](const tools::RegionMap& m, int, const tools::MapFeature& f) {
      // The view projects coordinates of the map it shows, so points of other region maps are
      // passed over.
      if (m.name != session.MapName()) return;
      int32_t sx = 0, sy = 0;
      // The margin of 10 pixels also keeps the 5 x 5 probe below inside the frame: at width 800
      // the largest sx is 789, and 789 + 2 is still a valid column.
      if (!api->MapView_MapToScreenPt(v, &sx, &sy, f.points[0].x, f.points[0].y) || sx < 10 ||
          sy < 10 || sx >= o.width - 10 || sy >= o.height - 10)  // slot 36
        return;
      // Drawn: the frame with points differs from the one without right there.
      bool differs = false;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          // Row by row, one value per pixel: position 100,50 at width 800 is index 50 * 800 + 100
          // = 40100.
          const size_t at = static_cast<size_t>(sy + dy) * o.width + static_cast<size_t>(sx + dx);
          differs = differs || with[at] != without[at];
        }
      if (!differs) return;
      ++drawn;
      kit::ObjId ids[64];
      const int32_t n = api->MapView_PickPois(v, sx, sy, 64, ids);  // slot 109
      // Other points may be picked at the same spot, so only the presence of this id among the n
      // returned is required.
      const bool found = std::find(ids, ids + n, f.id) != ids + n;
      EXPECT_TRUE(found) << Utf8OfGbk(f.name) << " at " << sx << "," << sy;
      picked += found;
    });
  }
  // The count runs over all six views, and a point visible in two of them counts twice.
  EXPECT_GT(drawn, 15u);
  EXPECT_EQ(picked, drawn);
  std::printf("demo city: %zu drawn points of interest, %zu picked at their screen positions\n",
              drawn, picked);
}

TEST_F(DemoSearch, AreasAtAPointAgreeWithGeosPointInPolygonOnTheSameRings) {
  render::SessionOptions o;
  o.dataFolder = root_->dir();
  // This test never renders, so it needs no fonts and has no skip for them.
  o.fonts = false;
  render::MapSession session(o);
  const BaseApiTable* api = BaseApi_Record()->api;
  // Declared outside the map loop because the geometries' deleters hold its handle and must run
  // before it goes.
  mapmake::GeosContext geos;
  size_t points = 0, hits = 0, agreeing = 0;
  for (const tools::RegionMap& m : package_->maps) {
    if (m.overview) continue;
    MapHandle handle = session.OpenMap(m.name);
    MapEngine_ActivateMap(session.Engine(), handle);
    // The rings of layers 100 to 105, as GEOS polygons.
    struct Ring {
      uint32_t id;
      mapmake::Geometry polygon;
      // Refers to the polygon beside it, which must outlive it. Moving a Ring as the vector grows
      // is harmless, since the GEOS object itself stays where it is.
      const GEOSPreparedGeometry* prepared;
    };
    std::vector<Ring> rings;
    for (int t = 0; t <= tools::TableTileCount(m); ++t)
      for (int l = 0; l <= 5; ++l)
        for (const tools::MapFeature& f : m.Run(FeatureKind::kArea, t, l)) {
          GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos.h, static_cast<unsigned>(f.points.size()), 2);
          for (size_t i = 0; i < f.points.size(); ++i)
            GEOSCoordSeq_setXY_r(geos.h, seq, static_cast<unsigned>(i), f.points[i].x, f.points[i].y);
          // The ring takes over the coordinate sequence, and the polygon then takes over the ring,
          // so only the polygon has to be freed. GEOS returns null for a ring that is not closed.
          GEOSGeometry* shell = GEOSGeom_createLinearRing_r(geos.h, seq);
          ASSERT_NE(shell, nullptr);
          mapmake::Geometry polygon(GEOSGeom_createPolygon_r(geos.h, shell, nullptr, 0), {geos.h});
          const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos.h, polygon.get());
          rings.push_back({f.id, std::move(polygon), prepared});
        }
    // Seeded anew for each map, so a failing point comes up again on the next run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(m.box.minX, m.box.maxX), y(m.box.minY, m.box.maxY);
    for (int k = 0; k < 1500; ++k) {
      const float px = x(random), py = y(random);
      std::set<uint32_t> geosIds;
      mapmake::Geometry point(GEOSGeom_createPointFromXY_r(geos.h, px, py), {geos.h});
      for (const Ring& r : rings)
        if (GEOSPreparedContains_r(geos.h, r.prepared, point.get())) geosIds.insert(r.id);
      kit::ObjId ids[32];
      char names[32][31];
      const int32_t n = api->Api_AreasAtPoint(handle, px, py, 32, ids, names);  // slot 51
      // As a set, so neither the order of the ids nor a repeated id matters.
      const std::set<uint32_t> engineIds(ids, ids + n);
      EXPECT_EQ(engineIds, geosIds) << m.name << " at " << px << "," << py;
      ++points;
      hits += geosIds.size();
      agreeing += engineIds == geosIds;
    }
    // Prepared geometries have no owner that frees them, so they are destroyed here, while the
    // polygons they refer to are still alive.
    for (Ring& r : rings) GEOSPreparedGeom_destroy_r(geos.h, r.prepared);
  }
  EXPECT_EQ(agreeing, points);
  // Agreement on empty sets would prove little: 6000 points need more than 1500 area hits.
  EXPECT_GT(hits, points / 4);
  std::printf("demo city: areas at %zu points (%zu areas holding them): %zu agree with GEOS\n",
              points, hits, agreeing);
}

TEST_F(DemoSearch, StreetsAreFoundByInitialsAndTheirCrossroadsAreTheirJunctions) {
  placesearch::PlaceSearch search(root_->dir());
  bool found = false;
  for (const placesearch::Match& m : search.ByInitials("zsbl", {}))
    found = found || m.name == "中山北路";
  EXPECT_TRUE(found);
  std::set<std::string> crossing;
  for (const placesearch::Match& m : search.Crossroads("人民大道", {})) crossing.insert(m.name);
  EXPECT_TRUE(crossing.count("中山中大道"));
  EXPECT_TRUE(crossing.count("一环路"));
  EXPECT_FALSE(crossing.count("城南高速"));  // the motorway passes over
  const std::vector<placesearch::Match> numbers = search.HouseNumbers("中山北路", {});
  // Stops the test before the indexing below if the list is short.
  ASSERT_GT(numbers.size(), 10u);
  EXPECT_EQ(numbers[0].number, 1);
  // 1 followed by 2 shows that odd and even numbers come in one rising order, not in separate
  // groups.
  EXPECT_EQ(numbers[1].number, 2);
}

}  // namespace
