// Tiles overlapping a box and the road links nearest to a point, over maps
// built by the writers: tile lists (crossing tiles, edges, room, the 1,024
// cap), candidate order and ties, end flags, a brute-force scan of the
// model, and callers on several threads.
#include "core/map/map_nearby.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "core/map/map_context.h"
#include "core/map/map_engine.h"
#include "kit/obj_id.h"
#include "tests/core/map/map_test_support.h"
#include "tools/lib/map_model.h"

namespace {

using kit::ObjId;
using tools::FeatureKind;
using tools::LayerCode;
using tools::MapFeature;
using tools::MapPoint;
using tools::RegionMap;

constexpr int kRoads = LayerCode(FeatureKind::kRoad, 0);      // 200
constexpr int kMainRoads = LayerCode(FeatureKind::kRoad, 1);  // 201

MapFeature Road(uint32_t id, std::vector<MapPoint> points) {
  MapFeature f;
  f.id = id;
  f.name = "road";
  f.points = std::move(points);
  return f;
}

// Four tiles in a row, a thin wide fifth tile above them, and roads.
RegionMap Grid() {
  // AddTile numbers tiles from 1, so the row is tiles 1 to 4 and the thin one is tile 5. The first
  // argument of Add is that number, and 0 files a road under the map as a whole.
  RegionMap m("G1");
  m.box = {0, 0, 4000, 2000};
  for (int i = 0; i < 4; ++i) m.AddTile({1000.0f * i, 0, 1000.0f * (i + 1), 1000});
  m.AddTile({0, 1450, 4000, 1550});
  // This road and the next run parallel 20 units apart, so a point at y = 510 is exactly 10 from
  // both and gives a tie.
  m.Add(1, kRoads, Road(0x64000001, {{100, 500}, {900, 500}}));
  m.Add(1, kRoads, Road(0x64000002, {{100, 520}, {900, 520}}));
  // Three vertices with a bend at (300, 200), so that one vertex is both the end of a segment and
  // the start of the next.
  m.Add(1, kRoads, Road(0x64000003, {{200, 200}, {300, 200}, {300, 300}}));
  m.Add(2, kMainRoads, Road(0x65000004, {{1100, 500}, {1900, 500}}));
  // Lies within tile 2's rectangle but is stored in tile 0, so a search around it finds it only
  // because tile 0 is part of each tile list.
  m.Add(0, kRoads, Road(0x64000005, {{1500, 520}, {1500, 900}}));
  return m;
}

tools::MapPackage PackageOf(std::vector<RegionMap> maps) {
  tools::MapPackage p;
  p.maps = std::move(maps);
  return p;
}

using CellList = std::vector<int32_t>;

// Opens the Grid map once per test. SetUp stops a test whose map did not open, since map()
// dereferences the handle.
class GridMap : public ::testing::Test {
 protected:
  GridMap() : fx_(PackageOf({Grid()})), handle_(fx_.Open("G1")) {}
  void SetUp() override { ASSERT_NE(handle_, nullptr); }
  const MapContext* map() const { return *handle_; }

  std::vector<int32_t> Cells(float x, float y, float h, int32_t room = kCellListMax) const {
    // The buffer has exactly the room passed on, so a write past it leaves the vector. The -7
    // filling is no tile number and would show up in a list whose count ran ahead of its entries.
    std::vector<int32_t> cells(std::max(room, 0), -7);
    int32_t n = Geom_CellsInBox(map(), x, y, h, cells.data(), room);
    cells.resize(std::max(n, 0));
    return cells;
  }
  std::vector<LinkCandidate> Links(std::vector<int32_t> codes, float x, float y, float h,
                                   int32_t wanted) const {
    std::vector<LinkCandidate> out(wanted);
    // Exactly `wanted` candidates are allocated, and the list is then cut to the returned count,
    // so tests compare found roads and not the empty tail.
    int32_t n = Geom_NearestLinksInBox(map(), static_cast<int32_t>(codes.size()), codes.data(), x,
                                       y, h, wanted, out.data());
    out.resize(n);
    return out;
  }

  // Must stay declared before handle_: members are initialised in this order, and handle_ is
  // opened through fx_.
  maptest::MapEngineFixture fx_;
  MapHandle handle_;
};

// Tile 0 heads each list, even when the box meets no tile. Edges count as overlap: x = 1900 with
// half-size 100 reaches 2000, where tile 3 begins, so tile 3 is listed. Half-size 800 about (1500,
// 500) spans x 700 to 2300 and y -300 to 1300, which takes in tiles 1 to 3 but stops short of tile
// 5 at y = 1450.
TEST_F(GridMap, CellsInBox) {
  struct Case {
    const char* what;
    float x, y, h;
    CellList want;
  } cases[] = {
      {"a box inside the second tile", 1500, 500, 100, {0, 2}},
      {"a point inside the third tile", 2500, 500, 0, {0, 3}},
      {"a point on the edge of two tiles", 1000, 500, 0, {0, 1, 2}},
      {"a box reaching an edge", 1900, 500, 100, {0, 2, 3}},
      {"a box over three tiles", 1500, 500, 800, {0, 1, 2, 3}},
      {"a box over every tile", 2000, 1000, 3000, {0, 1, 2, 3, 4, 5}},
      {"a negative half-size counts as its size", 1500, 500, -100, {0, 2}},
      {"a box outside every tile", -500, -500, 100, {0}},
      // The tile crosses the box: no corner of either lies inside the other.
      {"a box crossed by a thin tile", 500, 1500, 100, {0, 5}},
      {"a NaN position", NAN, 500, 100, {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Cells(c.x, c.y, c.h), c.want) << c.what;
}

TEST_F(GridMap, CellListsStopAtTheRoomGiven) {
  // The box covers all five tiles, so six entries are due. Tile 0 uses up one place of the room,
  // which leaves two for real tiles here and none in the next line.
  EXPECT_EQ(Cells(2000, 1000, 3000, 3), (CellList{0, 1, 2}));
  EXPECT_EQ(Cells(2000, 1000, 3000, 1), (CellList{0}));
  EXPECT_EQ(Cells(2000, 1000, 3000, 0), (CellList{}));
  EXPECT_EQ(Geom_CellsInBox(map(), 0, 0, 1, nullptr, 5), 0);
  int32_t cell = -1;
  EXPECT_EQ(Geom_CellsInBox(nullptr, 0, 0, 1, &cell, 1), 0);
}

TEST(CellsInBox, ListsHoldAtMost1024Entries) {
  RegionMap m("Many");
  m.box = {0, 0, 11000, 10};
  // Tiles 10 units wide fill x from 0 to 11000, and the query below spans -500 to 11500, so 1,101
  // entries with tile 0 would be due.
  for (int i = 0; i < 1100; ++i) m.AddTile({10.0f * i, 0, 10.0f * (i + 1), 10});
  maptest::MapEngineFixture fx(PackageOf({m}));
  MapHandle handle = fx.Open("Many");
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ((*handle)->tileCount, 1100);
  std::vector<int32_t> cells(2000, -7);
  ASSERT_EQ(Geom_CellsInBox(*handle, 5500, 5, 6000, cells.data(), 2000), kCellListMax);
  EXPECT_EQ(cells[0], 0);
  EXPECT_EQ(cells[1], 1);
  EXPECT_EQ(cells[kCellListMax - 1], kCellListMax - 1);
  // The buffer has room for 2,000 entries, yet the list ends at its own cap. The first place after
  // it still holds the filling, so nothing was written beyond the returned count.
  EXPECT_EQ(cells[kCellListMax], -7);
}

TEST(CellsInBox, AMapWithoutATileTableHasTileZeroAlone) {
  RegionMap m("Flat");
  m.tileTable = false;
  m.box = {0, 0, 1000, 1000};
  m.Add(0, kRoads, Road(0x64000001, {{10, 10}, {20, 10}}));
  maptest::MapEngineFixture fx(PackageOf({m}));
  MapHandle handle = fx.Open("Flat");
  ASSERT_NE(handle, nullptr);
  int32_t cells[4] = {-7, -7, -7, -7};
  // With no tile table the box is not compared with any rectangle, and the single entry is tile 0.
  // The link search below relies on that entry to reach the road, which is 12 - 10 = 2 away.
  EXPECT_EQ(Geom_CellsInBox(*handle, 15, 10, 100, cells, 4), 1);
  EXPECT_EQ(cells[0], 0);
  LinkCandidate c;
  const int32_t codes[] = {kRoads};
  ASSERT_EQ(Geom_NearestLinksInBox(*handle, 1, codes, 15, 12, 5, 1, &c), 1);
  EXPECT_EQ(c.id, 0x64000001u);
  EXPECT_FLOAT_EQ(c.distance, 2);
}

struct Want {
  ObjId id;
  float distance;
};

void ExpectLinks(const std::vector<LinkCandidate>& got, const std::vector<Want>& want,
                 const char* what) {
  // A failed size check leaves this helper before the loop can index past the shorter list. It
  // returns to the caller only, so the remaining cases still run.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].id, want[i].id) << what << " #" << i;
    EXPECT_FLOAT_EQ(got[i].distance, want[i].distance) << what << " #" << i;
  }
}

// The first two cases fix the tie rule from both sides. At (500, 510) both roads are 10 away: with
// room for three, the later find is placed ahead of its equal, but once a list of one is full, a
// road must be strictly nearer to get in.
TEST_F(GridMap, NearestLinksInAscendingOrder) {
  struct Case {
    const char* what;
    std::vector<int32_t> codes;
    float x, y, h;
    int32_t wanted;
    std::vector<Want> want;
  } cases[] = {
      // Equal distances: the later find goes first.
      {"a tie", {kRoads}, 500, 510, 50, 3, {{0x64000002, 10}, {0x64000001, 10}}},
      // With one wanted, the later road at the same distance is not better.
      {"one wanted", {kRoads}, 500, 510, 50, 1, {{0x64000001, 10}}},
      {"the nearer of two", {kRoads}, 500, 505, 50, 2, {{0x64000001, 5}, {0x64000002, 15}}},
      // Tile 0 is searched with every tile; the later code's nearer road goes first.
      {"two codes", {kRoads, kMainRoads}, 1500, 505, 50, 3, {{0x65000004, 5}, {0x64000005, 15}}},
      {"one layer only", {kMainRoads}, 1500, 505, 50, 3, {{0x65000004, 5}}},
      {"beyond the half-size", {kRoads}, 500, 600, 50, 3, {}},
      {"a layer without roads", {LayerCode(FeatureKind::kRoad, 9)}, 500, 510, 50, 3, {}},
      {"a point layer", {LayerCode(FeatureKind::kPoint, 0)}, 500, 510, 50, 3, {}},
  };
  for (const Case& c : cases) ExpectLinks(Links(c.codes, c.x, c.y, c.h, c.wanted), c.want, c.what);
}

// The flag belongs to the matched segment, not to the road. At (300, 200) segment 0 matches with
// its end and segment 1 with its start, both at distance 0. Segment 1 is tried later and replaces
// the equal hit, so the flag is 0. At (300, 300) no later segment follows, and it stays 1.
TEST_F(GridMap, EndFlagMarksTheEndVertexOfTheMatchedSegment) {
  struct Case {
    const char* what;
    float x, y;
    ObjId id;
    int32_t atEnd;
  } cases[] = {
      {"first vertex", 200, 200, 0x64000003, 0},
      // The vertex ends segment 0 and starts segment 1; the later segment wins the tie.
      {"middle vertex", 300, 200, 0x64000003, 0},
      {"last vertex", 300, 300, 0x64000003, 1},
      {"end of a two-point road", 900, 500, 0x64000001, 1},
      {"inside a segment", 300, 250, 0x64000003, 0},
  };
  for (const Case& c : cases) {
    auto links = Links({kRoads}, c.x, c.y, 10, 1);
    // Stops before links[0] is read from an empty list. The comparisons below can be exact because
    // each query point lies on its road at whole coordinates.
    ASSERT_EQ(links.size(), 1u) << c.what;
    EXPECT_EQ(links[0].id, c.id) << c.what;
    EXPECT_EQ(links[0].distance, 0.0f) << c.what;
    EXPECT_EQ(links[0].footX, c.x) << c.what;
    EXPECT_EQ(links[0].footY, c.y) << c.what;
    EXPECT_EQ(links[0].atEnd, c.atEnd) << c.what;
  }
}

TEST_F(GridMap, EveryCandidateIsSetAndUnfilledOnesAreEmpty) {
  LinkCandidate out[4];
  // A recognisable filling, so that a candidate the search fails to set cannot pass for an empty
  // one by chance.
  std::memset(out, 0x5A, sizeof out);
  const int32_t codes[] = {kRoads};
  ASSERT_EQ(Geom_NearestLinksInBox(map(), 1, codes, 500, 505, 50, 4, out), 2);
  for (int i = 2; i < 4; ++i) {
    EXPECT_EQ(out[i].distance, kit::kNoDistance);
    EXPECT_EQ(kit::ObjId_IsValid(&out[i].id), 0);
  }
  // Filled again because the previous call has already emptied the tail. A null map must still
  // reset the candidates before returning 0, so a caller never reads old data.
  std::memset(out, 0x5A, sizeof out);
  EXPECT_EQ(Geom_NearestLinksInBox(nullptr, 1, codes, 500, 505, 50, 4, out), 0);
  EXPECT_EQ(out[3].distance, kit::kNoDistance);
  EXPECT_EQ(Geom_NearestLinksInBox(map(), 0, codes, 500, 505, 50, 4, out), 0);
  EXPECT_EQ(Geom_NearestLinksInBox(map(), 1, nullptr, 500, 505, 50, 4, out), 0);
  EXPECT_EQ(Geom_NearestLinksInBox(map(), 1, codes, 500, 505, 50, 0, out), 0);
  EXPECT_EQ(Geom_NearestLinksInBox(map(), 1, codes, 500, 505, 50, 4, nullptr), 0);
}

// The polyline is exactly as long as its points: a hit on its last vertex
// must not look past it (the sanitizer sees any read beyond).
TEST(NearestOnPolyline, EndVertexHitReadsNoFurtherThanTheLastPoint) {
  const size_t n = 3;
  // Allocated on the heap at exactly three points, so that a read of a fourth falls outside the
  // block where the sanitizer can report it.
  std::unique_ptr<kit::PointF[]> points(new kit::PointF[n]{{0, 0}, {10, 0}, {10, 10}});
  LinkCandidate best{kit::kNoDistance, 0, 0, 0, 0};
  ASSERT_TRUE(Geom_NearestOnPolyline(points.get(), n, 10, 10, SquareAround(10, 10, 1), 1, &best));
  EXPECT_EQ(best.distance, 0.0f);
  EXPECT_EQ(best.footX, 10.0f);
  EXPECT_EQ(best.footY, 10.0f);
  EXPECT_EQ(best.atEnd, 1);
  // Segments wholly outside the box are not tried.
  best.distance = kit::kNoDistance;
  // The point is the same (5, 0.5) that is matched at distance 0.5 further down. Here the box
  // spans 19 to 21 on both axes and misses both segments, so the refusal comes from the box.
  EXPECT_FALSE(Geom_NearestOnPolyline(points.get(), n, 5, 0.5f, SquareAround(20, 20, 1), 5, &best));
  // A hit farther than the best so far does not replace it.
  best.distance = 0.25f;
  EXPECT_FALSE(
      Geom_NearestOnPolyline(points.get(), n, 5, 0.5f, SquareAround(5, 0.5f, 5), 5, &best));
  EXPECT_EQ(best.distance, 0.25f);
  best.distance = 1;
  ASSERT_TRUE(Geom_NearestOnPolyline(points.get(), n, 5, 0.5f, SquareAround(5, 0.5f, 5), 5, &best));
  EXPECT_EQ(best.distance, 0.5f);
  EXPECT_EQ(best.footX, 5.0f);
  EXPECT_EQ(best.footY, 0.0f);
  EXPECT_EQ(best.atEnd, 0);
}

// ---- Brute force over random maps ----

double SegmentDistance(MapPoint a, MapPoint b, double x, double y) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  // Two random points can coincide, and the zero length would then divide 0 by 0, so t = 0
  // measures to that point. Clamping keeps the foot on the segment: from (0, 0) to (10, 0), the
  // point (12, 0) gives t = 1.2, cut to 1, and a distance of 2.
  double t = len2 == 0 ? 0 : ((x - a.x) * dx + (y - a.y) * dy) / len2;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(a.x + t * dx - x, a.y + t * dy - y);
}

// A road as it was handed to the writer, kept so that the reference scan does not depend on the
// map reading it checks.
struct ModelRoad {
  ObjId id;
  int code;
  std::vector<MapPoint> points;
};

RegionMap RandomMap(std::mt19937& rng, std::vector<ModelRoad>* roads) {
  RegionMap m("Rnd");
  m.box = {0, 0, 4000, 4000};
  for (int ty = 0; ty < 4; ++ty)
    for (int tx = 0; tx < 4; ++tx)
      m.AddTile({1000.0f * tx, 1000.0f * ty, 1000.0f * (tx + 1), 1000.0f * (ty + 1)});
  std::uniform_int_distribution<int> coord(0, 999), count(2, 6), codeOf(0, 2);
  const int codes[] = {LayerCode(FeatureKind::kRoad, 0), LayerCode(FeatureKind::kRoad, 3),
                       LayerCode(FeatureKind::kRoad, 7)};
  for (uint32_t i = 0; i < 300; ++i) {
    // Tile 0 has no square of its own, so its roads are spread over the sixteen squares by index:
    // i = 85 gives tile 0 with its origin at (1000, 1000). Offsets run from 0 to 999, which keeps
    // each road inside its tile's rectangle. A road reaching outside would be seen by the scan but
    // missed by a search that visits only the overlapping tiles.
    const int tile = static_cast<int>(i % 17);  // tile 0 too
    const float ox = tile == 0 ? 1000.0f * (i % 4) : m.tile(tile).minX;
    const float oy = tile == 0 ? 1000.0f * (i / 4 % 4) : m.tile(tile).minY;
    // The ids start with 0x64 whichever of the three layers is drawn, so the layer must be kept
    // beside the id for the scan to filter on.
    ModelRoad r{0x64000000u + i, codes[codeOf(rng)], {}};
    for (int k = count(rng); k > 0; --k)
      r.points.push_back(
          {ox + static_cast<float>(coord(rng)), oy + static_cast<float>(coord(rng))});
    m.Add(tile, r.code, Road(r.id, r.points));
    roads->push_back(r);
  }
  return m;
}

TEST(NearestLinks, AgreeWithABruteForceScanOfTheModel) {
  // The seed is fixed, so a failing query number leads back to the same map and query on the next
  // run.
  std::mt19937 rng(20261214);
  std::vector<ModelRoad> roads;
  maptest::MapEngineFixture fx(PackageOf({RandomMap(rng, &roads)}));
  MapHandle handle = fx.Open("Rnd");
  ASSERT_NE(handle, nullptr);
  // Positions run up to 100 units outside the map's box, so some queries have a box that lies
  // partly off the map.
  std::uniform_real_distribution<float> pos(-100, 4100), half(20, 600);
  std::uniform_int_distribution<int> wantedOf(1, 6);
  // Layer 3 is left out on purpose of the comparison: its roads are in the map and must not appear
  // in a result.
  const std::vector<int32_t> codes = {LayerCode(FeatureKind::kRoad, 7),
                                      LayerCode(FeatureKind::kRoad, 0)};
  int compared = 0, nonEmpty = 0;
  for (int q = 0; q < 400; ++q) {
    const float x = pos(rng), y = pos(rng), h = half(rng);
    const int32_t wanted = wantedOf(rng);
    std::vector<std::pair<double, ObjId>> ref;
    for (const ModelRoad& r : roads) {
      if (std::find(codes.begin(), codes.end(), r.code) == codes.end()) continue;
      double d = 1e300;
      for (size_t i = 0; i + 1 < r.points.size(); ++i)
        d = std::min(d, SegmentDistance(r.points[i], r.points[i + 1], x, y));
      ref.push_back({d, r.id});
    }
    std::sort(ref.begin(), ref.end());
    // Away from the boundaries: no distance near the half-size and no near
    // ties among the wanted ones and the next.
    bool clear = true;
    // The index runs up to `wanted` inclusive because the first road left out can also tie with
    // the last one taken. With two wanted, entries 0, 1 and 2 are checked. Close calls are skipped
    // since the search works in floats and orders ties by find, while this list is sorted by
    // double distance and then by id.
    for (size_t i = 0; i < ref.size() && i <= static_cast<size_t>(wanted); ++i) {
      if (std::fabs(ref[i].first - h) < 0.05) clear = false;
      if (i > 0 && ref[i].first - ref[i - 1].first < 0.05) clear = false;
    }
    if (!clear) continue;
    std::vector<std::pair<double, ObjId>> want;
    // A road counts only when strictly nearer than the half-size, although the search box reaches
    // further at its corners.
    for (const auto& r : ref)
      if (r.first < h && want.size() < static_cast<size_t>(wanted)) want.push_back(r);
    std::vector<LinkCandidate> got(wanted);
    const int32_t n = Geom_NearestLinksInBox(*handle, static_cast<int32_t>(codes.size()),
                                             codes.data(), x, y, h, wanted, got.data());
    ASSERT_EQ(n, static_cast<int32_t>(want.size())) << "query " << q;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(got[i].id, want[i].second) << "query " << q << " #" << i;
      // The tolerance of 0.01 is smaller than the 0.05 gap demanded above, so a road cannot pass
      // in a neighbour's place. The next check ties the reported foot to the reported distance.
      EXPECT_NEAR(got[i].distance, want[i].first, 0.01) << "query " << q << " #" << i;
      EXPECT_NEAR(std::hypot(got[i].footX - x, got[i].footY - y), got[i].distance, 0.01);
    }
    ++compared;
    if (n > 0) ++nonEmpty;
  }
  // Guards against an empty success: of the 400 queries, more than 300 must survive the filter and
  // more than 150 must find a road.
  EXPECT_GT(compared, 300);
  EXPECT_GT(nonEmpty, 150);
}

// Results belong to their caller: threads searching at once each keep their
// own tile list and candidates.
TEST_F(GridMap, CallersOnSeveralThreadsKeepTheirOwnResults) {
  struct Query {
    float x, y, h;
    CellList cells;
    ObjId nearest;
  } queries[] = {
      {1500, 505, 50, {0, 2}, 0x65000004},
      {500, 505, 50, {0, 1}, 0x64000001},
      {300, 300, 10, {0, 1}, 0x64000003},
      {500, 1500, 100, {0, 5}, 0},
  };
  const std::vector<int32_t> codes = {kRoads, kMainRoads};
  // One counter per thread. Each thread writes its own element, so no lock is needed, and the
  // expectations are checked on the main thread after the joins.
  std::vector<int> failures(std::size(queries), 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < std::size(queries); ++t) {
    // t is captured by value because the loop changes it while threads run. The rest is captured
    // by reference and outlives the threads, as they are joined before the test returns.
    threads.emplace_back([&, t] {
      const Query& q = queries[t];
      for (int round = 0; round < 200; ++round) {
        int32_t cells[kCellListMax];
        const int32_t n = Geom_CellsInBox(map(), q.x, q.y, q.h, cells, kCellListMax);
        LinkCandidate link;
        const int32_t found =
            Geom_NearestLinksInBox(map(), 2, codes.data(), q.x, q.y, q.h, 1, &link);
        // Gives the other threads a chance to search between this thread's calls and its checks,
        // so that storage shared between callers would show up as a wrong result.
        std::this_thread::yield();
        if (CellList(cells, cells + n) != q.cells) ++failures[t];
        // The last query has no road in reach, so a count of 0 is mapped to id 0, which is what
        // its entry expects.
        if ((found == 1 ? link.id : 0) != q.nearest) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (size_t t = 0; t < failures.size(); ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
