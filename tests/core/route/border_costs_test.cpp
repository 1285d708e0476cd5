// Province border costs: the province list, both file forms, the matrix
// cache and its budget, leg estimates from the link table, and province
// files and catalogues damaged every way the reader checks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "core/route/border_costs.h"
#include "core/route/cross_map_state.h"
#include "core/route/route_engine.h"
#include "tests/core/route/cross_map_support.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/province_writer.h"

namespace {

using namespace crossmaptest;

TEST(BorderCosts, ProvincesInOrderOfFirstAppearance) {
  PackageSetup s;
  s.provinceOfMap = {"B", "A", "B"};
  s.files["A"] = File({ProvinceMapOf("R2", 1, 2, 2)});
  s.files["B"] = File({ProvinceMapOf("R1", 0, 3, 2), ProvinceMapOf("R3", 2, 1, 2)});
  ClbFixture f(s);
  ClbCache* clb = f.clb();
  ASSERT_EQ(Clb_LoadProvinces(clb), 1);
  ASSERT_EQ(clb->provinceCount, 2);
  EXPECT_STREQ(clb->provinces[0].name, "B");
  EXPECT_STREQ(clb->provinces[1].name, "A");
  EXPECT_EQ(clb->borders[0].count, 3);
  EXPECT_EQ(clb->borders[1].count, 2);
  EXPECT_EQ(clb->borders[2].count, 1);
  EXPECT_EQ(clb->borders[2].points[0].x, 200.0f) << "R3's slice starts after R1's nodes";
  EXPECT_EQ(clb->borders[0].province, 0);
  EXPECT_EQ(clb->borders[1].province, 1);
  EXPECT_EQ(clb->budget, 2 * (9 + 4 + 1)) << "all matrices of one mode, below the cap";
}

// Both forms: every cell of every key and map reads back; the second key's
// matrix starts 2 n^2 bytes after the first.
TEST(BorderCosts, MatricesOfBothFormsReadBack) {
  for (const char* version : {"2.0.0.1", "2.0.0.2"}) {
    SCOPED_TRACE(version);
    PackageSetup s;
    s.version = version;
    s.provinceOfMap = {"P", "P"};
    s.files["P"] = File({ProvinceMapOf("R1", 0, 3, 2), ProvinceMapOf("R2", 1, 4, 2)});
    ClbFixture f(s);
    ClbCache* clb = f.clb();
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(Clb_SelectMode(clb, k + 1), 1);
      for (int m = 0; m < 2; ++m) {
        const int n = m == 0 ? 3 : 4;
        for (int a = 0; a < n; ++a)
          for (int b = 0; b < n; ++b)
            ASSERT_EQ(Clb_MatrixCost(clb, k + 1, m, a, b), Value(k, m, a, b)) << k << m << a << b;
      }
    }
    EXPECT_EQ(Clb_MatrixCost(clb, 2, 0, 3, 0), kClbUnreachable) << "a row beyond the map";
    EXPECT_EQ(Clb_MatrixCost(clb, 2, 0, 0, -1), kClbUnreachable) << "a negative column";
    EXPECT_EQ(Clb_MatrixCost(clb, 2, 7, 0, 0), kClbUnreachable) << "a map beyond the catalogue";
  }
}

// A key the province has no matrix for: nothing is loaded and nothing is
// read from a matrix that is not there.
TEST(BorderCosts, AMissingKeyIsUnreachable) {
  PackageSetup s;
  s.provinceOfMap = {"P"};
  s.files["P"] = File({ProvinceMapOf("R1", 0, 3, 2)});
  ClbFixture f(s);
  ClbCache* clb = f.clb();
  ASSERT_EQ(Clb_SelectMode(clb, 5), 1);
  EXPECT_EQ(Clb_MatrixCost(clb, 5, 0, 1, 2), kClbUnreachable);
  EXPECT_EQ(clb->borders[0].matrix, nullptr);
  EXPECT_EQ(clb->held, 0);
  EXPECT_EQ(Clb_SelectMode(clb, -1), 0) << "a negative key";
}

TEST(BorderCosts, TheCacheEvictsTheLeastRecentlyUsed) {
  PackageSetup s;
  s.provinceOfMap = {"P", "P", "P"};
  s.files["P"] = File({ProvinceMapOf("R1", 0, 40, 1), ProvinceMapOf("R2", 1, 40, 1),
                       ProvinceMapOf("R3", 2, 40, 1)},
                      {2});
  ClbFixture f(s);
  ClbCache* clb = f.clb();
  ASSERT_EQ(Clb_SelectMode(clb, 2), 1);
  const int32_t size = 2 * 40 * 40;  // 3,200 bytes; the budget as 4,000,000 to 3,000,000
  clb->budget = size * 4 / 3;
  Clb_MatrixCost(clb, 2, 0, 0, 1);
  Clb_MatrixCost(clb, 2, 1, 0, 1);
  EXPECT_EQ(clb->held, 2 * size) << "the second loads without eviction";
  EXPECT_NE(clb->borders[0].matrix, nullptr);
  Clb_MatrixCost(clb, 2, 2, 0, 1);
  EXPECT_EQ(clb->borders[0].matrix, nullptr) << "the oldest stamp leaves";
  EXPECT_EQ(clb->borders[0].matrixSize, 0);
  EXPECT_NE(clb->borders[1].matrix, nullptr);
  EXPECT_NE(clb->borders[2].matrix, nullptr);
  EXPECT_EQ(clb->held, 2 * size);
  // Budget -1: one matrix at a time.
  clb->budget = -1;
  EXPECT_EQ(Clb_MatrixCost(clb, 2, 0, 2, 3), Value(0, 0, 2, 3));
  EXPECT_EQ(clb->borders[1].matrix, nullptr);
  EXPECT_EQ(clb->borders[2].matrix, nullptr);
  EXPECT_EQ(clb->held, size);
  Clb_Release(clb);
  EXPECT_EQ(clb->held, 0);
  EXPECT_EQ(clb->borders[0].matrix, nullptr);
}

std::string Plain(const tools::ProvinceFile& f) { return tools::ProvinceBytes(f, false); }
void PutI32(std::string* b, size_t at, int32_t v) { std::memcpy(b->data() + at, &v, 4); }

// Damaged province files: the province keeps no border nodes, a matrix that
// cannot be read answers "unreachable", nothing is read out of bounds.
TEST(BorderCosts, DamagedProvinceFilesKeepNoBorderNodes) {
  const tools::ProvinceFile good = File({ProvinceMapOf("R1", 0, 3, 2)});
  const size_t m = 1;
  const size_t counts = 4 + 12 * m, block = 4 + 16 * m, keyCount = block + 40;
  struct Case {
    const char* name;
    std::function<void(std::string*)> damage;
    bool keepsNodes;
  } cases[] = {
      {"an intact file", [](std::string*) {}, true},
      {"more than 16 keys", [&](std::string* b) { PutI32(b, keyCount, 17); }, false},
      {"a negative key count", [&](std::string* b) { PutI32(b, keyCount, -1); }, false},
      {"no maps", [](std::string* b) { PutI32(b, 0, 0); }, false},
      {"more maps than the file holds", [](std::string* b) { PutI32(b, 0, 0x10000000); }, false},
      {"a negative border count", [&](std::string* b) { PutI32(b, counts, -3); }, false},
      {"a border count whose n squared passes the file", [&](std::string* b) { PutI32(b, counts, 30000); }, false},
      {"a file cut in its matrices", [](std::string* b) { b->resize(b->size() - 2); }, false},
      {"a file cut in its block", [&](std::string* b) { b->resize(block + 20); }, false},
      {"a map name without its terminator", [](std::string* b) { std::memset(b->data() + 4, 'R', 12); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PackageSetup s;
    s.version = "2.0.0.1";
    s.provinceOfMap = {"P"};
    std::string bytes = Plain(good);
    c.damage(&bytes);
    s.overrides["pv_P.clb"] = bytes;
    s.files["P"] = good;
    ClbFixture f(s);
    ClbCache* clb = f.clb();
    Clb_SelectMode(clb, 2);
    EXPECT_EQ(clb->borders[0].count, c.keepsNodes ? 3 : 0);
    const float v = Clb_MatrixCost(clb, 2, 0, 1, 2);
    EXPECT_EQ(v, c.keepsNodes ? Value(1, 0, 1, 2) : kClbUnreachable);
  }
}

TEST(BorderCosts, PackedMatrixOffsetsAreChecked) {
  PackageSetup s;
  s.provinceOfMap = {"P"};
  const tools::ProvinceFile good = File({ProvinceMapOf("R1", 0, 3, 2)});
  std::string bytes = tools::ProvinceBytes(good, true);
  uint32_t table;
  std::memcpy(&table, bytes.data() + 16, 4);
  PutI32(&bytes, table + 4, static_cast<int32_t>(bytes.size()) + 100);  // key 2's matrix
  s.overrides["pv_P.clb"] = bytes;
  s.files["P"] = good;
  ClbFixture f(s);
  ClbCache* clb = f.clb();
  ASSERT_EQ(Clb_SelectMode(clb, 1), 1);
  EXPECT_EQ(Clb_MatrixCost(clb, 1, 0, 1, 2), Value(0, 0, 1, 2));
  ASSERT_EQ(Clb_SelectMode(clb, 2), 1);
  EXPECT_EQ(Clb_MatrixCost(clb, 2, 0, 1, 2), kClbUnreachable);
  EXPECT_EQ(clb->borders[0].matrix, nullptr);
}

// Province names that could name something else than a member of the
// package, or run past their field, name no province.
TEST(BorderCosts, ProvinceNamesThatCannotNameAMemberAreSkipped) {
  EXPECT_THROW(tools::ProvinceMemberName("../x"), std::invalid_argument);
  EXPECT_THROW(tools::ProvinceMemberName("a,b"), std::invalid_argument);
  EXPECT_THROW(tools::ProvinceMemberName("a/b"), std::invalid_argument);
  EXPECT_THROW(tools::ProvinceMemberName(""), std::invalid_argument);
  EXPECT_EQ(tools::ProvinceMemberName("row1"), "pv_row1.clb");
  const struct {
    const char* name;
    std::string text;  // the 32 bytes from byte 21
    int provinces;
  } cases[] = {
      {"a plain name", std::string("P") + std::string(31, '\0'), 1},
      {"no terminator within 32 bytes", std::string(32, 'P'), 0},
      {"a parent folder", std::string("..\\P") + std::string(28, '\0'), 0},
      {"a comma", std::string("P,x") + std::string(29, '\0'), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PackageSetup s;
    s.provinceOfMap = {""};
    s.files["P"] = File({ProvinceMapOf("R1", 0, 3, 2)});
    s.change = [&](tools::MapPackage& p) {
      std::string base = tools::GisBaseBytes(p.maps);
      std::memcpy(base.data() + 21, c.text.data(), 32);
      s.overrides["GisBase"] = base;
    };
    // `change` fills the override before the package is written.
    ClbFixture f(s);
    ASSERT_EQ(Clb_LoadProvinces(f.clb()), 1);
    EXPECT_EQ(f.clb()->provinceCount, c.provinces);
  }
}

tools::LinkTable Links(int n, std::vector<int32_t> keys) {
  tools::LinkTable l;
  l.keys = keys;
  for (int i = 0; i < n; ++i) l.borders.push_back({float(i), 0});
  for (size_t k = 0; k < keys.size(); ++k) {
    std::vector<uint16_t> len, time;
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) {
        len.push_back(static_cast<uint16_t>(100 * (k + 1) + 10 * a + b));
        time.push_back(static_cast<uint16_t>(3600 * 36 / 10 * (k + 1)));  // k + 1 hours
      }
    l.lengths.push_back(len);
    l.times.push_back(time);
  }
  return l;
}

// Leg estimates: length from the length table (the key's matrix for key 1
// packed), time in hours; a key the map lacks uses key 2's tables.
TEST(BorderCosts, LegEstimatesFromTheLinkTable) {
  for (const char* version : {"2.0.0.1", "2.0.0.2"}) {
    SCOPED_TRACE(version);
    PackageSetup s;
    s.version = version;
    s.provinceOfMap = {"P"};
    s.files["P"] = File({ProvinceMapOf("R1", 0, 3, 3)}, {1, 2, 4});
    s.change = [](tools::MapPackage& p) {
      p.maps[0].links = std::make_shared<tools::LinkTable>(Links(3, {1, 2, 4}));
    };
    ClbFixture f(s);
    ClbCache* clb = f.clb();
    ASSERT_EQ(Clb_SelectMode(clb, 2), 1);
    float hours = 0, metres = 0;
    ASSERT_EQ(Leg_Estimate(clb, 2, 0, 1, 2, &hours, &metres), 1);
    EXPECT_FLOAT_EQ(metres, (200 + 12) * 10.0f);
    // Packed, key 2's time is its matrix value (seconds x time divisor).
    const float key2Hours = std::string(version) == "2.0.0.2" ? Value(1, 0, 1, 2) / (3.6f * 3600) : 2.0f;
    EXPECT_NEAR(hours, key2Hours, 1e-3f);
    ASSERT_EQ(Leg_Estimate(clb, 4, 0, 2, 0, &hours, &metres), 1);
    EXPECT_FLOAT_EQ(metres, (300 + 20) * 10.0f);
    EXPECT_NEAR(hours, 3.0f, 1e-3f);
    ASSERT_EQ(Leg_Estimate(clb, 6, 0, 1, 2, &hours, &metres), 1) << "key 6 falls back to key 2";
    EXPECT_FLOAT_EQ(metres, (200 + 12) * 10.0f);
    EXPECT_EQ(Leg_Estimate(clb, 2, 0, -1, 2, &hours, &metres), 0) << "no entry node";
    EXPECT_EQ(Leg_Estimate(clb, 2, 0, 1, 3, &hours, &metres), 0) << "an exit beyond the map";
  }
}

// Three border nodes: two 1,000 m apart and one 1,000 m above the first
// (the fixture's maps have 1 m a map unit): what a cell can hold is at
// least half the straight line less a unit, as a length (key 1, 10 m a
// unit) or as the time at the fastest a route can cost (key 2, 3.6 s x the
// time divisor a unit at 510 km/h).
tools::ProvinceMap FarApart(const std::vector<std::vector<uint16_t>>& matrices) {
  tools::ProvinceMap pm;
  pm.name = "R1";
  pm.borders = {{0, 50}, {1000, 50}, {0, 1050}};
  pm.matrices = matrices;
  return pm;
}

// A cost far below the straight line between its nodes cannot be true (a
// damaged file): it reads as unreachable, in both forms.
TEST(BorderCosts, ACostFarBelowTheStraightLineBetweenItsNodesReadsAsUnreachable) {
  constexpr uint16_t X = 65535;
  // Key 1: 1,000 m needs 49, the diagonal 1,414 m 69.7. Key 2: 1,000 m
  // needs 11.7, 1,414 m 16.9.
  const std::vector<uint16_t> key1 = {0, 150, 48, 40, 0, X, 50, 69, 0};
  const std::vector<uint16_t> key2 = {0, 30, 11, 5, 0, 40, 12, 16, 0};
  const std::vector<uint16_t> read1 = {0, 150, X, X, 0, X, 50, X, 0};
  const std::vector<uint16_t> read2 = {0, 30, X, X, 0, 40, 12, X, 0};
  for (const char* version : {"2.0.0.1", "2.0.0.2"}) {
    SCOPED_TRACE(version);
    PackageSetup s;
    s.version = version;
    s.provinceOfMap = {"P"};
    s.files["P"] = File({FarApart({key1, key2})});
    ClbFixture f(s);
    ClbCache* clb = f.clb();
    for (int k = 1; k <= 2; ++k) {
      ASSERT_EQ(Clb_SelectMode(clb, k), 1);
      EXPECT_FLOAT_EQ(clb->borders[0].metresPerUnit, 1.0f) << "the map's scale from GisJC";
      const std::vector<uint16_t>& read = k == 1 ? read1 : read2;
      for (int c = 0; c < 9; ++c)
        EXPECT_EQ(Clb_MatrixCost(clb, k, 0, c / 3, c % 3), read[c]) << "key " << k << " cell " << c;
    }
    EXPECT_EQ(clb->refusedCosts, 6);
  }
}

// A leg through a map has no estimate from an unreachable cell, nor one
// shorter than half the line between its nodes.
TEST(BorderCosts, ALegEstimateFromAnUnreachableCellOrShorterThanItsLineIsNone) {
  constexpr uint16_t X = 65535;
  for (const char* version : {"2.0.0.1", "2.0.0.2"}) {
    SCOPED_TRACE(version);
    PackageSetup s;
    s.version = version;
    s.provinceOfMap = {"P"};
    // The matrices give the packed form's key-2 times (the cell for 2 -> 1
    // unreachable); the link table the lengths and the plain form's times.
    const std::vector<uint16_t> times = {0, 900, 900, 900, 0, 900, 900, X, 0};
    s.files["P"] = File({FarApart({std::vector<uint16_t>(9, 5000), times})});
    s.change = [&](tools::MapPackage& p) {
      tools::LinkTable l;
      l.keys = {1, 2};
      l.borders = {{0, 50}, {1000, 50}, {0, 1050}};
      const std::vector<uint16_t> lengths = {0, X, 40, 110, 0, 200, 150, 150, 0};
      l.lengths = {lengths, lengths};
      l.times = {times, times};
      p.maps[0].links = std::make_shared<tools::LinkTable>(l);
    };
    ClbFixture f(s);
    ClbCache* clb = f.clb();
    ASSERT_EQ(Clb_SelectMode(clb, 2), 1);
    struct Case {
      int entry, exit;
      int32_t result;
      float metres;
      const char* why;
    } cases[] = {
        {0, 1, 0, 0, "an unreachable length"},
        {0, 2, 0, 0, "400 m for 1,000 m of straight line"},
        {1, 0, 1, 1100, "1,100 m for 1,000 m"},
        {2, 1, 0, 0, "an unreachable time"},
        {1, 2, 1, 2000, "2,000 m for 1,414 m"},
    };
    for (const Case& c : cases) {
      float hours = -1, metres = -1;
      EXPECT_EQ(Leg_Estimate(clb, 2, 0, c.entry, c.exit, &hours, &metres), c.result) << c.why;
      if (c.result) {
        EXPECT_FLOAT_EQ(metres, c.metres) << c.why;
        EXPECT_NEAR(hours, 900 / (3.6f * 3600), 1e-5f) << c.why;
      }
    }
  }
}

TEST(BorderCosts, NoGisBaseNoProvinces) {
  PackageSetup s;
  s.provinceOfMap = {"P"};
  s.overrides["GisBase"] = std::nullopt;
  ClbFixture f(s);
  EXPECT_EQ(Clb_SelectMode(f.clb(), 2), 0);
  EXPECT_EQ(f.clb()->provinceCount, 0);
}

}  // namespace
