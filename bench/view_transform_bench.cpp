// Map points per second through the view's drawing transforms: rotation and
// scaling by the integer path (0.001 < scale < 100) and by the float path,
// and the window transform of the applied frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/api/engine_setup.h"
#include "core/map/map_context.h"
#include "core/map/map_engine.h"
#include "core/view/map_view.h"
#include "core/view/view_frame.h"

namespace {

constexpr int kPoints = 4096;

struct Scene {
  MapEngine* engine = MapEngine_New();
  MapView* view = nullptr;
  float lon = 0, lat = 0, heightOut = 0, widthDegrees = 0, cx = 5e5f, cy = 5e5f;
  float heightMetres = 0, widthUnits = 0;
  int32_t coordMode = kCoordMapUnits, anchorX = 400, anchorY = 240, redraw = 1;
  float sinRot = std::sin(0.4f), cosRot = std::cos(0.4f), angle = 0.4f, base = 0;
  std::vector<kit::PointF> in, rotated;
  std::vector<POINT> out;

  explicit Scene(double scale) : in(kPoints), rotated(kPoints), out(kPoints) {
    MapContext* map = MapContext_Create(engine);
    map->base.box[2] = map->base.box[3] = 1e7f;
    map->projection.metresPerUnit = 1.0;
    engine->maps[0] = map;
    view = MapView_Create(engine, 800, 480, kViewMargin, kViewMargin);
    view->mapCell = &engine->maps[0];
    MapView_BindParams(view, &lon, &lat, &heightOut, &widthDegrees, &cx, &cy, &heightMetres,
                       &widthUnits, &coordMode, &anchorX, &anchorY, &redraw, &sinRot, &cosRot,
                       &angle, &base);
    widthUnits = static_cast<float>(scale * 880);
    RECT client;
    MapView_SetupFrame(&client, view, 0, 0, 800, 480);
    view->applied = view->requested;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-400 * static_cast<float>(scale),
                                            400 * static_cast<float>(scale));
    for (auto& p : in) p = {cx + d(rng), cy + d(rng)};
  }
  ~Scene() {
    MapView_Free(view);
    MapEngine_Free(engine);
  }
};

void Draw(benchmark::State& state, double scale, bool integer) {
  Scene s(scale);
  if (!integer) s.view->scaleFixed = 0;
  for (auto _ : state) {
    MapView_RotatePoints(s.view, s.in.data(), kPoints, s.rotated.data());
    MapView_ScalePoints(s.view, s.rotated.data(), s.out.data(), kPoints);
    benchmark::DoNotOptimize(s.out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_ViewTransform_IntegerPath(benchmark::State& state) { Draw(state, 2.0, true); }
void BM_ViewTransform_FloatPath(benchmark::State& state) { Draw(state, 2.0, false); }

void BM_ViewTransform_Window(benchmark::State& state) {
  Scene s(2.0);
  for (auto _ : state) {
    for (int i = 0; i < kPoints; ++i)
      MapView_MapToScreen(s.view, &s.out[i].x, &s.out[i].y, s.in[i].x, s.in[i].y);
    benchmark::DoNotOptimize(s.out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// Each row of this file runs 0.1 s of processor time where the library would
// run 0.5 s: a transform takes nanoseconds, so millions of them, a figure the
// machine's load moves more than the count does.
BENCHMARK(BM_ViewTransform_IntegerPath)->MinTime(0.1);
BENCHMARK(BM_ViewTransform_FloatPath)->MinTime(0.1);
BENCHMARK(BM_ViewTransform_Window)->MinTime(0.1);

}  // namespace
