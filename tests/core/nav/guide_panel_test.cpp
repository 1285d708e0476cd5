// The guidance panel shown and hidden by the navigator (slots 46 and 112),
// with its window and the events the shell gets; and the views' rotation
// and the heading-up switch (slots 14, 116 and 129).
#include <gtest/gtest.h>

#include <cmath>

#include "core/nav/guide_panel.h"
#include "core/nav/nav_busy.h"
#include "core/nav/view_rotation.h"
#include "core/view/map_view.h"
#include "platform/platform.h"
#include "tests/core/nav/nav_test_support.h"
#include "tests/platform/window_test_util.h"

namespace {

class Panel : public testing::Test {
 protected:
  void SetUp() override {
    nav()->guidePanel->window = panel_.get();
    nav()->view->mapWindow = map_.get();
    view_ = MapView_Create(n_.engine(), 32, 32, 0, 0);
  }
  void TearDown() override {
    nav()->view->mainView = nullptr;
    MapView_Free(view_);
  }
  NavContext* nav() { return n_.nav(); }
  std::vector<int32_t> Codes() {
    std::vector<int32_t> codes;
    for (const navtest::Event& e : n_.Events()) codes.push_back(e.code);
    n_.ClearEvents();
    return codes;
  }

  navtest::Navigator n_;
  test::Window panel_, map_;
  MapView* view_ = nullptr;
};

TEST_F(Panel, ShowingAndHidingFollowTheUserAndAutomaticFlags) {
  struct Case {
    const char* what;
    int32_t automatic, user, shown;
    bool mainView;
    int32_t want;
    int32_t result;
    std::vector<int32_t> events;
    bool visible;
    int32_t userAfter;
  } cases[] = {
      {"showing needs the user flag", 0, 0, 0, true, 1, 0, {NAVEV_PANEL_HIDDEN}, false, 0},
      {"the user flag shows it", 0, 1, 0, true, 0, 1, {NAVEV_PANEL_SHOWN}, true, 1},
      {"already as wanted: nothing posted", 0, 1, 1, true, 1, 1, {}, true, 1},
      {"hidden already, hide: nothing posted", 0, 0, 0, true, 0, 0, {}, false, 0},
      {"without a main view it is hidden", 0, 1, 0, false, 1, 0, {NAVEV_PANEL_HIDDEN}, false, 0},
      {"hiding clears the user flag", 0, 0, 1, true, 0, 0, {NAVEV_PANEL_HIDDEN}, false, 0},
      {"automatic: shown on request", 1, 0, 0, true, 1, 1, {NAVEV_PANEL_SHOWN}, true, 0},
      {"automatic: shown again, event again", 1, 0, 1, true, 1, 1, {NAVEV_PANEL_SHOWN}, true, 0},
      {"automatic: hidden", 1, 0, 1, true, 0, 0, {NAVEV_PANEL_HIDDEN}, false, 0},
      {"automatic: the user flag wants it", 1, 1, 0, true, 0, 1, {NAVEV_PANEL_SHOWN}, true, 1},
      {"automatic without a view", 1, 1, 1, false, 1, 0, {NAVEV_PANEL_HIDDEN}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuidePanelState* p = nav()->guidePanel;
    p->automatic = c.automatic;
    p->userWanted = c.user;
    p->shown = c.shown;
    ShowWindow(panel_.get(), c.shown ? SW_SHOW : SW_HIDE);
    nav()->view->mainView = c.mainView ? view_ : nullptr;
    nav()->view->redrawFlag = 0;
    n_.ClearEvents();
    EXPECT_EQ(GuidePanel_Show(nav(), c.want), c.result);
    EXPECT_EQ(p->shown, c.result);
    EXPECT_EQ(Codes(), c.events);
    EXPECT_EQ(IsWindowVisible(panel_.get()) != FALSE, c.visible);
    EXPECT_EQ(p->userWanted, c.userAfter);
  }
}

TEST_F(Panel, SelectingALegTakesAShownPanelDown) {
  nav()->view->mainView = view_;
  GuidePanelState* p = nav()->guidePanel;
  Nav_SelectLeg(nav(), &nav()->route->legs[1]);
  EXPECT_TRUE(Codes().empty()) << "a hidden panel: nothing happens";
  p->userWanted = 1;
  ASSERT_EQ(GuidePanel_Show(nav(), 1), 1);
  Codes();
  Nav_SelectLeg(nav(), nullptr);
  EXPECT_EQ(p->shown, 0);
  EXPECT_EQ(p->userWanted, 0);
  EXPECT_EQ(Codes(), (std::vector<int32_t>{NAVEV_PANEL_HIDDEN}));
  EXPECT_FALSE(IsWindowVisible(panel_.get()));
}

// The worker takes the panel down (a leg chosen by a plan) while it holds
// the navigation word, and the window thread, which owns the panel, polls
// that word as its slots do. Were the hiding to wait for the window thread,
// each would wait on the other; here the window thread gets the word within
// its bounded wait and the panel goes when it next takes its messages.
TEST_F(Panel, AWorkerHidesThePanelUnderTheNavigationWordWithoutWaitingForTheWindowThread) {
  wintest::Watchdog dog("panel hidden by a worker");
  nav()->view->mainView = view_;
  GuidePanelState* p = nav()->guidePanel;
  p->userWanted = 1;
  ASSERT_EQ(GuidePanel_Show(nav(), 1), 1);
  ASSERT_TRUE(IsWindowVisible(panel_.get()));
  Codes();
  Platform_UseQuietClock(1);  // this thread, the window thread, waits on the clock too
  ASSERT_TRUE(NavBusy_TryEnter(nav(), kNavBusyFollow));  // claimed for the worker
  HANDLE worker = CreateThread(
      nullptr, 0,
      [](void* n) -> DWORD {
        auto* nav = static_cast<NavContext*>(n);
        Nav_SelectLeg(nav, &nav->route->legs[0]);
        NavBusy_Leave(nav, kNavBusyFollow);
        return 0;
      },
      nav(), 0, nullptr);
  ASSERT_NE(worker, nullptr);
  const bool entered = NavBusy_EnterWithin(nav(), kNavBusyDrawMap, 30, 2000);  // virtual time
  EXPECT_TRUE(entered) << "the window thread waited out the word: the worker waits on it";
  EXPECT_TRUE(IsWindowVisible(panel_.get())) << "hidden only when this thread takes its messages";
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0);
  CloseHandle(worker);
  Platform_UseRealClock();
  if (entered) NavBusy_Leave(nav(), kNavBusyDrawMap);
  EXPECT_FALSE(IsWindowVisible(panel_.get()));
  EXPECT_EQ(p->shown, 0);
  EXPECT_EQ(Codes(), (std::vector<int32_t>{NAVEV_PANEL_HIDDEN}));
}

TEST(ViewRotation, TheViewsTurnByTheirBasePlusADelta) {
  navtest::Navigator n;
  NavViewState* v = n.nav()->view;
  v->rotationBase = 0.5f;
  Nav_RotateMainView(n.nav(), 0.25f);
  EXPECT_EQ(v->rotationValue, 0.75f);
  EXPECT_FLOAT_EQ(v->rotationSin, static_cast<float>(std::sin(6.28318f - 0.75f)));
  EXPECT_FLOAT_EQ(v->rotationCos, static_cast<float>(std::cos(6.28318f - 0.75f)));
  v->rotationSin = 9;  // the same value again changes nothing
  Nav_RotateMainView(n.nav(), 0.25f);
  EXPECT_EQ(v->rotationSin, 9);
  v->rotationBase = 0;
  Nav_RotateMainView(n.nav(), 0);
  EXPECT_EQ(v->rotationSin, 0.0f) << "exactly 0: no rounding";
  EXPECT_EQ(v->rotationCos, 1.0f);

  GuidePanelState* p = n.nav()->guidePanel;
  Nav_RotateSecondView(n.nav(), 3.14159f);
  EXPECT_EQ(p->rotationValue, 3.14159f);
  EXPECT_NEAR(p->rotationCos, -1.0f, 1e-5);
  EXPECT_EQ(v->rotationValue, 0.0f) << "the main view stays";
}

TEST(ViewRotation, HeadingUpOffTurnsTheMapBackAndRedraws) {
  navtest::Navigator n;
  test::Window map;
  NavViewState* v = n.nav()->view;
  v->mapWindow = map.get();
  v->rotationBase = 0.5f;
  Nav_RotateMainView(n.nav(), 1.0f);
  EXPECT_EQ(Nav_SetHeadingUp(n.nav(), 1), 1);
  EXPECT_EQ(v->rotationValue, 1.5f) << "on: the rotation stays";
  EXPECT_EQ(v->redrawFlag, 0);
  EXPECT_EQ(Nav_SetHeadingUp(n.nav(), 0), 0);
  EXPECT_EQ(v->rotationValue, 0.5f) << "off: back to the base";
  EXPECT_EQ(v->redrawFlag, 1);
  EXPECT_EQ(v->headingUp, 0);
}

}  // namespace
