// The navigation context of an engine, also when memory runs out while it
// is made.
#include <gtest/gtest.h>

#include "core/api/engine_setup.h"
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
  // The holder, the context, its view owner and thread record, the car and
  // the seven records the other libraries share.
  EXPECT_EQ(failed, 12);
  MapEngine_Free(engine);
}

}  // namespace
