// One 800x480 frame at city zoom (1,500 m across) of the demo city and of
// the Andorra extract (../shared/data, compiled by the map compiler; skipped
// when absent), drawn as the render thread draws it: roads only (with their
// names), areas and roads, and everything with labels. The demo city is seen
// where its streets are densest.
//
// The peer is cairo drawing the same decoded shapes: the areas and road
// pieces of the areas-and-roads frame, recorded in back-buffer pixels as our
// frame draws them, then filled (even-odd) and stroked (round caps and
// joins, the road's full width) into a 16-bit RGB565 image surface of the
// back buffer's size, cleared first, without antialiasing. It draws no
// names, so the Andorra areas-and-roads frame is also timed without them
// (`...WithoutNames`: no name laid along a road, no overlay pass), the same
// shapes on both sides. Where a style has an outline colour or a fill
// pattern ours draws it (a road piece's edge pixels blended in the outline
// colour, an area's pattern rows), where cairo draws the recorded colour.
// A memcpy of the back buffer is the floor. Counters give the frame time and each pass's
// share of it: area layers, road layers, point layers, overlay labels, and
// the rest (frame setup, tile selection, feature boxes, clearing).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/map_fixtures.h"
#include "core/draw/feature_draw.h"
#include "core/view/map_view.h"
#include "core/view/render_passes.h"
#include "tools/render/map_session.h"
#include "tools/render/pass_probe.h"

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 480;
constexpr double kCityZoomMetres = 1500;
// The demo city's views tried for the densest: a grid of centres around
// the city's (map units), one step apart.
constexpr int kDenseGrid = 7;
constexpr double kDenseStep = 600;

render::ViewSettings CityViewAt(double x, double y) {
  render::ViewSettings v;
  v.centre = render::CentreKind::kMapUnits;
  v.x = x;
  v.y = y;
  v.widthMetres = kCityZoomMetres;
  return v;
}

render::ViewSettings CityView();
void LabelDenseView(benchmark::State& state);

render::ViewSettings AndorraView() {
  render::ViewSettings v;
  v.centre = render::CentreKind::kLonLat;
  v.x = 1.5218;  // Andorra la Vella
  v.y = 42.5070;
  v.widthMetres = kCityZoomMetres;
  return v;
}

// A session of the bench's window size on a package's folder.
render::SessionOptions FrameOptions(const std::string& dir) {
  render::SessionOptions options;
  options.dataFolder = dir;
  options.width = kWidth;
  options.height = kHeight;
  return options;
}

double Share(int64_t part, int64_t whole) {
  return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

// The passes a frame without names wraps: set while one is in place.
RenderPasses g_named{};

void RoadLayerWithoutNames(MapView* view, MapHandle map, int32_t layer, int32_t pass,
                           const LayerStyle* labelStyle, int32_t depth) {
  // Without the view's label list no name is measured or laid.
  ViewLabels* labels = view->labels;
  view->labels = nullptr;
  g_named.roadLayer(view, map, layer, pass, labelStyle, depth);
  view->labels = labels;
}

// While it lasts, frames lay no road names and run no overlay pass. Made
// after the probe and gone before it, so each puts back what it wrapped.
class NamesLeftOut {
 public:
  explicit NamesLeftOut(bool on) : on_(on) {
    if (!on_) return;
    g_named = *RenderPasses_Get();
    RenderPasses passes = g_named;
    if (passes.roadLayer) passes.roadLayer = RoadLayerWithoutNames;
    passes.overlays = nullptr;
    RenderPasses_Install(&passes);
  }
  ~NamesLeftOut() {
    if (on_) RenderPasses_Install(&g_named);
  }
  NamesLeftOut(const NamesLeftOut&) = delete;
  NamesLeftOut& operator=(const NamesLeftOut&) = delete;

 private:
  bool on_;
};

void Frames(benchmark::State& state, const std::string& dir, const render::ViewSettings& view,
            render::FrameSwitches switches, bool names = true) {
  render::MapSession session(FrameOptions(dir));
  session.SetView(view);
  render::PassProbe probe(false);
  const NamesLeftOut leftOut(!names);
  session.DrawHere(switches);  // tables loaded, the first frame's surroundings drawn
  probe.Reset();
  int64_t frameNs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!session.DrawHere(switches)) state.SkipWithError("the frame cannot be set up");
    frameNs += std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count();
  }
  const render::PassTotals t = probe.Totals();
  const int64_t areas = t.Nanoseconds(render::kPassAreas);
  const int64_t roads = t.Nanoseconds(render::kPassRoads);
  const int64_t points = t.Nanoseconds(render::kPassPoints);
  const int64_t labels = t.Nanoseconds(render::kPassOverlays);
  state.counters["frame_ms"] =
      benchmark::Counter(static_cast<double>(frameNs) / 1e6 / static_cast<double>(state.iterations()));
  state.counters["areas_%"] = Share(areas, frameNs);
  state.counters["roads_%"] = Share(roads, frameNs);
  state.counters["points_%"] = Share(points, frameNs);
  state.counters["labels_%"] = Share(labels, frameNs);
  state.counters["other_%"] = Share(frameNs - areas - roads - points - labels, frameNs);
}

constexpr render::FrameSwitches kRoadsOnly{false, true, false};
constexpr render::FrameSwitches kEverything{true, true, true};
constexpr render::FrameSwitches kAreasAndRoads{true, true, false};

void BM_DemoCityFrameAreasAndRoads(benchmark::State& state) {
  Frames(state, SharedFixture<DemoCityFolder>().root.dir(), CityView(), kAreasAndRoads);
  LabelDenseView(state);
}
void BM_DemoCityFrameRoadsOnly(benchmark::State& state) {
  Frames(state, SharedFixture<DemoCityFolder>().root.dir(), CityView(), kRoadsOnly);
  LabelDenseView(state);
}
void BM_DemoCityFrameEverything(benchmark::State& state) {
  Frames(state, SharedFixture<DemoCityFolder>().root.dir(), CityView(), kEverything);
  LabelDenseView(state);
}

void AndorraFrames(benchmark::State& state, render::FrameSwitches switches, bool names = true) {
  const AndorraFolder& andorra = SharedFixture<AndorraFolder>();
  if (!andorra.present) {
    state.SkipWithError("the Andorra extract is missing");
    return;
  }
  Frames(state, andorra.root.dir(), AndorraView(), switches, names);
}
void BM_AndorraFrameRoadsOnly(benchmark::State& state) { AndorraFrames(state, kRoadsOnly); }
void BM_AndorraFrameAreasAndRoads(benchmark::State& state) { AndorraFrames(state, kAreasAndRoads); }
void BM_AndorraFrameAreasAndRoadsWithoutNames(benchmark::State& state) {
  AndorraFrames(state, kAreasAndRoads, false);
}
void BM_AndorraFrameEverything(benchmark::State& state) { AndorraFrames(state, kEverything); }

// The shapes of one frame as the sink hands them over.
struct Shape {
  bool area;
  COLORREF colour;
  int32_t halfWidth;
  std::vector<POINT> points;
};

struct Recording {
  std::vector<Shape> shapes;
  int32_t width = 0, height = 0;  // the back buffer
};

COLORREF ColourOf(const kit::DrawStyle* style) {
  if (style->fillColour) return *style->fillColour;
  return style->outlineColour ? *style->outlineColour : 0;
}

void RecordArea(void* context, const kit::DrawStyle* style, const POINT* points, int32_t count) {
  auto* r = static_cast<Recording*>(context);
  if (!style->fillColour && !style->outlineColour) return;
  r->shapes.push_back({true, ColourOf(style), 0, std::vector<POINT>(points, points + count)});
}

void RecordRoad(void* context, const kit::DrawStyle* style, int32_t halfWidth, const POINT* points,
                int32_t count) {
  auto* r = static_cast<Recording*>(context);
  if (!style->fillColour && !style->outlineColour) return;
  r->shapes.push_back({false, ColourOf(style), halfWidth, std::vector<POINT>(points, points + count)});
}

// The areas and roads of one frame of a package's view.
Recording Record(const std::string& dir, const render::ViewSettings& view) {
  render::MapSession session(FrameOptions(dir));
  session.SetView(view);
  Recording r;
  r.width = kWidth + kViewMargin;
  r.height = kHeight + kViewMargin;
  const ShapeSink sink{RecordArea, RecordRoad, &r};
  Render_SetShapeSink(&sink);
  session.DrawHere(kAreasAndRoads);
  Render_SetShapeSink(nullptr);
  return r;
}

// The view of the grid whose areas-and-roads frame draws the most road
// pieces and areas, found once per run.
struct DenseCity {
  render::ViewSettings view;
  size_t shapes = 0;
  DenseCity() {
    render::MapSession session(FrameOptions(SharedFixture<DemoCityFolder>().root.dir()));
    Recording r;
    const ShapeSink sink{RecordArea, RecordRoad, &r};
    view = CityViewAt(mapmake::kDemoCentreX, mapmake::kDemoCentreY);
    for (int i = 0; i < kDenseGrid; ++i) {
      for (int j = 0; j < kDenseGrid; ++j) {
        const render::ViewSettings v =
            CityViewAt(mapmake::kDemoCentreX + (i - kDenseGrid / 2) * kDenseStep,
                       mapmake::kDemoCentreY + (j - kDenseGrid / 2) * kDenseStep);
        session.SetView(v);
        r.shapes.clear();
        Render_SetShapeSink(&sink);
        session.DrawHere(kAreasAndRoads);
        Render_SetShapeSink(nullptr);
        if (r.shapes.size() > shapes) {
          shapes = r.shapes.size();
          view = v;
        }
      }
    }
  }
};

render::ViewSettings CityView() { return SharedFixture<DenseCity>().view; }

void LabelDenseView(benchmark::State& state) {
  const render::ViewSettings v = CityView();
  state.SetLabel("centre " + std::to_string(static_cast<int>(v.x)) + "," +
                 std::to_string(static_cast<int>(v.y)));
}

void SetColour(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Cairo draws the recorded shapes into a cleared 16-bit surface.
void CairoFrames(benchmark::State& state, const Recording& r) {
  if (r.shapes.empty()) {
    state.SkipWithError("the frame drew no shapes");
    return;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, r.width, r.height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  int64_t frameNs = 0;
  size_t areas = 0;
  for (const Shape& s : r.shapes) areas += s.area ? 1 : 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const Shape& s : r.shapes) {
      SetColour(cr, s.colour);
      cairo_move_to(cr, s.points[0].x, s.points[0].y);
      for (size_t i = 1; i < s.points.size(); ++i) cairo_line_to(cr, s.points[i].x, s.points[i].y);
      if (s.area) {
        cairo_close_path(cr);
        cairo_fill(cr);
      } else {
        cairo_set_line_width(cr, s.halfWidth > 0 ? 2.0 * s.halfWidth : 1.0);
        cairo_stroke(cr);
      }
    }
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    frameNs += std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count();
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  state.counters["frame_ms"] =
      benchmark::Counter(static_cast<double>(frameNs) / 1e6 / static_cast<double>(state.iterations()));
  state.counters["areas"] = static_cast<double>(areas);
  state.counters["roads"] = static_cast<double>(r.shapes.size() - areas);
}

// The recordings, made once per run.
struct DemoCityShapes {
  Recording r = Record(SharedFixture<DemoCityFolder>().root.dir(), CityView());
};
struct AndorraShapes {
  Recording r;
  AndorraShapes() {
    const AndorraFolder& andorra = SharedFixture<AndorraFolder>();
    if (andorra.present) r = Record(andorra.root.dir(), AndorraView());
  }
};

void BM_DemoCityFrameCairo(benchmark::State& state) {
  CairoFrames(state, SharedFixture<DemoCityShapes>().r);
  LabelDenseView(state);
}
void BM_AndorraFrameCairo(benchmark::State& state) {
  if (!SharedFixture<AndorraFolder>().present) {
    state.SkipWithError("the Andorra extract is missing");
    return;
  }
  CairoFrames(state, SharedFixture<AndorraShapes>().r);
}

// The floor: one copy of a back buffer of the same size (the view and its
// 40-pixel margins on each side, 16 bits a pixel).
void BM_FrameMemcpy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(kWidth + kViewMargin) * (kHeight + kViewMargin) * 2;
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["frame_ms"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / 1e3,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_DemoCityFrameRoadsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoCityFrameAreasAndRoads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoCityFrameEverything)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoCityFrameCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AndorraFrameRoadsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AndorraFrameAreasAndRoads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AndorraFrameAreasAndRoadsWithoutNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AndorraFrameEverything)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AndorraFrameCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
