// The render thread and the frame renderer, without timing: a layer hook
// that waits on a latch holds the thread inside a frame while the test looks
// at the words; recording passes show the pass order and where a lowered
// draw level cuts a frame.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/api/engine_setup.h"
#include "core/map/fast_map.h"
#include "core/map/layer_table.h"
#include "core/map/map_table.h"
#include "core/view/map_style.h"
#include "core/view/render_frame.h"
#include "core/view/render_passes.h"
#include "core/view/render_thread.h"
#include "core/view/view_frame.h"
#include "kit/busy.h"
#include "platform/platform.h"
#include "tests/core/map/map_test_support.h"
#include "tests/core/view/view_test_support.h"

namespace {

using viewtest::Bind;
using viewtest::Vars;
using viewtest::World;

// The render thread changes these words while a test looks at them, so they are read through
// Busy_Read and not as plain integers.
int32_t Word(const int32_t& w) { return kit::Busy_Read(&w); }

// What the passes and the hooks saw, in order.
struct Recorder {
  // Guards the event list and the two latch flags, which the render thread and the test both
  // touch.
  std::mutex lock;
  std::vector<std::string> events;
  // Hook at which the draw level is lowered, and to what.
  int32_t cutKind = 0, cutLayer = 0, cutPhase = 0, cutLevel = 0;
  // Hook at which the thread waits for the latch.
  int32_t holdKind = 0, holdLayer = 0, holdPhase = 0;
  // Neither flag is reset. Once released, the latch stays open, so later frames of the same test
  // pass the held hook without stopping.
  bool held = false, released = false;
  std::condition_variable changed;
  const StyleBlock* maskStyle = nullptr;
  bool maskSeen = false;
  // A copy and not a pointer, because the style the pass receives may be changed back when the
  // frame ends.
  StyleBlock maskCopy{};

  void Add(std::string e) {
    std::lock_guard<std::mutex> g(lock);
    events.push_back(std::move(e));
  }
  // Empties the list as it returns it, so a test that renders several frames counts each one by
  // itself.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> g(lock);
    return std::exchange(events, {});
  }
  void WaitHeld() {
    std::unique_lock<std::mutex> g(lock);
    changed.wait(g, [this] { return held; });
  }
  void Release() {
    std::lock_guard<std::mutex> g(lock);
    released = true;
    changed.notify_all();
  }
};

// The pass functions have no context argument, so they reach the recorder of the running test
// through this pointer. The hook gets the same recorder through its context array.
Recorder* g_rec = nullptr;

// Marks work on a map other than the view's own with an n: layer 3 of the own map gives "A3", of
// another map "An3".
std::string Name(const char* what, MapView* view, MapHandle map, int32_t layer) {
  const bool own = map == view->mapCell;
  return std::string(what) + (own ? "" : "n") + std::to_string(layer);
}

void AreaPass(MapView* view, MapHandle map, int32_t layer, const StyleBlock* style) {
  if (style && layer == 49) {
    g_rec->maskSeen = true;
    g_rec->maskCopy = *style;
  }
  g_rec->Add(Name("A", view, map, layer));
}
// The walk that draws the roads passes a nonzero value and is recorded as R. The later walk over
// the same layers for the road hooks passes 0 and is recorded as r.
void RoadPass(MapView* view, MapHandle map, int32_t layer, int32_t pass, const LayerStyle*,
              int32_t) {
  g_rec->Add(Name(pass ? "R" : "r", view, map, layer));
}
void PointPass(MapView* view, MapHandle map, int32_t layer, int32_t* drawn) {
  ++*drawn;
  g_rec->Add(Name("P", view, map, layer));
}
void SecondPass(MapView* view, MapHandle map, int32_t layer) {
  g_rec->Add(Name("S", view, map, layer));
}
void OverlayPass(MapView*) { g_rec->Add("O"); }

intptr_t Hook(void** context, MapView* view, int32_t kind, int32_t layer, int32_t phase, HDC,
              double) {
  // Records the call as "h", kind, layer and phase, for example "h1:3:1", and then acts on it. The
  // kinds met in these tests run from 1 to 4, so a cutKind or holdKind left at 0 matches none of
  // them.
  auto* rec = static_cast<Recorder*>(context[0]);
  rec->Add("h" + std::to_string(kind) + ":" + std::to_string(layer) + ":" +
           std::to_string(phase));
  if (kind == rec->cutKind && layer == rec->cutLayer && phase == rec->cutPhase)
    MapView_SetDrawLevel(view, rec->cutLevel);
  if (kind == rec->holdKind && layer == rec->holdLayer && phase == rec->holdPhase) {
    // Waiting gives the mutex up, so the test can still call Take and Release while the frame
    // stands still here.
    std::unique_lock<std::mutex> g(rec->lock);
    rec->held = true;
    rec->changed.notify_all();
    rec->changed.wait(g, [rec] { return rec->released; });
  }
  return 0;
}

class RenderTest : public ::testing::Test {
 protected:
  // Puts the recording functions in place of the drawing passes and the hook into slot 0 of the
  // engine. A width of 480 units over the 480-pixel buffer gives scale 1, and -1 marks the engine
  // and the map as idle.
  void SetUp() override {
    g_rec = &rec;
    RenderPasses p{};
    p.areaLayer = AreaPass;
    p.roadLayer = RoadPass;
    p.poiLayer = PointPass;
    p.areaSecondPass = SecondPass;
    p.overlays = OverlayPass;
    RenderPasses_Install(&p);
    DrawState* draw = w.engine()->draw;
    draw->drawLayerFn = Hook;
    draw->drawLayerContext[0] = &rec;
    w.vars.cx = w.vars.cy = 5e5f;
    w.vars.widthUnits = 480;
    w.engine()->busy = -1;
    w.map()->busy = -1;
  }
  void TearDown() override {
    // Comes first because a test that stopped at a failed assertion may leave the render thread
    // waiting in the hook, and the world could not shut down while it waits.
    rec.Release();
    RenderPasses_Install(nullptr);
  }

  // One request served before it returns.
  int32_t RenderNow(int32_t throttle = -1) {
    // A request with the redraw flag at 0 is refused, and an accepted one clears the flag, so it
    // is set again for each frame.
    w.vars.redraw = 1;
    return MapView_RequestRender(w.view(), nullptr, nullptr, nullptr, nullptr, 1, nullptr, 0,
                                 throttle);
  }
  void WaitIdle() {
    while (Word(w.view()->render.requestPending) != kRequestIdle) Sleep(1);
  }
  // Compares the first character only, so R and r are told apart, while "R1" and "Rn1" both count
  // as R.
  static int Count(const std::vector<std::string>& ev, char first) {
    int n = 0;
    for (const auto& e : ev) n += e[0] == first;
    return n;
  }
  static bool Has(const std::vector<std::string>& ev, const std::string& e) {
    return std::find(ev.begin(), ev.end(), e) != ev.end();
  }

  // Declared before the world and so destroyed after it, since the world's render thread may still
  // record events until it has ended.
  Recorder rec;
  World w;
};

TEST_F(RenderTest, HeldFrameShowsTheWordsAndRefusesOtherRequests) {
  rec.holdKind = kHookArea;
  rec.holdLayer = 0;
  rec.holdPhase = 0;
  // The accepted request takes the stored id plus one, 100001. The refused requests further down
  // must leave the caller's variable at that value.
  w.view()->render.requestId = 100000;
  int32_t id = -5;
  w.vars.redraw = 1;
  ASSERT_EQ(MapView_RequestRender(w.view(), nullptr, nullptr, nullptr, nullptr, 1, &id, 1, -1), 1);
  EXPECT_EQ(id, 100001);
  rec.WaitHeld();
  MapView* v = w.view();
  EXPECT_EQ(Word(w.map()->busy), 1);
  EXPECT_EQ(Word(w.engine()->busy), 1);
  // The thread is known to stand inside the area pass here, so the words can be checked without
  // depending on timing. The redraw flag is already 0, which shows that it is cleared before the
  // drawing and not after it.
  EXPECT_EQ(Word(v->render.requestPending), kRequestServing);
  EXPECT_EQ(Word(v->progress), kProgressAreas);
  EXPECT_EQ(w.vars.redraw, 0);
  // Redraw flag 0, then a request still pending.
  EXPECT_EQ(MapView_RequestRender(v, nullptr, nullptr, nullptr, nullptr, 1, &id, 1, -1), 0);
  w.vars.redraw = 1;
  EXPECT_EQ(MapView_RequestRender(v, nullptr, nullptr, nullptr, nullptr, 1, &id, 1, -1), 0);
  EXPECT_EQ(id, 100001);
  rec.Release();
  WaitIdle();
  // Both busy words go back to -1 as part of the served request. If one stayed at 1, the next
  // request would be refused.
  EXPECT_EQ(Word(w.map()->busy), -1);
  EXPECT_EQ(Word(w.engine()->busy), -1);
  w.vars.redraw = 1;
  ASSERT_EQ(MapView_RequestRender(v, nullptr, nullptr, nullptr, nullptr, 1, &id, 0, -1), 1);
  EXPECT_EQ(id, 0);
}

// A plug-in whose data changes while a frame draws asks for a redraw then
// (the traffic overlay's statuses arriving after its layer was drawn): the
// request stays for the next paint, not wiped as the frame ends.
TEST_F(RenderTest, ARedrawAskedForWhileAFrameDrawsIsLeftForTheNextFrame) {
  rec.holdKind = kHookArea;
  rec.holdLayer = 0;
  rec.holdPhase = 0;
  w.vars.redraw = 1;
  ASSERT_EQ(MapView_RequestRender(w.view(), nullptr, nullptr, nullptr, nullptr, 1, nullptr, 1, -1), 1);
  rec.WaitHeld();
  // Set while the frame stands in its first area hook, after the request has already cleared the
  // flag. The thread may touch the flag at the same time, so the store is atomic.
  std::atomic_ref<int32_t>(w.vars.redraw).store(1);
  rec.Release();
  WaitIdle();
  EXPECT_EQ(std::atomic_ref<int32_t>(w.vars.redraw).load(), 1) << "the redraw asked for during the frame was lost";
  // The flag is not set again before this call, so it is accepted only because the value stored
  // during the held frame survived.
  EXPECT_EQ(MapView_RequestRender(w.view(), nullptr, nullptr, nullptr, nullptr, 1, nullptr, 0, -1), 1);
  EXPECT_EQ(std::atomic_ref<int32_t>(w.vars.redraw).load(), 0) << "a frame nobody asked again for ends the request";
}

TEST_F(RenderTest, RefusedRequestsChangeNothing) {
  MapEngine* e = w.engine();
  struct Case {
    const char* name;
    int32_t* word;
    int32_t value;
  } cases[] = {{"redraw flag 0", &w.vars.redraw, 0},
               {"engine busy", &e->busy, 7},
               {"map opening", &w.map()->busy, 2},
               {"table loading", &e->loadingThrottle, 1},
               {"route planning", &e->planningThrottle, 1},
               {"keyword search", &e->searchThrottle, 1},
               {"stopping", &w.view()->render.stop, 1}};
  // Each row spoils one word and puts it back afterwards, so every refusal has a single cause. The
  // redraw flag is set to 1 first; in the first row the word is that flag itself and becomes 0
  // again.
  for (const Case& c : cases) {
    w.vars.redraw = 1;
    const int32_t before = *c.word;
    *c.word = c.value;
    // Read after the row's value is in place, so a busy word of 7 or 2 is expected to stay as it
    // is and not to return to -1.
    const int32_t engineBusy = e->busy, mapBusy = w.map()->busy;
    EXPECT_EQ(MapView_RequestRender(w.view(), nullptr, nullptr, nullptr, nullptr, 1, nullptr, 1, -1),
              0)
        << c.name;
    EXPECT_EQ(w.view()->render.requestPending, kRequestIdle) << c.name;
    EXPECT_EQ(e->busy, engineBusy) << c.name;
    EXPECT_EQ(w.map()->busy, mapBusy) << c.name;
    // The thread starts with the first accepted request, so a null handle shows that the refusal
    // came before that point.
    EXPECT_EQ(w.view()->render.thread, nullptr) << c.name;
    *c.word = before;
  }
}

TEST_F(RenderTest, FixedOrderPasses) {
  // The style list is empty here, so the frame walks the layers 0 to 49 in a fixed order, which
  // explains the fifty events of each layer pass.
  ASSERT_EQ(RenderNow(), 1);
  auto ev = rec.Take();
  EXPECT_EQ(Count(ev, 'A'), 50);
  EXPECT_EQ(Count(ev, 'R'), 50);
  EXPECT_EQ(Count(ev, 'r'), 50);
  EXPECT_EQ(Count(ev, 'O'), 1);
  EXPECT_EQ(Count(ev, 'S'), 50);
  EXPECT_EQ(Count(ev, 'P'), 50);
  // The road hooks come after every road is drawn; without a style list
  // the points come after the road names.
  auto firstRoadHook = std::find(ev.begin(), ev.end(), "h2:0:0");
  auto lastRoad = std::find(ev.begin(), ev.end(), "R49");
  EXPECT_LT(lastRoad - ev.begin(), firstRoadHook - ev.begin());
  EXPECT_GT(std::find(ev.begin(), ev.end(), "P0") - ev.begin(),
            std::find(ev.begin(), ev.end(), "O") - ev.begin());
  EXPECT_EQ(w.view()->throttleCost, 0);
  EXPECT_EQ(w.vars.redraw, 0);
}

// Says at which hook the level is lowered and to what, followed by the number of events of each
// pass that the frame should still record.
struct Cut {
  int32_t kind, layer, phase, level;
  int areas, roads, roadWalk, points, second;
};

TEST_F(RenderTest, LoweredDrawLevelCutsTheFrameWhereItIsLowered) {
  const Cut cuts[] = {
      // Level -6 after area layer 3: roads and their hooks go on, points stop.
      {kHookArea, 3, 1, -6, 4, 50, 50, 0, 0},
      // Level -9: roads are drawn, the road hook walk is skipped.
      {kHookArea, 3, 1, -9, 4, 50, 0, 0, 0},
      // Level 0 after the road hooks: no second area pass, no points.
      {kHookRoad, 49, 1, 0, 50, 50, 50, 0, 0},
  };
  for (const Cut& c : cuts) {
    rec.cutKind = c.kind;
    rec.cutLayer = c.layer;
    rec.cutPhase = c.phase;
    rec.cutLevel = c.level;
    // Every frame starts again at the full level: the third row expects all fifty area layers
    // although the row before it cut them to four.
    ASSERT_EQ(RenderNow(), 1);
    auto ev = rec.Take();
    EXPECT_EQ(Count(ev, 'A'), c.areas) << c.level;
    EXPECT_EQ(Count(ev, 'R'), c.roads) << c.level;
    EXPECT_EQ(Count(ev, 'r'), c.roadWalk) << c.level;
    EXPECT_EQ(Count(ev, 'P'), c.points) << c.level;
    EXPECT_EQ(Count(ev, 'S'), c.second) << c.level;
  }
}

// Rewrites the list in place from code numbers; the codes have to fit into the entries the list
// already has.
void SetStyles(MapView* view, std::initializer_list<int16_t> codes) {
  LayerStyleList* list = view->styles;
  list->count = 0;
  for (int16_t code : codes) list->entries[list->count++] = LayerStyle_Default(code);
}

TEST_F(RenderTest, StyledGroupsSplitAtStop2) {
  // The hundreds of a code choose the pass and the rest the layer: 101 is area layer 1, 201 road
  // layer 1 and 305 point layer 5. The -1 closes the first group, so area layer 2 is drawn after
  // the roads of group 1.
  SetStyles(w.view(), {101, 201, -1, 305, 102, 202, 307});
  ASSERT_EQ(RenderNow(), 1);
  // In the hook walk each entry of a group is reported as kind 2 with its code less 200, whatever
  // its pass: 101 gives -99, 201 gives 1 and 305 gives 105. Only the road entries also record a
  // road walk between their two phases.
  const std::vector<std::string> expected = {
      "h1:1:0", "A1", "h1:1:1", "R1", "Rn1",                        // group 1, draw walk
      "h2:-99:0", "h2:-99:1", "h2:1:0", "r1", "h2:1:1",              // group 1, hook walk
      "h1:2:0", "A2", "h1:2:1", "R2",                               // group 2
      "h2:105:0", "h2:105:1", "h2:-98:0", "h2:-98:1", "h2:2:0", "r2", "h2:2:1",
      "h2:107:0", "h2:107:1", "S1", "S2",
      "h3:5:0", "P5", "h3:5:1",             // listed before the last road: before the road names
      "h4:0:0", "O", "h4:0:1",
      "h3:7:0", "P7", "h3:7:1"};            // listed after it: after them
  auto ev = rec.Take();
  // The neighbour entries appear only with a neighbour map.
  std::erase_if(ev, [](const std::string& e) { return e == "Rn1"; });
  std::vector<std::string> want = expected;
  std::erase_if(want, [](const std::string& e) { return e == "Rn1"; });
  EXPECT_EQ(ev, want);
}

TEST_F(RenderTest, ThrottleArgumentOneSkipsThePostPassesOfAStyledFrame) {
  SetStyles(w.view(), {101, 201, 305});
  // The argument has three uses: 1 skips the later passes for this frame and leaves the limit at
  // 16000, 0 switches that off again, and 20000 becomes the new limit.
  ASSERT_EQ(RenderNow(1), 1);
  auto ev = rec.Take();
  EXPECT_EQ(Count(ev, 'O'), 0);
  EXPECT_EQ(Count(ev, 'P'), 0);
  EXPECT_EQ(w.view()->throttleLimit, 16000);
  EXPECT_EQ(w.view()->throttleOnce, 1);
  ASSERT_EQ(RenderNow(0), 1);
  EXPECT_EQ(w.view()->throttleOnce, 0);
  ASSERT_EQ(RenderNow(20000), 1);
  EXPECT_EQ(w.view()->throttleLimit, 20000);
  ASSERT_EQ(RenderNow(-1), 1);
  EXPECT_EQ(w.view()->throttleCost, 0);  // every frame ends with 0
}

TEST_F(RenderTest, ClonesCallNoHooksAndDrawNoOverlays) {
  // A clone shares the map cell of its source but starts with areas and points switched off. It
  // also needs variables of its own, or a request on it would read and clear the flag of the first
  // view.
  MapView* clone = MapView_Clone(w.engine(), w.view(), 200, 100);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->drawAreas, 0);
  EXPECT_EQ(clone->drawPoints, 0);
  EXPECT_EQ(clone->mapCell, w.view()->mapCell);
  viewtest::Vars vars;
  vars.cx = vars.cy = 5e5f;
  vars.widthUnits = 200;
  viewtest::Bind(clone, &vars);
  ASSERT_EQ(MapView_RequestRender(clone, nullptr, nullptr, nullptr, nullptr, 1, nullptr, 0, -1), 1);
  auto ev = rec.Take();
  EXPECT_EQ(Count(ev, 'h'), 0);
  EXPECT_EQ(Count(ev, 'O'), 0);
  EXPECT_EQ(Count(ev, 'R'), 50);
  EXPECT_EQ(Count(ev, 'A'), 0);
  EXPECT_EQ(MapView_Destroy(clone), 1);
}

TEST_F(RenderTest, RenderSyncDrawsRoadsOnlyAndStaysSo) {
  MapView* v = w.view();
  v->requested.redrawVar = &w.vars.redraw;
  ASSERT_EQ(MapView_RenderSync(v), 1);
  auto ev = rec.Take();
  EXPECT_EQ(Count(ev, 'A'), 0);
  EXPECT_EQ(Count(ev, 'R'), 50);
  // The switches are checked after the call has returned, because RenderSync leaves the view set
  // to roads only and does not put the earlier choice back.
  EXPECT_EQ(v->drawRoads, 1);
  EXPECT_EQ(v->drawAreas, 0);
  EXPECT_EQ(v->drawPoints, 0);
  EXPECT_EQ(Word(w.engine()->busy), -1);
  EXPECT_EQ(MapView_RenderSync(nullptr), 0);
}

TEST_F(RenderTest, SurroundingsMaskLayer49OnlyForTheFrame) {
  // An overview map in slot 1; the view's window leaves its own map.
  MapContext* overview = MapContext_Create(w.engine());
  overview->overview = 1;
  // The overview reaches far beyond the region map, so it can supply the surroundings once the
  // view leaves its own map.
  overview->base.box[2] = overview->base.box[3] = 1e7f;
  overview->projection = w.map()->projection;
  w.engine()->maps[1] = overview;
  Style_SetAreaMode(w.view()->styleBlock, 49, 1);
  // Taken after layer 49 is set to mode 1. The pass has to see mode 2 during the frame, and the
  // comparison below shows that the view's block is back to this state byte for byte.
  const StyleBlock before = *w.view()->styleBlock;
  w.vars.cx = -5.0f;  // outside the view map's extent
  ASSERT_EQ(RenderNow(), 1);
  EXPECT_EQ(w.view()->dataMapCell, &w.engine()->maps[1]);
  EXPECT_EQ(w.view()->beyondMap, 1);
  ASSERT_TRUE(rec.maskSeen);
  EXPECT_EQ(Style_AreaMode(&rec.maskCopy, 49), 2);
  EXPECT_EQ(std::memcmp(&before, w.view()->styleBlock, sizeof before), 0);
  auto ev = rec.Take();
  EXPECT_TRUE(Has(ev, "Rn0"));  // the overview's roads
  EXPECT_FALSE(Has(ev, "Rn45"));  // only 0-39 at scale 500 or less
}

TEST_F(RenderTest, DestroyReleasesARequestAcceptedBeforeTheStop) {
  // The thread backs off for the engine's sleep value before it serves; the
  // view is destroyed meanwhile.
  MapEngine* e = w.engine();
  MapView* v = MapView_Create(e, 100, 80, 0, 0);
  v->mapCell = w.view()->mapCell;
  viewtest::Vars vars;
  vars.cx = vars.cy = 5e5f;
  vars.widthUnits = 100;
  viewtest::Bind(v, &vars);
  // Entered in the table by hand, because MapView_Create does not register a view and
  // MapView_Destroy refuses one that is not in a slot.
  e->views[5] = v;
  e->renderThrottle = 1000;
  // Returns as soon as the request is accepted, while the thread still sleeps, so the busy words
  // are taken but no frame has been drawn. Destroying the view then has to give them back.
  ASSERT_EQ(MapView_RequestRender(v, nullptr, nullptr, nullptr, nullptr, 1, nullptr, 1, -1), 1);
  EXPECT_EQ(MapView_Destroy(v), 1);
  EXPECT_EQ(e->views[5], nullptr);
  EXPECT_EQ(Word(e->busy), -1);
  EXPECT_EQ(Word(w.map()->busy), -1);
  e->renderThrottle = 0;
}

TEST_F(RenderTest, RequestsAreServedAfterOneBackOff) {
  // A counter raised after the request was accepted delays its frame once,
  // never for ever (the test would not end otherwise).
  w.vars.redraw = 1;
  ASSERT_EQ(MapView_RequestRender(w.view(), nullptr, nullptr, nullptr, nullptr, 1, nullptr, 1, -1), 1);
  // Raised after the acceptance, since a request made while this counter is set would be refused
  // at once.
  std::atomic_ref<int32_t>(w.engine()->searchThrottle).store(1);
  WaitIdle();
  std::atomic_ref<int32_t>(w.engine()->searchThrottle).store(0);
  EXPECT_EQ(Word(w.engine()->busy), -1);
  EXPECT_EQ(Count(rec.Take(), 'R'), 50);
}

TEST_F(RenderTest, AnIdleThreadServesARequestAtOnceWithoutWaitingOutItsPause) {
  // The first request starts the thread, which then idles between looks.
  ASSERT_EQ(RenderNow(), 1);
  // Drops the events of the first frame, so the fifty roads counted below belong to the second.
  rec.Take();
  // On a clock that moves only when told, an idle thread that waited out
  // its pause would never look again: the request alone must wake it.
  Platform_UseVirtualClock(FALSE);
  std::atomic<int32_t> accepted{-1};
  // Runs on a thread of its own because the call sleeps after handing over its request, and on the
  // stopped clock that sleep does not end by itself.
  std::thread requester([&] {
    std::atomic_ref<int32_t>(w.vars.redraw).store(1);
    accepted = MapView_RequestRender(w.view(), nullptr, nullptr, nullptr, nullptr, 1, nullptr, 1, -1);
  });
  // The requester sleeps after its request and the render thread waits again.
  ASSERT_TRUE(Platform_AwaitClockWaiters(2, 60000));
  ASSERT_TRUE(Platform_AwaitQuiet(1, 60000));
  EXPECT_EQ(Word(w.view()->render.requestPending), kRequestIdle);
  EXPECT_EQ(Word(w.engine()->busy), -1);
  EXPECT_EQ(Word(w.map()->busy), -1);
  EXPECT_EQ(Count(rec.Take(), 'R'), 50);
  // Has to come before the join: the requester is still asleep on the stopped clock, and joining
  // it first would block for ever.
  Platform_UseRealClock();  // the requester's sleep runs out
  requester.join();
  EXPECT_EQ(accepted.load(), 1);
}

// Counts its calls and leaves a white square over pixels 0 to 3 in both directions, so a test can
// tell the paint callback's output from the frame beneath it.
intptr_t PaintMark(void* user, HDC dc, double) {
  ++*static_cast<int*>(user);
  RECT r{0, 0, 4, 4};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  return 0;
}

TEST_F(RenderTest, CommitPresentAndPaintCarryTheFrameToTheTarget) {
  MapView* v = w.view();
  // Fills the back surface directly instead of rendering, so the colour can be followed from
  // buffer to buffer without depending on any pass.
  kit::Gfx_ClearSurface(&v->back, 0, 0x0000FF);
  w.vars.anchorX = 200;
  w.vars.anchorY = 150;
  RECT client;
  ASSERT_EQ(MapView_SetupFrame(&client, v, 0, 0, 400, 300), 1);
  ASSERT_EQ(MapView_CommitFrame(v, nullptr), 1);
  EXPECT_EQ(v->applied.scale, v->requested.scale);
  // RGB565 keeps the top five bits of red: 0xFF reads back as 0xF8.
  EXPECT_EQ(GetPixel(v->presentDC, 479, 379), 0x0000F8u);
  const ViewParams& a = v->applied;
  ASSERT_EQ(MapView_Present(v, 0, 0, a.viewWidth, a.viewHeight, a.presentSource.x,
                            a.presentSource.y, nullptr),
            1);
  EXPECT_EQ(GetPixel(v->screenDC, 399, 299), 0x0000F8u);
  // Re-entered: the lock is taken.
  v->presentLock = 1;
  EXPECT_EQ(MapView_Present(v, 0, 0, 10, 10, 0, 0, nullptr), -1);
  v->render.commitLock = 1;
  EXPECT_EQ(MapView_CommitFrame(v, nullptr), 0);
  v->render.commitLock = 0;
  v->presentLock = 0;
  void* bits = nullptr;
  HBITMAP targetBitmap = kit::Gfx_CreateDib565(400, 300, &bits);
  HDC target = CreateCompatibleDC(nullptr);
  SelectObject(target, targetBitmap);
  ASSERT_EQ(MapView_SetTargetDC(v, target), 1);
  int painted = 0;
  ASSERT_EQ(MapView_PaintToTarget(v, 0, PaintMark, &painted, nullptr), 1);
  EXPECT_EQ(painted, 1);
  // White comes back as F8FCF8 because RGB565 keeps five bits of red and blue but six of green.
  // The point (200, 200) lies outside the mark and still shows the frame.
  EXPECT_EQ(GetPixel(target, 1, 1), 0xF8FCF8u);
  EXPECT_EQ(GetPixel(target, 200, 200), 0x0000F8u);
  // The view lets go of the target before it is deleted, and the DC goes before the bitmap, since
  // GDI does not delete a bitmap that is still selected into a DC.
  MapView_SetTargetDC(v, nullptr);
  DeleteDC(target);
  DeleteObject(targetBitmap);
}

TEST_F(RenderTest, RedrawNowDrawsCommitsAndPresents) {
  int painted = 0;
  w.vars.redraw = 1;
  ASSERT_EQ(MapView_RedrawNow(w.view(), nullptr, PaintMark, &painted, nullptr), 1);
  EXPECT_EQ(painted, 1);
  EXPECT_EQ(Count(rec.Take(), 'R'), 50);
  EXPECT_DOUBLE_EQ(w.view()->applied.scale, 1.0);
  EXPECT_EQ(NavMap_Draw(nullptr, nullptr, nullptr, nullptr), 0);
}

// Paints what the window's thread has queued; the count of WM_PAINT.
int DrainPaints(HWND window) {
  int paints = 0;
  MSG m;
  // Windows makes a WM_PAINT as long as the window has an update region, so the loop ends only
  // because dispatching the message validates the window.
  while (PeekMessageW(&m, window, 0, 0, PM_REMOVE)) {
    paints += m.message == WM_PAINT;
    DispatchMessageW(&m);
  }
  return paints;
}

TEST_F(RenderTest, FramesAreDrawnForTheWindowAndAPresentedOneInvalidatesIt) {
  HWND window = w.window();
  ShowWindow(window, SW_SHOW);
  // Showing the window asks for a paint of its own, which must be gone before the paints caused by
  // frames are counted.
  DrainPaints(window);
  RECT update;
  ASSERT_FALSE(GetUpdateRect(window, &update, FALSE));
  // Without presenting, nothing is asked of the window.
  w.vars.redraw = 1;
  // The sixth argument is 0, so the frame is drawn but not presented, and the window's update
  // region has to stay empty.
  ASSERT_EQ(MapView_RequestRender(w.view(), nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, -1), 1);
  EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
  EXPECT_EQ(DrainPaints(window), 0);
  ASSERT_EQ(RenderNow(), 1);  // presented
  ASSERT_TRUE(GetUpdateRect(window, &update, FALSE));
  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(update.right - update.left, client.right);
  EXPECT_EQ(update.bottom - update.top, client.bottom);
  EXPECT_EQ(DrainPaints(window), 1) << "one WM_PAINT for the presented frame";
  // The frame is the window's client rectangle; a smaller window draws a
  // smaller frame.
  EXPECT_EQ(w.view()->applied.viewWidth, client.right);
  // Moved without a repaint, so the resize itself adds no update region to the ones the frames
  // cause.
  ASSERT_TRUE(MoveWindow(window, 0, 0, 200, 100, FALSE));
  ASSERT_EQ(RenderNow(), 1);
  EXPECT_EQ(w.view()->applied.viewWidth, 200);
  EXPECT_EQ(w.view()->applied.viewHeight, 100);
  // Without a window the screen surface gives the size.
  w.view()->window = nullptr;
  ASSERT_EQ(RenderNow(), 1);
  EXPECT_EQ(w.view()->applied.viewWidth, 400);
  EXPECT_EQ(w.view()->applied.viewHeight, 300);
  // Counts the paint of the 200 x 100 frame, which was not drained before. The frame drawn without
  // a window must not add another.
  EXPECT_EQ(DrainPaints(window), 1) << "the window's own frame, and none after";
}

TEST_F(RenderTest, AFrameWithoutUsableGeometryIsReportedUndrawn) {
  ASSERT_EQ(RenderNow(), 1);
  EXPECT_EQ(MapView_LastFrameDrawn(w.view()), 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float sinRot, cosRot, widthUnits;
  } cases[] = {
      {"rotation not a number", nan, nan, 480},
      {"width not a number", 0, 1, nan},
      {"zero width", 0, 1, 0},
  };
  for (const Case& c : cases) {
    w.vars.sinRot = c.sinRot;
    w.vars.cosRot = c.cosRot;
    w.vars.widthUnits = c.widthUnits;
    rec.Take();
    // The request is still accepted and served. The failure shows only in MapView_LastFrameDrawn
    // and in the absence of road events, so a caller cannot rely on the return value.
    ASSERT_EQ(RenderNow(), 1) << c.what;
    EXPECT_EQ(MapView_LastFrameDrawn(w.view()), 0) << c.what;
    EXPECT_EQ(Count(rec.Take(), 'R'), 0) << c.what;
  }
  // With usable values the next frame is drawn again, so a bad frame leaves no lasting state
  // behind.
  w.vars.sinRot = 0;
  w.vars.cosRot = 1;
  w.vars.widthUnits = 480;
  ASSERT_EQ(RenderNow(), 1);
  EXPECT_EQ(MapView_LastFrameDrawn(w.view()), 1);
}

TEST_F(RenderTest, RecentreMovesTheBoundCentreToThePoint) {
  w.vars.anchorX = 200;
  w.vars.anchorY = 150;
  ASSERT_EQ(RenderNow(), 1);
  float mx, my;
  // The map position under the window point is worked out before the request, because the request
  // moves the centre and the same pixel then shows another place.
  ASSERT_EQ(MapView_ScreenToMapPt(w.view(), 260, 100, &mx, &my), 1);
  const POINT p{260, 100};
  w.vars.redraw = 1;
  ASSERT_EQ(MapView_RequestRender(w.view(), &p, nullptr, nullptr, nullptr, 1, nullptr, 0, -1), 1);
  EXPECT_FLOAT_EQ(w.vars.cx, mx);
  EXPECT_FLOAT_EQ(w.vars.cy, my);
  int32_t x, y;
  ASSERT_EQ(MapView_MapToScreenPt(w.view(), &x, &y, mx, my), 1);
  // The chosen point now lies at the anchor (200, 150); one pixel is allowed for rounding.
  EXPECT_NEAR(x, 200, 1);
  EXPECT_NEAR(y, 150, 1);
}

TEST(ViewRegistry, UnknownViewsAreLeftAloneAndOverflowViewsAreStillFreed) {
  World w;
  MapEngine* e = w.engine();
  // Small back buffers keep the cost down, as the test fills every slot of the table with a view.
  e->draw->backWidth = 16;
  e->draw->backHeight = 12;
  std::vector<MapView*> made;
  for (int i = 0; i < kViewSlots; ++i) {
    made.push_back(MapView_Register(e, w.view()->mapCell, nullptr, 0, nullptr));
    ASSERT_EQ(MapView_SlotOf(e, made.back()), i);
  }
  EXPECT_EQ(MapView_Current(), made.back());
  // The table is full, so this view gets no slot, but it is still created and the engine still
  // keeps track of it for the final disposal.
  MapView* extra = MapView_Register(e, w.view()->mapCell, nullptr, 0, nullptr);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(MapView_SlotOf(e, extra), -1);
  EXPECT_EQ(extra->requested.bufferWidth, 16 + kViewMargin);
  // Not in the table: refused, left allocated and working.
  EXPECT_EQ(MapView_Destroy(extra), 0);
  EXPECT_EQ(MapView_Release(extra, 0), 0);
  EXPECT_EQ(MapView_GetStyleList(extra), extra->styles);
  // The world's own view was created without being registered, so it is refused in the same way as
  // the overflow view.
  EXPECT_EQ(MapView_Destroy(w.view()), 0);
  // A registered view that never rendered goes at once.
  EXPECT_EQ(MapView_Destroy(made[3]), 1);
  EXPECT_EQ(e->views[3], nullptr);
  EXPECT_EQ(MapView_Destroy(nullptr), 0);
  // The engine disposes of the rest, the extra one included (the leak
  // checker would see it otherwise).
  MapView_DisposeAll(e);
  for (int i = 0; i < kViewSlots; ++i) EXPECT_EQ(e->views[i], nullptr);
  EXPECT_EQ(MapView_Current(), nullptr);
}

TEST(ViewRegistry, EngineCloseDisposesOfItsViews) {
  World w;
  MapEngine* e = w.engine();
  e->draw->backWidth = 16;
  e->draw->backHeight = 12;
  MapView* a = MapView_Register(e, w.view()->mapCell, nullptr, 0, nullptr);
  MapView* b = MapView_Clone(e, a, 8, 8);
  ASSERT_EQ(MapView_SlotOf(e, a), 0);
  ASSERT_EQ(MapView_SlotOf(e, b), 1);
  // Closing the engine has to dispose of registered views and clones alike, and the table is read
  // afterwards to see that both slots were emptied.
  EXPECT_EQ(MapEngine_Close(e), 1);
  EXPECT_EQ(e->views[0], nullptr);
  EXPECT_EQ(e->views[1], nullptr);
}

TEST(ViewRegistry, CreateSetsTheDefaultsAndBindCopiesToApplied) {
  World w;
  MapView* v = w.view();
  EXPECT_EQ(v->throttleCost, -1);
  EXPECT_EQ(v->throttlePause, 1);
  EXPECT_EQ(v->throttleLimit, 16000);
  EXPECT_EQ(v->render.requestId, -1);
  EXPECT_EQ(v->render.surfaceWord, -1);
  EXPECT_FLOAT_EQ(v->requested.horizonFraction, 0.4f);
  EXPECT_FLOAT_EQ(v->requested.spreadY2, 2.8f);
  EXPECT_DOUBLE_EQ(v->requested.userZoom, 1.0);
  // The world has already bound its variables, so the applied copy must hold the same addresses
  // although no frame has been committed.
  EXPECT_EQ(v->applied.centreXVar, &w.vars.cx);
  EXPECT_EQ(v->applied.rotationBaseVar, &w.vars.base);
  EXPECT_EQ(v->show3D, 1);
  EXPECT_EQ(v->poiLayerOn[49], 1);
  // The back buffer includes the margin, 400 + 80, while the screen surface has the plain window
  // size.
  EXPECT_EQ(v->back.section.dsBm.bmWidth, 480);
  EXPECT_EQ(v->screen.section.dsBm.bmHeight, 300);
  EXPECT_NE(v->back.depth, nullptr);
  kit::DrawSurface *back = nullptr, *screen = nullptr;
  HBITMAP present = nullptr;
  EXPECT_EQ(MapView_GetBuffers(v, &back, &screen, &present), 1);
  EXPECT_EQ(back, &v->back);
  EXPECT_EQ(present, v->presentBitmap);
  EXPECT_EQ(MapView_SetScale(v, 2.5f), 1);
  EXPECT_FLOAT_EQ(MapView_GetScale(v), 2.5f);
  EXPECT_EQ(MapView_Create(w.engine(), 0, 10, 0, 0), nullptr);
  EXPECT_EQ(MapView_GetRequestedParams(nullptr), nullptr);
}

TEST(ViewRegistry, AccessorsHandOutTheViewsOwnRecordsAndNothingWithoutAView) {
  World w;
  MapView* v = w.view();
  EXPECT_EQ(MapView_GetRequestedParams(v), &v->requested);
  EXPECT_EQ(MapView_GetAppliedParams(v), &v->applied);
  EXPECT_EQ(MapView_GetPerspective(v), &v->requested.perspective);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(MapView_SetTargetDC(v, dc), 1);
  EXPECT_EQ(MapView_GetTargetDC(v), dc);
  EXPECT_EQ(MapView_SetTargetDC(v, nullptr), 1);
  DeleteDC(dc);
  EXPECT_EQ(MapView_GetAppliedParams(nullptr), nullptr);
  EXPECT_EQ(MapView_GetPerspective(nullptr), nullptr);
  EXPECT_EQ(MapView_GetTargetDC(nullptr), nullptr);

  std::strcpy(w.map()->base.name, "00000003");
  w.map()->catalogIndex = 5;
  EXPECT_STREQ(Map_GetName(v->mapCell), "00000003");
  EXPECT_EQ(Map_GetCatalogIndex(v->mapCell), 5);
  // A map handle points to a cell that holds the context. The address of this variable is a valid
  // handle to an empty cell, which is a different case from a null handle, and both are tried.
  MapContext* empty = nullptr;
  EXPECT_EQ(Map_GetName(&empty), nullptr);
  EXPECT_EQ(Map_GetCatalogIndex(&empty), -1);
  EXPECT_EQ(Map_GetCatalogIndex(nullptr), -1);
}

// Control request 33 hands the sixteen variables over as untyped cells.
TEST(ViewRegistry, BindingByCellsBindsWhatBindingByTypeBinds) {
  World typed, cells;
  // Both views are bound to this one set, so equal bindings give equal addresses and the blocks
  // can be compared byte by byte.
  Vars other;
  Bind(typed.view(), &other);
  EXPECT_EQ(MapView_BindParamCells(cells.view(), &other.lon, &other.lat, &other.heightOut,
                                   &other.widthDegrees, &other.cx, &other.cy, &other.heightMetres,
                                   &other.widthUnits, &other.coordMode, &other.anchorX,
                                   &other.anchorY, &other.redraw, &other.sinRot, &other.cosRot,
                                   &other.angle, &other.base),
            1);
  // The variable pointers fill the parameters up to drawLevel. The assertion below fails to
  // compile if a field is added among them, which would otherwise make the comparison cover the
  // wrong bytes.
  constexpr size_t kVariables = offsetof(ViewParams, drawLevel);
  static_assert(kVariables == kViewVariables * sizeof(void*));
  EXPECT_EQ(std::memcmp(&typed.view()->requested, &cells.view()->requested, kVariables), 0);
  EXPECT_EQ(std::memcmp(&cells.view()->applied, &cells.view()->requested, kVariables), 0)
      << "bound into the applied copy as well";
  EXPECT_EQ(cells.view()->requested.coordModeVar, &other.coordMode);
  EXPECT_EQ(MapView_BindParamCells(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr),
            0);
}

// Control request 25: the view's map takes the fast-map buffer for its
// areas and points while the engine's BusyState says 6.
TEST(ViewRegistry, SelectingAViewsMapLoadsItsAreasAndPoints) {
  maptest::MapEngineFixture fx(maptest::SmallPackage());
  MapHandle map = fx.Open("R1");
  ASSERT_NE(map, nullptr);
  MapView* v = MapView_Create(fx.engine(), 64, 64, 0, 0);
  ASSERT_NE(v, nullptr);
  v->mapCell = map;
  // Opening the map alone does not load its areas, so what is found after the selection was loaded
  // by it.
  EXPECT_EQ(LayerTable_Walkable(*map, kLayerArea), nullptr);
  std::vector<maptest::MapEvent> events;
  // Recording starts after the map is open, so the four events counted below come from the
  // selection alone.
  maptest::RecordMapEvents(fx.engine(), &events);
  EXPECT_EQ(MapEngine_SelectMap(fx.engine(), v), 1);
  EXPECT_NE(LayerTable_Walkable(*map, kLayerArea), nullptr);
  EXPECT_NE(LayerTable_Walkable(*map, kLayerPoint), nullptr);
  EXPECT_TRUE(FastMap_Holds(fx.engine()->fastMap, (*map)->layers[kLayerArea].geometry));
  // The state is left negated once the selection is over, so a value below zero means idle and
  // still tells what ran last.
  EXPECT_EQ(fx.engine()->busy, -kEngineBusySelect);
  EXPECT_EQ(events.size(), 4u) << "the areas and the points announced";
  EXPECT_EQ(MapEngine_SelectMap(nullptr, v), 0);
  EXPECT_EQ(MapEngine_SelectMap(fx.engine(), nullptr), 0);
  // This view is in no slot of the engine, so the test frees it itself, before the fixture closes
  // the engine.
  MapView_Free(v);
}

TEST(ViewRegistry, DrawBuffersOfAFrameAreNotThoseOfOtherThreads) {
  World w;
  MapView* v = w.view();
  EXPECT_EQ(MapView_DrawBuffers(v), &v->paintBuffers);
  // Plays the part of the render thread: the buffers are chosen by comparing this id with the
  // calling thread, so this thread gets the frame's buffers and the one started below the paint
  // buffers.
  v->frameThread = GetCurrentThreadId();
  EXPECT_EQ(MapView_DrawBuffers(v), &v->frameBuffers);
  ViewDrawBuffers* other = nullptr;
  std::thread t([&] { other = MapView_DrawBuffers(v); });
  t.join();
  EXPECT_EQ(other, &v->paintBuffers);
  v->frameThread = 0;
}

// 1,000 requests while another thread lowers the draw level, converts
// window points and presents; run under ThreadSanitizer by scripts/tsan.sh.
TEST(RenderThreadStress, ThousandRequests) {
  World w;
  w.vars.cx = w.vars.cy = 5e5f;
  w.vars.widthUnits = 480;
  std::atomic<bool> done{false};
  std::thread other([&] {
    while (!done.load()) {
      MapView_SetDrawLevel(w.view(), -6);
      float mx, my;
      MapView_ScreenToMapPt(w.view(), 10, 10, &mx, &my);
      int32_t x, y;
      MapView_MapToScreenPt(w.view(), &x, &y, mx, my);
      MapView_Present(w.view(), 0, 0, 400, 300, 40, 40, nullptr);
      Sleep(1);
    }
  });
  int accepted = 0;
  // The two low bits of i go through all four combinations: presenting changes with each request,
  // and returning before the frame is served changes after every second one. The loop waits for
  // the pending word to clear, as a request made earlier would be refused and the total would fall
  // short of 1000.
  for (int i = 0; i < 1000; ++i) {
    std::atomic_ref<int32_t>(w.vars.redraw).store(1);
    accepted += MapView_RequestRender(w.view(), nullptr, nullptr, nullptr, nullptr, i & 1, nullptr,
                                      i & 2, -1);
    while (kit::Busy_Read(&w.view()->render.requestPending)) Sleep(0);
  }
  // The other thread uses the view until it sees this flag, so it is stopped and joined before the
  // world goes out of scope.
  done = true;
  other.join();
  EXPECT_EQ(accepted, 1000);
}

}  // namespace
