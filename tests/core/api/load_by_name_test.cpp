// The core as the shell sees it: loaded by file name, bound through its
// exports, its records filled in place by a stand-in of the shell.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "core/base_api.h"
#include "platform/platform.h"
#include "tests/core/map/map_test_support.h"
#include "tests/support/test_support.h"
#include "tools/lib/map_package_writer.h"

namespace {

struct ShellStandIn {
  int events = 0;
  int lastCode = 0;
  static intptr_t OnNavEvent(CallbackPair* pair, int32_t code, intptr_t, intptr_t) {
    auto* self = static_cast<ShellStandIn*>(pair->context);
    self->events++;
    self->lastCode = code;
    return 0;
  }
  static intptr_t OnMapEvent(CallbackPair*, int32_t, int32_t, intptr_t) { return 0; }

  // What the shell writes into the core's records before the navigator starts.
  void Fill(BaseApiRecord* r, HMODULE module) {
    r->module = module;
    r->shared->module = module;
    DrawState* d = r->shared->draw;
    d->backWidth = 800;
    d->backHeight = 480;
    d->mapEventFn = OnMapEvent;
    d->mapEventPair = {5004, this};
    std::strcpy(d->skinFolder, "Skin1\\");
    MapCatalog* c = r->shared->catalog;
    std::strcpy(c->installDir, "\\Roavel\\");
    std::strcpy(c->startMarkerDir, "\\Roavel\\");
    std::strcpy(c->mapDir, "\\Roavel\\Map\\");
    r->shared->view->styleNumber = 1;
    std::strcpy(r->shared->track->folder, "\\Roavel\\TCE\\");
    r->shared->route->eventFn = OnNavEvent;
    r->shared->route->eventPair = {5003, this};
    r->shared->display->cursorScreen = {400, 240};
    std::strcpy(r->shared->gps->label, "xx");  // no signal yet
    r->shared->gps->satellitesUsed = -1;
  }
};

TEST(LoadByName, TheShellBindsTheCoreAndFillsItsRecords) {
  HMODULE module = LoadLibraryW(u"RoavelBaseDll.dll");
  ASSERT_NE(module, nullptr);
  auto load = reinterpret_cast<LoadRoavelBaseFn>(GetProcAddress(module, "Load_RoavelBase"));
  auto exit = reinterpret_cast<ExitRoavelBaseFn>(GetProcAddress(module, "Exit_RoavelBase"));
  ASSERT_NE(load, nullptr);
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(GetProcAddress(module, "BaseApi_Load"), nullptr) << "internals stay hidden";

  BaseApiRecord* r = load();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->module, nullptr);
  ShellStandIn shell;
  shell.Fill(r, module);
  EXPECT_EQ(r->engine->catalog->mapDir[0], '\\');
  EXPECT_EQ(r->nav->route->eventPair.id, 5003);
  EXPECT_EQ(r->api->Api_Echo4(99), 99);
  EXPECT_EQ(r->api->Api_ReturnMinusOne108(), -1);
  // The event function is reached through the record, with the pair first.
  r->nav->route->eventFn(&r->nav->route->eventPair, NAVEV_POSITION, 0, 0);
  EXPECT_EQ(shell.events, 1);
  EXPECT_EQ(shell.lastCode, NAVEV_POSITION);
  EXPECT_EQ(exit(), 1);
  EXPECT_TRUE(FreeLibrary(module));
}

// The core's own copies of the point-list and list-control functions, as
// the dialogs reach them: through the table of a core loaded by file name.
class LoadedByName : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(u"RoavelBaseDll.dll");
    ASSERT_NE(module_, nullptr);
    load_ = reinterpret_cast<LoadRoavelBaseFn>(GetProcAddress(module_, "Load_RoavelBase"));
    exit_ = reinterpret_cast<ExitRoavelBaseFn>(GetProcAddress(module_, "Exit_RoavelBase"));
    ASSERT_NE(load_, nullptr);
    record_ = load_();
    ASSERT_NE(record_, nullptr);
  }
  void TearDown() override {
    if (record_) exit_();
    if (module_) FreeLibrary(module_);
  }
  test::DeviceRoot root_;
  HMODULE module_ = nullptr;
  LoadRoavelBaseFn load_ = nullptr;
  ExitRoavelBaseFn exit_ = nullptr;
  BaseApiRecord* record_ = nullptr;
};

TEST_F(LoadedByName, TheSharedPointListStartsEmptyAndItsSlotsKeepItsFile) {
  const BaseApiTable* t = record_->api;
  kit::PointList* shared = record_->shared->pointList;
  EXPECT_STREQ(shared->path, kit::kPointListDefaultPath);  // initialised by the load
  EXPECT_EQ(shared->count, 0);
  EXPECT_EQ(shared->records, nullptr);

  std::strcpy(shared->path, "\\Recent.dat");
  for (float x : {1.0f, 2.0f, 3.0f}) t->PointList_Append(shared, x, -x, 0);  // 104
  shared->pending.x = 9;
  t->PointList_Insert(shared, 1);                                           // 105
  EXPECT_EQ(t->PointList_Delete(shared, 3), 3);                             // 106
  shared->current = 0;
  shared->pending.x = 7;
  EXPECT_EQ(t->PointList_Replace(shared), 0);                               // 107
  t->PointList_Save(shared);                                                // 102
  EXPECT_EQ(test::ReadHostFile(root_.Host("Recent.dat")).size(), 12u + 3 * 60);

  kit::PointList other{};
  EXPECT_EQ(t->PointList_Init(&other), 0);                                  // 100
  std::strcpy(other.path, "\\Recent.dat");
  t->PointList_Load(&other);                                                // 103
  ASSERT_EQ(other.count, 3);
  EXPECT_EQ(other.records[0].x, 7.0f);
  EXPECT_EQ(other.records[1].x, 9.0f);
  EXPECT_EQ(other.records[2].x, 2.0f);
  EXPECT_EQ(t->PointList_Reset(&other), 1);                                 // 101
  EXPECT_EQ(other.records, nullptr);
  // Exit resets the shared list before freeing it: no records leak.
}

TEST_F(LoadedByName, TheListControlSlotsWorkOnTheKitsRecords) {
  const BaseApiTable* t = record_->api;
  auto* list = new kit::ListCtl{};
  t->ListCtl_Init(list);                                                    // 87
  EXPECT_EQ(t->ListCtl_SetWindow(list, nullptr), list);                     // 99
  EXPECT_EQ(t->ListCtl_GetCount(list), 0);                                  // 94
  EXPECT_GE(t->ListCtl_Add(list, "Home"), 0);                               // 88
  EXPECT_GE(t->ListCtl_Add(list, "Work"), 0);
  EXPECT_GE(t->ListCtl_Insert(list, -3, "Airport"), 0);                     // 89
  EXPECT_EQ(t->ListCtl_GetCount(list), 3);
  EXPECT_STREQ(t->ListCtl_GetItem(list, 0), "Airport");                     // 91
  EXPECT_STREQ(t->ListCtl_GetItem(list, 2), "Work");
  t->ListCtl_SetSel(list, 1);                                               // 92
  EXPECT_EQ(t->ListCtl_GetSel(list), 1);                                    // 90
  EXPECT_EQ(t->ListCtl_PageDown(list), 0) << "no rows per page before layout";  // 96
  EXPECT_EQ(t->ListCtl_PageUp(list), 0);                                    // 97
  const kit::MsgRecord idle{nullptr, WM_NULL, 0, 0};
  EXPECT_EQ(t->ListCtl_OnMessage(list, &idle), 0);                          // 98
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(t->ListCtl_Paint(record_->engine->codePage, list, dc), -1) << "before layout";  // 95
  t->ListBtn_Reset(&list->pageUp);                                          // 85
  EXPECT_EQ(list->pageUp.state, 1);
  t->ListBtn_Draw(&list->pageUp, dc);                                       // 86: no bitmaps, no harm
  DeleteDC(dc);
  t->ListCtl_Clear(list);                                                   // 93
  EXPECT_EQ(t->ListCtl_GetCount(list), 0);
  delete list;
}

// The core bound by file name, run as the shell runs it: its folders are
// the device root, which holds a map package; the catalogue is written in
// place as the region catalogue's load would write it.
class ShellRun {
 public:
  explicit ShellRun(const tools::MapPackage& package) : package_(package) {
    module_ = LoadLibraryW(u"RoavelBaseDll.dll");
    if (!module_) return;
    load_ = reinterpret_cast<LoadRoavelBaseFn>(GetProcAddress(module_, "Load_RoavelBase"));
    exit_ = reinterpret_cast<ExitRoavelBaseFn>(GetProcAddress(module_, "Exit_RoavelBase"));
  }
  ~ShellRun() {
    if (record_) exit_();
    if (module_) FreeLibrary(module_);
  }
  bool ok() const { return load_ && exit_; }
  // Loads the core, fills what the shell fills and starts the navigator.
  BaseApiRecord* Start() {
    record_ = load_();
    BaseApiRecord* r = record_;
    r->module = module_;
    r->shared->module = module_;
    const BaseApiTable* api = r->api;
    api->MapEngine_SetDataDir(r->engine, "\\");  // slot 31
    r->shared->draw->backWidth = 320;
    r->shared->draw->backHeight = 240;
    api->MapEngine_Start(r->engine);  // slot 32
    MapCatalog* c = r->shared->catalog;
    std::strcpy(c->installDir, "\\");
    std::strcpy(c->startMarkerDir, "\\");
    std::strcpy(c->mapDir, "\\");
    maptest::FillCatalog(c, package_.maps);
    std::strcpy(r->shared->track->folder, "\\");
    api->NavEngine_Start(r->nav);  // slot 33
    return r;
  }
  int32_t Exit() {
    record_ = nullptr;
    return exit_();
  }

 private:
  const tools::MapPackage& package_;
  HMODULE module_ = nullptr;
  LoadRoavelBaseFn load_ = nullptr;
  ExitRoavelBaseFn exit_ = nullptr;
  BaseApiRecord* record_ = nullptr;
};

// Moves the clock on and waits until the core's worker sleeps again.
void Cycle(DWORD ms) {
  Platform_AdvanceClock(ms);
  ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000));
}

int32_t Ready(const MapCatalog* c) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(c->ready)).load();
}

TEST(LoadByName, TheNavigatorStartsRestoresItsLastStateAfterARestartAndStopsCleanly) {
  test::DeviceRoot root;
  const tools::MapPackage package = maptest::SmallPackage();
  tools::SaveMapPackage(package, root.Host(tools::kMapPackageFile));
  Platform_UseVirtualClock(FALSE);
  {
    // First run: nothing saved, so the first map is taken; the shell then
    // moves the view onto region B, which becomes the current map, gets a
    // route from region A to region B and saves the settings.
    ShellRun core(package);
    ASSERT_TRUE(core.ok());
    BaseApiRecord* r = core.Start();
    ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000)) << "the worker sleeps";
    EXPECT_EQ(r->shared->catalog->currentIndex, 0);
    EXPECT_NE(r->shared->view->mainView, nullptr);
    NavViewState* v = r->shared->view;
    v->centreLon = 120.25f;
    v->centreLat = 30.75f;
    v->visibleWidthDeg = 0.125f;
    r->shared->catalog->currentIndex = 2;
    RouteRecord* route = r->shared->route;
    route->legCount = 1;
    route->startMapIndex = 1;
    route->planDestMapIndex = 2;
    route->routePoints[0] = {116.0f, 39.5f};
    route->routePoints[1] = {116.5f, 40.0f};
    EXPECT_EQ(r->api->Settings_Save(r->nav, 1), 1);  // slot 78
    EXPECT_EQ(core.Exit(), 1);
  }
  ASSERT_TRUE(std::filesystem::exists(root.Host("SysPara.prm")));
  EXPECT_FALSE(std::filesystem::exists(root.Host("RecentTest")));
  {
    ShellRun core(package);
    BaseApiRecord* r = core.Start();
    ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000));
    const NavViewState* v = r->shared->view;
    EXPECT_EQ(v->centreLon, 120.25f);
    EXPECT_EQ(v->centreLat, 30.75f);
    EXPECT_EQ(v->visibleWidthDeg, 0.125f);
    EXPECT_EQ(r->shared->catalog->currentIndex, 2) << "the saved region map";
    const RouteRecord* route = r->shared->route;
    EXPECT_EQ(route->legCount, 1);
    EXPECT_EQ(route->routePoints[0].lon, 116.0f);
    EXPECT_EQ(route->routePoints[1].lat, 40.0f);
    EXPECT_EQ(route->planDestMapIndex, 2);
    EXPECT_EQ(route->replanFlag, 1);
    EXPECT_TRUE(std::filesystem::exists(root.Host("RecentTest"))) << "a start in progress";

    // The worker: 100 ms, the cross-map data, 100 ms, the base map, then
    // its cycles; the first one selects the current map into the view.
    Cycle(100);
    Cycle(100);
    Cycle(100);
    ASSERT_NE(route->firstOpenedMap, nullptr);
    EXPECT_EQ(route->firstOpenedMapIndex, 0) << "\"00000001\"";
    for (int i = 0; i < 3; ++i) Cycle(110);
    EXPECT_EQ(Ready(r->shared->catalog), 1);
    for (int i = 0; i < 35; ++i) Cycle(110);
    EXPECT_FALSE(std::filesystem::exists(root.Host("RecentTest"))) << "the start got through";
    EXPECT_EQ(core.Exit(), 1) << "the worker stops and is joined";
  }
  EXPECT_EQ(Platform_ClockWaiters(), 0);
  Platform_UseRealClock();
}

}  // namespace
