// The shell's handling of the core's navigation events, with the panel's
// stand-in: destination prompts, speed and camera alerts, the off-route
// line, the plug-ins' say in each event, and the calculation's progress.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "panel/oprt_api.h"
#include "shell/guide_events.h"
#include "shell/nav_events.h"
#include "shell/plug_bus_host.h"
#include "shell/voice.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"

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
    if (c_) {
      c_->voice->onPlayed = nullptr;
      NavCore_Store(c_->base->shared->settings->simulation, kSimOff);
    }
    shell_.reset();
    Platform_UseRealClock();
  }
  // Lets the voice thread say what is posted.
  void Settle() {
    shell_->windows.RunUntil([&] { return NavCore_Load(c_->voice->state) == kVoiceIdle; }, 10000);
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
  Device device_{{kCore, kPanel}};
  std::unique_ptr<StaticShell> shell_;
  NavCoreContext* c_ = nullptr;
  OprtShared* panel_ = nullptr;
  Heard heard_;
};

TEST_F(GuideEvents, ADestinationAheadOnTheRightIsSaidWithItsDistanceThenItsSide) {
  Said();
  Event(NAVEV_LEG_END_REACHED, 1, 80);
  const std::string keys = c_->base->api->Voice_SpokenDistance(c_->base->nav, 80);
  EXPECT_EQ(Said(), (std::vector<std::string>{keys + "zw000`", "zw000_1"}));
  Event(NAVEV_LEG_END_REACHED, 3, 0);
  EXPECT_EQ(Said(), (std::vector<std::string>{"zw000`", "zw000_3"}));
  EXPECT_EQ(c_->base->shared->route->legCount, 0) << "arrived outside a simulation: the route is done";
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
    EXPECT_EQ(Guide_PlanProgress(), kept);
  }
  Event(NAVEV_PLAN_END, 0, 0);
  EXPECT_EQ(Guide_PlanProgress(), 0);
  Event(NAVEV_REGION_OPEN_FAILED, 0, 0);
  shell_->windows.RunFor(100);
  EXPECT_TRUE(shell_->windows.quitAsked());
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

}  // namespace
