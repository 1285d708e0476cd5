// The navigation context of an engine, also when memory runs out while it
// is made.
#include <gtest/gtest.h>

#include "core/api/engine_setup.h"
#include "core/nav/guide_panel.h"
#include "core/nav/nav_context.h"
#include "tests/support/failing_allocations.h"

namespace {

TEST(NavContext, ACreationThatRunsOutOfMemoryFreesWhatItMadeAndLeavesTheEngineAlone) {
  MapEngine* engine = MapEngine_New();
  ASSERT_NE(engine, nullptr);
  const int failed = test::FailEachAllocation([engine] {
    NavContext** holder = NavContext_Create(engine);
    if (!holder) {
      EXPECT_EQ(engine->nav, nullptr);
      return false;
    }
    NavContext* nav = *holder;
    EXPECT_EQ(engine->nav, nav);
    EXPECT_EQ(nav->holder, holder);
    EXPECT_EQ(nav->engine, engine);
    EXPECT_EQ(nav->thread->context, nav);
    EXPECT_EQ(nav->car->context, nav);
    NavContext_Destroy(nav);
    engine->nav = nullptr;
    return true;
  });
  // The holder, the context, its view owner and thread record, the car,
  // the seven records the other libraries share and the guidance panel's
  // module record, the NMEA parser's record, the route follower's and the
  // route calculation's records, the route drawer, the simulation record,
  // the region switch and lookup records, and the guidance's five: the
  // prompt tables, the voice player, the maneuver module, the volume and the
  // camera state.
  EXPECT_EQ(failed, 25);
  MapEngine_Free(engine);
}

TEST(NavContext, ANewNavigatorHoldsTheDefaultsOfItsRecords) {
  MapEngine* engine = MapEngine_New();
  ASSERT_NE(engine, nullptr);
  NavContext* nav = *NavContext_Create(engine);
  EXPECT_EQ(nav->settings->simSpeedStep, 4);
  EXPECT_EQ(nav->settings->autoZoomWait, 20);
  EXPECT_EQ(nav->route->matchDistance, 80.0f);
  EXPECT_EQ(nav->route->routeType, 2);
  EXPECT_EQ(nav->route->eventFn, nullptr);
  EXPECT_EQ(nav->view->headingUp, 1);
  EXPECT_EQ(nav->view->rotationSin, 0.0f);
  EXPECT_EQ(nav->view->rotationCos, 1.0f);
  EXPECT_EQ(nav->view->mainView, nullptr);
  EXPECT_EQ(engine->catalog->currentIndex, -1);
  EXPECT_EQ(engine->catalog->scaleLimit, 20.0f);
  EXPECT_EQ(nav->guidePanel->rotationCos, 1.0f);
  EXPECT_EQ(nav->guidePanel->viewRadius[0], 500.0f);
  EXPECT_EQ(nav->guidePanel->viewRadius[1], 500.0f);
  EXPECT_EQ(nav->guidePanel->value22, 22);
  EXPECT_EQ(nav->guidePanelModule->context, nav);
  EXPECT_EQ(nav->track->points, &nav->route->points[0][0]) << "a track shares the route's points";
  EXPECT_EQ(engine->promptLeadTime, 3.0f);
  NavContext_Destroy(nav);
  engine->nav = nullptr;
  MapEngine_Free(engine);
}

}  // namespace
