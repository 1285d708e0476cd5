// Slot 145: the get, set and swap requests on a view and on the navigator,
// the functions handed out by code, and the codes no stage knows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/api/control_requests.h"
#include "core/api/nav_slots.h"
#include "core/api/search_slots.h"
#include "core/search/feature_pick.h"
#include "core/base_api.h"
#include "core/guide/maneuver.h"
#include "core/guide/prompt_tables.h"
#include "core/guide/road_kind.h"
#include "core/draw/text_out.h"
#include "core/guide/maneuver.h"
#include "core/guide/prompt_tables.h"
#include "core/guide/road_kind.h"
#include "core/view/map_style.h"
#include "core/view/map_view.h"
#include "core/view/render_thread.h"
#include "core/view/view_frame.h"
#include "kit/font_engine.h"
#include "kit/geom_polyline.h"

namespace {

// A written byte that happens to equal this value cannot be told from an untouched one.
constexpr uint8_t kCanary = 0xA5;

// An output buffer: `size` bytes the request may write, then canaries.
struct Out {
  // The 16 extra bytes give an overrun room to land inside the vector, where it can be counted.
  explicit Out(size_t size) : size(size), bytes(size + 16, kCanary) {}
  void* get() { return bytes.data(); }
  // Scans back from the end to the last byte that is no longer a canary, so the result is the end
  // of the written range, not a count of changed bytes. Out(4) holds 20 bytes; after a write of
  // the int 1 the last 16 are still canaries and the result is 4.
  size_t Written() const {
    size_t n = bytes.size();
    while (n > 0 && bytes[n - 1] == kCanary) --n;
    return n;
  }
  bool Untouched() const { return Written() == 0; }
  template <class T>
  T As() const {
    // Copying the bytes out avoids any demand on the buffer's alignment. T must be plain data that
    // fits in the buffer.
    T v;
    std::memcpy(&v, bytes.data(), sizeof v);
    return v;
  }
  size_t size;
  std::vector<uint8_t> bytes;
};

// Requests go through the function pointer taken from the loaded table, as another library would
// make them. The view is created on the record's engine, so TearDown frees it before the exit
// frees the engine.
class Control : public testing::Test {
 protected:
  void SetUp() override {
    record_ = BaseApi_Load();
    control_ = record_->api->BaseApi_Control;
    view_ = MapView_Create(record_->engine, 32, 32, 0, 0);
  }
  void TearDown() override {
    MapView_Free(view_);
    BaseApi_Exit();
  }
  // The first argument is the object. Codes that set or swap take their input from the second and
  // write the old value to the third, and either may be null; some others, such as 6 and 14, write
  // their result to the second. The tests expect 0 even for refused requests, so the output
  // buffers show whether anything happened.
  int32_t Request(int32_t code, void* a1, void* a2, void* a3, intptr_t a4 = 0) {
    return control_(code, a1, a2, a3, a4);
  }

  BaseApiRecord* record_ = nullptr;
  int32_t (*control_)(int32_t, void*, void*, void*, intptr_t) = nullptr;
  MapView* view_ = nullptr;
};

// Layer numbers start at 300, so 300 addresses switch 0 and 349 switch 49. Each case is swapped
// first and then read back without an input.
TEST_F(Control, ViewWordsAreReadSetAndSwappedAtTheirOwnSizeWithoutAlignment) {
  struct Case {
    const char* what;
    int32_t code;
    intptr_t a4;
    // The accessor finds the field in the view itself, so the request's result is checked against
    // memory and not against another request.
    void* (*field)(MapView* v);
    size_t size;
  } cases[] = {
      {"3 show3D", 3, 0, [](MapView* v) -> void* { return &v->show3D; }, 4},
      {"4 first point layer", 4, 300, [](MapView* v) -> void* { return &v->poiLayerOn[0]; }, 4},
      {"4 last point layer", 4, 349, [](MapView* v) -> void* { return &v->poiLayerOn[49]; }, 4},
      {"9 icon blend", 9, 0, [](MapView* v) -> void* { return &v->iconBlend; }, 4},
      {"16 spreadY", 16, 0, [](MapView* v) -> void* { return &v->requested.spreadY; }, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    void* field = c.field(view_);
    uint8_t old[4], fresh[4] = {1, 2, 3, 4};
    std::memcpy(old, field, 4);
    // Unaligned input and output, one byte into their buffers.
    uint8_t in[5] = {0, 1, 2, 3, 4};
    // The output starts at byte 1, so a four-byte write ends at byte 5 and Written gives 1 + 4 =
    // 5.
    Out out(5);
    EXPECT_EQ(Request(c.code, view_, in + 1, out.bytes.data() + 1, c.a4), 0);
    EXPECT_EQ(std::memcmp(out.bytes.data() + 1, old, 4), 0) << "the old value first";
    EXPECT_EQ(out.Written(), 1 + c.size) << "no byte past the field's size";
    EXPECT_EQ(std::memcmp(field, fresh, 4), 0) << "then the new one";
    // With no input the request just reads: the field still holds the bytes 1, 2, 3, 4 set by the
    // swap.
    Out get(4);
    EXPECT_EQ(Request(c.code, view_, nullptr, get.get(), c.a4), 0);
    EXPECT_EQ(std::memcmp(get.bytes.data(), fresh, 4), 0);
    EXPECT_EQ(get.Written(), c.size);
  }
}

// The layers just outside the range matter most: 299 would be index -1 and 350 index 50, one past
// the last switch. Such a request returns 0 but touches neither its output nor the view.
TEST_F(Control, PointLayerSwitchesExistOnlyForLayers300To349) {
  const int32_t kindBefore = view_->kind;
  const std::vector<int32_t> layersBefore(view_->poiLayerOn, view_->poiLayerOn + kPointLayers);
  const int32_t zero = 0;
  for (intptr_t layer : {intptr_t{0}, intptr_t{299}, intptr_t{350}, intptr_t{400}, intptr_t{-1}}) {
    Out out(4);
    // The slot takes plain void pointers for input and output alike, so constant inputs need the
    // cast.
    EXPECT_EQ(Request(4, view_, const_cast<int32_t*>(&zero), out.get(), layer), 0);
    EXPECT_TRUE(out.Untouched()) << layer;
  }
  EXPECT_EQ(view_->kind, kindBefore) << "nothing written past the switches";
  EXPECT_EQ(std::vector<int32_t>(view_->poiLayerOn, view_->poiLayerOn + kPointLayers),
            layersBefore);
}

// The request is addressed to the navigator, but the value lives in the engine. It starts at 3.0,
// and a set without an output changes it to 5.0.
TEST_F(Control, TheGuidanceLeadTimeIsAFloatOfTheEngine) {
  NavContext* nav = record_->nav;
  Out out(4);
  EXPECT_EQ(Request(22, nav, nullptr, out.get()), 0);
  EXPECT_EQ(out.As<float>(), 3.0f);
  EXPECT_EQ(out.Written(), 4u);
  const float five = 5.0f;
  EXPECT_EQ(Request(22, nav, const_cast<float*>(&five), nullptr), 0);
  EXPECT_EQ(record_->engine->promptLeadTime, 5.0f);
  Out none(4);
  EXPECT_EQ(Request(22, nullptr, const_cast<float*>(&five), none.get()), 0)
      << "no navigator: nothing read or written";
  EXPECT_TRUE(none.Untouched());
}

// Codes 11, 12 and 13 reach groups 0, 1 and 6 of the miles table, and 19, 20 and 21 the same
// groups of the metres table.
TEST_F(Control, ThePromptTablesSpokenDistancesAreThreeFloatsOfAGroupAndTheirDefaultsAreReported) {
  NavContext* nav = record_->nav;
  auto* tables = static_cast<guide::PromptTables*>(nav->promptTables);
  ASSERT_NE(tables, nullptr);
  struct Case {
    int32_t code;
    const float* group;  // far, middle, near of the table's group
  } cases[] = {
      {11, tables->miles[0]}, {12, tables->miles[1]}, {13, tables->miles[6]},
      {19, tables->metres[0]}, {20, tables->metres[1]}, {21, tables->metres[6]},
  };
  // Code 14 writes an int to its second argument: 1 while the tables match their defaults,
  // otherwise 0.
  auto defaults = [&] {
    Out out(4);
    Request(14, nav, out.get(), nullptr);
    EXPECT_EQ(out.Written(), 4u);
    return out.As<int32_t>();
  };
  EXPECT_EQ(defaults(), 1) << "fresh tables";
  for (const Case& c : cases) {
    // The group pointer leads into the live table, so the old values are copied before the swap
    // overwrites them.
    const float was[3] = {c.group[0], c.group[1], c.group[2]};
    const float fourth = c.group[3];
    // Three floats take 12 bytes. A request that also handed out the group's fourth value would
    // write 16.
    Out out(12);
    EXPECT_EQ(Request(c.code, nav, nullptr, out.get()), 0) << c.code;
    EXPECT_EQ(out.Written(), 12u) << c.code;
    EXPECT_EQ(std::memcmp(out.get(), was, 12), 0) << c.code;
    // A swap: the old three out first, then the new three in; the fourth
    // value of the group stays.
    const float set[3] = {900.0f, 450.0f, 90.0f};
    Out old(12);
    Request(c.code, nav, const_cast<float*>(set), old.get());
    EXPECT_EQ(std::memcmp(old.get(), was, 12), 0) << c.code;
    EXPECT_EQ(std::memcmp(c.group, set, 12), 0) << c.code;
    EXPECT_EQ(c.group[3], fourth) << c.code;
    EXPECT_EQ(defaults(), 0) << c.code << ": a table changed";
    // The old values go back in so that the next case starts from default tables again. The report
    // then returning to 1 shows that the contents are compared, not merely flagged as changed.
    Request(c.code, nav, const_cast<float*>(was), nullptr);
    EXPECT_EQ(defaults(), 1) << c.code << ": put back";
  }
  Out none(12);
  EXPECT_EQ(Request(11, nullptr, nullptr, none.get()), 0);
  EXPECT_TRUE(none.Untouched()) << "no navigator";
}

// These codes need no object: each writes an eight-byte function pointer to the third argument.
TEST_F(Control, TheManeuverHelpersAreHandedOutForTheJunctionView) {
  struct Case {
    int32_t code;
    void* fn;
  } cases[] = {
      {28, reinterpret_cast<void*>(guide::Maneuver_IsRoadClass)},
      {29, reinterpret_cast<void*>(Api_JunctionGeometry)},
      {30, reinterpret_cast<void*>(Api_JunctionArms)},
      {31, reinterpret_cast<void*>(guide::Guide_MergeKinds)},
      {80, reinterpret_cast<void*>(guide::Guide_ClassifyRoadWords)},
  };
  for (const Case& c : cases) {
    Out out(8);
    EXPECT_EQ(Request(c.code, nullptr, nullptr, out.get()), 0) << c.code;
    EXPECT_EQ(out.As<void*>(), c.fn) << c.code;
    EXPECT_EQ(out.Written(), 8u) << c.code;
  }
  Out out(8);
  Request(80, nullptr, nullptr, out.get());
  // The pointer is called after a cast to the function's real type, which a requester must know
  // for itself.
  EXPECT_EQ(out.As<decltype(&guide::Guide_ClassifyRoadWords)>()("CIRCLE", "Ring"), 9);
  Request(28, nullptr, nullptr, out.get());
  // The top byte of the word is 101, which stands for layer 201.
  EXPECT_EQ(out.As<decltype(&guide::Maneuver_IsRoadClass)>()(uint32_t{101} << 24 | 5), 1) << "layer 201";
}

// Here the third argument is an input, the plan flag, and not an output. Without a point in the
// second argument the destination, route point 1, stays as it was.
TEST_F(Control, TheDestinationComesAsTwoFloatsWithThePlanFlagBeside) {
  NavContext* nav = record_->nav;
  RouteRecord* route = nav->route;
  const LonLatF before = route->routePoints[1];
  const int32_t noPlan = 0;
  EXPECT_EQ(Request(18, nav, nullptr, const_cast<int32_t*>(&noPlan)), 0);
  EXPECT_EQ(std::memcmp(&route->routePoints[1], &before, sizeof before), 0)
      << "no point: nothing set";
  // The two floats start at byte 1 of the buffer, so the request has to cope with a point that is
  // not aligned.
  uint8_t in[9] = {};
  const float lonLat[2] = {1.5213f, 42.5063f};
  std::memcpy(in + 1, lonLat, sizeof lonLat);
  EXPECT_EQ(Request(18, nav, in + 1, const_cast<int32_t*>(&noPlan)), 0);
  EXPECT_EQ(route->routePoints[1].lon, lonLat[0]);
  EXPECT_EQ(route->routePoints[1].lat, lonLat[1]);
}

// The results are addresses of the view's own records, so they stay tied to that view's lifetime.
// Codes 6 and 7 give the applied and the requested parameters one at a time; code 82 gives both,
// with the requested ones first.
TEST_F(Control, ViewRecordsAreHandedOutByAddress) {
  Out out(8), out2(8);
  EXPECT_EQ(Request(6, view_, out.get(), nullptr), 0);
  EXPECT_EQ(out.As<ViewParams*>(), &view_->applied);
  EXPECT_EQ(Request(7, view_, out.get(), nullptr), 0);
  EXPECT_EQ(out.As<ViewParams*>(), &view_->requested);
  EXPECT_EQ(Request(82, view_, out.get(), out2.get()), 0);
  EXPECT_EQ(out.As<ViewParams*>(), &view_->requested);
  EXPECT_EQ(out2.As<ViewParams*>(), &view_->applied);
  EXPECT_EQ(Request(38, view_, out.get(), out2.get()), 0);
  EXPECT_EQ(out.As<StyleBlock*>(), view_->styleBlock);
  EXPECT_EQ(out2.As<LayerStyleList*>(), view_->styles);
  EXPECT_EQ(Request(8, view_, out.get(), nullptr), 0);
  EXPECT_EQ(out.As<HBITMAP>(), view_->screen.bitmap);
  EXPECT_NE(out.As<HBITMAP>(), nullptr);

  // Code 15 copies the style out instead of giving its address, so the fill is set before the
  // request and looked for in the copy.
  view_->styles->routeLine.fill = 0x123456;
  Out line(48);
  EXPECT_EQ(Request(15, view_, nullptr, line.get()), 0);
  EXPECT_EQ(line.Written(), 48u) << "the route-line style, 48 bytes";
  EXPECT_EQ(line.As<RouteLineStyle>().fill, 0x123456u);
}

TEST_F(Control, HandOutsGiveFunctionsThatCanBeCalled) {
  struct Case {
    int32_t code;
    void* fn;
  } cases[] = {
      {17, reinterpret_cast<void*>(kit::Geom_PointOnPolyline)},
      {26, reinterpret_cast<void*>(TextOut_DotFontRunHook)},
      {27, reinterpret_cast<void*>(TextOut_DrawWideHook)},
      {33, reinterpret_cast<void*>(MapView_BindParamCells)},
      {34, reinterpret_cast<void*>(MapView_Clone)},
      {35, reinterpret_cast<void*>(MapView_GetBuffers)},
      {36, reinterpret_cast<void*>(MapView_RenderSync)},
      {37, reinterpret_cast<void*>(MapView_Release)},
      {48, reinterpret_cast<void*>(kit::Font_Close)},
      {49, reinterpret_cast<void*>(kit::Font_Open)},
      {50, reinterpret_cast<void*>(kit::Font_Measure)},
      {51, reinterpret_cast<void*>(kit::Font_DrawText)},
      {81, reinterpret_cast<void*>(Api_ClassStyle)},
      {83, reinterpret_cast<void*>(MapView_DrawTransform)},
      {85, reinterpret_cast<void*>(kit::Geom_AlongDistanceTolerant)},
      {87, reinterpret_cast<void*>(Pick_FeaturesNear)},
  };
  for (const Case& c : cases) {
    Out out(8);
    EXPECT_EQ(Request(c.code, nullptr, nullptr, out.get()), 0) << c.code;
    EXPECT_EQ(out.As<void*>(), c.fn) << c.code;
    EXPECT_EQ(out.Written(), 8u) << c.code;
  }
  // The navigator's hand-outs for the junction view.
  const struct {
    int32_t code;
    void* fn;
  } navigatorCases[] = {
      {28, reinterpret_cast<void*>(guide::Maneuver_IsRoadClass)},
      {31, reinterpret_cast<void*>(guide::Guide_MergeKinds)},
      {80, reinterpret_cast<void*>(guide::Guide_ClassifyRoadWords)},
  };
  // Passing the navigator gives the same pointers as passing no object did above.
  for (const auto& c : navigatorCases) {
    Out out(8);
    EXPECT_EQ(Request(c.code, record_->nav, nullptr, out.get()), 0) << c.code;
    EXPECT_EQ(out.As<void*>(), c.fn) << c.code;
    EXPECT_EQ(out.Written(), 8u) << c.code;
  }
  // Called as a requester calls them.
  Out out(8);
  Request(31, record_->nav, nullptr, out.get());
  const int32_t interchange = 4;
  // Neither kind starts as 1, so both must be rewritten by the call for the checks to pass.
  int32_t first = 2, second = 3;
  out.As<decltype(&guide::Guide_MergeKinds)>()(&interchange, &first, &second);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1) << "after an interchange both kinds become ordinary roads";
  Request(17, nullptr, nullptr, out.get());
  auto pointOn = out.As<decltype(&kit::Geom_PointOnPolyline)>();
  // The line runs along the x axis from 0 to 10. The point (5, 0.5) falls on it at (5, 0), half a
  // unit away.
  const kit::PointF line[2] = {{0, 0}, {10, 0}};
  kit::PointF foot{};
  int32_t index = -1;
  float distance = 0;
  EXPECT_EQ(pointOn(line, 2, 5, 0.5f, &foot, &index, 1.0f, &distance), 1);
  EXPECT_EQ(foot.x, 5.0f);
  EXPECT_EQ(distance, 0.5f);
  Request(35, nullptr, nullptr, out.get());
  auto buffers = out.As<decltype(&MapView_GetBuffers)>();
  kit::DrawSurface* back = nullptr;
  kit::DrawSurface* screen = nullptr;
  // The last output is passed as null, and the call still succeeds and fills in the screen
  // surface.
  EXPECT_EQ(buffers(view_, &back, &screen, nullptr), 1);
  EXPECT_EQ(screen, &view_->screen);
  Request(49, nullptr, nullptr, out.get());
  kit::FontEngine* font = out.As<decltype(&kit::Font_Open)>()("\\no such font.ft");
  Request(48, nullptr, nullptr, out.get());
  out.As<decltype(&kit::Font_Close)>()(font);  // the leak checker sees it freed
}

// Code 10 puts the navigator's prompt tables back to their defaults; it
// reads nothing from the request and writes nothing to it.
TEST_F(Control, TheNavigatorsPromptTablesGoBackToTheirDefaults) {
  NavContext* nav = record_->nav;
  auto* tables = static_cast<guide::PromptTables*>(nav->promptTables);
  ASSERT_NE(tables, nullptr);
  // The copy is taken before any request changes the tables, so it holds the state they were
  // loaded with.
  const guide::PromptTables fresh = *tables;
  auto defaults = [&] {
    Out out(4);
    Request(14, nav, out.get(), nullptr);
    return out.As<int32_t>();
  };
  const float set[3] = {900.0f, 450.0f, 90.0f};
  // Code 11 changes the miles table and code 21 the metres table, so resetting just one of them
  // would leave code 14 reporting 0.
  Request(11, nav, const_cast<float*>(set), nullptr);
  Request(21, nav, const_cast<float*>(set), nullptr);
  ASSERT_EQ(defaults(), 0);
  Out in(8), out(8);
  EXPECT_EQ(Request(10, nav, in.get(), out.get(), 300), 0);
  EXPECT_EQ(defaults(), 1);
  EXPECT_EQ(std::memcmp(tables, &fresh, sizeof fresh), 0) << "both tables as the engine made them";
  EXPECT_TRUE(in.Untouched());
  EXPECT_TRUE(out.Untouched());
}

// The view is compared as raw bytes, which covers its own fields and the pointers in it but not
// the records they point to.
TEST_F(Control, UnknownCodesAndRequestsWithoutTheirObjectsDoNothing) {
  // An unknown code, whichever object it comes with, reads no input and
  // writes no output; the object stays as it was.
  const std::vector<uint8_t> viewBefore(reinterpret_cast<const uint8_t*>(view_),
                                        reinterpret_cast<const uint8_t*>(view_) + sizeof *view_);
  auto* tables = static_cast<guide::PromptTables*>(record_->nav->promptTables);
  ASSERT_NE(tables, nullptr);
  // Tables away from their defaults, so that a reset would show too.
  const float set[3] = {900.0f, 450.0f, 90.0f};
  Request(11, record_->nav, const_cast<float*>(set), nullptr);
  const guide::PromptTables tablesBefore = *tables;
  struct Case {
    const char* object;
    void* a1;
  } const objects[] = {{"no object", nullptr}, {"a view", view_}, {"the navigator", record_->nav}};
  for (const Case& c : objects)
    for (int32_t code : {0, 1, 99, 1000, -1}) {
      Out in(8), out(8);
      // 300 is a valid point layer, so a request that fell through to the layer switches would
      // have a real one to change.
      EXPECT_EQ(Request(code, c.a1, in.get(), out.get(), 300), 0) << code << " with " << c.object;
      EXPECT_TRUE(in.Untouched()) << code << " with " << c.object;
      EXPECT_TRUE(out.Untouched()) << code << " with " << c.object;
    }
  EXPECT_EQ(std::memcmp(view_, viewBefore.data(), viewBefore.size()), 0) << "the view as it was";
  EXPECT_EQ(std::memcmp(tables, &tablesBefore, sizeof tablesBefore), 0) << "the prompt tables as they were";
  Out out(8);
  EXPECT_EQ(Request(5, nullptr, nullptr, nullptr), 0) << "code 5 without its output";
  EXPECT_EQ(Request(6, nullptr, out.get(), nullptr), 0) << "code 6 without a view";
  EXPECT_TRUE(out.Untouched());
  // The same buffer is passed as second and third argument because the codes differ in which one
  // they write. It has 48 bytes, enough for the route-line style, the largest result among them.
  // With layer 300 valid for code 4, the missing view is what stops that request.
  for (int32_t code : {3, 4, 8, 9, 11, 14, 15, 16, 18, 21, 38, 82}) {
    Out none(48);
    EXPECT_EQ(Request(code, nullptr, none.get(), none.get(), 300), 0) << code;
    EXPECT_TRUE(none.Untouched()) << code;
  }
  // Both calls return 0, so the result does not tell a caller whether a map was selected.
  EXPECT_EQ(Request(25, nullptr, view_, nullptr), 0) << "selecting a map needs the engine";
  EXPECT_EQ(Request(25, record_->engine, view_, nullptr), 0);
}

}  // namespace
