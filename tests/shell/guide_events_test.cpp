// The shell's handling of the core's navigation events, with the panel's
// stand-in: destination prompts, speed and camera alerts, the off-route
// line, the plug-ins' say in each event, the calculation's progress, the
// events the route list takes and the user's warning points.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "common/strip_font.h"
#include "kit/bitmap_file.h"
#include "kit/pkg.h"
#include "kit/point_list.h"
#include "panel/oprt_api.h"
#include "shell/context/drag_mode.h"
#include "shell/events/guide_events.h"
#include "shell/events/map_drag.h"
#include "shell/events/map_paint.h"
#include "shell/events/nav_events.h"
#include "shell/events/route_wait.h"
#include "shell/links/plug_bus_host.h"
#include "shell/voice/voice.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"
#include "tests/support/test_support.h"
#include "tools/lib/bmp_writer.h"
#include "tools/lib/skin_text.h"
#include "windows/route_list/route_list_api.h"

namespace {

using namespace shelltest;

struct Heard {
  std::mutex lock;
  std::vector<std::string> texts;
  static void On(void* self, int32_t, int32_t, const char* text) {
    auto* h = static_cast<Heard*>(self);
    std::lock_guard<std::mutex> g(h->lock);
    h->texts.emplace_back(text);
  }
};

class GuideEvents : public testing::Test {
 protected:
  void SetUp() override {
    Platform_UseQuietClock(1);
    device_.WriteConfig({});
    device_.LinkMap(DemoCityPackage());
    shell_ = std::make_unique<StaticShell>();
    ASSERT_GE(shell_->readyMs, 0);
    c_ = shell_->c;
    c_->voice->onPlayed = &Heard::On;
    c_->voice->onPlayedContext = &heard_;
    panel_ = c_->panel->shared;
  }
  void TearDown() override {
    if (savedPrefix_) panel_->skinPrefix = savedPrefix_;
    if (c_) {
      c_->voice->onPlayed = nullptr;
      NavCore_Store(c_->base->shared->settings->simulation, kSimOff);
    }
    shell_.reset();
    Platform_UseRealClock();
  }
  // Lets the voice thread say what is posted.
  void Settle() {
    shell_->windows.RunUntil([&] {
      return NavCore_Load(c_->voice->state) == kVoiceIdle && NavCore_Load(c_->voice->backlogCount) == 0;
    }, 10000);
  }
  std::vector<std::string> Said() {
    Settle();
    std::lock_guard<std::mutex> g(heard_.lock);
    std::vector<std::string> out;
    out.swap(heard_.texts);
    return out;
  }
  int32_t Event(int32_t code, intptr_t a, intptr_t b) {
    CallbackPair pair{5003, c_};
    return static_cast<int32_t>(Guide_OnNaviEventHooked(&pair, code, a, b));
  }
  // The skin's wait picture, a red box on white (white is transparent), and
  // a strip font of the digits and '%' (each glyph 3 green columns), in the
  // panel's skin folder of the install folder.
  void UseWaitPicture() {
    savedPrefix_ = panel_->skinPrefix;
    panel_->skinPrefix = prefix_;
    std::filesystem::create_directories(device_.Install("skin"));
    tools::BmpPicture picture;
    picture.width = 120;
    picture.height = 60;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        picture.colours.push_back(x < 10 || x >= 110 ? 0x00FFFFFFu : 0x000000FFu);
    test::WriteHostFile(device_.Install("skin/RoavelOprt_Wait.B"), tools::Bmp_WriteRgb(picture, 24));
    const std::u16string codes = u"0123456789%";
    tools::BmpPicture strip;
    strip.width = 3 * static_cast<int32_t>(codes.size());
    strip.height = 8;
    strip.colours.assign(static_cast<size_t>(strip.width * strip.height), 0x0000FF00u);
    test::WriteHostFile(device_.Install("skin/WaitFont.B"), tools::Bmp_WriteRgb(strip, 24));
    std::vector<tools::StripGlyph> glyphs;
    for (size_t i = 0; i < codes.size(); ++i) glyphs.push_back({codes[i], 3 * static_cast<int32_t>(i + 1)});
    test::WriteHostFile(device_.Install("skin/WaitFont.R"), tools::StripFontWidthsText(glyphs));
  }
  std::string WaitFont() const { return std::string(prefix_) + "WaitFont"; }
  COLORREF PixelAt(int x, int y) const {
    HWND map = c_->base->shared->view->mapWindow;
    HDC dc = GetDC(map);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(map, dc);
    return colour;
  }
  // The skin folder: one of the install folder's, as the panel would name it.
  char prefix_[16] = "\\Roavel\\skin\\";
  char* savedPrefix_ = nullptr;
  Device device_{{kCore, kPanel}};
  std::unique_ptr<StaticShell> shell_;
  NavCoreContext* c_ = nullptr;
  OprtShared* panel_ = nullptr;
  Heard heard_;
};

TEST_F(GuideEvents, ADestinationAheadOnTheRightIsSaidWithItsDistanceThenItsSide) {
  Said();
  Event(NAVEV_LEG_END_NEAR, 1, 80);
  const std::string keys = c_->base->api->Voice_SpokenDistance(c_->base->nav, 80);
  EXPECT_EQ(Said(), (std::vector<std::string>{keys + "zw000`", "zw000_1"}));
  Event(NAVEV_LEG_END_REACHED, 3, 0);
  EXPECT_EQ(Said(), (std::vector<std::string>{"zw000`", "zw000_3"}));
  EXPECT_EQ(c_->base->shared->route->legCount, 0) << "arrived outside a simulation: the route is done";
}

// The core's navigation thread posts the destination's events in the middle
// of a drive: while the voice is still saying something else, the prompts
// are queued behind it and the thread goes on at once, so the drive does not
// stand still while they are said.
TEST_F(GuideEvents, TheDestinationsPromptsWaitTheirTurnWithoutHoldingTheNavigatorsThread) {
  Said();
  NavCore_Store(c_->voice->state, kVoiceSpeaking);  // a prompt being said
  const DWORD before = GetTickCount();
  Event(NAVEV_LEG_END_NEAR, 1, 100);
  EXPECT_EQ(GetTickCount(), before) << "the event returned without waiting for the voice";
  EXPECT_EQ(NavCore_Load(c_->voice->backlogCount), 2);
  NavCore_Store(c_->voice->state, kVoiceIdle);  // that prompt ends
  const std::string keys = c_->base->api->Voice_SpokenDistance(c_->base->nav, 100);
  EXPECT_EQ(Said(), (std::vector<std::string>{keys + "zw000`", "zw000_1"}));
}

TEST_F(GuideEvents, TheSpeedWarningComesAtTheThirdFixOverTheLimitAndEverySixtiethAfter) {
  struct Case {
    const char* what;
    int32_t limit, speed, fixes;
    std::vector<int> warnedAt;
  } cases[] = {
      {"120 km/h over 100", 100, 120, 64, {3, 63}},
      {"at the limit", 100, 100, 10, {}},
      {"a limit of 10 is not enforced", 10, 120, 10, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Said();
    panel_->userDefWarnSpeed = k.limit;
    c_->base->shared->gps->speed = 0;
    Event(NAVEV_GUIDE_REFRESH, 0, 0);  // a fix below: the count starts over
    std::vector<int> warned;
    c_->base->shared->gps->speed = static_cast<int16_t>(k.speed);
    for (int fix = 1; fix <= k.fixes; ++fix) {
      Guide_OnAlert(c_, kAlertSpeedCheck, 0);
      if (!Said().empty()) warned.push_back(fix);
    }
    EXPECT_EQ(warned, k.warnedAt);
    c_->base->shared->gps->speed = 0;
    Guide_OnAlert(c_, kAlertSpeedCheck, 0);
  }
}

TEST_F(GuideEvents, AlertsSetThePanelsIndicatorAndAUserLimitOverridesTheCoresOwn) {
  Said();
  panel_->userDefWarnSpeed = 0;
  panel_->onOverSpeed = 1;
  panel_->onCameraSpeed = 1;
  Event(NAVEV_ALERT, kAlertOverSpeed, (80 << 16) | 2);
  EXPECT_EQ(panel_->alertKind, kAlertOverSpeed);
  EXPECT_EQ(panel_->alertLimit, 80);
  EXPECT_EQ(Said(), (std::vector<std::string>{"zw333"}));
  Event(NAVEV_ALERT, kAlertSpeedCamera, 60 << 16);
  EXPECT_EQ(panel_->alertKind, kAlertSpeedCamera);
  EXPECT_EQ(Said(), (std::vector<std::string>{"zw555"}));
  Event(NAVEV_ALERT, kAlertSpeedCamera, 0);
  EXPECT_EQ(panel_->alertKind, 0) << "no limit: the indicator goes";
  panel_->userDefWarnSpeed = 90;
  panel_->alertKind = 0;
  Event(NAVEV_ALERT, kAlertOverSpeed, (80 << 16) | 2);
  EXPECT_EQ(panel_->alertKind, 0);
  EXPECT_TRUE(Said().empty());
}

TEST_F(GuideEvents, OffRouteLineProgressAndQuitOnAFailedSwitch) {
  const BaseApiRecord* base = c_->base;
  Event(NAVEV_OFF_ROUTE, 0, 4);
  char current[256] = {}, next[256] = {};
  base->api->Api_GetNamePair(base->engine, current, next);
  EXPECT_STREQ(current, "GPS\xC6\xAB\xC0\xEB\xBA\xBD\xCF\xDF");
  EXPECT_EQ(Said(), (std::vector<std::string>{"TS111"}));
  for (const auto& [given, kept] : std::vector<std::pair<int, int>>{{40, 40}, {250, 100}, {-5, 0}}) {
    Event(NAVEV_PLAN_PROGRESS, given, 0);
    EXPECT_EQ(Guide_PlanProgress(c_), kept);
  }
  Event(NAVEV_PLAN_END, 0, 0);
  EXPECT_EQ(Guide_PlanProgress(c_), 0);
  Event(NAVEV_REGION_OPEN_FAILED, 0, 0);
  shell_->windows.RunFor(100);
  EXPECT_TRUE(shell_->windows.quitAsked());
}

TEST_F(GuideEvents, WithoutARouteTheRoadNameLineNamesTheRoadTheCarIsHeldOn) {
  const BaseApiRecord* base = c_->base;
  SharedBlocks* shared = base->shared;
  MapView* view = shared->view->mainView;
  ASSERT_NE(view, nullptr);
  int32_t count = 0;
  RoadMatch* match = base->api->Api_MatchPoint(view, shared->view->centreX, shared->view->centreY, 300.0f,
                                               0.0f, 0.0f, &count);
  ASSERT_NE(match, nullptr) << "a road near the demo city's centre";
  ASSERT_EQ(base->api->Api_HoldMatch(view, match), 1);
  ASSERT_NE(*shared->heldMatch, nullptr);
  HeldRoadNames held{};
  base->api->BaseApi_Control(88, base->nav, nullptr, &held, 0);
  ASSERT_STRNE(held.name, "") << "the held road is named";
  shared->maneuvers[0].valid = 2;  // matched without a route
  Guide_OnRoadMatch(c_);
  char current[256] = {}, next[256] = {};
  base->api->Api_GetNamePair(base->engine, current, next);
  EXPECT_STREQ(current, held.name);
  EXPECT_STREQ(next, held.next);
  base->api->Api_ClearHeldMatch(base->nav);
  Guide_OnRoadMatch(c_);
  base->api->Api_GetNamePair(base->engine, current, next);
  EXPECT_STREQ(current, "") << "no held road: the line is empty";
}

intptr_t g_before = 0, g_after = 0;
intptr_t Before(int32_t, intptr_t, intptr_t) { return ++g_before, 0; }
intptr_t TakeOver(int32_t, intptr_t, intptr_t) { return 1; }
intptr_t After(int32_t, intptr_t, intptr_t) { return ++g_after, 0; }

TEST_F(GuideEvents, APlugInThatTakesAnEventLeavesTheShellSilentButItsAfterHookRuns) {
  PlugBusHost* bus = c_->bus;
  std::atomic_ref<BusHookTable*>(bus->bound).store(&bus->table);
  PlugBus_SetHook(c_, kHookNaviEventBefore, reinterpret_cast<void*>(&Before));
  PlugBus_SetHook(c_, kHookNaviEvent, reinterpret_cast<void*>(&TakeOver));
  PlugBus_SetHook(c_, kHookNaviEventAfter, reinterpret_cast<void*>(&After));
  Said();
  Event(NAVEV_OFF_ROUTE, 0, 4);
  EXPECT_TRUE(Said().empty());
  EXPECT_EQ(g_before, 1);
  EXPECT_EQ(g_after, 1);
  std::atomic_ref<BusHookTable*>(bus->bound).store(nullptr);
}

// The route list's events as its library takes them.
std::vector<std::array<intptr_t, 3>> g_listEvents;
int32_t ListEvent(RouteListHandle*, int32_t type, intptr_t a, intptr_t b) {
  g_listEvents.push_back({type, a, b});
  return 1;
}

TEST_F(GuideEvents, TheRouteListTakesEventsOneAndTwoOnlyWhileItsWindowIsOpen) {
  RouteListWindow window{};
  RouteListOps ops{};
  ops.RouteList_OnEvent = &ListEvent;
  RouteListHandle handle{&window, &ops, nullptr, nullptr};
  // The shell's worker reads the handle and the window's word: each is
  // written with the worker held.
  HostWindows::Hold();
  void* saved = c_->routeList;
  c_->routeList = &handle;
  g_listEvents.clear();
  Event(NAVEV_REGION_SWITCHED, 4, 5);
  EXPECT_TRUE(g_listEvents.empty()) << "no list window";
  HostWindows::Hold();
  window.window = reinterpret_cast<HWND>(1);
  Event(NAVEV_REGION_SWITCHED, 4, 5);
  Event(kNaviEventRouteList, 6, 7);
  Event(NAVEV_PANEL_HIDDEN, 8, 9);
  EXPECT_EQ(g_listEvents, (std::vector<std::array<intptr_t, 3>>{{1, 4, 5}, {2, 6, 7}}));
  HostWindows::Hold();
  window.window = nullptr;
  c_->routeList = saved;
}

TEST_F(GuideEvents, AWarningPointIsSaidAsTheCarEntersItsZoneAndShownUntilItLeaves) {
  kit::PointList* list = c_->base->shared->pointList;
  ASSERT_NE(list, nullptr);
  const int32_t savedCount = list->count;
  kit::PointRecord* savedRecords = list->records;
  kit::PointRecord points[3] = {};
  auto name = [](kit::PointRecord& p, const char* text, uint8_t type) {
    std::memcpy(p.data + 8, text, std::strlen(text));
    p.data[39] = type;
  };
  name(points[0], "PLAIN", 0);
  name(points[1], "JSD01020304", 1);
  name(points[2], "A/../B", 254);
  list->records = points;
  list->count = 3;
  NavViewState* view = c_->base->shared->view;
  GpsRecord* gps = c_->base->shared->gps;
  const float x = view->centreX, y = view->centreY;
  points[0].x = points[1].x = x + 10;
  points[0].y = points[1].y = y;
  points[2].x = x + 5000;
  points[2].y = y;
  panel_->alertKind = 0;
  Said();
  gps->speed = 8;
  Event(NAVEV_GUIDE_REFRESH, 0, 0);
  EXPECT_EQ(panel_->alertKind, 0) << "too slow to look";
  gps->speed = 36;  // a zone of 250 map units
  Event(NAVEV_GUIDE_REFRESH, 0, 0);
  EXPECT_EQ(panel_->alertKind, 201);
  std::vector<std::string> said = Said();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("####", 0), 0u);
  EXPECT_NE(said[0].find("JSD01.wav"), std::string::npos) << said[0];
  Event(NAVEV_GUIDE_REFRESH, 0, 0);
  EXPECT_TRUE(Said().empty()) << "said once while inside";
  // Out of the first zone and into the one whose name would leave the voice
  // folder: shown, never played.
  points[1].x = x + 4000;
  Event(NAVEV_GUIDE_REFRESH, 0, 0);
  EXPECT_EQ(panel_->alertKind, 0);
  points[2].x = x + 100;
  Event(NAVEV_GUIDE_REFRESH, 0, 0);
  EXPECT_EQ(panel_->alertKind, 201);
  EXPECT_TRUE(Said().empty());
  points[2].x = x + 4000;
  Event(NAVEV_GUIDE_REFRESH, 0, 0);
  EXPECT_EQ(panel_->alertKind, 0);
  gps->speed = 0;
  list->records = savedRecords;
  list->count = savedCount;
}

TEST_F(GuideEvents, TheWaitPictureShowsOverTheMapWhileARouteIsCalculated) {
  UseWaitPicture();
  HWND map = c_->base->shared->view->mapWindow;
  ASSERT_NE(map, nullptr);
  RECT client{};
  GetClientRect(map, &client);
  const int cx = client.right / 2, cy = client.bottom / 2;
  auto at = [&](int x, int y) { return PixelAt(x, y); };
  const COLORREF edgeBefore = at(cx - 55, cy);
  Event(NAVEV_PLAN_BEGIN, 0, 0);
  EXPECT_TRUE(RouteWait_Shown(c_));
  EXPECT_EQ(at(cx, cy) & 0x00F8FCF8, 0x000000F8u) << "the picture's red in the middle";
  EXPECT_EQ(at(cx - 55, cy), edgeBefore) << "its white edge lets the map through";
  Event(NAVEV_PLAN_PROGRESS, 50, 0);
  EXPECT_EQ(at(cx, cy) & 0x00F8FCF8, 0x000000F8u);
  Event(NAVEV_PLAN_END, 0, 0);
  EXPECT_FALSE(RouteWait_Shown(c_));
  shell_->windows.RunFor(300);
  EXPECT_NE(at(cx, cy) & 0x00F8FCF8, 0x000000F8u) << "the map painted again";
  // A track's loading shows the picture alone, and its end removes it.
  Event(NAVEV_TRACK_LOAD_BEGIN, 0, 0);
  EXPECT_TRUE(RouteWait_Shown(c_));
  Event(NAVEV_TRACK_LOAD_END, 0, 0);
  EXPECT_FALSE(RouteWait_Shown(c_));
}

TEST_F(GuideEvents, TheWaitPictureHoldsPressesUntilTheNextPaintAndDrawsOnTheMapItFoundFirst) {
  UseWaitPicture();
  Event(NAVEV_PLAN_BEGIN, 0, 0);
  ASSERT_TRUE(RouteWait_Shown(c_));
  EXPECT_EQ(Guide_PlanProgress(c_), 1) << "the first drawing shows 1 %";
  // A press meant for the map under the picture is not taken until the map
  // is painted again.
  EXPECT_EQ(NavCore_Load(c_->state->clickGuard), 1);
  EXPECT_EQ(NavCore_OnPointer(c_, kPointerDown, 1, 100, 100), 0);
  EXPECT_EQ(DragMode_Now(c_), kDragNone);
  NavCore_OnPointer(c_, kPointerUp, 1, 100, 100);
  HWND map = c_->base->shared->view->mapWindow;
  HDC dc = GetDC(map);
  CallbackPair pair{kViewPairId, c_};
  NavCore_OnPaintOverlay(&pair, dc, 1.0);
  ReleaseDC(map, dc);
  EXPECT_EQ(NavCore_Load(c_->state->clickGuard), 0) << "cleared by the overlay paint";
  // Each drawing starts from the map as the first one found it.
  const COLORREF saved = PixelAt(5, 5);
  dc = GetDC(map);
  SetPixel(dc, 5, 5, saved == 0x00FF00FF ? 0x0000FFFF : 0x00FF00FF);
  ReleaseDC(map, dc);
  Event(NAVEV_PLAN_PROGRESS, 60, 0);
  EXPECT_EQ(PixelAt(5, 5), saved);
  // The percentage in the bar's strip font: green glyphs 3 pixels wide,
  // "42%" 9 pixels in a text rectangle 60 wide, placed by the bar's
  // alignment letter (the named-bar loader writes none: at the right).
  kit::PkgArchive* cache = nullptr;
  auto* bar = static_cast<OprtBar*>(std::calloc(1, sizeof(OprtBar)));
  ASSERT_NE(bar, nullptr);
  bar->font = BmpFont_Create(&cache, WaitFont().c_str());
  kit::Pkg_Close(cache);
  ASSERT_NE(bar->font, nullptr);
  bar->textRect = RECT{0, 20, 60, 40};  // from the picture's origin
  c_->routeWait->bar = bar;
  const RECT& place = c_->routeWait->place;
  auto green = [&](int x) { return (PixelAt(place.left + x, place.top + 30) & 0x00F8FCF8) == 0x0000FC00u; };
  const struct {
    const char* what;
    int32_t letter;  // the bar's format word
    int first;       // the text's first column
  } aligned[] = {{"no letter: at the right end", 0, 51}, {"'L': at the left", 'L', 0}, {"'M': centred", 'M', 25}};
  for (const auto& a : aligned) {
    SCOPED_TRACE(a.what);
    bar->format = a.letter;
    Event(NAVEV_PLAN_PROGRESS, 42, 0);
    EXPECT_TRUE(green(a.first + 1)) << "the 4";
    EXPECT_TRUE(green(a.first + 7)) << "the %";
    if (a.first > 0) {
      EXPECT_FALSE(green(a.first - 1)) << "nothing before it";
    }
    if (a.first + 9 < 60) {
      EXPECT_FALSE(green(a.first + 9)) << "nothing after it";
    }
  }
  BmpFont_Free(&bar->font);  // the panel's stand-in leaves a bar's font to its maker
  Event(NAVEV_PLAN_END, 0, 0);
  EXPECT_EQ(c_->routeWait->bar, nullptr);
}

// A tap on the wait bar gives the calculation up: the bar's command goes to
// the panel by name. A press that comes at once (queued for the map before
// the picture came) and one beside the bar are not taken for it.
TEST_F(GuideEvents, ATapOnTheWaitBarRunsItsCancelCommandThroughThePanel) {
  UseWaitPicture();
  Event(NAVEV_PLAN_BEGIN, 0, 0);
  ASSERT_TRUE(RouteWait_Shown(c_));
  auto* bar = static_cast<OprtBar*>(std::calloc(1, sizeof(OprtBar)));
  ASSERT_NE(bar, nullptr);
  bar->rect = RECT{10, 40, 110, 50};  // from the picture's origin
  std::strcpy(bar->command, "Cancel_Cal_Route");
  c_->routeWait->bar = bar;
  const RECT& place = c_->routeWait->place;
  const int x = place.left + 60, y = place.top + 45;
  auto ran = [&] {
    int n = 0;
    for (const std::string& line : device_.Log()) n += line == "panel run -1 -1 Cancel_Cal_Route";
    return n;
  };
  EXPECT_EQ(NavCore_OnPointer(c_, kPointerDown, 1, x, y), 0);
  NavCore_OnPointer(c_, kPointerUp, 1, x, y);
  EXPECT_EQ(ran(), 0) << "a press as the picture came up was meant for the map";
  shell_->windows.RunFor(kRouteWaitPressDelayMs);
  ASSERT_TRUE(RouteWait_Shown(c_));
  NavCore_OnPointer(c_, kPointerDown, 1, place.left + 60, place.top + 10);
  NavCore_OnPointer(c_, kPointerUp, 1, place.left + 60, place.top + 10);
  EXPECT_EQ(ran(), 0) << "the picture well above the bar";
  NavCore_OnPointer(c_, kPointerDown, 1, x, y);
  EXPECT_EQ(DragMode_Now(c_), kDragNone) << "no drag of the map under the bar";
  NavCore_OnPointer(c_, kPointerUp, 1, x, y);
  EXPECT_EQ(ran(), 1) << "the bar's command, by name";
  // The slim bar (10 pixels) takes a finger's press just under it too, but
  // not one under the picture (the map's).
  NavCore_OnPointer(c_, kPointerDown, 1, x, place.top + 57);
  NavCore_OnPointer(c_, kPointerUp, 1, x, place.top + 57);
  EXPECT_EQ(ran(), 2) << "within 56 pixels about the bar's middle";
  NavCore_OnPointer(c_, kPointerDown, 1, x, place.bottom + 2);
  NavCore_OnPointer(c_, kPointerUp, 1, x, place.bottom + 2);
  EXPECT_EQ(ran(), 2) << "under the picture: the map";
  Event(NAVEV_PLAN_END, 0, 0);
  EXPECT_EQ(c_->routeWait->bar, nullptr);
  // Without the picture the bar's place is the map's again.
  NavCore_OnPointer(c_, kPointerDown, 1, x, y);
  NavCore_OnPointer(c_, kPointerUp, 1, x, y);
  EXPECT_EQ(ran(), 2);
}

// The bar over the picture: with a pressed picture its normal one is the
// whole track and the pressed one the fill cut to the progress; with one
// picture only, that picture cut to the progress.
TEST_F(GuideEvents, TheWaitBarFillsItsTrackToTheProgress) {
  UseWaitPicture();
  auto strip = [&](const char* name, uint32_t colour) {
    tools::BmpPicture picture;
    picture.width = 100;
    picture.height = 10;
    picture.colours.assign(1000, colour);
    test::WriteHostFile(device_.Install(std::string("skin/") + name + ".B"), tools::Bmp_WriteRgb(picture, 24));
  };
  strip("Track", 0x00808080u);  // grey
  strip("Fill", 0x00FF0000u);   // blue
  Event(NAVEV_PLAN_BEGIN, 0, 0);
  ASSERT_TRUE(RouteWait_Shown(c_));
  const RECT& place = c_->routeWait->place;
  const int y = place.top + 45;
  auto colourAt = [&](int x) { return PixelAt(place.left + 10 + x, y) & 0x00F8FCF8; };
  kit::PkgArchive* cache = nullptr;
  auto load = [&](const char* name, kit::DibHeader** image, HBITMAP* bitmap) {
    const std::string path = std::string(prefix_) + name + ".B";
    ASSERT_GT(kit::Bitmap_LoadFile(&cache, path.c_str(), nullptr, image, bitmap, nullptr, nullptr), 0) << name;
  };
  struct Case {
    const char* what;
    bool withFill;
    int32_t progress;
    int inside, outside;  // pixels from the bar's left edge
    uint32_t filled, beyond;
  };
  const Case cases[] = {
      {"a track and a fill at 30 %", true, 30, 25, 35, 0x00F80000u, 0x00808080u},
      {"a track and a fill at 80 %", true, 80, 75, 85, 0x00F80000u, 0x00808080u},
      {"one picture at 30 % grows with the progress", false, 30, 25, 35, 0x00808080u, 0x000000F8u},
  };
  for (const Case& k : cases) {
    auto* bar = static_cast<OprtBar*>(std::calloc(1, sizeof(OprtBar)));
    ASSERT_NE(bar, nullptr);
    bar->scrollMode = -1;
    bar->rect = RECT{10, 40, 110, 50};  // from the picture's origin
    load("Track", &bar->image, &bar->bitmap);
    if (k.withFill) load("Fill", &bar->pressedImage, &bar->pressedBitmap);
    c_->routeWait->bar = bar;
    Event(NAVEV_PLAN_PROGRESS, k.progress, 0);
    EXPECT_EQ(colourAt(k.inside), k.filled) << k.what;
    EXPECT_EQ(colourAt(k.outside), k.beyond) << k.what;
    Event(NAVEV_PLAN_END, 0, 0);
    ASSERT_EQ(c_->routeWait->bar, nullptr) << "the end frees the bar";
    Event(NAVEV_PLAN_BEGIN, 0, 0);
  }
  Event(NAVEV_PLAN_END, 0, 0);
  kit::Pkg_Close(cache);
}

}  // namespace
