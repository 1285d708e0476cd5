/*
 * Checks the geodesy module end to end: creating a geodesy from a map package, the meridian arc,
 * the forward projection, the affine step to map units, the inverse, and the decoding of map
 * records. The tests that need arcs write a package holding a GisJW entry into a device folder and
 * create the geodesy from that folder's directory string, so the package has to exist before
 * Create runs. Arc results feed the projection, and the projection feeds the map units, so a fault
 * in the arcs also shows in the later groups. Exact comparisons pin the choice of constants and
 * table entries, while tolerances allow for float storage and numerical integration.
 */
#include "kit/geodesy.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/kit/geodesy_support.h"
#include "tests/support/test_support.h"
#include "tools/lib/geodesy_writer.h"

namespace {

using geotest::Created;
using geotest::KrassovskyGeodesy;
using geotest::WriteMapPackage;
using kit::GisJC;
using kit::PointF;

// Also the expected value in ArcCase for a refused latitude.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A rotated, offset map in tenths of a metre.
const GisJC kRotatedMap{0.1, 0, 105.0, 0.6, 0.8, 150000.0, 2500000.0};

TEST(GeodesyCreate, ReadsTheArcTableAndMakesTheDataDirectoryAnEntryPrefix) {
  test::DeviceRoot root;
  tools::GisJwTable arcs = tools::KrassovskyArcs();
  WriteMapPackage(root, "maps", {{"GisBase", "x"}, {"GisJW", tools::GisJwBytes(arcs)}});
  // Created copies the directory into a 128-byte buffer that Create rewrites in place, so dir()
  // below reads the result of that rewrite and not the string passed here.
  Created c("\\maps\\", 128);
  ASSERT_NE(c.geodesy, nullptr);
  EXPECT_EQ(c.dir(), "\\maps\\ROAVEL_MAP_A_2.PKG,");
  ASSERT_NE(c.archive, nullptr) << "the cell keeps the package for later reads";
  EXPECT_GE(c.archive->current, 0);
  // Exact equality, because the floats must come through the package unchanged.
  for (int i = 0; i < kit::kArcTableCount; ++i) EXPECT_EQ(c.geodesy->arcs[i], arcs[i]) << i;
  EXPECT_EQ(c.geodesy->arcsRead, 1);

  const kit::Geodesy* g = c.geodesy;
  EXPECT_EQ(g->a, 6378245.0);
  EXPECT_EQ(g->b, 6356863.0);
  // The short pi is part of the expected results: 3.1415926 / 180 = 0.0174532922222, about 3e-10
  // below the value with full pi. The 1e-13 tolerance on the next check is tight enough to tell
  // the two apart.
  EXPECT_EQ(g->pi, 3.1415926);
  EXPECT_NEAR(g->degToRad, 0.0174532922222, 1e-13);
  // The first eccentricity, sqrt(a * a - b * b) / a, from the two axes above.
  EXPECT_NEAR(g->e, 0.0818133698, 1e-10);
  // Given by its bit pattern because the sines are compared exactly. The product and the sine are
  // both taken in float; a step that differs in its last bits, or a sine taken in double, could
  // change the result.
  const float step = std::bit_cast<float>(0x3C8EFA2Eu);
  for (int i : {0, 30, 90}) EXPECT_EQ(g->sines[i], std::sin(static_cast<float>(i) * step)) << i;
}

// Without a usable table the arcs stay zero and the conversions still run.
struct MissingCase {
  const char* name;
  bool writePackage;
  geotest::Entries entries;
  // Whether the directory becomes an entry prefix. That depends on the entry being found, not on
  // its being usable: an empty or short GisJW still extends the directory.
  bool extended;
};

class GeodesyWithoutTable : public ::testing::TestWithParam<MissingCase> {};

TEST_P(GeodesyWithoutTable, KeepsZeroArcs) {
  const MissingCase& m = GetParam();
  test::DeviceRoot root;
  if (m.writePackage) WriteMapPackage(root, "maps", m.entries);
  Created c("\\maps\\", 128);
  ASSERT_NE(c.geodesy, nullptr);
  EXPECT_EQ(c.dir(), m.extended ? "\\maps\\ROAVEL_MAP_A_2.PKG," : "\\maps\\");
  for (float arc : c.geodesy->arcs) EXPECT_EQ(arc, 0.0f);
  // Tells a missing table from a real one. With 0 the arc has to be integrated from the equator:
  // taking the zero entry at 30 degrees as a base for 30.5 would leave only the last half degree,
  // about 55 km.
  EXPECT_EQ(c.geodesy->arcsRead, 0);
  // The arcs come from the integral alone, from the equator (the short pi
  // takes 0.17 m off the quarter meridian).
  for (double lat : {0.5, 30.5, -47.25, 90.0})
    EXPECT_NEAR(kit::Geodesy_MeridianArc(c.geodesy, lat), geotest::ReferenceArc(lat), 0.5) << lat;
  PointF p{};
  EXPECT_EQ(kit::Geo_LonLatToMap(&p, c.geodesy, kRotatedMap, 110.5f, 30.5f), 1);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

// 356 bytes hold 89 floats, one fewer than degrees 0 to 89 need. They are filled with ones so that
// a partial copy would leave non-zero arcs and fail the test.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeodesyWithoutTable,
    ::testing::Values(MissingCase{"NoPackage", false, {}, false},
                      MissingCase{"NoEntry", true, {{"GisJC", std::string(56, '\0')}}, false},
                      MissingCase{"ShortEntry", true, {{"GisJW", std::string(356, '\1')}}, true},
                      MissingCase{"EmptyEntry", true, {{"GisJW", ""}}, true}),
    [](const auto& info) { return info.param.name; });

// The request path and the extended directory stay inside their buffers.
struct DirCase {
  const char* name;
  size_t folderLength;  // the directory is "\<folder>\"
  size_t bufferSize;
  bool extended;
  // Separate from `extended`, since the table can be read through the package even when the
  // directory buffer has no room for the suffix.
  bool tableRead;
};

class GeodesyDataDir : public ::testing::TestWithParam<DirCase> {};

// Two limits are tested. For the directory, folder 106 needs 108 + 19 + 1 = 128 characters and
// just fits, while 107 needs 129, so the directory stays as given. For the request, folder 229
// gives 231 for the directory, 24 for the package name, comma and GisJW, and a NUL: 256. Folder
// 230 passes that, so nothing is read, although the extended directory would need only 252.
TEST_P(GeodesyDataDir, IsComposedWithinItsBuffer) {
  const DirCase& d = GetParam();
  test::DeviceRoot root;
  const std::string folder(d.folderLength, 'd');
  const std::string dir = "\\" + folder + "\\";
  // Each listed folder is shorter than this, so the package is on disk even for PathTooLong, and
  // its unread table is due to the length alone.
  if (d.folderLength < 250)
    WriteMapPackage(root, folder, {{"GisJW", tools::GisJwBytes(tools::KrassovskyArcs())}});
  Created c(dir, d.bufferSize);
  ASSERT_NE(c.geodesy, nullptr);
  EXPECT_EQ(c.dir(), d.extended ? dir + kit::kMapPackageName + "," : dir);
  // Create leaves unread arcs at zero, so one entry away from the equator shows whether the table
  // was loaded.
  EXPECT_EQ(c.geodesy->arcs[45] != 0, d.tableRead);
}

// "\" + folder + "\" takes folder + 2 characters; the suffix 19 more and a NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeodesyDataDir,
    ::testing::Values(DirCase{"SuffixJustFits", 106, 128, true, true},
                      DirCase{"SuffixOneTooMany", 107, 128, false, true},
                      DirCase{"PathJustFits", 229, 256, true, true},
                      DirCase{"PathTooLong", 230, 256, false, false}),
    [](const auto& info) { return info.param.name; });

TEST(GeodesyArc, AgreesWithTheEllipsoidsMeridianArc) {
  KrassovskyGeodesy k;
  // The table holds floats (a unit in the last place is 1 m at 10,000 km).
  for (double lat : {0.0, 0.25, 1.0, 18.3, 30.5, 45.999, 54.0, 60.75, 89.5, 90.0})
    EXPECT_NEAR(kit::Geodesy_MeridianArc(k.get(), lat), geotest::ReferenceArc(lat), 1.0) << lat;
}

// The expectation is a function because it may depend on the geodesy, which exists only once the
// test body runs. Captureless lambdas convert to this pointer type.
struct ArcCase {
  const char* name;
  double latitude;
  double (*expected)(const kit::Geodesy*);
};

class GeodesyArcCases : public ::testing::TestWithParam<ArcCase> {};

TEST_P(GeodesyArcCases, Hold) {
  KrassovskyGeodesy k;
  const ArcCase& c = GetParam();
  double arc = kit::Geodesy_MeridianArc(k.get(), c.latitude);
  double want = c.expected(k.get());
  // NaN compares unequal to itself, so EXPECT_EQ could not confirm a refusal.
  if (std::isnan(want))
    EXPECT_TRUE(std::isnan(arc));
  else
    EXPECT_EQ(arc, want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeodesyArcCases,
    ::testing::Values(
        ArcCase{"SouthIsNegative", -30.5,
                [](const kit::Geodesy* g) { return -kit::Geodesy_MeridianArc(g, 30.5); }},
        ArcCase{"Equator", 0.0, [](const kit::Geodesy*) { return 0.0; }},
        ArcCase{"WholeDegreeIsTheTable", 40.0,
                [](const kit::Geodesy* g) { return static_cast<double>(g->arcs[40]); }},
        // 90 starts from the last whole degree the table holds.
        ArcCase{"NinetyReadsWithinTheTable", 90.0,
                [](const kit::Geodesy* g) {
                  // Exact equality holds only with the same 20 steps that the arc itself uses for
                  // the part beyond the whole degree.
                  return g->arcs[89] + kit::Geodesy_ArcIntegral(g, 20, 89, 90);
                }},
        ArcCase{"SouthPole", -90.0,
                [](const kit::Geodesy* g) { return -kit::Geodesy_MeridianArc(g, 90.0); }},
        ArcCase{"BeyondNinetyRefused", 90.001, [](const kit::Geodesy*) { return kNaN; }},
        ArcCase{"BeyondSouthPoleRefused", -91.0, [](const kit::Geodesy*) { return kNaN; }},
        ArcCase{"NaNRefused", kNaN, [](const kit::Geodesy*) { return kNaN; }},
        ArcCase{"InfinityRefused", kInf, [](const kit::Geodesy*) { return kNaN; }}),
    [](const auto& info) { return info.param.name; });

// The bounds are in degrees and the result is signed: integrating from 20 back to 10 is negative.
// A step count of zero or less gives exactly 0, not NaN.
TEST(GeodesyArc, IntegralOfNoStepsIsZeroAndOfManyStepsTheArc) {
  KrassovskyGeodesy k;
  EXPECT_EQ(kit::Geodesy_ArcIntegral(k.get(), 0, 10, 20), 0.0);
  EXPECT_EQ(kit::Geodesy_ArcIntegral(k.get(), -3, 10, 20), 0.0);
  EXPECT_NEAR(kit::Geodesy_ArcIntegral(k.get(), 200, 10, 20),
              geotest::ReferenceArc(20) - geotest::ReferenceArc(10), 0.5);
  EXPECT_LT(kit::Geodesy_ArcIntegral(k.get(), 20, 20, 10), 0.0);
}

// One turn of 360 is added or taken off: 190 becomes -170, -400 becomes -40, and 540 becomes 180.
// Whole degrees subtract without rounding, so the results can be compared exactly.
TEST(GeodesyForward, WrapsLongitudeDifferencesOnce) {
  KrassovskyGeodesy k;
  struct Wrap {
    double given, same;
  };
  for (Wrap w : {Wrap{190, -170}, Wrap{-190, 170}, Wrap{540, 180}, Wrap{-400, -40}}) {
    double x1, y1, x2, y2;
    ASSERT_EQ(kit::Geodesy_Forward(k.get(), w.given, 40, &x1, &y1), 1);
    ASSERT_EQ(kit::Geodesy_Forward(k.get(), w.same, 40, &x2, &y2), 1);
    EXPECT_EQ(x1, x2) << w.given;
    EXPECT_EQ(y1, y2) << w.given;
  }
}

// The general polyconic formula divides by a factor that is 0 at latitude 0, so the equator needs
// a result of its own. It uses b, not a: at 1.5 degrees the two would differ by about 560 m in x.
TEST(GeodesyForward, OnTheEquatorIsTheSemiMinorAxisTimesTheLongitude) {
  KrassovskyGeodesy k;
  for (double dl : {-3.0, 0.0, 1.5, 12.0}) {
    double x, y;
    ASSERT_EQ(kit::Geodesy_Forward(k.get(), dl, 0.0, &x, &y), 1);
    EXPECT_EQ(x, 6356863.0 * (dl * k.get()->degToRad));
    EXPECT_EQ(y, 0.0);
  }
}

// With no longitude difference the parallel's curvature adds nothing, so y must equal the arc
// exactly.
TEST(GeodesyForward, OnTheCentralMeridianIsTheArc) {
  KrassovskyGeodesy k;
  double x, y;
  ASSERT_EQ(kit::Geodesy_Forward(k.get(), 0, 31.25, &x, &y), 1);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, kit::Geodesy_MeridianArc(k.get(), 31.25));
}

// The radius of the parallel is almost zero at a pole, so even 2 degrees off the central meridian
// y stays within 1 m of the quarter meridian.
TEST(GeodesyForward, PolesAreReadWithinTheTable) {
  KrassovskyGeodesy k;
  for (double lat : {90.0, -90.0}) {
    double x, y;
    ASSERT_EQ(kit::Geodesy_Forward(k.get(), 2, lat, &x, &y), 1);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << lat;
    EXPECT_NEAR(std::fabs(y), geotest::ReferenceArc(90), 1.0) << lat;
  }
}

// Refused inputs write nothing and report failure.
struct Refused {
  const char* name;
  double longitude, latitude;
};

class GeodesyRefuses : public ::testing::TestWithParam<Refused> {};

// The 7 and 8 are markers that a failed call must leave in place. The out-of-range latitudes stay
// out of range when narrowed to float, and NaN and infinity survive the cast, so the float entry
// points meet the same bad input.
TEST_P(GeodesyRefuses, WithoutWriting) {
  KrassovskyGeodesy k;
  const Refused& r = GetParam();
  double x = 7, y = 8;
  EXPECT_EQ(kit::Geodesy_Forward(k.get(), r.longitude, r.latitude, &x, &y), 0);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  PointF p{7, 8};
  EXPECT_EQ(kit::Geo_LonLatToMap(&p, k.get(), kRotatedMap, static_cast<float>(r.longitude),
                                 static_cast<float>(r.latitude)),
            0);
  EXPECT_EQ(kit::Geo_ToMapUnits(&p, k.get(), kRotatedMap, 0, static_cast<float>(r.longitude),
                                static_cast<float>(r.latitude)),
            0);
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 8);
}

INSTANTIATE_TEST_SUITE_P(Cases, GeodesyRefuses,
                         ::testing::Values(Refused{"LatitudeNaN", 1, kNaN},
                                           Refused{"LatitudeAbove90", 1, 90.5},
                                           Refused{"LatitudeBelowMinus90", 1, -95},
                                           Refused{"LatitudeInfinite", 1, -kInf},
                                           Refused{"LongitudeNaN", kNaN, 30},
                                           Refused{"LongitudeInfinite", kInf, 30}),
                         [](const auto& info) { return info.param.name; });

TEST(GeoMapToLonLat, RefusesNonFiniteUnitsAndBadRecords) {
  KrassovskyGeodesy k;
  PointF p{7, 8};
  EXPECT_EQ(kit::Geo_MapToLonLat(&p, k.get(), kRotatedMap, 0, NAN, 1), 0);
  EXPECT_EQ(kit::Geo_MapToLonLat(&p, k.get(), kRotatedMap, 0, 1, INFINITY), 0);
  // Going to map units divides by the scale, so zero is refused in both directions.
  GisJC zeroScale = kRotatedMap;
  zeroScale.metresPerUnit = 0;
  EXPECT_EQ(kit::Geo_MapToLonLat(&p, k.get(), zeroScale, 0, 1, 1), 0);
  EXPECT_EQ(kit::Geo_LonLatToMap(&p, k.get(), zeroScale, 110, 30), 0);
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 8);
}

// Records and tables that pass the checks but cannot give a usable point:
// the conversions fail and write nothing.
TEST(GeoConversions, FailWhenTheResultIsNotFinite) {
  test::DeviceRoot root;
  tools::GisJwTable arcs = tools::KrassovskyArcs();
  // Latitude 30.5 starts from the entry for whole degree 30, so the conversions below read this
  // one. The table still counts as read, because loading does not reject it for its values.
  arcs[30] = std::numeric_limits<float>::quiet_NaN();
  WriteMapPackage(root, "nan", {{"GisJW", tools::GisJwBytes(arcs)}});
  Created nanArcs("\\nan\\", 64);
  ASSERT_EQ(nanArcs.geodesy->arcsRead, 1);
  KrassovskyGeodesy k;
  const GisJC tinyScale{1e-300, 0, 105, 0, 1, 0, 0};
  const GisJC hugeOffsets{1, 0, 105, 0, 1, 1e308, -1e308};
  // At latitude 30.5 the northing is about 3.4e6 m; divided by 1e-40 it is about 3.4e46, past the
  // float limit of about 3.4e38. A finiteness check on the doubles alone would miss it.
  const GisJC floatBeyond{1e-40, 0, 105, 0, 1, 0, 0};  // finite doubles, not floats
  const struct {
    const char* name;
    const kit::Geodesy* geodesy;
    GisJC jc;
  } kCases[] = {
      {"a NaN arc", nanArcs.geodesy, kRotatedMap},
      {"a scale of 1e-300", k.get(), tinyScale},
      {"offsets of 1e308", k.get(), hugeOffsets},
      {"results beyond the float range", k.get(), floatBeyond},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The record itself must pass, so that the failures below come from the result and not from
    // the record check.
    ASSERT_TRUE(kit::GisJC_IsValid(c.jc));
    PointF p{7, 8};
    EXPECT_EQ(kit::Geo_LonLatToMap(&p, c.geodesy, c.jc, 106, 30.5f), 0);
    EXPECT_EQ(kit::Geo_ToMapUnits(&p, c.geodesy, c.jc, 0, 106, 30.5f), 0);
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 8);
  }
  // The inverse of a point of the map, when the bisection reads the NaN arc.
  PointF from{}, p{7, 8};
  // The point is made with the good table, and the last call inverts it with that table too, so
  // the failure in between can only come from the NaN arc.
  ASSERT_EQ(kit::Geo_LonLatToMap(&from, k.get(), kRotatedMap, 106, 30.5f), 1);
  EXPECT_EQ(kit::Geo_MapToLonLat(&p, nanArcs.geodesy, kRotatedMap, 0, from.x, from.y), 0);
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 8);
  ASSERT_EQ(kit::Geo_MapToLonLat(&p, k.get(), kRotatedMap, 0, from.x, from.y), 1);
  EXPECT_NEAR(p.y, 30.5, 1e-4);
}

// Mode 1 means the values are map units already. 99999 is no longitude, yet it passes, so the
// range checks must not apply in this mode. Mode 0 must match the direct conversion exactly.
TEST(GeoMapUnits, CoordinateModeOnePassesValuesUnchanged) {
  KrassovskyGeodesy k;
  PointF p{};
  ASSERT_EQ(kit::Geo_ToMapUnits(&p, k.get(), kRotatedMap, 1, 1234.5f, -77.25f), 1);
  EXPECT_EQ(p.x, 1234.5f);
  EXPECT_EQ(p.y, -77.25f);
  ASSERT_EQ(kit::Geo_MapToLonLat(&p, k.get(), kRotatedMap, 1, 99999.0f, 500.0f), 1);
  EXPECT_EQ(p.x, 99999.0f);
  EXPECT_EQ(p.y, 500.0f);
  PointF converted{};
  ASSERT_EQ(kit::Geo_ToMapUnits(&converted, k.get(), kRotatedMap, 0, 110.0f, 30.0f), 1);
  PointF direct{};
  ASSERT_EQ(kit::Geo_LonLatToMap(&direct, k.get(), kRotatedMap, 110.0f, 30.0f), 1);
  EXPECT_EQ(converted.x, direct.x);
  EXPECT_EQ(converted.y, direct.y);
}

// Undoes the affine step and compares with the plane coordinates, which works because c * c + s *
// s = 1 in each record. The 0.5 m allows for float map units: in kRotatedMap they reach about
// 1.1e7, where neighbouring floats are 1 unit, or 0.1 m, apart.
TEST(GeoMapUnits, AffineStepFollowsTheRecord) {
  KrassovskyGeodesy k;
  for (GisJC jc : {GisJC{1, 0, 105, 0, 1, 0, 0}, GisJC{0.5, 9, 120, 1, 0, -1000, 300},
                   kRotatedMap}) {
    double x, y;
    ASSERT_EQ(kit::Geodesy_Forward(k.get(), 112.0f - jc.centralMeridian, 33.0f, &x, &y), 1);
    PointF p{};
    ASSERT_EQ(kit::Geo_LonLatToMap(&p, k.get(), jc, 112.0f, 33.0f), 1);
    // Rotate back: plane = (s mx - c my, c mx + s my) k + offset.
    double east = (p.x * jc.rotationS - p.y * jc.rotationC) * jc.metresPerUnit + jc.eastOffset;
    double north = (p.x * jc.rotationC + p.y * jc.rotationS) * jc.metresPerUnit + jc.northOffset;
    EXPECT_NEAR(east, x, 0.5);
    EXPECT_NEAR(north, y, 0.5);
  }
}

// The arithmetic has to stay in double and round once to float at the end; dividing by a scale
// already narrowed to float could miss these exact values.
TEST(GeoUnits, ScaleOfOneUnitAndOfItsMetres) {
  for (double k : {0.1, 1.0, 2.5, 0.3333333333333}) {
    GisJC jc{k, 0, 105, 0, 1, 0, 0};
    EXPECT_EQ(kit::Geo_UnitsToMetres(jc, 1.0f), static_cast<float>(k)) << k;
    EXPECT_EQ(kit::Geo_MetresToUnits(jc, static_cast<float>(k)), 1.0f) << k;
    EXPECT_EQ(kit::Geo_MetresToUnits(jc, 1000.0f), static_cast<float>(1000.0 / k)) << k;
  }
}

TEST(GisJC, DecodesTheWritersLittleEndianRecords) {
  std::vector<tools::GisJcRecord> maps = {{0.1, 2, 105, 0.6, 0.8, 150000, 2500000},
                                          {1, -1, 87.5, 1, 0, -3.25, 1e7}};
  std::string bytes = tools::GisJcBytes(maps);
  ASSERT_EQ(bytes.size(), 2u * kit::kGisJcBytes);
  // A record is seven 8-byte fields, 56 bytes, so this is the start of the second one.
  GisJC second = kit::GisJC_Decode(reinterpret_cast<const uint8_t*>(bytes.data()) + 56);
  EXPECT_EQ(second.metresPerUnit, 1);
  EXPECT_EQ(second.unused, -1);
  EXPECT_EQ(second.centralMeridian, 87.5);
  EXPECT_EQ(second.rotationC, 1);
  EXPECT_EQ(second.rotationS, 0);
  EXPECT_EQ(second.eastOffset, -3.25);
  EXPECT_EQ(second.northOffset, 1e7);
  EXPECT_TRUE(kit::GisJC_IsValid(second));
}

// Each bad record differs from the good one in a single field, so each refusal has one cause.
TEST(GisJC, RecordsThatCannotDriveAConversionAreInvalid) {
  GisJC good{0.1, 0, 105, 0.6, 0.8, 0, 0};
  EXPECT_TRUE(kit::GisJC_IsValid(good));
  GisJC bad = good;
  bad.metresPerUnit = -1;
  EXPECT_FALSE(kit::GisJC_IsValid(bad));
  bad = good;
  bad.centralMeridian = kNaN;
  EXPECT_FALSE(kit::GisJC_IsValid(bad));
  bad = good;
  bad.northOffset = kInf;
  EXPECT_FALSE(kit::GisJC_IsValid(bad));
}

}  // namespace

TEST(GeoMapToLonLat, PointsOnTheCentralMeridianInvertInBothHemispheres) {
  // An easting of exactly the offset puts the point on the central meridian,
  // where the two angle estimates are both 0.
  KrassovskyGeodesy k;
  for (float latitude : {30.0f, 0.5f, -12.25f, 61.0f}) {
    // The central meridian is the float 112.3f widened to double, so the difference from the float
    // longitude is exactly 0; a plain 112.3 would leave a few millionths of a degree. With scale 1
    // and no rotation, x is then 0 - (-12000) = 12000.
    GisJC jc{1, 0, static_cast<double>(112.3f), 0, 1, -12000, 0};
    PointF m{};
    ASSERT_EQ(kit::Geo_LonLatToMap(&m, k.get(), jc, 112.3f, latitude), 1);
    ASSERT_EQ(m.x, 12000.0f);
    PointF back{};
    ASSERT_EQ(kit::Geo_MapToLonLat(&back, k.get(), jc, 0, m.x, m.y), 1);
    EXPECT_NEAR(back.x, 112.3f, 1e-6) << latitude;
    EXPECT_NEAR(back.y, latitude, 6e-5) << latitude;  // 1e-6 radians
  }
}
