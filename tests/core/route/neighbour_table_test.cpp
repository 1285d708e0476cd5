// The neighbour-border table: pairing by position within 3 map units, the
// cache file written whole through a temporary file, and files that are
// stale, short, long or name twins that do not exist rebuilt.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/route/neighbour_table.h"
#include "kit/pkg.h"
#include "tests/core/route/cross_map_support.h"
#include "tests/support/test_support.h"

namespace {

using namespace crossmaptest;

tools::ProvinceMap At(const std::string& name, std::vector<tools::MapPoint> points) {
  tools::ProvinceMap pm;
  pm.name = name;
  pm.borders = points;
  const size_t n = points.size();
  pm.matrices = {std::vector<uint16_t>(n * n, 1)};
  return pm;
}

// R1's nodes: (100, 100), (200, 100), (300, 100), (1900, 100);
// R2's: (103, 102.9), (203.01, 100), (300, 100) twice, (1900, 100), R2's box ending at 1500.
PackageSetup TwoMaps() {
  PackageSetup s;
  s.provinceOfMap = {"P", "P"};
  s.files["P"] = File({At("R1", {{100, 100}, {200, 100}, {300, 100}, {1900, 100}}),
                       At("R2", {{103, 102.9f}, {203.01f, 100}, {300, 100}, {300, 101}, {1900, 100}})},
                      {2});
  s.change = [](tools::MapPackage& p) { p.maps[1].box = {0, 0, 1500, 2000}; };
  return s;
}

struct Twin {
  int map, node, twinMap, twinNode;
};

TEST(NeighbourTable, PairsNodesWithinThreeUnits) {
  ClbFixture f(TwoMaps());
  ClbCache* clb = f.clb();
  ASSERT_EQ(Clb_SelectMode(clb, 2), 1);
  NeiBrd_Pair(clb);
  const Twin cases[] = {
      {0, 0, 1, 0},    // 3.0 apart in x, 2.9 in y
      {0, 1, -1, -1},  // 3.01 apart
      {0, 2, 1, 2},    // two within reach: the one on the same point pairs,
      {1, 2, 0, 2},    // one to one,
      {1, 3, -1, -1},  // and the other, 1 unit off, keeps no twin
      {0, 3, -1, -1},  // outside R2's box
      {1, 4, -1, -1},
  };
  for (const Twin& t : cases) {
    SCOPED_TRACE(testing::Message() << "map " << t.map << " node " << t.node);
    EXPECT_EQ(clb->borders[t.map].nodes[t.node].twinMap, t.twinMap);
    EXPECT_EQ(clb->borders[t.map].nodes[t.node].twinNode, t.twinNode);
  }
}

// The cache file: written at the first start, read at the next; what does
// not add up is rebuilt and rewritten.
TEST(NeighbourTable, TheCacheFileIsCheckedWhole) {
  const size_t nodes = 9;
  const size_t size = kNeighbourHeaderBytes + 4 * nodes;
  struct Case {
    const char* name;
    std::function<void(std::string*)> change;
    bool accepted;
  } cases[] = {
      {"the file as written", [](std::string*) {}, true},
      {"another version text", [](std::string* b) { (*b)[0] = 'X'; }, true},
      {"a stale stamp", [](std::string* b) { (*b)[kNeighbourStampAt] ^= 1; }, false},
      {"a pair short", [](std::string* b) { b->resize(b->size() - 4); }, false},
      {"a pair too many", [](std::string* b) { b->append(4, '\xFF'); }, false},
      {"shorter than the header", [](std::string* b) { b->resize(20); }, false},
      {"a twin map beyond the catalogue", [](std::string* b) { (*b)[kNeighbourHeaderBytes] = 7; }, false},
      {"a twin node beyond its map",
       [](std::string* b) {
         (*b)[kNeighbourHeaderBytes] = 1;
         (*b)[kNeighbourHeaderBytes + 1] = 0;
         (*b)[kNeighbourHeaderBytes + 2] = 5;
         (*b)[kNeighbourHeaderBytes + 3] = 0;
       },
       false},
      {"half a twin", [](std::string* b) { (*b)[kNeighbourHeaderBytes + 6] = 0; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClbFixture f(TwoMaps());
    ClbCache* clb = f.clb();
    ASSERT_EQ(Clb_SelectMode(clb, 2), 1);
    const std::string path = f.HostPath(kNeighbourFile);
    EXPECT_EQ(NeiBrd_Load(clb), 0) << "no file yet";
    // The map package is opened by the first read: its stamp is known.
    ASSERT_NE(NeiBrd_Stamp(clb), 0);
    ASSERT_EQ(NeiBrd_Build(clb), 1);
    std::string bytes = test::ReadHostFile(path);
    ASSERT_EQ(bytes.size(), size);
    EXPECT_EQ(std::string(bytes.data(), 11), std::string("VER1.0.0.1", 11));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp")) << "no temporary file is left";
    const BorderNode kept = clb->borders[0].nodes[0];
    c.change(&bytes);
    test::WriteHostFile(path, bytes);
    clb->borders[0].nodes[0].twinMap = -1;
    EXPECT_EQ(NeiBrd_Load(clb), c.accepted ? 1 : 0);
    ASSERT_EQ(NeiBrd_Build(clb), 1);
    EXPECT_EQ(clb->borders[0].nodes[0].twinMap, kept.twinMap) << "the table is whole again";
    EXPECT_EQ(test::ReadHostFile(path).size(), c.accepted ? bytes.size() : size) << "rewritten when rebuilt";
    EXPECT_EQ(NeiBrd_Load(clb), 1);
  }
}

TEST(NeighbourTable, WithoutAnOpenPackageTheFileIsNeverTaken) {
  ClbFixture f(TwoMaps());
  ClbCache* clb = f.clb();
  ASSERT_EQ(Clb_SelectMode(clb, 2), 1);
  ASSERT_EQ(NeiBrd_Build(clb), 1);
  kit::Pkg_Close(f.engine()->archive);
  f.engine()->archive = nullptr;
  EXPECT_EQ(NeiBrd_Stamp(clb), 0);
  EXPECT_EQ(NeiBrd_Load(clb), 0);
}

}  // namespace
