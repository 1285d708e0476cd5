// Speed cameras compiled from a small extract written here into the camera
// package, in both table forms, and the demo city's cameras, read back by
// the navigator's own camera loader.
#include "tools/mapmake/speed_cameras.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "core/guide/speed_camera.h"
#include "kit/le_bytes.h"
#include "kit/pkg.h"
#include "tests/support/test_support.h"
#include "tools/lib/camera_table.h"
#include "tools/mapmake/demo_city.h"
#include "tools/mapmake/osm_compiler.h"

namespace {

// Without tags the node closes itself; with them they become its children. Ten significant digits,
// over the stream's default six, keep the coordinates from being shortened on their way into the
// text.
std::string Node(int id, double lon, double lat, const std::string& tags = "") {
  std::ostringstream s;
  s.precision(10);
  s << "<node id=\"" << id << "\" version=\"1\" lat=\"" << lat << "\" lon=\"" << lon << "\""
    << (tags.empty() ? "/>" : ">" + tags + "</node>") << "\n";
  return s.str();
}
std::string Tag(const std::string& k, const std::string& v) {
  return "<tag k=\"" + k + "\" v=\"" + v + "\"/>";
}

// A road running north-east through nodes 1-3; cameras on it (node 2: a
// limit, no direction; node 3: "forward") and beside it (node 10 "NE", node
// 11 "backward" off the road, node 12 "both" off the road with no limit).
std::string Extract() {
  // The nodes come before the way that refers to them. Nodes 10 to 12 are in no way's list, so a
  // direction told relative to a road has nothing to go by there, while a compass point still
  // does.
  std::string x = "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n";
  const std::string camera = Tag("highway", "speed_camera");
  x += Node(1, 1.500, 42.500);
  x += Node(2, 1.501, 42.501, camera + Tag("maxspeed", "60"));
  x += Node(3, 1.502, 42.502, camera + Tag("maxspeed", "50 mph") + Tag("direction", "forward"));
  x += Node(4, 1.503, 42.503);
  x += Node(10, 1.5005, 42.501, camera + Tag("maxspeed", "80") + Tag("direction", "NE"));
  x += Node(11, 1.5005, 42.502, camera + Tag("maxspeed", "80") + Tag("direction", "backward"));
  x += Node(12, 1.5005, 42.503, camera + Tag("direction", "both"));
  x += "<way id=\"100\" version=\"1\"><nd ref=\"1\"/><nd ref=\"2\"/><nd ref=\"3\"/><nd ref=\"4\"/>" +
       Tag("highway", "primary") + Tag("name", "Carretera") + "</way>\n";
  return x + "</osm>\n";
}

// The tables of a camera package by entry name.
std::map<std::string, std::string> Tables(const test::DeviceRoot& root) {
  std::map<std::string, std::string> tables;
  // The name is a device path, which finds the package that a test wrote through its DeviceRoot's
  // Host(), so that root must still be alive here.
  kit::PkgArchive* a = kit::Pkg_Open(nullptr, "\\ROAVEL_PLM_A_2.PKG,none", "rb");
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this function
  // returns a map. The loop therefore tests the pointer itself.
  EXPECT_NE(a, nullptr);
  for (int32_t i = 0; a && i < a->entryCount; ++i) {
    std::string bytes(a->entries[i].size, '\0');
    EXPECT_EQ(kit::Pkg_Read(a, nullptr, i, bytes.data(), static_cast<int32_t>(bytes.size())),
              static_cast<int32_t>(bytes.size()));
    tables[a->entries[i].name] = bytes;
  }
  kit::Pkg_Close(a);
  (void)root;
  return tables;
}

// Degrees are brought into 0 to 360: -90 + 360 = 270 and 400 - 360 = 40. Compass points go in
// steps of 22.5 clockwise from north, so SSW, the ninth, is 202.5. Whatever is no direction gives
// -1, a number with letters after it and "nan" among them.
TEST(CameraDirections, DegreesAndCompassPointsAreDirectionsTheRestIsNot) {
  struct Case {
    const char* value;
    double degrees;
  } cases[] = {{"45", 45}, {"NE", 45}, {"SSW", 202.5}, {"-90", 270}, {"400", 40},
               {"forward", -1}, {"both", -1}, {"", -1}, {"12abc", -1}, {"nan", -1}};
  for (const Case& c : cases) EXPECT_EQ(mapmake::CameraDirection(c.value), c.degrees) << c.value;
}

class CompiledCameras : public ::testing::Test {
 protected:
  mapmake::CompileReport Compile(mapmake::CameraForm form) {
    test::WriteHostFile(root_.Host("x.osm"), Extract());
    mapmake::CompileOptions o;
    o.input = root_.Host("x.osm");
    o.output = root_.Host("x.pkg");
    // This must be the name that Tables() opens, or the package would be written but not found.
    o.cameraOutput = root_.Host("ROAVEL_PLM_A_2.PKG");
    o.cameraForm = form;
    o.pinyin = false;
    return mapmake::CompileOsm(o);
  }
  test::DeviceRoot root_;
};

TEST_F(CompiledCameras, TheOlderFormHoldsMapUnitsLimitsAndTheDirectionsWatched) {
  // Nodes 2, 3, 10 and 11 carry a maxspeed, which makes four limited. Node 2 takes the road's
  // direction, node 3 the same through "forward", and node 10 its own. Nodes 11 and 12 are left
  // undirected.
  const mapmake::CompileReport r = Compile(mapmake::CameraForm::Older);
  EXPECT_EQ(r.cameras.cameras, 5);
  EXPECT_EQ(r.cameras.limited, 4);
  EXPECT_EQ(r.cameras.directed, 3) << "two on the road, one by its compass point";
  EXPECT_EQ(r.cameras.undirected, 2);
  EXPECT_EQ(r.cameras.outside, 0);
  const auto tables = Tables(root_);
  ASSERT_EQ(tables.size(), 1u) << "one region map";
  const auto& [name, table] = *tables.begin();
  EXPECT_EQ(name.substr(name.size() - 4), ".plm");
  ASSERT_EQ(table.size(), 5u * 48);
  // Taken from the compile's own report, so that the expected positions come out in the same map
  // units as the records.
  const mapmake::MapProjection projection(r.projection);
  // In the order of the extract's nodes: 2, 3, 10, 11, 12. Each step of the road is 0.001 degrees
  // east and north; at latitude 42.5 the step east is only cos 42.5 = 0.74 of the step north, so
  // the bearing is atan 0.74, about 36 degrees and not 45. 50 mph is 80.5 km/h, kept as 80. Node
  // 11 counts as limited in the report, yet its record holds 0.
  struct Expect {
    double lon, lat;
    int limit, direction, ways;
  } expected[] = {
      {1.501, 42.501, 60, 36, 1},   // on the road, both ways along it (north-east, 36 degrees here)
      {1.502, 42.502, 80, 36, 0},   // forward along the road; 50 mph
      {1.5005, 42.501, 80, 45, 0},  // NE
      {1.5005, 42.502, 0, 0, 0},    // backward, but on no road: no limit, no direction
      {1.5005, 42.503, 0, 0, 0},
  };
  // Records are 48 bytes with no header before them: the limit in byte 10, the ways in byte 11, a
  // little-endian 16-bit direction at 12, and the position as two 32-bit floats at 36 and 40.
  for (size_t i = 0; i < 5; ++i) {
    const auto* rec = reinterpret_cast<const uint8_t*>(table.data()) + 48 * i;
    const mapmake::PlanePoint p = projection.Forward({expected[i].lon, expected[i].lat});
    EXPECT_EQ(rec[10], expected[i].limit) << i;
    EXPECT_EQ(rec[11], expected[i].ways) << i;
    EXPECT_NEAR(static_cast<int16_t>(kit::LoadLeU16(rec + 12)), expected[i].direction, 1) << i;
    EXPECT_NEAR(kit::LoadLeF32(rec + 36), p.x, 0.01) << i;
    EXPECT_NEAR(kit::LoadLeF32(rec + 40), p.y, 0.01) << i;
  }
}

TEST_F(CompiledCameras, TheVersionedFormHoldsEveryCameraByLongitudeAndLatitude) {
  const mapmake::CompileReport r = Compile(mapmake::CameraForm::Versioned);
  EXPECT_EQ(r.cameras.cameras, 5);
  // Held in a local, since the reference to the table below points into this map.
  const auto tables = Tables(root_);
  ASSERT_EQ(tables.size(), 1u);
  const std::string& table = tables.begin()->second;
  // Eight characters of version, then 12 bytes for each camera: 8 + 5 * 12 = 68. Longitude and
  // latitude are floats at 4 and 8 of a record, in degrees, with no projection applied.
  ASSERT_EQ(table.size(), 8u + 5 * 12);
  EXPECT_EQ(table.substr(0, 8), "ver02001");
  const auto* rec = reinterpret_cast<const uint8_t*>(table.data()) + 8;
  EXPECT_EQ(rec[0], 1);
  EXPECT_FLOAT_EQ(kit::LoadLeF32(rec + 4), 1.501f);
  EXPECT_FLOAT_EQ(kit::LoadLeF32(rec + 8), 42.501f);
}

// The demo city's tables, read by the navigator's loader.
bool DemoToMap(void*, float lon, float lat, float* x, float* y) {
  // Made once, at the first call, and shared by later ones. It ties the demo centre's longitude
  // and latitude to its map coordinates; without the same anchor the loaded cameras would not land
  // on the positions in the demo list.
  static const mapmake::MapProjection projection = mapmake::MapProjection::Anchored(
      {mapmake::kDemoCentreLon, mapmake::kDemoCentreLat},
      {mapmake::kDemoCentreX, mapmake::kDemoCentreY}, 1.0);
  const mapmake::PlanePoint p = projection.Forward({lon, lat});
  *x = static_cast<float>(p.x);
  *y = static_cast<float>(p.y);
  return true;
}

TEST(DemoCityCameras, BothRegionMapsHaveTheirCamerasInTheirOwnForm) {
  test::DeviceRoot root;
  // The package has to be in place before Camera_Load looks for it.
  test::WriteHostFile(root.Host("ROAVEL_PLM_A_2.PKG"),
                      tools::CameraPackage(mapmake::DemoCityCameras()));
  guide::CameraState* s = guide::Camera_Create(nullptr);
  const guide::CameraMap map{DemoToMap, nullptr, 1.0f};
  ASSERT_EQ(guide::Camera_Load(s, 1, "\\", "00000002", map), 1);
  ASSERT_EQ(s->cameraCount, 3);
  ASSERT_NE(s->oldTable, nullptr);
  EXPECT_EQ(s->oldTable[0].limit, 100);
  EXPECT_EQ(s->oldTable[0].direction, 90);
  EXPECT_EQ(s->oldTable[2].ways, guide::kCameraBothWays);
  // The same state is loaded again for the second region. Its cameras arrive in tableA, where the
  // first region's came in oldTable, and the count is now 2.
  ASSERT_EQ(guide::Camera_Load(s, 2, "\\", "00000003", map), 1);
  ASSERT_EQ(s->cameraCount, 2);
  ASSERT_NE(s->tableA, nullptr);
  for (int i = 0; i < 2; ++i) {
    // The demo list holds the first region's three cameras first, so the second region's start at
    // index 3.
    const mapmake::DemoCamera& c = mapmake::DemoCameraList()[3 + i];
    EXPECT_EQ(s->tableA[i].type, c.type);
    // Going through degrees and back is inexact, hence a tolerance of 5 map units.
    EXPECT_NEAR(s->tableA[i].x, c.x, 5.0) << "back to map units through longitude and latitude";
    EXPECT_NEAR(s->tableA[i].y, c.y, 5.0);
  }
  guide::Camera_Destroy(s);
}

}  // namespace
