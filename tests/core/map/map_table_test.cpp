// The engine's table of open maps: shared opens, the 128 slots, threads
// opening and closing, activation and closing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/api/engine_setup.h"
#include "core/map/fast_map.h"
#include "core/map/layer_table.h"
#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "kit/busy.h"
#include "tests/core/map/map_test_support.h"

namespace {

using maptest::MapEngineFixture;
using tools::FeatureKind;

// Each comparison adds 0 or 1. The slots are read without taking the table's lock, so the count
// means something just while no other thread opens or closes maps.
int UsedSlots(const MapEngine* e) {
  int n = 0;
  for (int i = 0; i < kMapSlots; ++i) n += e->maps[i] != nullptr;
  return n;
}

// A package of `count` small region maps M0, M1, ...
tools::MapPackage ManyMaps(int count) {
  tools::MapPackage p;
  // Opened in this order into an empty table, map Mi lands in slot i, and the test of the full
  // table depends on that.
  for (int i = 0; i < count; ++i) p.maps.push_back(maptest::SmallRegion("M" + std::to_string(i), i));
  return p;
}

TEST(MapTable, OneNameOpenedTwiceSharesOneSlotAndOneCloseClearsIt) {
  MapEngineFixture fx(maptest::SmallPackage());
  MapHandle a = fx.Open("R1");
  // The second open goes straight through the engine function with other arguments, so sharing has
  // to rest on the map name.
  MapHandle b = MapEngine_LoadMap(fx.engine(), 1, "R1", "sa", 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(UsedSlots(fx.engine()), 1);
  // The negated code says that the load state was entered and left again, so the engine is free.
  EXPECT_EQ(fx.engine()->busy, -kEngineBusyLoad);
  EXPECT_EQ(MapEngine_MapSlotOf(fx.engine(), a), 0);
  EXPECT_EQ(MapEngine_FindMapSlot(b), 0);
  // Opens are not counted. One close ends the map for everyone who holds the handle, and the
  // second close below finds nothing and returns 0.
  EXPECT_EQ(MapEngine_CloseMap(a), 1);
  // Both handles are the address of the same slot cell, so b remains readable after the close and
  // shows null.
  EXPECT_EQ(*b, nullptr);
  EXPECT_EQ(UsedSlots(fx.engine()), 0);
  EXPECT_EQ(MapEngine_CloseMap(b), 0);
  EXPECT_EQ(MapEngine_FindMapSlot(b), -1);
}

TEST(MapTable, The129thMapIsRefused) {
  // One map more than there are slots: M0 to M127 fill the table and M128 is left over.
  tools::MapPackage package = ManyMaps(kMapSlots + 1);
  MapEngineFixture fx(package);
  // ASSERT with the index ends the loop at the first failed open, since the checks below need a
  // full table.
  for (int i = 0; i < kMapSlots; ++i) ASSERT_NE(fx.Open("M" + std::to_string(i)), nullptr) << i;
  EXPECT_EQ(fx.Open("M128"), nullptr);
  EXPECT_EQ(UsedSlots(fx.engine()), kMapSlots);
  // An open map is still shared when the table is full.
  EXPECT_EQ(fx.Open("M5"), &fx.engine()->maps[5]);
  // Releasing slot 7 in the middle of the table leaves a gap, and the next open has to find that
  // gap instead of looking only at the end.
  EXPECT_EQ(MapEngine_ReleaseMap(fx.engine(), &fx.engine()->maps[7]), 1);
  EXPECT_EQ(fx.Open("M128"), &fx.engine()->maps[7]);
}

TEST(MapTable, ThreadsOpeningAndClosingNeverShareASlot) {
  constexpr int kThreads = 8;
  MapEngineFixture fx(ManyMaps(kThreads));
  // Notes which thread holds each slot at the moment, with -1 for none. It is kept outside the
  // engine so that the test does not rely on the table it is testing.
  std::atomic<int> owner[kMapSlots];
  for (auto& o : owner) o = -1;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::string name = "M" + std::to_string(t);
      for (int i = 0; i < 20; ++i) {
        MapHandle h = fx.Open(name);
        int slot = MapEngine_FindMapSlot(h);
        // The name is checked as well as the slot, because a valid slot that holds another
        // thread's map would be just as wrong.
        if (!h || slot < 0 || MapContext_Name(*h) != name) {
          ++failures;
          continue;
        }
        // The exchange stores this thread and returns the former owner in one step. Any value but
        // -1 means that two threads held the slot at once.
        if (owner[slot].exchange(t) != -1) ++failures;
        if (maptest::CountWalked(*h, kLayerRoad) != 1) ++failures;
        // The note must be cleared before the release. Afterwards the slot may go to another
        // thread at once, and its exchange would find the old number and count a false failure.
        owner[slot] = -1;
        if (MapEngine_ReleaseMap(fx.engine(), h) != 1) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(UsedSlots(fx.engine()), 0);
  // Both locks must read free at the end, which shows that no path through open or release left
  // one held.
  EXPECT_EQ(fx.engine()->handle->mapTableBusy, 0);
  EXPECT_EQ(fx.engine()->handle->activationBusy, 0);
}

TEST(MapTable, HandlesOfNoEngineAreLeftAlone) {
  MapEngineFixture fx(maptest::SmallPackage());
  ASSERT_NE(fx.Open("R1"), nullptr);
  // The stray context belongs to this engine but was never put into its table, so the functions
  // have to look the map up and not go by its engine.
  MapContext* stray = MapContext_Create(fx.engine());
  MapContext* cell = stray;
  EXPECT_EQ(MapEngine_OwnsMap(fx.engine(), &cell), 0);
  // Releasing a map that is not in the table returns 1 and leaves the cell as it was, while
  // closing it returns 0. Callers cannot take the 1 as proof that a map was closed.
  EXPECT_EQ(MapEngine_ReleaseMap(fx.engine(), &cell), 1);
  EXPECT_EQ(cell, stray);
  EXPECT_EQ(MapEngine_CloseMap(&cell), 0);
  EXPECT_EQ(UsedSlots(fx.engine()), 1);
  EXPECT_EQ(MapEngine_ReleaseMap(nullptr, &cell), 1);
  EXPECT_EQ(MapEngine_ReleaseMap(fx.engine(), nullptr), 1);
  EXPECT_EQ(MapEngine_OwnsMap(fx.engine(), nullptr), 0);
  EXPECT_EQ(MapEngine_FindMapSlot(nullptr), -1);
  // A valid cell that holds null is a different case from a null handle, and it must not match an
  // empty slot, which holds null too.
  MapContext* none = nullptr;
  EXPECT_EQ(MapEngine_FindMapSlot(&none), -1);
  EXPECT_EQ(MapEngine_MapSlotOf(fx.engine(), &none), -1);
  // Nothing above freed the stray context, so the test still owns it and has to free it.
  MapContext_Free(stray);
}

TEST(MapTable, ClosingThroughAnotherCellClearsTheSlotAndTheCell) {
  MapEngineFixture fx(maptest::SmallPackage());
  MapHandle slot = fx.Open("R2");
  // The cell is a copy of the slot's pointer outside the table. The release has to find the slot
  // by the map it points to and then clear both places, or one would be left dangling.
  MapContext* cell = *slot;
  EXPECT_EQ(MapEngine_ReleaseMap(fx.engine(), &cell), 1);
  EXPECT_EQ(cell, nullptr);
  EXPECT_EQ(*slot, nullptr);
}

TEST(MapTable, ActivationMovesTheFastMapBufferToTheMapInUse) {
  tools::MapPackage package = maptest::SmallPackage();
  MapEngineFixture fx(package);
  MapHandle a = fx.Open("R1");
  MapHandle b = fx.Open("R2");
  FastMapRecord* fm = fx.engine()->fastMap;
  ASSERT_NE(fm->buffer, nullptr);
  MapEngine_ActivateMap(fx.engine(), a);
  EXPECT_EQ((*a)->layers[kLayerArea].geometry, fm->buffer);
  // One buffer holds the areas first and the points behind them. With 100 bytes of area geometry
  // and 40 of area names, the points would start at byte 140.
  EXPECT_EQ((*a)->layers[kLayerPoint].geometry,
            fm->buffer + fm->areaGeometrySize + fm->areaNamesSize);
  MapEngine_ActivateMap(fx.engine(), b);
  // R2 takes the same buffer over, so R1's areas and points must be marked as not loaded or they
  // would be read from R2's bytes. Roads are kept elsewhere and stay.
  EXPECT_EQ((*a)->layers[kLayerArea].loaded, 0);
  EXPECT_EQ((*a)->layers[kLayerPoint].loaded, 0);
  EXPECT_EQ((*a)->layers[kLayerRoad].loaded, 1);
  EXPECT_EQ((*b)->layers[kLayerArea].geometry, fm->buffer);
  for (auto kind : {FeatureKind::kArea, FeatureKind::kPoint})
    maptest::ExpectSameFeatures(*b, package.maps[2], kind);
  // Activating no map releases every idle map's areas and points.
  MapEngine_ActivateMap(fx.engine(), nullptr);
  EXPECT_EQ((*b)->layers[kLayerArea].loaded, 0);
}

// Planning short of memory lends the fast-map buffer out: the map in use
// gives its area and point tables up (never while someone uses it) and gets
// the same tables back in a buffer of the same size; a buffer made meanwhile
// is kept and a map closed meanwhile loads nothing.
TEST(MapTable, TheFastMapBufferIsLentOnlyWhileItsMapIsIdleAndComesBackWithItsTables) {
  const struct {
    const char* name;
    int32_t busy;    // the map's BusyState code held meanwhile, 0 none
    bool searched;   // its keyword search flag held
    bool lent;
    const char* meanwhile;  // "open": another map opens; "close": the map closes
  } cases[] = {
      {"an idle map", 0, false, true, ""},
      {"a rendered map", kMapBusyRender, false, false, ""},
      {"a map opening", kMapBusyOpen, false, false, ""},
      {"a searched map", 0, true, false, ""},
      {"another map opens meanwhile", 0, false, true, "open"},
      {"the map closes meanwhile", 0, false, true, "close"},
  };
  tools::MapPackage package = maptest::SmallPackage();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapEngineFixture fx(package);
    MapHandle a = fx.Open("R1");
    FastMapRecord* fm = fx.engine()->fastMap;
    MapEngine_ActivateMap(fx.engine(), a);
    ASSERT_EQ((*a)->layers[kLayerArea].geometry, fm->buffer);
    // The address and size are noted before the loan, because the record's pointer is null while
    // the buffer is lent and the size is needed to check what comes back.
    const uint8_t* buffer = fm->buffer;
    const int32_t size = fm->bufferSize;
    if (c.busy) { ASSERT_TRUE(kit::BusyState_TryEnter(&(*a)->busy, c.busy)); }
    if (c.searched) { ASSERT_TRUE(kit::Busy_TryEnter(&(*a)->searchBusy)); }
    FastMapLoan loan{};
    EXPECT_EQ(MapEngine_LendFastMap(fx.engine(), &loan), c.lent ? 1 : 0);
    // The holds are dropped before the checks, since a map still marked as rendered keeps a later
    // close waiting.
    if (c.busy) kit::BusyState_Leave(&(*a)->busy, c.busy);
    if (c.searched) kit::Busy_Leave(&(*a)->searchBusy);
    // The activation lock must be free again whether the loan was granted or refused.
    EXPECT_EQ(fx.engine()->handle->activationBusy, 0);
    if (!c.lent) {
      EXPECT_EQ(fm->buffer, buffer) << "nothing changed";
      // A size of 0 marks a loan that holds nothing, so a refused loan can be told from a granted
      // one by the record itself.
      EXPECT_EQ(loan.size, 0);
      EXPECT_EQ((*a)->layers[kLayerArea].loaded, 1);
      continue;
    }
    EXPECT_EQ(fm->buffer, nullptr);
    EXPECT_EQ((*a)->layers[kLayerArea].loaded, 0);
    EXPECT_EQ((*a)->layers[kLayerPoint].loaded, 0);
    EXPECT_EQ((*a)->layers[kLayerRoad].loaded, 1) << "roads are not in that buffer";
    const std::string meanwhile = c.meanwhile;
    const uint8_t* made = nullptr;
    if (meanwhile == "open") {
      ASSERT_NE(fx.Open("R2"), nullptr);
      made = fm->buffer;
      ASSERT_NE(made, nullptr) << "an open makes a buffer when there is none";
    }
    if (meanwhile == "close") { ASSERT_EQ(MapEngine_CloseMap(a), 1); }
    MapEngine_ReturnFastMap(fx.engine(), &loan);
    EXPECT_EQ(loan.size, 0) << "the loan is cleared";
    ASSERT_NE(fm->buffer, nullptr);
    EXPECT_EQ(fm->bufferSize, size);
    if (made) { EXPECT_EQ(fm->buffer, made) << "the buffer made meanwhile is kept"; }
    // After the close the cell behind a is null, so the checks below would dereference a null map.
    if (meanwhile == "close") continue;
    EXPECT_EQ((*a)->layers[kLayerArea].geometry, fm->buffer);
    for (auto kind : {FeatureKind::kArea, FeatureKind::kPoint})
      maptest::ExpectSameFeatures(*a, package.maps[1], kind);
    // The first return set the loan's size to 0, and that is what makes this second one find
    // nothing to give back.
    MapEngine_ReturnFastMap(fx.engine(), &loan);  // a second return does nothing
    EXPECT_EQ((*a)->layers[kLayerArea].geometry, fm->buffer);
  }
}

TEST(MapTable, ActivatingAnotherMapWhileOneIsRenderedLeavesItsTablesAlone) {
  tools::MapPackage package = maptest::SmallPackage();
  MapEngineFixture fx(package);
  MapHandle a = fx.Open("R1");
  MapHandle b = fx.Open("R2");
  MapEngine_ActivateMap(fx.engine(), a);
  // Holding the render state stands in for a renderer at work on R1, whose tables must not move or
  // vanish meanwhile.
  ASSERT_TRUE(kit::BusyState_TryEnter(&(*a)->busy, kMapBusyRender));
  MapEngine_ActivateMap(fx.engine(), b);
  EXPECT_EQ((*a)->layers[kLayerArea].loaded, 1);
  // B's tables went to blocks of its own: A's in the fast-map buffer are intact.
  EXPECT_EQ((*b)->layers[kLayerArea].ownGeometry, 1);
  EXPECT_EQ((*b)->layers[kLayerPoint].ownNames, 1);
  for (auto kind : {FeatureKind::kArea, FeatureKind::kPoint}) {
    maptest::ExpectSameFeatures(*a, package.maps[1], kind);
    maptest::ExpectSameFeatures(*b, package.maps[2], kind);
  }
  kit::BusyState_Leave(&(*a)->busy, kMapBusyRender);
  // With the renderer gone, activating the same map again now does what the first activation had
  // to skip, and R1 gives its areas up.
  MapEngine_ActivateMap(fx.engine(), b);
  EXPECT_EQ((*a)->layers[kLayerArea].loaded, 0);
}

TEST(MapTable, ActivationThatDoesNotFitTheBufferUsesBlocksOfTheMapsOwn) {
  tools::MapPackage package = maptest::SmallPackage();
  package.fastMapAreas = 64;
  package.fastMapPoints = 0;
  MapEngineFixture fx(package);
  MapHandle a = fx.Open("R1");
  MapEngine_ActivateMap(fx.engine(), a);
  // The fast-map buffer is too small for the area tables here, so activation has to fall back to
  // separate blocks, and the features must read the same from them.
  EXPECT_EQ((*a)->layers[kLayerArea].ownGeometry, 1);
  for (auto kind : {FeatureKind::kArea, FeatureKind::kPoint})
    maptest::ExpectSameFeatures(*a, package.maps[1], kind);
}

TEST(MapTable, ClosingWaitsUntilNoOneActivates) {
  MapEngineFixture fx(maptest::SmallPackage());
  MapHandle a = fx.Open("R1");
  MapEngine_ActivateMap(fx.engine(), a);
  int32_t* activation = &fx.engine()->handle->activationBusy;
  // The test itself plays the part of a thread that is activating, so the close cannot get past
  // this lock until the test leaves it.
  kit::Busy_Enter(activation, 1);
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    MapEngine_CloseMap(a);
    closed = true;
  });
  // The closer marks the map as closing, then waits; a loaded machine may
  // take a while to start it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polling with a deadline lets the test go on as soon as the closing mark shows, and still ends
  // with a failure after 30 seconds if it never does.
  while (kit::Busy_Read(&(*a)->busy) != kMapBusyClose && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(kit::Busy_Read(&(*a)->busy), kMapBusyClose);
  // The pause gives the closer time to go wrong. If it did not wait for the lock, it would most
  // likely be done by now and the checks below would fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(closed.load());
  EXPECT_NE(*a, nullptr);
  EXPECT_EQ((*a)->layers[kLayerArea].loaded, 1);
  // The lock has to be left before the join, or the closer and this thread would wait for each
  // other for ever.
  kit::Busy_Leave(activation);
  closer.join();
  EXPECT_TRUE(closed.load());
  EXPECT_EQ(*a, nullptr);
}

TEST(MapTable, ClosingWaitsForTheRenderer) {
  MapEngineFixture fx(maptest::SmallPackage());
  MapHandle a = fx.Open("R1");
  // The pointer is kept apart from the cell so that the render state can be left on the map itself
  // and the cell compared with it.
  MapContext* map = *a;
  ASSERT_TRUE(kit::BusyState_TryEnter(&map->busy, kMapBusyRender));
  std::thread closer([&] { MapEngine_CloseMap(a); });
  // A close that ignored the renderer would very likely finish within this quarter of a second. A
  // slow start of the thread can hide such an error but cannot make a correct close fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(*a, map);
  EXPECT_EQ(map->layers[kLayerRoad].loaded, 1);
  kit::BusyState_Leave(&map->busy, kMapBusyRender);
  closer.join();
  EXPECT_EQ(*a, nullptr);
}

TEST(MapTable, EngineCloseClosesEveryMapAndFreeLeavesNothing) {
  MapEngineFixture fx(maptest::SmallPackage());
  ASSERT_NE(fx.Open(maptest::kOverview), nullptr);
  ASSERT_NE(fx.Open("R1"), nullptr);
  ASSERT_NE(fx.Open("R2"), nullptr);
  EXPECT_EQ(UsedSlots(fx.engine()), 3);
  EXPECT_EQ(MapEngine_Close(fx.engine()), 1);
  EXPECT_EQ(UsedSlots(fx.engine()), 0);
  // Closing the engine's maps has to empty the road slots too, or they would go on naming maps
  // that are gone.
  for (const RoadSlot& s : fx.engine()->fastMap->roadSlots) EXPECT_EQ(s.mapName[0], '\0');
  // This open also shows that the engine can still be used after MapEngine_Close, which closes the
  // maps but does not free the engine.
  ASSERT_NE(fx.Open("R1"), nullptr);  // left open for MapEngine_Free
}

}  // namespace
