// The core as the shell sees it: loaded by file name, bound through its
// exports, its records filled in place by a stand-in of the shell.
#include <gtest/gtest.h>

#include <cstring>

#include "core/base_api.h"
#include "platform/platform.h"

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
    r->shared->gps->noSignal = 'x';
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

}  // namespace
