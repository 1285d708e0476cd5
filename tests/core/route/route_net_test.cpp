// Reading the routing network: both file forms give back what the writer
// was given; working regions keep and share their arrays as the format's
// users expect; and every count, offset and index the file gives is checked,
// so that a damaged network gives no route and says why, never a crash.
#include "core/route/route_net.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/map/mem_pool.h"
#include "core/route/route_engine.h"
#include "core/route/route_plan.h"
#include "core/route/stretch_cache.h"
#include "kit/le_bytes.h"
#include "tests/core/route/route_test_support.h"
#include "tools/lib/map_member_writer.h"
#include "tools/lib/map_package_writer.h"

namespace {

using routetest::Leg;
using routetest::RouteFixture;
using tools::RouteNetRec;

// Each version's city is built once and kept for the whole run. Elements of a std::map stay where
// they are, so the references handed out remain good when another version is added. The mode keys
// are 1 and 2 in that order, which is why the tests find mode 2's matrices at index 1.
const tools::GridCity& City(const std::string& version) {
  static std::map<std::string, tools::GridCity> cities;
  auto it = cities.find(version);
  if (it != cities.end()) return it->second;
  tools::GridCityOptions o;
  o.columns = o.rows = 16;
  o.modeKeys = {1, 2};
  o.version = version;
  return cities.emplace(version, tools::MakeGridCity(o)).first->second;
}

// The city's package with its network changed.
tools::MapPackage WithNet(const std::string& version, const std::function<void(RouteNetRec&)>& change) {
  tools::MapPackage p = City(version).package;
  // Copying the package only shares the routing record. The change needs a copy of the record
  // itself, or it would reach the cached city and every later test that uses it.
  auto net = std::make_shared<RouteNetRec>(*p.maps[0].routing);
  change(*net);
  p.maps[0].routing = net;
  return p;
}

// The package's bytes with its map member's bytes changed; `patch` gets the
// member and the offset of its routing table.
std::string Patched(const tools::MapPackage& p,
                    const std::function<void(std::string&, size_t)>& patch) {
  std::string member = tools::MapMemberBytes(p.maps[0], p.packed());
  // The word at byte 8 of the member is the routing table's offset from the member's start.
  const size_t table = kit::LoadLeU32(reinterpret_cast<const uint8_t*>(member.data()) + 8);
  patch(member, table);
  // The patched bytes take the place of the member of that name, so the damage is in what the
  // reader gets and not in the model.
  return tools::MapPackageBytes(p, {{p.maps[0].name + ".mhw", member}});
}

// Overwrites four bytes in place. Nothing moves, so offsets worked out before a patch still hold
// after it.
void PutI32(std::string& bytes, size_t at, int32_t v) {
  kit::StoreLeU32(reinterpret_cast<uint8_t*>(bytes.data()) + at, static_cast<uint32_t>(v));
}
int32_t GetI32(const std::string& bytes, size_t at) {
  return kit::LoadLeI32(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}

// Where the header and the region records lie in a routing table.
struct Layout {
  size_t header;   // n
  size_t modes;    // m
  size_t regions;  // N, then the records
};
// Finds the parts by the counts stored in the bytes, so it has to run before a patch changes one
// of those counts. With n = 3 the mode count lies 4 + 24 + 8 = 36 bytes after the header, and with
// m = 2 the regions follow 4 + 8 = 12 bytes later.
Layout LayoutOf(const std::string& member, size_t table, bool packed) {
  // The packed table starts with the header's offset, counted from the member's start; the plain
  // table starts with the header itself.
  const size_t header = packed ? static_cast<size_t>(GetI32(member, table)) : table;
  const int32_t n = GetI32(member, header);
  const size_t modes = header + 4 + 8 * static_cast<size_t>(n) + 8;
  const int32_t m = GetI32(member, modes);
  return {header, modes, modes + 4 + 4 * static_cast<size_t>(m)};
}
// Records are 100 bytes each and follow the 4-byte count, numbered from region 0. The first border
// of region 2, at offset 32, is thus 4 + 200 + 32 = 236 bytes after the count.
size_t RegionField(const Layout& l, int region, int offset) {
  return l.regions + 4 + 100 * static_cast<size_t>(region) + static_cast<size_t>(offset);
}

// The decoded regions against the writer's model.
void ExpectRegionsAsWritten(const RouteNetRec& written, const RouteNetRec& decoded, const RouteNetwork& net) {
  // Border nodes are numbered through the whole map: each region's first border is the sum of the
  // border counts before it, and the final sum is the network's total.
  int32_t borders = 0;
  for (size_t r = 0; r < written.regions.size(); ++r) {
    const auto& w = written.regions[r];
    const auto& d = decoded.regions[r];
    EXPECT_EQ(net.regions[r].firstBorder, borders);
    borders += static_cast<int32_t>(w.borders.size());
    // The sizes are asserted before the loops index both sides. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(d.nodes.size(), w.nodes.size()) << "region " << r;
    ASSERT_EQ(d.borders.size(), w.borders.size()) << "region " << r;
    for (size_t k = 0; k < w.nodes.size(); ++k) {
      EXPECT_EQ(d.nodes[k].at.x, w.nodes[k].at.x);
      EXPECT_EQ(d.nodes[k].at.y, w.nodes[k].at.y);
      EXPECT_EQ(d.nodes[k].next, w.nodes[k].next);
      EXPECT_EQ(d.nodes[k].ban, w.nodes[k].ban);
      EXPECT_EQ(d.nodes[k].length, w.nodes[k].length);
      EXPECT_EQ(d.nodes[k].speed, w.nodes[k].speed);
      EXPECT_EQ(d.nodes[k].road, w.nodes[k].road);
    }
    for (size_t i = 0; i < w.borders.size(); ++i) {
      EXPECT_EQ(d.borders[i].twin, w.borders[i].twin);
      EXPECT_EQ(d.borders[i].neighbourRegion, w.borders[i].neighbourRegion);
    }
    ASSERT_EQ(d.junctions.size(), w.junctions.size());
    for (size_t j = 0; j < w.junctions.size(); ++j) {
      EXPECT_EQ(d.junctions[j].arm, w.junctions[j].arm);
      EXPECT_EQ(d.junctions[j].members, w.junctions[j].members);
      EXPECT_EQ(d.junctions[j].memberSlot, w.junctions[j].memberSlot);
    }
    EXPECT_EQ(d.nodeRestrictions, w.nodeRestrictions) << "region " << r;
  }
  EXPECT_EQ(net.totalBorders, borders);
}

class RouteNetForms : public ::testing::TestWithParam<std::string> {};

TEST_P(RouteNetForms, TheNetworkReadsBackAsItWasWritten) {
  const tools::GridCity& city = City(GetParam());
  const RouteNetRec& written = *city.package.maps[0].routing;
  RouteFixture f(city.package);
  const RouteNetwork* net = RouteNet_Of(f.map());
  ASSERT_TRUE(net && net->loaded) << RouteNet_Failure(f.map());
  EXPECT_EQ(net->header.classCount, static_cast<int32_t>(written.classCodes.size()));
  EXPECT_EQ(net->header.classCodes[0], written.classCodes[0]);
  EXPECT_EQ(net->header.classSpeeds[1], written.classSpeeds[1]);
  EXPECT_EQ(net->header.modeCount, 2);
  EXPECT_EQ(net->header.modeKeys[1], 2);
  // Regions are numbered from 0, so the highest is one less than their number.
  EXPECT_EQ(net->highestRegion, static_cast<int32_t>(written.regions.size()) - 1);
  // Opening the map reads the network's header but makes no region a working one.
  EXPECT_EQ(f.map()->routing.regions[0], -1);
  const RouteNetRec decoded = f.Decoded();
  ExpectRegionsAsWritten(written, decoded, *net);
  // Every region loaded again reads as written, from the stretches decoded
  // the first time (the packed form's).
  const int64_t decodes = StretchCache_Decodes(net->stretches);
  // The plain form has nothing to decode, so its count must stay 0.
  EXPECT_EQ(decodes > 0, GetParam() == "2.0.0.2");
  const RouteNetRec again = f.Decoded();
  EXPECT_EQ(StretchCache_Decodes(net->stretches), decodes);
  ExpectRegionsAsWritten(written, again, *net);
}

TEST_P(RouteNetForms, TheMatricesOfAModeReadAsWritten) {
  const tools::GridCity& city = City(GetParam());
  const RouteNetRec& written = *city.package.maps[0].routing;
  RouteFixture f(city.package);
  // Returns 1 when the matrices were read from the map; 2, in the tests below, means that they
  // were computed.
  ASSERT_EQ(RouteNet_PrepareMode(f.map(), 2), 1);
  EXPECT_EQ(RouteNet_PrepareMode(f.map(), 1), -1);  // a mode is held
  // The writer keeps a mode's matrices in one array, region after region, each b * b values in
  // rows. With b = 3, row 2 and column 1 of a region is at + 7.
  size_t at = 0;
  for (int32_t r = 0; r <= RouteNet_Of(f.map())->highestRegion; ++r) {
    const int32_t b = RouteNet_Region(f.map(), r)->borderCount;
    for (int32_t j = 0; j < b; ++j) {
      const uint16_t* row = RouteNet_MatrixRow(f.map(), r, j);
      ASSERT_NE(row, nullptr);
      for (int32_t k = 0; k < b; ++k) EXPECT_EQ(row[k], written.matrices[1][at + j * b + k]);
    }
    at += static_cast<size_t>(b) * b;
  }
  // A row beyond the region's borders gives null, and so does any row once the blocks are
  // released.
  EXPECT_EQ(RouteNet_MatrixRow(f.map(), 1, 10000), nullptr);
  RouteNet_ReleaseBlocks(f.map());
  EXPECT_EQ(RouteNet_MatrixRow(f.map(), 1, 0), nullptr);
}

// A map without matrices for a mode has them computed by searches from
// every border: the same values the compiler computed with the flat search.
TEST_P(RouteNetForms, MissingMatricesAreComputedAsTheCompilerComputesThem) {
  const tools::GridCity& city = City(GetParam());
  const RouteNetRec& written = *city.package.maps[0].routing;
  // Drops mode 2 from both the keys and the matrices, so that the two still agree. The expected
  // values come from the unchanged city, whose second matrix set is mode 2's.
  tools::MapPackage p = WithNet(GetParam(), [](RouteNetRec& n) {
    n.modeKeys = {1};
    n.matrices.resize(1);
  });
  RouteFixture f(p);
  // Two regions are made working first, to show that computing the matrices does not leave others
  // in their place.
  RouteNet_LoadRegions(f.map(), 2, 3);
  ASSERT_EQ(RouteNet_PrepareMode(f.map(), 2), 2);
  EXPECT_EQ(f.map()->routing.regions[0], 2);  // the working regions are given back
  EXPECT_EQ(f.map()->routing.regions[1], 3);
  size_t at = 0;
  for (int32_t r = 0; r <= RouteNet_Of(f.map())->highestRegion; ++r) {
    const int32_t b = RouteNet_Region(f.map(), r)->borderCount;
    for (int32_t j = 0; j < b; ++j)
      for (int32_t k = 0; k < b; ++k)
        EXPECT_EQ(RouteNet_MatrixRow(f.map(), r, j)[k], written.matrices[1][at + j * b + k])
            << "region " << r << " row " << j;
    at += static_cast<size_t>(b) * b;
  }
  RouteNet_ReleaseBlocks(f.map());
}

INSTANTIATE_TEST_SUITE_P(BothForms, RouteNetForms, ::testing::Values("2.0.0.2", "2.0.0.1"));

TEST(RouteNetRegions, LoadingARegionTwiceKeepsTheSecondAndTheSecondBecomingFirstKeepsItsArrays) {
  RouteFixture f(City("2.0.0.2").package);
  MapContext* m = f.map();
  // The first argument becomes the first working region and the second one the second. The steps
  // below depend on each other: each call starts from the pair that the one before it left.
  ASSERT_EQ(RouteNet_LoadRegions(m, 1, 2), 1);
  const RouteNode* second = RouteNet_Region(m, 2)->nodes;
  ASSERT_NE(second, nullptr);
  RouteNet_LoadRegions(m, 3, 3);  // (a, a): b stays the current second
  EXPECT_EQ(m->routing.regions[0], 3);
  EXPECT_EQ(m->routing.regions[1], 2);
  EXPECT_EQ(RouteNet_Region(m, 2)->nodes, second);
  EXPECT_EQ(RouteNet_Region(m, 1)->nodes, nullptr);  // no longer working: returned
  RouteNet_LoadRegions(m, 2, 4);  // the second becomes the first without reading
  EXPECT_EQ(RouteNet_Region(m, 2)->nodes, second);
  EXPECT_EQ(RouteNet_Region(m, 3)->nodes, nullptr);
  EXPECT_TRUE(RouteNet_Working(m, 4));
  // A border node is in the node array too, after the ordinary nodes.
  const RouteRegion* r = RouteNet_Region(m, 2);
  ASSERT_GT(r->borderCount, 0);
  // Compares whole nodes byte by byte: the first border node must be repeated right after the
  // ordinary nodes, so that one slot number can address either kind.
  EXPECT_EQ(std::memcmp(&r->nodes[r->nodeCount], &r->borders[0].node, sizeof(RouteNode)), 0);
  // A border node's slot belongs to no junction.
  EXPECT_EQ(r->nodeJunction[r->nodeCount], -1);
  // The region of a global border index.
  EXPECT_EQ(RouteNet_RegionOfBorder(m, r->firstBorder), 2);
  // The region's range of border indices includes its last one; the total count is already one
  // past the map's last border and gives -1.
  EXPECT_EQ(RouteNet_RegionOfBorder(m, r->firstBorder + r->borderCount - 1), 2);
  EXPECT_EQ(RouteNet_RegionOfBorder(m, RouteNet_Of(m)->totalBorders), -1);
  // Unlike a repeated region, -1 twice empties both places and gives the arrays back.
  RouteNet_LoadRegions(m, -1, -1);
  EXPECT_EQ(RouteNet_Region(m, 2)->nodes, nullptr);
  EXPECT_EQ(m->routing.regions[1], -1);
}

// Damaged networks: a change to the writer's model or to the written bytes,
// and a word of the failure the engine gives for it.
struct Damage {
  // Each entry sets either model or bytes and leaves the other null. A model change goes through
  // the writer, which keeps the rest of the file in step with it; a byte change hits a single
  // stored value, or a few, after writing.
  const char* name;
  std::function<void(RouteNetRec&)> model;
  std::function<void(std::string&, size_t, bool)> bytes;  // member, routing table, packed
  const char* says;
};

const Damage kDamages[] = {
    {"a header of 51 road classes", nullptr,
     [](std::string& m, size_t t, bool p) { PutI32(m, LayoutOf(m, t, p).header, 51); },
     "50"},
    {"a header of 17 route modes", nullptr,
     [](std::string& m, size_t t, bool p) { PutI32(m, LayoutOf(m, t, p).modes, 17); }, "16"},
    {"a time divisor of 0", nullptr,
     [](std::string& m, size_t t, bool p) { PutI32(m, LayoutOf(m, t, p).modes - 8, 0); },
     "divisor"},
    {"a region count other than the tile count", nullptr,
     [](std::string& m, size_t t, bool p) {
       const Layout l = LayoutOf(m, t, p);
       // The count is only one too high, so it is the comparison with the tiles that has to notice
       // it.
       PutI32(m, l.regions, GetI32(m, l.regions) + 1);
     },
     "tile count"},
    {"a negative node count", nullptr,
     [](std::string& m, size_t t, bool p) { PutI32(m, RegionField(LayoutOf(m, t, p), 1, 8), -3); },
     "negative"},
    {"more node slots than a search holds", nullptr,
     [](std::string& m, size_t t, bool p) { PutI32(m, RegionField(LayoutOf(m, t, p), 1, 8), 24600); },
     "search"},
    {"more junctions than nodes", nullptr,
     [](std::string& m, size_t t, bool p) { PutI32(m, RegionField(LayoutOf(m, t, p), 1, 24), 5000); },
     "junctions"},
    {"a first border index out of turn", nullptr,
     [](std::string& m, size_t t, bool p) { PutI32(m, RegionField(LayoutOf(m, t, p), 2, 32), 3); },
     "first border"},
    {"more border nodes than a search holds", nullptr,
     [](std::string& m, size_t t, bool p) {
       const Layout l = LayoutOf(m, t, p);
       // The stored count is also the number of the last region, because region 0 has a record
       // too.
       const int32_t last = GetI32(m, l.regions);
       PutI32(m, RegionField(l, last - 1, 36), 12000);
       // The last region's first border is moved along with the larger count before it. Otherwise
       // the numbering would be out of turn and the "first border" message would answer instead.
       // The two regions now claim 12,000 + 12,600 = 24,600 border nodes.
       PutI32(m, RegionField(l, last, 32), GetI32(m, RegionField(l, last - 1, 32)) + 12000);
       PutI32(m, RegionField(l, last, 36), 12600);
     },
     "border nodes"},
    {"a twin beyond its neighbouring region", [](RouteNetRec& n) { n.regions[2].borders[0].twin = 500; },
     nullptr, "twin"},
    {"a neighbouring region beyond the map", [](RouteNetRec& n) { n.regions[2].borders[1].neighbourRegion = 90; },
     nullptr, "twin"},
    {"a border node's neighbour outside its region",
     [](RouteNetRec& n) { n.regions[2].borders[0].node.next[1] = 20000; }, nullptr, "outside"},
    {"a node's neighbour outside its region", [](RouteNetRec& n) { n.regions[1].nodes[3].next[2] = 900; },
     nullptr, "outside"},
    {"a junction arm outside its region",
     [](RouteNetRec& n) {
       // Not every region has junctions, so the change goes to each one that does; the check keeps
       // an empty list from being indexed.
       for (auto& r : n.regions)
         if (!r.junctions.empty()) r.junctions[0].arm[1] = 700;
     },
     nullptr, "outside"},
    {"a junction member slot beyond its members",
     [](RouteNetRec& n) {
       for (auto& r : n.regions)
         if (!r.junctions.empty()) r.junctions[0].memberSlot[0] = 9;
     },
     nullptr, "outside"},
    {"a node's junction beyond the junctions",
     [](RouteNetRec& n) {
       for (auto& r : n.regions)
         if (!r.junctions.empty()) r.nodeJunction[0] = 40;
     },
     nullptr, "outside"},
    {"a turn record of ten entries",
     [](RouteNetRec& n) {
       // An entry holds the region in its upper 16 bits and the slot in the lower 16: (1 << 16) |
       // 2 is slot 2 of region 1.
       n.regions[1].turns.push_back({std::vector<int32_t>(10, (1 << 16) | 2)});
       // The restriction list needs one entry for each slot of the region, ordinary and border
       // nodes alike.
       n.regions[1].nodeRestrictions.assign(static_cast<size_t>(n.regions[1].slots()), -1);
     },
     nullptr, "turn restriction"},
    {"a turn record of one entry",
     [](RouteNetRec& n) {
       // One entry names a single node, which cannot describe a turn.
       n.regions[1].turns.push_back({{(1 << 16) | 2}});
       n.regions[1].nodeRestrictions.assign(static_cast<size_t>(n.regions[1].slots()), -1);
     },
     nullptr, "turn restriction"},
};

class RouteNetDamage : public ::testing::TestWithParam<std::tuple<size_t, std::string>> {};

// Plans a short route and one across the city on the damaged network. Some damage lies in a region
// that the short route never loads, so that route may still be found, but the two must not both
// succeed, and one of them has to give the expected reason.
TEST_P(RouteNetDamage, GivesNoRouteAndSaysWhy) {
  const Damage& d = kDamages[std::get<0>(GetParam())];
  const std::string version = std::get<1>(GetParam());
  const tools::GridCity& city = City(version);
  const tools::MapPackage p = d.model ? WithNet(version, d.model) : city.package;
  const std::string bytes = Patched(p, [&](std::string& m, size_t t) {
    if (d.bytes) d.bytes(m, t, p.packed());
  });
  maptest::MapEngineFixture maps(bytes, p.maps);
  RouteEngine_Create("\\", maps.engine());
  MapHandle h = maps.Open(p.maps[0].name);
  ASSERT_NE(h, nullptr) << d.name;
  Leg a, b;
  const auto from = city.At(1, 1), to = city.At(3, 2), far = city.At(14, 13);
  const bool inside = Route_PlanInMap(0, nullptr, h, 0, h, from.x, from.y, to.x, to.y, 2, nullptr,
                                      nullptr, &a.result) != nullptr;
  // Asked for before the second planning, which has a failure of its own to report.
  const char* why = RoutePlan_Failure(maps.engine());
  const bool across = Route_PlanInMap(0, nullptr, h, 0, h, from.x, from.y, far.x, far.y, 1, nullptr,
                                      nullptr, &b.result) != nullptr;
  EXPECT_FALSE(inside && across) << d.name;
  const char* later = RoutePlan_Failure(maps.engine());
  // The short route's reason comes first; the long route's counts only when the short one gave
  // none.
  const std::string failure = why ? why : later ? later : "";
  EXPECT_NE(failure.find(d.says), std::string::npos) << d.name << ": " << failure;
  // Only a failed short route is held to -1; a found one is compared with itself.
  EXPECT_EQ(a.result.length, inside ? a.result.length : -1.0f) << d.name;
}

// The range follows the size of the table, so a new entry is run in both forms without further
// changes here.
INSTANTIATE_TEST_SUITE_P(EveryDamage, RouteNetDamage,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kDamages)),
                                            ::testing::Values("2.0.0.2", "2.0.0.1")));

TEST(RouteNetPacked, AStretchWhoseRawSizeIsNotItsRecordsIsRefused) {
  const tools::GridCity& city = City("2.0.0.2");
  const std::string bytes = Patched(city.package, [](std::string& m, size_t t) {
    // In the packed table the word at byte 24 leads to a list of offsets, four bytes per region,
    // so region 1's is the second.
    const size_t offsets = static_cast<size_t>(GetI32(m, t + 24));
    const size_t nodes = static_cast<size_t>(GetI32(m, offsets + 4));  // region 1
    // A stretch begins with its raw size. Lowering it makes it disagree with the size that the
    // region's counts call for.
    PutI32(m, nodes, GetI32(m, nodes) - 36);
  });
  maptest::MapEngineFixture maps(bytes, city.package.maps);
  RouteEngine_Create("\\", maps.engine());
  MapHandle h = maps.Open(city.package.maps[0].name);
  // The damage sits in one region's stretch, so the network itself still loads and the fault shows
  // only when that region is wanted.
  ASSERT_TRUE(RouteNet_Of(MapHandle_Context(h))->loaded);
  // The call returns 1 although region 1 could not be read; RouteNet_Working is what tells whether
  // a region can be used.
  EXPECT_EQ(RouteNet_LoadRegions(MapHandle_Context(h), 1, -1), 1);
  EXPECT_FALSE(RouteNet_Working(MapHandle_Context(h), 1));
  EXPECT_NE(std::string(RouteNet_Failure(MapHandle_Context(h))).find("decode"), std::string::npos);
}

// A matrix that cannot be read (a packed stretch larger than the scratch, a
// plain block beyond its table) is computed instead; the routes stay.
TEST(RouteNetMatrices, UnreadableMatricesAreComputedInstead) {
  for (const std::string version : {"2.0.0.2", "2.0.0.1"}) {
    const tools::GridCity& city = City(version);
    const std::string bytes = Patched(city.package, [&](std::string& m, size_t t) {
      if (version == "2.0.0.2") {
        const size_t modes = static_cast<size_t>(GetI32(m, t + 16));
        PutI32(m, modes + 8 * 1 + 4, 2 << 20);  // mode 1, region 1: 2 MiB
      } else {
        // Still positive as an int32, but far beyond the end of the table.
        PutI32(m, RegionField(LayoutOf(m, t, false), 0, 40), 0x7FFFFF00);
      }
    });
    maptest::MapEngineFixture maps(bytes, city.package.maps);
    RouteEngine_Create("\\", maps.engine());
    MapHandle h = maps.Open(city.package.maps[0].name);
    MapContext* m = MapHandle_Context(h);
    // 2 means computed by searches, so the unreadable matrices were not used.
    EXPECT_EQ(RouteNet_PrepareMode(m, 1), 2) << version;
    // A mode that is still held makes the next RouteNet_PrepareMode return -1, so it is released
    // before planning.
    RouteNet_ReleaseBlocks(m);
    Leg leg;
    const auto from = city.At(1, 1), far = city.At(14, 13);
    EXPECT_NE(Route_PlanInMap(0, nullptr, h, 0, h, from.x, from.y, far.x, far.y, 1, nullptr, nullptr,
                              &leg.result),
              nullptr)
        << version << ": " << RoutePlan_Failure(maps.engine());
  }
}

// With the memory pool giving nothing more, a planning finds no route and
// says so, and nothing breaks.
TEST(RouteNetMemory, AnExhaustedPoolGivesNoRouteAndSaysWhy) {
  const tools::GridCity& city = City("2.0.0.2");
  RouteFixture f(city.package);
  std::vector<void*> held;
  // Tries more blocks than the pool has slots and keeps only those it was given, so the pool has
  // run out by the end whichever limit it meets first.
  for (int i = 0; i < kMemPoolSlots + 8; ++i)
    if (void* b = MemPool_Alloc(f.engine()->pool, kMemPoolHeapLimit)) held.push_back(b);
  Leg leg;
  const auto from = city.At(1, 1), far = city.At(14, 13);
  EXPECT_EQ(f.Plan({from.x, from.y}, {far.x, far.y}, 2, &leg), nullptr);
  EXPECT_NE(std::string(RoutePlan_Failure(f.engine())).find("memory"), std::string::npos);
  EXPECT_EQ(leg.result.length, -1.0f);
  // MemPool_Free takes the pointer's address, here that of the loop's copy. The entries in held
  // are not to be used after this.
  for (void* b : held) MemPool_Free(f.engine()->pool, &b);
  // The same planning succeeds once the blocks are back, so the failed one left nothing behind
  // that stops a later route.
  EXPECT_NE(f.Plan({from.x, from.y}, {far.x, far.y}, 2, &leg), nullptr) << RoutePlan_Failure(f.engine());
}

}  // namespace
