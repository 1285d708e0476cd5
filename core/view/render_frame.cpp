#include "core/view/render_frame.h"

#include <memory>
#include <atomic>
#include <cmath>

#include "core/map/feature_boxes.h"
#include "core/map/layer_table.h"
#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/view/map_style.h"
#include "core/view/render_passes.h"
#include "core/view/view_frame.h"
#include "core/view/view_labels.h"
#include "kit/busy.h"
#include "platform/platform.h"

namespace {

constexpr DWORD kFrameLockPollMs = 50;
constexpr DWORD kMapTablePollMs = 10;
constexpr int16_t kClearDepth = -30000;
constexpr double kSurroundingsDetailScale = 500.0;
constexpr int kSurroundingsRoadsNear = 40;

constexpr int kMaskedLayer = 49;
constexpr int32_t kMaskMode = 2;

// The process-wide frame lock: one view draws at a time.
int32_t g_frameLock = 0;


int32_t Level(const MapView* view) { return MapView_DrawLevel(view); }

void SetProgress(MapView* view, int32_t value) {
  std::atomic_ref<int32_t>(view->progress).store(value);
}

// The frame's background; the depth plane only when the frame's depth
// epoch needs it (flat frames draw above whatever the one before left).
void ClearBack(MapView* view, const StyleBlock* style) {
  if (DepthEpoch_BeginFrame(&view->depthEpoch, view->requested.perspective != 0, true))
    kit::Gfx_ClearSurface(&view->back, kClearDepth, Style_Background(style));
  else
    kit::Gfx_ClearPixels(&view->back, Style_Background(style));
}

// The view's style list, at most 200 entries.
int32_t StyleCount(const LayerStyleList* list) {
  return list->count < 0 ? 0 : list->count > kMaxLayerStyles ? kMaxLayerStyles : list->count;
}

bool IsKind(int16_t code, int base) { return code >= base && code < base + kLayersPerKind; }

// The frame's drawing context: the view's map and the other region maps
// the frame covers (view->frameMaps), each layer drawn for all of them in
// that order.
struct Frame {
  MapView* view;
  const RenderPasses& passes;
  MapHandle map;

  const FrameMaps& maps() const { return view->frameMaps; }
  void Hook(int32_t kind, int32_t layer, int32_t phase) const {
    Render_CallHook(view, kind, layer, phase);
  }
  void Area(MapHandle m, int32_t layer, const StyleBlock* style = nullptr) const {
    if (passes.areaLayer) passes.areaLayer(view, m, layer, style);
  }
  void Areas(int32_t layer) const {
    for (int32_t i = 0; i < maps().count; ++i) Area(maps().maps[i], layer);
  }
  void Road(MapHandle m, int32_t layer, int32_t pass, const LayerStyle* style) const {
    if (m && passes.roadLayer) passes.roadLayer(view, m, layer, pass, style, 0);
  }
  void Roads(int32_t layer, int32_t pass, const LayerStyle* style) const {
    for (int32_t i = 0; i < maps().count; ++i) Road(maps().maps[i], layer, pass, style);
  }
  void Points(MapHandle m, int32_t layer) const {
    int32_t drawn = 0;
    if (passes.poiLayer) passes.poiLayer(view, m, layer, &drawn);
  }
  void AllPoints(int32_t layer) const {
    for (int32_t i = 0; i < maps().count; ++i) Points(maps().maps[i], layer);
  }
  void AreaSecond(int32_t layer) const {
    if (passes.areaSecondPass) passes.areaSecondPass(view, map, layer);
  }
  void Overlays() const {
    Hook(kHookOverlays, 0, 0);
    if (passes.overlays) passes.overlays(view);
    Hook(kHookOverlays, 0, 1);
  }
};

bool SameProjection(const kit::GisJC& a, const kit::GisJC& b) {
  return a.metresPerUnit == b.metresPerUnit && a.centralMeridian == b.centralMeridian &&
         a.rotationS == b.rotationS && a.eastOffset == b.eastOffset &&
         a.northOffset == b.northOffset;
}

// Sets a negative BusyState word to 1, keeping in *was what it held; false
// when it is not negative.
bool TakeIdle(int32_t* word, int32_t* was) {
  std::atomic_ref<int32_t> w(*word);
  int32_t seen = w.load();
  while (seen < 0)
    if (w.compare_exchange_weak(seen, 1)) {
      *was = seen;
      return true;
    }
  return false;
}

bool BoxesMeet(const float* a, const float* b) {
  return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

bool BoxHolds(const float* box, float x, float y) {
  return x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3];
}

void PrepareMaps(const Frame& f) {
  FeaturePolyline* polyline = f.view->engine->workBuffer;
  for (int32_t i = 0; i < f.maps().count; ++i) {
    MapHandle handle = f.maps().maps[i];
    Render_SelectTiles(f.view, handle);
    if (!polyline) continue;
    MapContext* map = MapHandle_Context(handle);
    Map_BuildLineBoxes(map, polyline);
    Map_BuildAreaBoxes(map, polyline);
  }
}

// The overview map around the view map's coverage, whose area layer 49 is
// drawn with the mask fill to hide the surroundings beneath it.
void DrawSurroundings(const Frame& f, MapHandle overviewCell) {
  MapView* view = f.view;
  MapContext* overview = MapHandle_Context(overviewCell);
  ClearBack(view, &overview->defaultStyle);
  Render_SelectTiles(view, overviewCell);
  if (view->engine->workBuffer) Map_BuildAreaBoxes(overview, view->engine->workBuffer);
  const bool detail = view->requested.scale > kSurroundingsDetailScale;
  if (detail)
    for (int i = 0; i < kLayersPerKind && Level(view) > 0; ++i) f.Area(overviewCell, i);
  if (Level(view) > 0) {
    // A copy for this frame: the shared block is never changed. Every map
    // the frame draws hides the surroundings under its coverage.
    auto masked = std::make_unique<StyleBlock>(*view->styleBlock);
    Style_SetAreaFill(masked.get(), kMaskedLayer, Style_MaskFill(view->styleBlock));
    Style_SetAreaMode(masked.get(), kMaskedLayer, kMaskMode);
    for (int32_t i = 0; i < f.maps().count; ++i) f.Area(f.maps().maps[i], kMaskedLayer, masked.get());
  }
  const int roads = detail ? kLayersPerKind : kSurroundingsRoadsNear;
  for (int i = 0; i < roads && Level(view) > 0; ++i) f.Road(overviewCell, i, 1, nullptr);
  for (int i = 0; i < kLayersPerKind && Level(view) > 0; ++i) f.Points(overviewCell, i);
}

void FixedOrder(const Frame& f) {
  MapView* view = f.view;
  SetProgress(view, kProgressAreas);
  if (view->drawAreas)
    for (int i = 0; i < kLayersPerKind && Level(view) >= 0; ++i) {
      f.Hook(kHookArea, i, 0);
      f.Areas(i);
      f.Hook(kHookArea, i, 1);
    }
  SetProgress(view, kProgressRoadHooks);
  if (view->drawRoads) {
    for (int i = 0; i < kLayersPerKind && Level(view) >= -10; ++i) f.Roads(i, 1, nullptr);
    for (int i = 0; i < kLayersPerKind && Level(view) >= -8; ++i) {
      f.Hook(kHookRoad, i, 0);
      f.Roads(i, 0, nullptr);
      f.Hook(kHookRoad, i, 1);
    }
  }
  SetProgress(view, kProgressOverlays);
  if (view->kind < kViewClone) f.Overlays();
  SetProgress(view, kProgressAreaSecond);
  if (view->kind < kViewClone && view->drawAreas)
    for (int i = 0; i < kLayersPerKind && Level(view) > 0; ++i) f.AreaSecond(i);
  SetProgress(view, kProgressPoints);
  if (view->drawPoints)
    for (int i = 0; i < kPointLayers; ++i) {
      if (!view->poiLayerOn[i]) continue;
      f.Hook(kHookPoint, i, 0);
      if (Level(view) < 1) break;
      f.AllPoints(i);
      f.Hook(kHookPoint, i, 1);
    }
}

// One group of the style list, entries [begin, end).
void StyledGroup(const Frame& f, const LayerStyleList& list, int begin, int end) {
  MapView* view = f.view;
  SetProgress(view, kProgressAreas);
  for (int i = begin; i < end; ++i) {
    const int16_t code = list.entries[i].code;
    if (IsKind(code, 100) && view->drawAreas && Level(view) >= 0) {
      f.Hook(kHookArea, code - 100, 0);
      f.Areas(code - 100);
      f.Hook(kHookArea, code - 100, 1);
    } else if (IsKind(code, 200) && view->drawRoads && Level(view) >= -10) {
      f.Roads(code - 200, 1, &list.entries[i]);
    }
  }
  SetProgress(view, kProgressRoadHooks);
  for (int i = begin; i < end; ++i) {
    const int16_t code = list.entries[i].code;
    f.Hook(kHookRoad, code - 200, 0);
    if (IsKind(code, 200) && view->drawRoads && Level(view) >= -8) f.Roads(code - 200, 0, &list.entries[i]);
    f.Hook(kHookRoad, code - 200, 1);
  }
}

// The point layers of style entries [begin, end), in list order.
void StyledPoints(const Frame& f, const LayerStyleList& list, int begin, int end) {
  MapView* view = f.view;
  for (int i = begin; i < end && Level(view) >= 1 && view->drawPoints; ++i) {
    const int16_t code = list.entries[i].code;
    if (!IsKind(code, 300)) continue;
    f.Hook(kHookPoint, code - 300, 0);
    if (view->poiLayerOn[code - 300]) f.AllPoints(code - 300);
    f.Hook(kHookPoint, code - 300, 1);
  }
}

void StyledOrder(const Frame& f, const LayerStyleList& list, int32_t count) {
  MapView* view = f.view;
  for (int begin = 0; begin < count;) {
    int end = begin;
    while (end < count && list.entries[end].code != kStyleGroupStop) ++end;
    StyledGroup(f, list, begin, end);
    if (end >= count) break;
    begin = end + 1;
  }
  if (view->kind >= kViewClone || view->throttleOnce) return;
  SetProgress(view, kProgressAreaSecond);
  for (int i = 0; i < count && Level(view) > 0; ++i)
    if (IsKind(list.entries[i].code, 100)) f.AreaSecond(list.entries[i].code - 100);
  // Point layers listed before the last road layer take their room before
  // the road names, the others after them.
  int lastRoad = -1;
  for (int i = 0; i < count; ++i)
    if (IsKind(list.entries[i].code, 200)) lastRoad = i;
  SetProgress(view, kProgressPoints);
  StyledPoints(f, list, 0, lastRoad);
  SetProgress(view, kProgressOverlays);
  f.Overlays();
  SetProgress(view, kProgressPoints);
  StyledPoints(f, list, lastRoad + 1, count);
}

// The rotation base in tenths of a degree, into the label font's escapement.
void HandRotationToHost(MapView* view) {
  DrawState* draw = view->engine->draw;
  if (!draw) return;
  const float degrees = view->requested.rotationBase * 180.0f;
  const double tenths = static_cast<double>(degrees) * 10 / 3.14159;
  draw->labelFont.lfEscapement =
      std::isfinite(tenths) && tenths < 2147483647.0 && tenths > -2147483648.0
          ? static_cast<LONG>(tenths)
          : 0;
}

}  // namespace

int32_t Render_TakeFrameMaps(MapView* view, FrameMaps* out) {
  out->count = 0;
  MapContext* own = MapHandle_Context(view->mapCell);
  if (!own) return 0;
  out->maps[out->count++] = view->mapCell;
  MapEngine* engine = view->engine;
  // Clones draw their own map alone.
  if (view->kind >= kViewClone || !engine->maps || !engine->handle) return out->count;
  const float* visible = view->requested.visibleBox;
  // Under the map-table flag no map leaves its slot: a map is read only once
  // it is taken (an opening or closing one is not idle).
  kit::BusyGuard table(&engine->handle->mapTableBusy, kMapTablePollMs);
  for (int32_t i = 0; i < kMapSlots && out->count < kFrameMapsMax; ++i) {
    MapContext* m = MapHandle_Context(&engine->maps[i]);
    int32_t was = 0;
    if (!m || m == own || !TakeIdle(&m->busy, &was)) continue;
    if (m->overview || !SameProjection(m->projection, own->projection) || !BoxesMeet(m->base.box, visible)) {
      std::atomic_ref<int32_t>(m->busy).store(was);
      continue;
    }
    out->was[out->count] = was;
    out->maps[out->count++] = &engine->maps[i];
  }
  return out->count;
}

void Render_GiveFrameMaps(const FrameMaps* maps) {
  for (int32_t i = 1; i < maps->count; ++i)
    if (MapContext* m = MapHandle_Context(maps->maps[i])) std::atomic_ref<int32_t>(m->busy).store(maps->was[i]);
}

bool Render_DrawnByAnother(const MapView* view, const MapContext* map, float x, float y) {
  const FrameMaps& f = view->frameMaps;
  if (f.count < 2 || BoxHolds(map->base.box, x, y)) return false;
  for (int32_t i = 0; i < f.count; ++i) {
    const MapContext* other = MapHandle_Context(f.maps[i]);
    if (other && other != map && BoxHolds(other->base.box, x, y)) return true;
  }
  return false;
}

void Render_CallHook(MapView* view, int32_t kind, int32_t layer, int32_t phase) {
  if (view->kind == kViewClone) return;
  DrawState* draw = view->engine->draw;
  if (!draw || !draw->drawLayerFn) return;
  draw->drawLayerFn(draw->drawLayerContext, view, kind, layer, phase, view->backDC,
                    view->requested.scale);
}

void Render_DrawFrame(MapView* view) {
  kit::Busy_Enter(&g_frameLock, kFrameLockPollMs);
  std::atomic_ref<DWORD>(view->frameThread).store(GetCurrentThreadId());
  // The redraw asked for is taken before the layers read what they draw: one
  // asked for while they draw (a plug-in's data changed after its layer was
  // drawn) stays for the next frame, where clearing it at the end lost it.
  if (int32_t* redraw = view->requested.redrawVar) std::atomic_ref<int32_t>(*redraw).store(0);
  SetProgress(view, 0);
  HandRotationToHost(view);
  const RenderPasses& passes = *RenderPasses_Get();
  Labels_BeginFrame(view->labels);
  MapContext* own = MapHandle_Context(view->mapCell);
  Frame f{view, passes, view->mapCell};
  Render_TakeFrameMaps(view, &view->frameMaps);
  if (own) {
    PrepareMaps(f);
    MapHandle overview = view->dataMapCell;
    if (view->kind < kViewClone && MapHandle_Context(overview) && view->beyondMap > 0)
      DrawSurroundings(f, overview);
    else if (Style_ClearSwitch(view->styleBlock) > 0)
      ClearBack(view, view->styleBlock);
    else
      DepthEpoch_BeginFrame(&view->depthEpoch, view->requested.perspective != 0, false);
    const int32_t count = StyleCount(view->styles);
    if (count == 0)
      FixedOrder(f);
    else
      StyledOrder(f, *view->styles, count);
  }
  // The maps are given back; the list stays, telling what the frame drew.
  Render_GiveFrameMaps(&view->frameMaps);
  view->throttleCost = 0;
  std::atomic_ref<DWORD>(view->frameThread).store(0);
  kit::Busy_Leave(&g_frameLock);
}
