// Routes across region maps: a lattice city cut into 2 x 2 (and 3 x 1)
// region maps against the same city whole, the legs through the maps
// between, their expansion holding the navigator's word, and the corridor's
// limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/map/fast_map.h"
#include "core/map/layer_table.h"
#include "core/map/map_context.h"
#include "core/map/mem_pool.h"
#include "core/map/style_block.h"
#include "core/map/map_table.h"
#include "core/nav_records.h"
#include "core/nav/route_draw.h"
#include "core/route/border_costs.h"
#include "core/route/cross_map.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"
#include "core/route/route_plan.h"
#include "core/route/route_result.h"
#include "core/view/map_view.h"
#include "core/view/render_thread.h"
#include "kit/draw_surface.h"
#include "tests/core/map/map_test_support.h"
#include "tests/core/view/view_test_support.h"
#include "tests/core/route/route_test_support.h"
#include "platform/platform.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/region_city.h"
#include "tools/lib/style_writer.h"

namespace {

using routetest::Leg;

// An engine over a region city with its cross-map data prepared.
class CityFixture {
 public:
  explicit CityFixture(const tools::RegionCity& city, int32_t key = 2)
      : city_(city), maps_(city.package), nav_(std::make_unique<NavContext>()) {
    RouteEngine_Create("\\", engine());
    saved_ = *RouteServices_Get();
    RouteServices services = saved_;
    services.planMultiMap = Route_PlanMultiMap;
    services.progress = nullptr;
    RouteServices_Install(&services);
    nav_->engine = engine();
    engine()->nav = nav_.get();
    prepared_ = CrossMap_PrepareCosts(engine(), key) && CrossMap_PrepareNeighbours(engine());
  }
  ~CityFixture() {
    RouteServices_Install(&saved_);
    engine()->nav = nullptr;
  }

  MapEngine* engine() const { return maps_.engine(); }
  bool prepared() const { return prepared_; }
  MapHandle Open(int map) {
    char name[12];
    std::snprintf(name, sizeof name, "%08d", map + 2);
    return maps_.Open(name);
  }
  // The map of a lattice point.
  int MapOf(MapPointF p) const {
    for (size_t i = 0; i < city_.package.maps.size(); ++i) {
      const tools::MapBox& b = city_.package.maps[i].box;
      if (p.x >= b.minX && p.x <= b.maxX && p.y >= b.minY && p.y <= b.maxY) return static_cast<int>(i);
    }
    return -1;
  }
  RouteResult* Plan(MapPointF from, MapPointF to, int32_t type, Leg* leg) {
    MapHandle a = Open(MapOf(from)), b = Open(MapOf(to));
    return Route_PlanInMap(0, nullptr, a, 0, b, from.x, from.y, to.x, to.y, type, nullptr, nullptr,
                           &leg->result);
  }
  CrossMapState* state() const { return engine()->crossMap; }

 private:
  const tools::RegionCity& city_;
  maptest::MapEngineFixture maps_;
  std::unique_ptr<NavContext> nav_;
  RouteServices saved_{};
  bool prepared_ = false;
};

const tools::RegionCity& Cut(int mapsX, int mapsY) {
  static std::map<std::pair<int, int>, std::unique_ptr<tools::RegionCity>> cities;
  auto& c = cities[{mapsX, mapsY}];
  if (!c) {
    tools::RegionCityOptions o;
    o.mapsX = mapsX;
    o.mapsY = mapsY;
    c = std::make_unique<tools::RegionCity>(tools::MakeRegionCity(o));
  }
  return *c;
}

MapPointF At(const tools::RegionCity& c, double col, double row) {
  const tools::MapPoint p = c.At(col, row);
  return {p.x, p.y + 20};  // on the avenue, a little off the crossing
}

TEST(CrossMap, TheCityCutIntoMapsHasTwinBorderNodes) {
  const tools::RegionCity& city = Cut(2, 2);
  EXPECT_GT(city.cuts, 0);
  EXPECT_EQ(city.borderNodes, 2 * city.cuts) << "each cut is a border node on both sides";
  CityFixture f(city);
  ASSERT_TRUE(f.prepared());
  const ClbCache* clb = f.state()->clb;
  ASSERT_EQ(clb->borderMaps, 4);
  int64_t paired = 0;
  for (int m = 0; m < 4; ++m) {
    const MapBorders& b = clb->borders[m];
    for (int k = 0; k < b.count; ++k) {
      const BorderNode& n = b.nodes[k];
      ASSERT_GE(n.twinMap, 0) << "map " << m << " node " << k;
      const MapBorders& t = clb->borders[n.twinMap];
      EXPECT_EQ(t.nodes[n.twinNode].twinMap, m);
      EXPECT_EQ(t.points[n.twinNode].x, b.points[k].x) << "bit-identical twins";
      EXPECT_EQ(t.points[n.twinNode].y, b.points[k].y);
      ++paired;
    }
  }
  EXPECT_EQ(paired, city.borderNodes);
}

struct Trip {
  const char* name;
  int mapsX, mapsY;
  double fromCol, fromRow, toCol, toRow;
  int32_t type;
  int legs;  // cross-map legs of the route
};

// A route across maps is as long as the same route in the city whole once
// the middle legs are detailed; start and destination maps are planned at
// once, the maps between carry estimates until their maps are drawn.
TEST(CrossMap, RoutesAcrossMapsMatchTheWholeCity) {
  const Trip trips[] = {
      {"to the neighbour on the right, shortest", 2, 2, 2, 3, 20, 4, 1, 2},
      {"to the neighbour above, fastest", 2, 2, 3, 2, 4, 21, 2, 2},
      {"diagonally across the corner, fastest", 2, 2, 2, 2, 21, 21, 2, 3},
      {"through a map between, fastest", 3, 1, 1, 5, 22, 6, 2, 3},
      {"through a map between, shortest", 3, 1, 1, 12, 22, 10, 1, 3},
      // Within one map the stage plans too: one leg, as long as the whole city's.
      {"within one map, a few blocks, shortest", 2, 2, 2, 3, 4, 5, 1, 1},
      {"within one map, corner to corner, fastest", 2, 2, 1, 1, 10, 10, 2, 1},
      {"within one map along its border, shortest", 2, 2, 11, 1, 11, 10, 1, 1},
  };
  for (const Trip& t : trips) {
    SCOPED_TRACE(t.name);
    const tools::RegionCity& cut = Cut(t.mapsX, t.mapsY);
    const tools::RegionCity& whole = Cut(1, 1);
    Leg one, across;
    CityFixture w(whole);
    ASSERT_NE(w.Plan(At(whole, t.fromCol, t.fromRow), At(whole, t.toCol, t.toRow), t.type, &one), nullptr)
        << RoutePlan_Failure(w.engine());
    CityFixture f(cut, t.type);
    ASSERT_TRUE(f.prepared());
    ASSERT_NE(f.Plan(At(cut, t.fromCol, t.fromRow), At(cut, t.toCol, t.toRow), t.type, &across), nullptr)
        << RoutePlan_Failure(f.engine()) << " / " << (CrossMap_Failure(f.engine()) ? CrossMap_Failure(f.engine()) : "");
    CrossMapState* s = f.state();
    ASSERT_EQ(s->legCount, t.legs);
    EXPECT_EQ(s->legs[0].state, kLegDetailed);
    EXPECT_EQ(s->legs[0].entryNode, -1);
    EXPECT_EQ(s->legs[t.legs - 1].exitNode, -1);
    EXPECT_EQ(s->legs[t.legs - 1].stepIndex, across.result.stepCount);
    // The maps between: estimated, then detailed as their maps are drawn.
    for (int i = 1; i < t.legs - 1; ++i) {
      EXPECT_EQ(s->legs[i].state, kLegEstimated);
      EXPECT_GT(s->legs[i].length, 0.0f) << "the estimate comes from the link table";
      EXPECT_EQ(Route_ExpandLegsInMap(f.Open(s->legs[i].map), false), 1);
      EXPECT_EQ(s->legs[i].state, kLegDetailed);
    }
    const float ratio = across.result.length / one.result.length;
    EXPECT_NEAR(ratio, 1.0f, 0.01f) << across.result.length << " m across, " << one.result.length << " m whole";
    double units = routetest::PolylineUnits(across.result);
    EXPECT_NEAR(units * 1.0, across.result.length, across.result.length * 0.02) << "the points follow the route";
    for (int i = 1; i < across.result.stepCount; ++i)
      EXPECT_GE(across.result.steps[i].firstPoint, across.result.steps[i - 1].firstPoint) << "step " << i;
  }
}

// The route west to east across the three maps of a 3 km cut, planned with
// its middle leg estimated: the cross-map state, or null (the failure added
// to the test) when it was planned otherwise.
CrossMapState* PlanAcrossThreeMaps(CityFixture& f, const tools::RegionCity& cut, Leg* leg) {
  if (!f.Plan(At(cut, 1, 5), At(cut, 22, 6), 2, leg)) {
    ADD_FAILURE() << RoutePlan_Failure(f.engine());
    return nullptr;
  }
  CrossMapState* s = f.state();
  EXPECT_EQ(s->legCount, 3);
  EXPECT_EQ(s->legs[1].state, kLegEstimated);
  return s->legCount == 3 && s->legs[1].state == kLegEstimated ? s : nullptr;
}

// The expansion shares the route and the work area with planning: while
// the navigator's word is held it leaves the legs estimated.
TEST(CrossMap, ExpansionSkipsWhileTheNavigatorIsBusy) {
  const tools::RegionCity& cut = Cut(3, 1);
  CityFixture f(cut);
  Leg leg;
  ASSERT_NE(f.Plan(At(cut, 1, 5), At(cut, 22, 6), 2, &leg), nullptr) << RoutePlan_Failure(f.engine());
  CrossMapState* s = f.state();
  ASSERT_EQ(s->legCount, 3);
  const int32_t before = leg.result.stepCount;
  f.engine()->nav->busy = 4;
  EXPECT_EQ(Route_ExpandLegsInMap(f.Open(s->legs[1].map), false), -1);
  EXPECT_EQ(s->legs[1].state, kLegEstimated);
  EXPECT_EQ(leg.result.stepCount, before);
  EXPECT_EQ(f.engine()->nav->busy, 4) << "another holder's word is left alone";
  f.engine()->nav->busy = -4;
  EXPECT_EQ(Route_ExpandLegsInMap(f.Open(s->legs[1].map), false), 1);
  EXPECT_EQ(f.engine()->nav->busy, -kNavBusyExpand);
  EXPECT_EQ(Route_ExpandLegsInMap(f.Open(s->legs[1].map), false), 0) << "nothing left to detail";
}

// The route drawn over a map between has its estimated legs there detailed.
// The route is drawn inside a frame, which holds the engine's word as
// kEngineBusyRender; the expansion works under it, and skips while anything
// else (planning) holds the word.
TEST(CrossMap, DrawingTheRouteOverAMapBetweenDetailsItsEstimatedLegs) {
  struct Case {
    const char* name;
    int32_t engineWord;  // what the engine's word holds while the route is drawn
    int32_t state;       // the leg's state afterwards
  } cases[] = {
      {"a frame holds the engine's word", kEngineBusyRender, kLegDetailed},
      {"planning holds the engine's word", kEngineBusyPlan, kLegEstimated},
  };
  const tools::RegionCity& cut = Cut(3, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CityFixture f(cut);
    Leg leg;
    CrossMapState* s = PlanAcrossThreeMaps(f, cut, &leg);
    ASSERT_NE(s, nullptr);
    MapCatalog* catalog = f.engine()->catalog;
    MapHandle saved = catalog->currentMap;
    catalog->currentMap = f.Open(s->legs[1].map);
    NavViewState noView{};  // no main view: nothing is drawn
    f.engine()->nav->view = &noView;
    f.engine()->busy = c.engineWord;
    EXPECT_EQ(RouteDraw_Route(f.engine()->nav, nullptr, 1.0), 1);
    EXPECT_EQ(s->legs[1].state, c.state);
    EXPECT_EQ(f.engine()->busy, c.engineWord) << "the holder's word is left as it was";
    f.engine()->busy = -c.engineWord;
    f.engine()->nav->view = nullptr;
    catalog->currentMap = saved;
  }
}

// A corridor with more border nodes than the work area has room for gives
// no route and says why, before any node is touched.
TEST(CrossMap, ACorridorLargerThanTheWorkAreaGivesNoRoute) {
  const tools::RegionCity& cut = Cut(3, 1);
  CityFixture f(cut);
  ASSERT_TRUE(f.prepared());
  MapBorders& middle = f.state()->clb->borders[1];
  const int32_t count = middle.count;
  const struct {
    int32_t extra;
    bool found;
  } cases[] = {{0, true}, {kCorridorNodesMax, false}};
  for (const auto& c : cases) {
    Leg leg;
    // The other maps' nodes and these together pass the limit; the node
    // array itself is never read beyond its own count.
    middle.count = count + c.extra;
    RouteResult* r = f.Plan(At(cut, 1, 5), At(cut, 22, 6), 2, &leg);
    middle.count = count;
    EXPECT_EQ(r != nullptr, c.found) << c.extra;
    if (!c.found) {
      ASSERT_NE(CrossMap_Failure(f.engine()), nullptr);
      EXPECT_NE(std::string(CrossMap_Failure(f.engine())).find("more border nodes"), std::string::npos);
    }
  }
}

TEST(CrossMap, CorridorSelection) {
  const tools::RegionCity& cut = Cut(3, 1);
  CityFixture f(cut);
  int16_t list[8];
  EXPECT_EQ(Route_SelectCorridorMaps(f.engine(), 100.0f, 0, 0, list, 8), 3)
      << "one map: every map is in the corridor";
  EXPECT_EQ(Route_SelectCorridorMaps(f.engine(), 100.0f, 0, 2, list, 8), 3)
      << "maps on the segment between the centres";
  EXPECT_EQ(Route_SelectCorridorMaps(f.engine(), 100.0f, 0, 1, list, 8), 2);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 1);
}

struct ShortOfMemory {
  const char* name;
  double fromCol, fromRow, toCol, toRow;
  int32_t type;
  bool sharedRoadBuffer;
  bool endOpenedFirst;  // the end map holds the first road slot before planning
};

// Short of memory the stage gives the start map's road tables up for the
// search and loads them again after it, the start map's through the first
// road slot, the end map's into the end of the shared road buffer: the
// route is the one planned with memory to spare, and both maps draw the
// same roads as before.
TEST(CrossMap, ShortOfMemoryTheRouteIsTheSameAndTheRoadTablesComeBack) {
  const ShortOfMemory cases[] = {
      {"to the neighbour on the right, own blocks", 2, 3, 20, 4, 1, false, false},
      {"to the neighbour on the right, shared road buffer", 2, 3, 20, 4, 1, true, false},
      {"diagonally across, shared buffer, end map opened first", 2, 2, 21, 21, 2, true, true},
      {"within one map, shared road buffer", 2, 3, 4, 5, 1, true, false},
  };
  const tools::RegionCity& cut = Cut(2, 2);
  for (const ShortOfMemory& c : cases) {
    SCOPED_TRACE(c.name);
    const MapPointF from = At(cut, c.fromCol, c.fromRow), to = At(cut, c.toCol, c.toRow);
    Leg spare, short_;
    CityFixture w(cut, c.type);
    ASSERT_TRUE(w.prepared());
    ASSERT_NE(w.Plan(from, to, c.type, &spare), nullptr) << RoutePlan_Failure(w.engine());

    CityFixture f(cut, c.type);
    ASSERT_TRUE(f.prepared());
    FastMapRecord* fm = f.engine()->fastMap;
    if (c.sharedRoadBuffer) {
      fm->roadBufferSize = 512 * 1024;
      fm->roadBuffer = static_cast<uint8_t*>(MemPool_Alloc(f.engine()->pool, fm->roadBufferSize));
      ASSERT_NE(fm->roadBuffer, nullptr);
    }
    const int startIndex = f.MapOf(from), endIndex = f.MapOf(to);
    MapHandle endMap = f.Open(endIndex);
    MapHandle startMap = c.endOpenedFirst ? f.Open(startIndex) : nullptr;
    if (c.endOpenedFirst) {
      ASSERT_EQ(fm->roadSlots[0].map, endMap);
    }
    // Under 18 MiB free the planning itself chooses the low-memory mode,
    // for ends in different maps only.
    Platform_SetAvailablePhys(8 << 20);  // the smallest matrix budget
    RouteResult* planned = f.Plan(from, to, c.type, &short_);
    Platform_SetAvailablePhys(-1);
    ASSERT_NE(planned, nullptr) << RoutePlan_Failure(f.engine());
    startMap = f.Open(startIndex);
    endMap = f.Open(endIndex);
    const bool lowMemory = startIndex != endIndex;
    EXPECT_EQ(f.state()->clb->lowMemory, lowMemory ? 1 : 0);
    EXPECT_EQ(f.state()->clb->budget, lowMemory ? -1 : CrossMap_Budget(8 << 20))
        << "short of memory later loads hold one matrix at a time";

    EXPECT_EQ(short_.result.stepCount, spare.result.stepCount);
    EXPECT_EQ(short_.result.pointCount, spare.result.pointCount);
    EXPECT_EQ(short_.result.length, spare.result.length);
    EXPECT_EQ(short_.result.time, spare.result.time);
    ASSERT_EQ(f.state()->legCount, w.state()->legCount);
    for (int i = 0; i < f.state()->legCount; ++i) EXPECT_EQ(f.state()->legs[i].map, w.state()->legs[i].map);

    EXPECT_EQ(fm->roadSlots[0].map, startMap) << "the start map holds the first road slot";
    for (MapHandle h : {startMap, endMap}) {
      const int i = h == startMap ? startIndex : endIndex;
      ASSERT_EQ((*h)->layers[kLayerRoad].loaded, 1);
      maptest::ExpectSameFeatures(*h, cut.package.maps[static_cast<size_t>(i)], tools::FeatureKind::kRoad);
    }
    const LayerTable& s = (*startMap)->layers[kLayerRoad];
    const LayerTable& e = (*endMap)->layers[kLayerRoad];
    if (c.sharedRoadBuffer) {
      EXPECT_EQ(s.geometry, fm->roadBuffer) << "at the start of the shared road buffer";
      if (startMap != endMap) {
        EXPECT_EQ(fm->roadSlots[1].map, endMap);
        EXPECT_EQ(e.names + fm->roadSlots[1].namesSize, fm->roadBuffer + fm->roadBufferSize)
            << "the end map at the buffer's end";
        EXPECT_GE(e.geometry, s.names + fm->roadSlots[0].namesSize) << "the two never overlap";
      }
    }
  }
}

// A view over one map of a city, drawing whole frames with the map's own
// style around its park.
class CityView {
 public:
  CityView(MapEngine* engine, MapHandle map, MapPointF centre)
      : view_(MapView_Create(engine, kWidth, kHeight, 0, 0)) {
    view_->mapCell = map;
    *view_->styleBlock = (*map)->defaultStyle;
    // Without the view's style list the layers draw in number order: the
    // coverage (the last area layer) is left unfilled so the park shows.
    Style_SetAreaMode(view_->styleBlock, tools::area_layer::kCoverage, 0);
    viewtest::Bind(view_, &vars_);
    vars_.cx = centre.x;
    vars_.cy = centre.y;
    vars_.widthUnits = kWidth * kUnitsPerPixel;
    vars_.anchorX = kWidth / 2;
    vars_.anchorY = kHeight / 2;
  }
  // A view whose render thread served a request has it stopped first.
  ~CityView() { MapView_Dispose(view_); }
  CityView(const CityView&) = delete;
  CityView& operator=(const CityView&) = delete;
  MapView* view() const { return view_; }

  // A frame as the render thread draws one, without activating a map.
  std::vector<uint16_t> Draw() {
    MapView_RaiseDrawLevel(view_, 1);
    EXPECT_EQ(MapView_RenderFrame(view_, 0, 0, 0, kWidth, kHeight), 1);
    const BITMAP& bm = view_->back.section.dsBm;
    std::vector<uint16_t> pixels;
    for (LONG y = 0; y < bm.bmHeight; ++y) {
      const auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(bm.bmBits) +
                                                          static_cast<size_t>(y) * bm.bmWidthBytes);
      pixels.insert(pixels.end(), row, row + bm.bmWidth);
    }
    return pixels;
  }
  static int Count(const std::vector<uint16_t>& pixels, uint32_t rgb) {
    const uint16_t want = kit::Pixel565_FromRgb(rgb);
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), want));
  }

 private:
  static constexpr int32_t kWidth = 240, kHeight = 180;
  static constexpr float kUnitsPerPixel = 1.0f;
  MapView* view_;
  viewtest::Vars vars_;
};

// The bytes of a map's area and point tables, as the fast-map record sizes them.
std::vector<uint8_t> TableBytes(const MapContext* map, const FastMapRecord* fm) {
  std::vector<uint8_t> bytes;
  auto add = [&](const uint8_t* p, int32_t size) {
    if (p) bytes.insert(bytes.end(), p, p + size);
  };
  add(map->layers[kLayerArea].geometry, fm->areaGeometrySize);
  add(map->layers[kLayerArea].names, fm->areaNamesSize);
  add(map->layers[kLayerPoint].geometry, fm->pointGeometrySize);
  add(map->layers[kLayerPoint].names, fm->pointNamesSize);
  return bytes;
}

// What a frame drawn while planning has the fast-map buffer out finds.
struct WindowProbe {
  MapEngine* engine;
  MapContext* map;
  CityView* view;
  int frames = 0;
  bool bufferOut = true, tablesOut = true;
  int parkPixels = 0;
};
WindowProbe* g_probe = nullptr;

void ProbeWindow(MapEngine* engine, int32_t percent) {
  WindowProbe* p = g_probe;
  if (!p || engine != p->engine || (percent != 40 && percent != 50)) return;
  ++p->frames;
  p->bufferOut = p->bufferOut && engine->fastMap->buffer == nullptr;
  p->tablesOut = p->tablesOut && !p->map->layers[kLayerArea].loaded && !p->map->layers[kLayerPoint].loaded;
  p->parkPixels += CityView::Count(p->view->Draw(), tools::Rgb(0xC8, 0xE8, 0xB4));
}

// Short of memory the end map gives its road tables up before the stage; a
// planning the stage refuses before it starts (its data not ready) still
// leaves the end map with its roads.
TEST(CrossMap, ShortOfMemoryAPlanningRefusedBeforeTheStageGivesTheEndMapItsRoadsBack) {
  const tools::RegionCity& cut = Cut(2, 2);
  CityFixture f(cut);
  ASSERT_TRUE(f.prepared());
  const MapPointF from = At(cut, 2, 3), to = At(cut, 20, 4);
  MapHandle endMap = f.Open(f.MapOf(to));
  ASSERT_EQ((*endMap)->layers[kLayerRoad].loaded, 1);
  f.state()->costsReady = 0;
  Leg leg;
  Platform_SetAvailablePhys(8 << 20);
  RouteResult* planned = f.Plan(from, to, 1, &leg);
  Platform_SetAvailablePhys(-1);
  f.state()->costsReady = 1;
  EXPECT_EQ(planned, nullptr);
  EXPECT_EQ(f.state()->clb->lowMemory, 1);
  ASSERT_EQ((*endMap)->layers[kLayerRoad].loaded, 1) << "the end map's roads are back";
  maptest::ExpectSameFeatures(*endMap, cut.package.maps[static_cast<size_t>(f.MapOf(to))],
                              tools::FeatureKind::kRoad);
}

// Short of memory the stage also gives the fast-map buffer up, with the area
// and point tables of the map in use in it: a frame drawn meanwhile finds
// them unloaded (never the freed buffer) and draws without them. When
// planning ends, found or not, the buffer comes back with the same tables
// and a frame equals the one drawn before.
TEST(CrossMap, ShortOfMemoryTheFastMapBufferIsGivenUpAndItsTablesComeBack) {
  static const tools::RegionCity city = [] {
    tools::RegionCityOptions o;
    o.landmarks = true;
    return tools::MakeRegionCity(o);
  }();
  const struct {
    const char* name;
    int32_t extraNodes;  // on a map of the corridor: past the work area, no route
    bool found;
  } cases[] = {{"a route is found", 0, true},
               {"no route: the corridor is larger than the work area", kCorridorNodesMax, false}};
  const uint32_t parkColour = tools::Rgb(0xC8, 0xE8, 0xB4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CityFixture f(city, 1);
    ASSERT_TRUE(f.prepared());
    const MapPointF from = At(city, 2, 3), to = At(city, 20, 4);
    const int startIndex = f.MapOf(from), endIndex = f.MapOf(to);
    ASSERT_NE(startIndex, endIndex);
    MapHandle start = f.Open(startIndex);
    f.Open(endIndex);
    MapEngine_ActivateMap(f.engine(), start);
    FastMapRecord* fm = f.engine()->fastMap;
    ASSERT_NE(fm->buffer, nullptr);
    ASSERT_TRUE(FastMap_Holds(fm, (*start)->layers[kLayerArea].geometry));
    ASSERT_TRUE(FastMap_Holds(fm, (*start)->layers[kLayerPoint].geometry));
    const int32_t bufferSize = fm->bufferSize;
    const std::vector<uint8_t> tables = TableBytes(*start, fm);

    const tools::MapBox& box = city.package.maps[static_cast<size_t>(startIndex)].box;
    const float mx = (box.minX + box.maxX) / 2, my = (box.minY + box.maxY) / 2;
    const float spacing = city.options.spacing;
    const tools::MapPoint block = city.At(std::floor((mx - tools::RegionCity::kMargin) / spacing) + 0.5,
                                          std::floor((my - tools::RegionCity::kMargin) / spacing) + 0.5);
    CityView view(f.engine(), start, {block.x, block.y});
    const std::vector<uint16_t> before = view.Draw();
    ASSERT_GT(CityView::Count(before, parkColour), 1000) << "the park is drawn";

    WindowProbe probe{f.engine(), *start, &view};
    RouteServices services = *RouteServices_Get();
    services.progress = ProbeWindow;
    RouteServices_Install(&services);
    g_probe = &probe;
    int otherIndex = 0;
    while (otherIndex == startIndex || otherIndex == endIndex) ++otherIndex;
    MapBorders& other = f.state()->clb->borders[otherIndex];
    const int32_t count = other.count;
    other.count = count + c.extraNodes;
    Platform_SetAvailablePhys(8 << 20);
    Leg leg;
    RouteResult* planned = f.Plan(from, to, 1, &leg);
    Platform_SetAvailablePhys(-1);
    other.count = count;
    g_probe = nullptr;
    services.progress = nullptr;
    RouteServices_Install(&services);
    EXPECT_EQ(planned != nullptr, c.found) << RoutePlan_Failure(f.engine());
    ASSERT_EQ(f.state()->clb->lowMemory, 1);

    if (c.found) {
      EXPECT_EQ(probe.frames, 2) << "frames drawn at 40 and 50 per cent";
      EXPECT_TRUE(probe.bufferOut) << "the buffer is out while the search runs";
      EXPECT_TRUE(probe.tablesOut) << "the map in use has no area or point tables meanwhile";
      EXPECT_EQ(probe.parkPixels, 0) << "those frames draw without areas";
    }
    ASSERT_NE(fm->buffer, nullptr) << "the buffer is back";
    EXPECT_EQ(fm->bufferSize, bufferSize);
    EXPECT_EQ((*start)->layers[kLayerArea].geometry, fm->buffer) << "the areas at the buffer's start";
    EXPECT_TRUE(FastMap_Holds(fm, (*start)->layers[kLayerPoint].geometry));
    EXPECT_EQ(TableBytes(*start, fm), tables) << "the same tables";
    for (auto kind : {tools::FeatureKind::kArea, tools::FeatureKind::kPoint})
      maptest::ExpectSameFeatures(*start, city.package.maps[static_cast<size_t>(startIndex)], kind);
    EXPECT_EQ((*start)->busy, -kMapBusyFastMap) << "the map's word is left idle";
    EXPECT_TRUE(view.Draw() == before) << "a frame after planning equals the one before";
  }
}

// The middle of a map of the city, on a block of its lattice.
MapPointF MiddleOf(const tools::RegionCity& city, int map) {
  const tools::MapBox& box = city.package.maps[static_cast<size_t>(map)].box;
  return {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2};
}

// Map events 3 and 4 (a leg detailed) in the order they came.
std::vector<int32_t> LegEvents(const std::vector<maptest::MapEvent>& events) {
  std::vector<int32_t> codes;
  for (const maptest::MapEvent& e : events)
    if (e.code == 3 || e.code == 4) codes.push_back(e.code);
  return codes;
}

// A frame a view's render thread draws details the estimated legs of the
// route in every map the engine has open, with no overlay hook drawing the
// route: the middle map, open beside the start map the view shows, has its
// leg detailed (map events 3 and 4 around it) and its word left idle; the
// view's own map, held by the frame, likewise. A map whose word another
// user holds keeps its estimated leg and its word.
TEST(CrossMap, AFrameDetailsTheEstimatedLegsOfEveryOpenMap) {
  const struct {
    const char* what;
    bool viewOnMiddle;   // the view shows the middle map (else the start map)
    int32_t middleWord;  // the middle map's word before the frame; 0: as it is
    int32_t state;
  } cases[] = {
      {"the middle map open beside the start map", false, 0, kLegDetailed},
      {"a view of the middle map", true, 0, kLegDetailed},
      {"the middle map closing", false, kMapBusyClose, kLegEstimated},
  };
  const tools::RegionCity& cut = Cut(3, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CityFixture f(cut);
    Leg leg;
    CrossMapState* s = PlanAcrossThreeMaps(f, cut, &leg);
    ASSERT_NE(s, nullptr);
    const int start = s->legs[0].map, middle = s->legs[1].map;
    MapHandle startMap = f.Open(start), middleMap = f.Open(middle);
    ASSERT_NE(MapHandle_Context(middleMap), nullptr);
    std::vector<maptest::MapEvent> events;
    maptest::RecordMapEvents(f.engine(), &events);
    const int32_t idle = (*middleMap)->busy;
    ASSERT_LT(idle, 0) << "the open map is idle";
    if (c.middleWord) (*middleMap)->busy = c.middleWord;
    {
      const int shown = c.viewOnMiddle ? middle : start;
      CityView view(f.engine(), c.viewOnMiddle ? middleMap : startMap, MiddleOf(cut, shown));
      ASSERT_EQ(MapView_RequestRender(view.view(), nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, -1), 1);
    }
    EXPECT_EQ(s->legs[1].state, c.state);
    if (c.state == kLegDetailed) {
      EXPECT_EQ(LegEvents(events), (std::vector<int32_t>{3, 4}));
      EXPECT_GT(leg.result.stepCount, s->legs[0].stepIndex) << "the leg's steps are in the route";
      EXPECT_LT((*middleMap)->busy, 0) << "the map's word is left idle";
    } else {
      EXPECT_TRUE(LegEvents(events).empty());
      EXPECT_EQ((*middleMap)->busy, c.middleWord) << "the holder's word is left as it was";
      (*middleMap)->busy = idle;
    }
    f.engine()->draw->mapEventFn = nullptr;
  }
}

// A redraw gives back the routing regions of the map in the other road
// slot: the map the view shows keeps its own, the neighbour's are released
// (both region numbers -1, their node data freed). While the neighbour is
// held by another user its regions stay.
TEST(CrossMap, ARedrawReleasesTheRoutingRegionsOfTheMapInTheOtherRoadSlot) {
  const struct {
    const char* what;
    int32_t neighbourWord;  // 0: as it is
    bool released;
  } cases[] = {{"an idle neighbour", 0, true}, {"a neighbour that is opening", kMapBusyOpen, false}};
  const tools::RegionCity& cut = Cut(3, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CityFixture f(cut);
    MapHandle first = f.Open(0), second = f.Open(1);
    const FastMapRecord* fm = f.engine()->fastMap;
    ASSERT_EQ(fm->roadSlots[0].map, first);
    ASSERT_EQ(fm->roadSlots[1].map, second) << "the second map holds road slot 2";
    ASSERT_EQ(RouteNet_LoadRegions(*first, 1, -1), 1);
    ASSERT_EQ(RouteNet_LoadRegions(*second, 1, 2), 1);
    ASSERT_EQ((*second)->routing.regions[0], 1);
    ASSERT_EQ((*second)->routing.regions[1], 2);
    ASSERT_NE(RouteNet_Region(*second, 2)->nodes, nullptr);
    const int32_t idle = (*second)->busy;
    if (c.neighbourWord) (*second)->busy = c.neighbourWord;
    {
      CityView view(f.engine(), first, MiddleOf(cut, 0));
      EXPECT_EQ(MapView_RedrawNow(view.view(), nullptr, nullptr, nullptr, nullptr), 1);
    }
    EXPECT_EQ((*second)->routing.regions[0], c.released ? -1 : 1);
    EXPECT_EQ((*second)->routing.regions[1], c.released ? -1 : 2);
    EXPECT_EQ(RouteNet_Region(*second, 2)->nodes == nullptr, c.released);
    EXPECT_EQ((*first)->routing.regions[0], 1) << "the view's own map keeps its regions";
    if (c.neighbourWord) {
      EXPECT_EQ((*second)->busy, c.neighbourWord) << "the holder's word is left as it was";
    } else {
      EXPECT_LT((*second)->busy, 0) << "the neighbour's word is left idle";
    }
    (*second)->busy = idle;
  }
}

TEST(CrossMap, MatrixBudgetFollowsFreeMemory) {
  const struct {
    uint64_t free;
    int32_t budget;
  } cases[] = {{0x1E00001, 16000000}, {0x1E00000, 12000000}, {0x1200001, 12000000},
               {0xC00001, 8000000},   {0xC00000, 4000000},   {0, 4000000}};
  for (const auto& c : cases) EXPECT_EQ(CrossMap_Budget(c.free), c.budget) << c.free;
}

}  // namespace
