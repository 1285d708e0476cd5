// The engine context: creation (also when memory runs out) and start, the
// back buffer, the small slots and the code-page switch.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/api/engine_setup.h"
#include "core/api/engine_slots.h"
#include "core/base_api.h"
#include "core/map/draw_state.h"
#include "core/map/fast_map.h"
#include "core/map/layer_cursor.h"
#include "core/map/map_engine.h"
#include "core/map/map_table.h"
#include "core/view/map_view.h"
#include "kit/code_page.h"
#include "kit/path_pair.h"
#include "platform/platform.h"
#include "tests/core/map/map_test_support.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/test_support.h"
#include "tools/lib/code_page_writer.h"
#include "tools/lib/pkg_writer.h"

namespace {

using maptest::MapEvent;

// Owns engines made by MapEngine_New, which the tests hold without a handle. An engine from
// MapEngine_Create is destroyed through its handle instead, and one from BaseApi_Load goes with
// BaseApi_Exit.
struct EngineDeleter {
  void operator()(MapEngine* e) const { MapEngine_Free(e); }
};
using Engine = std::unique_ptr<MapEngine, EngineDeleter>;

TEST(MapEngine, CreationMakesItsRecords) {
  MapEngineHandle* handle = MapEngine_Create();
  ASSERT_NE(handle, nullptr);
  MapEngine* e = handle->engine;
  // Handle and engine point at each other, so either one leads to the other.
  EXPECT_EQ(e->handle, handle);
  EXPECT_EQ(handle->mapTableBusy, 0);
  EXPECT_EQ(handle->activationBusy, 0);
  EXPECT_NE(e->catalog, nullptr);
  EXPECT_NE(e->fastMap, nullptr);
  EXPECT_NE(e->pool, nullptr);
  EXPECT_NE(e->codePage, nullptr);
  EXPECT_NE(e->namePair, nullptr);
  EXPECT_EQ(e->namePair->engine, e);
  EXPECT_EQ(e->draw->drawMode, 2);
  EXPECT_EQ(e->draw->mapEventFn, nullptr);
  EXPECT_EQ(sizeof *e->workBuffer, static_cast<size_t>(kRenderWorkBuffer));
  EXPECT_EQ(e->workBuffer->count, 0);
  for (int i = 0; i < kMapSlots; ++i) {
    EXPECT_EQ(e->maps[i], nullptr);
    EXPECT_EQ(e->views[i], nullptr);
  }
  MapEngine_Destroy(handle);
  EXPECT_EQ(MapEngine_Free(nullptr), 0);
}

TEST(MapEngine, ACreationThatRunsOutOfMemoryFreesWhatItMadeAndGivesNull) {
  // The callback tells the helper how an attempt ended: false when creation gave null, true once
  // it gave an engine, which is then destroyed so that nothing is left over from the attempt.
  const int failed = test::FailEachAllocation([] {
    MapEngineHandle* handle = MapEngine_Create();
    if (!handle) return false;
    // A handle that is not null must come with a complete engine, so a failed allocation may not
    // show up as a missing record here.
    EXPECT_NE(handle->engine->textOut, nullptr);
    EXPECT_NE(handle->engine->views, nullptr);
    MapEngine_Destroy(handle);
    return true;
  });
  // The handle, the engine, its nine records of its own, the code-page
  // table and the name pair.
  EXPECT_GE(failed, 12);
}

TEST(MapEngine, StartSetsTheDefaultsAndMakesTheBackBuffer) {
  Engine e(MapEngine_New());
  DrawState* d = e->draw;
  // The size must be set before the start, which reads it for the back buffer. The code page,
  // callback and base map name set below are there to be overwritten: a callback that is to last
  // has to be installed after MapEngine_Start.
  d->backWidth = 320;
  d->backHeight = 237;
  d->codePage = 1256;
  d->mapEventFn = [](CallbackPair*, int32_t, int32_t, intptr_t) -> intptr_t { return 0; };
  std::strcpy(d->baseMapName, "zzz");
  EXPECT_EQ(MapEngine_Start(e.get()), 1);
  EXPECT_EQ(d->mapEventFn, nullptr);
  EXPECT_EQ(d->drawLayerFn, nullptr);
  EXPECT_EQ(d->codePage, 936);
  EXPECT_STREQ(d->baseMapName, "00000001");
  EXPECT_EQ(d->six, 6.0f);
  EXPECT_EQ(Platform_CursorId(d->waitCursor), 32514);
  ASSERT_NE(d->memoryDc[0], nullptr);
  ASSERT_NE(d->memoryDc[1], nullptr);
  EXPECT_NE(d->memoryDc[0], d->memoryDc[1]);
  EXPECT_EQ(GetBkMode(d->memoryDc[0]), TRANSPARENT);
  EXPECT_EQ(GetBkMode(d->memoryDc[1]), TRANSPARENT);
  DIBSECTION ds{};
  // GetObject fills a whole DIBSECTION only for a bitmap made as a DIB section; for others it
  // returns the smaller size of a BITMAP.
  ASSERT_EQ(GetObject(d->backBuffer, sizeof ds, &ds), static_cast<int>(sizeof ds));
  // The buffer is 8 pixels larger than asked each way: 320 + 8 = 328 and 237 + 8 = 245. A row
  // takes 328 * 2 = 656 bytes, already a multiple of 4.
  EXPECT_EQ(ds.dsBm.bmWidth, 328);
  EXPECT_EQ(ds.dsBm.bmHeight, 245);
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 16);
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 656);
  EXPECT_NE(ds.dsBm.bmBits, nullptr);
  EXPECT_EQ(ds.dsBmih.biHeight, -245);  // top-down
  EXPECT_EQ(ds.dsBmih.biCompression, BI_BITFIELDS);
  // Five bits of red, six of green and five of blue, the highest bits first.
  EXPECT_EQ(ds.dsBitfields[0], 0xF800u);
  EXPECT_EQ(ds.dsBitfields[1], 0x07E0u);
  EXPECT_EQ(ds.dsBitfields[2], 0x001Fu);

  // A second start replaces the device contexts and the buffer.
  d->backWidth = 7;
  d->backHeight = 1;
  EXPECT_EQ(MapEngine_Start(e.get()), 1);
  ASSERT_EQ(GetObject(d->backBuffer, sizeof ds, &ds), static_cast<int>(sizeof ds));
  // 7 + 8 and 1 + 8; the odd width makes the row padding visible.
  EXPECT_EQ(ds.dsBm.bmWidth, 15);
  EXPECT_EQ(ds.dsBm.bmHeight, 9);
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 32);  // 30 bytes padded to 4
}

TEST(MapEngine, BackBufferOfAnImpossibleSizeIsNotMade) {
  Engine e(MapEngine_New());
  // With the 8 extra pixels, -9 still gives a negative width. A height of -1 would give 7 but is
  // refused as well. A width of 2^30 needs rows of more than 2^31 bytes, too many for a signed
  // 32-bit count.
  for (auto [w, h] : {std::pair{-9, 10}, std::pair{10, -1}, std::pair{1 << 30, 10}}) {
    e->draw->backWidth = w;
    e->draw->backHeight = h;
    EXPECT_EQ(MapEngine_CreateBackBuffer(e.get()), 0);
    EXPECT_EQ(e->draw->backBuffer, nullptr);
  }
}

TEST(MapEngine, DataDirectoryAndNamePair) {
  Engine e(MapEngine_New());
  std::string longPath(300, 'd');
  char* dir = MapEngine_SetDataDir(e.get(), longPath.c_str());
  EXPECT_EQ(dir, e->dataDir);
  // 300 characters are cut to 127, which leaves the terminating zero its place. The pointer
  // returned is the engine's own field, so the next call changes the text behind it.
  EXPECT_EQ(std::string(dir), longPath.substr(0, 127));
  EXPECT_STREQ(MapEngine_SetDataDir(e.get(), "\\Maps\\"), "\\Maps\\");

  // The 200-character string is gone once this statement ends, so the names read back below must
  // come from the engine's own copy.
  Api_SetNamePair(e.get(), "Changan Jie", std::string(200, 'n').c_str());
  // Api_GetNamePair is given no buffer sizes, so the caller must provide room for the longest
  // stored name, 127 characters and the zero.
  char current[128], next[128];
  Api_GetNamePair(e.get(), current, next);
  EXPECT_STREQ(current, "Changan Jie");
  EXPECT_EQ(std::string(next), std::string(127, 'n'));
}

// Starts each test with a table file in the data directory and an engine without an event
// callback, since the start clears it. Tests that need the callback install it afterwards.
class CodePageSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteHostFile(root_.Host("MapCodePage.T"), tools::CodePageFileWriter().Build());
    MapEngine_SetDataDir(e_.get(), "\\");
    MapEngine_Start(e_.get());
  }
  test::DeviceRoot root_;
  // Declared after the root, so the engine is freed before the device root goes away.
  Engine e_{MapEngine_New()};
};

TEST_F(CodePageSwitch, WithoutTheCallbackNoTableIsLoaded) {
  // The table file is in place, so it is the missing callback alone that keeps it from being
  // loaded. The code page and variant are still stored in the draw state; the table record stays
  // empty.
  EXPECT_EQ(Api_SetCodePage(e_.get(), 1256, 7), 1256);
  EXPECT_EQ(e_->draw->codePage, 1256);
  EXPECT_EQ(e_->draw->codePageVariant, 7);
  EXPECT_EQ(e_->codePage->codePage, 0);
  EXPECT_EQ(e_->codePage->mapCount, 0);
}

TEST_F(CodePageSwitch, WithTheCallbackTheTableIsReloadedBetweenTwoEvents) {
  std::vector<MapEvent> events;
  maptest::RecordMapEvents(e_.get(), &events);
  EXPECT_EQ(Api_SetCodePage(e_.get(), 1252, 0), 1252);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].code, 1);
  // Both events carry the new code page as their phase. The value tells them apart: 0 before the
  // reload, 1 after it.
  EXPECT_EQ(events[0].phase, 1252);
  EXPECT_EQ(events[0].value, 0);
  EXPECT_EQ(events[1].phase, 1252);
  EXPECT_EQ(events[1].value, 1);
  EXPECT_EQ(e_->codePage->codePage, 1252);
  EXPECT_EQ(e_->codePage->mapCount, 1);
  // Slot 18 releases it.
  EXPECT_EQ(MapEngine_Close(e_.get()), 1);
  EXPECT_EQ(e_->codePage->mapCount, 0);
}

TEST_F(CodePageSwitch, MissingTableFallsBackToTheSecondPath) {
  std::vector<MapEvent> events;
  maptest::RecordMapEvents(e_.get(), &events);
  MapEngine_SetDataDir(e_.get(), "\\nowhere\\");
  // Filled to its last byte, the path has no end, so the call must cope with it without relying on
  // a terminator.
  std::memset(e_->draw->codePagePath2, 'x', sizeof e_->draw->codePagePath2);  // no zero
  // The return value is the code page asked for even when neither path gives a table; mapCount
  // shows whether one was loaded.
  EXPECT_EQ(Api_SetCodePage(e_.get(), 1252, 0), 1252);
  EXPECT_EQ(e_->codePage->mapCount, 0);
  std::strcpy(e_->draw->codePagePath2, "\\MapCodePage.T");
  EXPECT_EQ(Api_SetCodePage(e_.get(), 1252, 0), 1252);
  EXPECT_EQ(e_->codePage->mapCount, 1);
  // Two events for each of the two calls: the failed load sends its pair too.
  EXPECT_EQ(events.size(), 4u);
}

// A map compiled for a Western code page carries its table as a package
// entry; the data directory then holds no table of its own.
TEST_F(CodePageSwitch, TheMapPackagesOwnTableIsLoadedWhenTheFolderHasNone) {
  std::vector<MapEvent> events;
  maptest::RecordMapEvents(e_.get(), &events);
  tools::CodePageFileWriter western;
  ASSERT_TRUE(tools::SingleByteCodePageFromIconv("CP1252", &western));
  tools::PkgWriter package;
  package.SetHeaderText("map");
  package.Add("MapCodePage.T", western.Build());
  std::filesystem::create_directories(root_.Host("maps"));
  package.Save(root_.Host("maps/ROAVEL_MAP_A_2.PKG"));
  // The fixture's table lies in the root, outside this directory, so the package is the only
  // source of a table here.
  MapEngine_SetDataDir(e_.get(), "\\maps\\");
  EXPECT_EQ(Api_SetCodePage(e_.get(), 1252, 0), 1252);
  EXPECT_EQ(e_->codePage->mapCount, 1);
  WCHAR wide[8] = {};
  kit::CodePage_AnsiToWide(e_->codePage, "r\xe9s", -1, wide);
  // Byte E9 is U+00E9 in code page 1252, which shows that the loaded table is really used for the
  // conversion.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide)), u"r\u00e9s");
}

TEST(MapEngine, BaseApiSlotsReachTheEngine) {
  BaseApiRecord* record = BaseApi_Load();
  const BaseApiTable* t = record->api;
  // This engine belongs to the loaded core and is released by BaseApi_Exit, so no Engine pointer
  // may own it.
  MapEngine* e = record->engine;
  EXPECT_EQ(t->MapEngine_SetDataDir(e, "\\d\\"), e->dataDir);
  e->draw->backWidth = 16;
  e->draw->backHeight = 16;
  EXPECT_EQ(t->MapEngine_Start(e), 1);
  EXPECT_NE(e->draw->backBuffer, nullptr);
  t->Api_SetNamePair(e, "a", "b");
  char a[128], b[128];
  t->Api_GetNamePair(e, a, b);
  EXPECT_STREQ(b, "b");
  EXPECT_EQ(t->Api_SetCodePage(e, 936, 0), 936);
  MapContext* foreign = nullptr;
  // Releasing a map pointer that is already null counts as success.
  EXPECT_EQ(t->MapEngine_ReleaseMap(e, &foreign), 1);
  EXPECT_EQ(t->MapEngine_Close(e), 1);
  BaseApi_Exit();
}

TEST(MapEngine, AViewsStylesAreLoadedAndHandedOutOnlyOnceItHasAMap) {
  BaseApiRecord* record = BaseApi_Load();
  const BaseApiTable* t = record->api;
  maptest::MapEngineFixture fixture(maptest::SmallPackage());
  // The view belongs to the fixture's engine, not to the loaded core's; the slots work on whatever
  // view they are given.
  MapView* view = MapView_Create(fixture.engine(), 32, 32, 0, 0);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(t->Api_ViewStyleBlock(nullptr), nullptr);
  EXPECT_EQ(t->Api_ViewStyleBlock(view), nullptr) << "no map yet";
  EXPECT_EQ(t->Api_LoadViewStyles(nullptr, 0, nullptr), 0);
  EXPECT_EQ(t->Api_LoadViewStyles(view, 0, nullptr), 0) << "no map yet";
  // Attaching a map is the step that matters: the same calls gave null and 0 before it.
  ASSERT_EQ(MapView_Attach(view, fixture.Open("R1"), nullptr, 0, nullptr), 1);
  EXPECT_EQ(t->Api_LoadViewStyles(view, 3, nullptr), 1);
  EXPECT_EQ(view->styleNumber, 3);
  EXPECT_EQ(t->Api_ViewStyleBlock(view), view->styleBlock);
  EXPECT_NE(view->styleBlock, nullptr);
  // The view is freed while the fixture, and so its engine and map, still exists.
  MapView_Free(view);
  BaseApi_Exit();
}

}  // namespace
