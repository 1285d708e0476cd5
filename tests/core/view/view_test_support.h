// A map engine with one hand-made map (no package) and a view bound to a set
// of variables, for the view, frame and render tests.
#pragma once

#include <cstdint>
#include <cmath>
#include <cstring>

#include "core/api/engine_setup.h"
#include "core/map/map_context.h"
#include "core/map/map_engine.h"
#include "core/view/map_view.h"
#include "core/view/view_frame.h"
#include "tests/support/test_support.h"

namespace viewtest {

// The sixteen variables a caller binds a view to.
struct Vars {
  float lon = 0, lat = 0, heightOut = 0, widthDegrees = 0;
  float cx = 0, cy = 0, heightMetres = 0, widthUnits = 0;
  int32_t coordMode = kCoordMapUnits, anchorX = 0, anchorY = 0, redraw = 1;
  float sinRot = 0, cosRot = 1, angle = 0, base = 0;
};

inline void Bind(MapView* view, Vars* v) {
  MapView_BindParams(view, &v->lon, &v->lat, &v->heightOut, &v->widthDegrees, &v->cx, &v->cy,
                     &v->heightMetres, &v->widthUnits, &v->coordMode, &v->anchorX, &v->anchorY,
                     &v->redraw, &v->sinRot, &v->cosRot, &v->angle, &v->base);
}

class World {
 public:
  // A map of extent (0, 0)-(extent, extent) map units, one metre per unit,
  // in slot 0; a view of width x height with margins 80 bound to `vars`, in
  // a (hidden) window of its size.
  explicit World(int32_t width = 400, int32_t height = 300, float extent = 1e6f)
      : window_(RECT{0, 0, width, height}), engine_(MapEngine_New()) {
    MapContext* map = MapContext_Create(engine_);
    map->base.box[2] = map->base.box[3] = extent;
    map->projection.metresPerUnit = 1.0;
    map->projection.centralMeridian = 117.0;
    map->projection.rotationC = 1.0;
    engine_->maps[0] = map;
    view_ = MapView_Create(engine_, width, height, kViewMargin, kViewMargin);
    view_->mapCell = &engine_->maps[0];
    view_->window = window_.get();
    Bind(view_, &vars);
  }
  ~World() {
    MapView_Dispose(view_);
    MapEngine_Free(engine_);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  MapEngine* engine() const { return engine_; }
  MapView* view() const { return view_; }
  HWND window() const { return window_.get(); }
  MapContext* map() const { return engine_->maps[0]; }

  // Centre, scale (map units per pixel), rotation and anchor into the
  // variables; a frame set up over the view's size and committed.
  int32_t Frame(float cx, float cy, double scale, double rotation, int32_t ax, int32_t ay,
                bool perspective = false) {
    view_->requested.perspective = perspective ? 1 : 0;
    vars.coordMode = kCoordMapUnits;
    vars.cx = cx;
    vars.cy = cy;
    const int32_t drawWidth =
        perspective ? view_->requested.viewWidth : view_->requested.bufferWidth;
    vars.widthUnits = static_cast<float>(scale * drawWidth);
    vars.sinRot = static_cast<float>(std::sin(rotation));
    vars.cosRot = static_cast<float>(std::cos(rotation));
    vars.anchorX = ax;
    vars.anchorY = ay;
    RECT client;
    const int32_t ok = MapView_SetupFrame(&client, view_, 0, 0, view_->requested.viewWidth,
                                          view_->requested.viewHeight);
    view_->applied = view_->requested;
    return ok;
  }

  Vars vars;

 private:
  test::Window window_;
  MapEngine* engine_;
  MapView* view_;
};

}  // namespace viewtest
