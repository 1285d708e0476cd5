// The pending view request between the thread that issues view commands
// and the navigation worker: a reader sees a whole request or none.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/api/engine_setup.h"
#include "core/map/view_request.h"

namespace {

TEST(ViewRequest, APublishedRequestIsReadWhole) {
  MapEngine* engine = MapEngine_New();
  auto* view = reinterpret_cast<MapView*>(0x1000);
  ViewRequest_Publish(engine, ViewRequest{view, 4, 1, 2, 3, 4, 5, 6});
  ViewRequest r{};
  ASSERT_TRUE(ViewRequest_Read(engine, &r));
  EXPECT_EQ(r.view, view);
  EXPECT_EQ(r.type, 4);
  EXPECT_EQ(r.a, 1);
  EXPECT_EQ(r.d, 6);
  EXPECT_FALSE(ViewRequest_Take(engine, 5)) << "not the pending type";
  EXPECT_TRUE(ViewRequest_Take(engine, 4));
  EXPECT_EQ(ViewRequest_Pending(engine)->type, kViewRequestNone);
  EXPECT_FALSE(ViewRequest_Take(engine, 4)) << "taken once";
  MapEngine_Free(engine);
}

TEST(ViewRequest, AReaderNeverSeesARequestHalfOldAndHalfNew) {
  MapEngine* engine = MapEngine_New();
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done.load()) {
      ViewRequest r{};
      if (!ViewRequest_Read(engine, &r) || r.type == 0) continue;
      // Every request the writer publishes has a = b = c = p = fn = d.
      if (r.a != r.b || r.b != r.c || r.c != r.p || r.p != r.fn || r.fn != r.d ||
          reinterpret_cast<intptr_t>(r.view) != r.a)
        torn++;
    }
  });
  for (intptr_t k = 1; k <= 100000; ++k)
    ViewRequest_Publish(engine, ViewRequest{reinterpret_cast<MapView*>(k), 4 + k % 2, k, k, k, k,
                                            k, k});
  done = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  MapEngine_Free(engine);
}

}  // namespace
