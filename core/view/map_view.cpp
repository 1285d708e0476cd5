/*
 * Creates, registers, binds and tears down the map views of an engine. MapView_Create builds a
 * view with its buffers and surfaces; it then receives its map and styles, from MapView_Attach or
 * a clone's source, and enters a registry slot or, when the slots are full, a process-wide
 * overflow list. Teardown takes the view out of the registry, stops its render thread, waits for
 * drawing to end and only then frees it. Slots, the current-view pointer and the draw level are
 * accessed atomically, and a busy word guards the overflow list.
 */
#include "core/view/map_view.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/view/map_style.h"
#include "core/view/render_passes.h"
#include "core/view/view_labels.h"
#include "core/view/view_surfaces.h"
#include "kit/busy.h"
#include "kit/zeroed.h"
#include "platform/platform.h"

namespace {

using kit::Zeroed;

constexpr DWORD kStopWaitMs = 2000;
constexpr DWORD kReleasePollMs = 200;

std::atomic<MapView*> g_current{nullptr};

// Views that did not fit their engine's registry; the engine still disposes
// of them when it closes.
int32_t g_extraBusy = 0;
// Built on first use. AddExtra, TakeExtra and TakeExtrasOf hold g_extraBusy while they work on the
// list.
std::vector<MapView*>& ExtraViews() {
  static std::vector<MapView*> views;
  return views;
}

void AddExtra(MapView* view) {
  kit::BusyGuard guard(&g_extraBusy, 0);
  ExtraViews().push_back(view);
}

bool TakeExtra(MapView* view) {
  kit::BusyGuard guard(&g_extraBusy, 0);
  auto& v = ExtraViews();
  auto it = std::find(v.begin(), v.end(), view);
  if (it == v.end()) return false;
  v.erase(it);
  return true;
}

// Collects and erases under one hold of the busy word, so no view can slip in between the two
// passes. The views are handed back in a separate vector because retiring them can sleep, which
// must not happen with the word held.
std::vector<MapView*> TakeExtrasOf(const MapEngine* engine) {
  kit::BusyGuard guard(&g_extraBusy, 0);
  auto& v = ExtraViews();
  std::vector<MapView*> out;
  for (MapView* view : v)
    if (view->engine == engine) out.push_back(view);
  std::erase_if(v, [engine](MapView* view) { return view->engine == engine; });
  return out;
}

std::atomic_ref<MapView*> Slot(const MapEngine* engine, int i) {
  return std::atomic_ref<MapView*>(engine->views[i]);
}

// Puts the view into the first free slot; false when all are taken.
bool Enter(MapEngine* engine, MapView* view) {
  if (!engine->views) return false;
  for (int i = 0; i < kViewSlots; ++i) {
    // A failed exchange overwrites `expected` with the slot's occupant, so it has to be null again
    // for each slot.
    MapView* expected = nullptr;
    if (Slot(engine, i).compare_exchange_strong(expected, view)) return true;
  }
  return false;
}

void Register(MapEngine* engine, MapView* view) {
  if (!Enter(engine, view)) AddExtra(view);
}

// Removes the view from its slot; false when another caller took it first
// or it was never there.
bool Withdraw(MapEngine* engine, MapView* view) {
  // The slot found here may change before the exchange below. If another caller empties it first,
  // the exchange fails and this caller must not free the view.
  const int i = MapView_SlotOf(engine, view);
  if (i < 0) return false;
  MapView* expected = view;
  return Slot(engine, i).compare_exchange_strong(expected, nullptr);
}

// Stops the render thread by its flag and joins it.
void StopThread(MapView* view) {
  std::atomic_ref<int32_t>(view->render.stop).store(1);
  // The join uses this copy of the handle because the thread clears `thread` itself on leaving its
  // loop.
  HANDLE thread = view->render.threadHandle;
  if (!thread) return;
  Platform_StopThread(thread, &view->render.stop, kStopWaitMs);
  CloseHandle(thread);
  // Cleared so that a second call neither joins nor closes the handle again.
  view->render.threadHandle = nullptr;
}

// Waits until no request is pending and the view's map is not being drawn.
void WaitIdle(MapView* view) {
  // Returns only when one pass finds both conditions clear, and polls every 200 ms without an
  // upper limit. A map handle that yields no context counts as not being drawn.
  for (;;) {
    const bool pending = kit::Busy_Read(&view->render.requestPending) != 0;
    MapContext* map = MapHandle_Context(view->mapCell);
    const bool drawing = map && kit::Busy_Read(&map->busy) >= 1;
    if (!pending && !drawing) return;
    Sleep(kReleasePollMs);
  }
}

// Clears the current view only if it is still this one, so a view registered later stays current.
void ForgetCurrent(MapView* view) {
  MapView* expected = view;
  g_current.compare_exchange_strong(expected, nullptr);
}

// The free comes last because the render thread and pending requests work on the view's own
// memory.
void Retire(MapView* view) {
  StopThread(view);
  WaitIdle(view);
  ForgetCurrent(view);
  MapView_Free(view);
}

void SetDefaults(MapView* view, MapEngine* engine, int32_t width, int32_t height,
                 int32_t marginX, int32_t marginY) {
  view->throttleCost = -1;
  view->throttlePause = 1;
  view->throttleLimit = 16000;
  view->engine = engine;
  view->render.requestView = view;
  view->render.requestId = -1;
  ViewParams& r = view->requested;
  r.horizonFraction = 0.4f;
  r.spreadX = 4.0f;
  r.spreadY = 2.8f;
  r.spreadY2 = 2.8f;
  r.userZoom = 1.0;
  // The buffers cover the view plus its margin: a width of 800 with a margin of 80 gives 880.
  r.bufferWidth = width + marginX;
  r.bufferHeight = height + marginY;
  r.viewWidth = width;
  r.viewHeight = height;
  // Copied once the fields above are set, so both sets start out equal. Nobody else knows the view
  // yet, so appliedLock is not needed.
  view->applied = r;
  view->drawAreas = view->drawRoads = view->drawPoints = 1;
  view->show3D = 1;
  view->iconBlend = 1;
  for (int32_t& on : view->poiLayerOn) on = 1;
}

}  // namespace

MapView* MapView_Create(MapEngine* engine, int32_t viewWidth, int32_t viewHeight, int32_t marginX,
                        int32_t marginY) {
  // A margin of 0 is valid, and MapView_Clone passes it; a view size of 0 is refused.
  if (!engine || viewWidth <= 0 || viewHeight <= 0 || marginX < 0 || marginY < 0) return nullptr;
  auto* view = Zeroed<MapView>();
  if (!view) return nullptr;
  SetDefaults(view, engine, viewWidth, viewHeight, marginX, marginY);
  view->workBuffer = Zeroed<uint8_t>(kRenderWorkBuffer);
  view->styles = Zeroed<LayerStyleList>();
  view->styleBlock = Zeroed<StyleBlock>();
  view->iconSets = Zeroed<ViewIcons>();
  view->labels = Zeroed<ViewLabels>();
  if (!view->workBuffer || !view->styles || !view->styleBlock || !view->iconSets ||
      !view->labels ||
      !MapView_CreateSurfaces(view, viewWidth, viewHeight, marginX, marginY)) {
    // Records that could not be allocated are null here, which std::free and the icon-set test in
    // MapView_Free accept.
    MapView_Free(view);
    return nullptr;
  }
  return view;
}

// Neither stops the render thread nor leaves the registry. A view in use goes through
// MapView_Destroy or MapView_Dispose, which do both first.
void MapView_Free(MapView* view) {
  if (!view) return;
  // The drawing interface never reaches a freed view as the current one.
  ForgetCurrent(view);
  // The strips' bitmaps and headers live outside the ViewIcons record, so they are released while
  // it still exists.
  if (view->iconSets)
    for (IconSet& set : view->iconSets->sets) IconSet_Free(&set);
  MapView_FreeSurfaces(view);
  std::free(view->workBuffer);
  std::free(view->styles);
  std::free(view->styleBlock);
  std::free(view->iconSets);
  std::free(view->labels);
  std::free(view);
}

MapView* MapView_Register(MapEngine* engine, MapHandle mapCell, HWND window, int32_t styleNumber,
                          const char* styleDir) {
  if (!engine || !engine->draw) return nullptr;
  // A back buffer of 1024 x 768 gives a view of that size with drawing buffers of 1104 x 848.
  MapView* view = MapView_Create(engine, engine->draw->backWidth, engine->draw->backHeight,
                                 kViewMargin, kViewMargin);
  if (!view) return nullptr;
  g_current.store(view);
  MapView_Attach(view, mapCell, window, styleNumber, styleDir);
  // Entered last, so a view found through its slot already has its map and window.
  Register(engine, view);
  return view;
}

int32_t MapView_Attach(MapView* view, MapHandle mapCell, HWND window, int32_t styleNumber,
                       const char* styleDir) {
  if (!view) return 0;
  view->mapCell = mapCell;
  view->window = window;
  // The loader is a hook that may be null; the view then keeps the styles it has, and the result
  // is still 1.
  if (auto load = RenderPasses_Get()->loadStyles) load(view, styleNumber, styleDir);
  return 1;
}

MapView* MapView_Clone(MapEngine* engine, MapView* source, int32_t width, int32_t height) {
  MapView* view = MapView_Create(engine, width, height, 0, 0);
  if (!view) return nullptr;
  view->kind = kViewClone;
  view->drawAreas = 0;
  view->drawPoints = 0;
  view->drawRoads = 1;
  // The style records are copied by value, so each view frees its own. Icon sets and variable
  // bindings are not taken over. Without a source the styles stay zero-filled and the view has no
  // map.
  if (source) {
    *view->styles = *source->styles;
    *view->styleBlock = *source->styleBlock;
    view->styleRefused = source->styleRefused;
    view->mapCell = source->mapCell;
  }
  Register(engine, view);
  return view;
}

int32_t MapView_BindParams(MapView* view, float* centreLon, float* centreLat, float* heightOut,
                           float* widthDegrees, float* centreX, float* centreY,
                           float* heightMetres, float* widthUnits, int32_t* coordMode,
                           int32_t* anchorX, int32_t* anchorY, int32_t* redraw, float* sinRot,
                           float* cosRot, float* rotationAngle, float* rotationBase) {
  if (!view) return 0;
  // Only addresses are stored and nothing is read through them here, so the caller's variables
  // must stay valid for as long as the view uses them.
  ViewParams& r = view->requested;
  r.centreLonVar = centreLon;
  r.centreLatVar = centreLat;
  r.heightOutVar = heightOut;
  r.widthDegreesVar = widthDegrees;
  r.centreXVar = centreX;
  r.centreYVar = centreY;
  r.heightMetresVar = heightMetres;
  r.widthUnitsVar = widthUnits;
  r.coordModeVar = coordMode;
  r.anchorXVar = anchorX;
  r.anchorYVar = anchorY;
  r.redrawVar = redraw;
  r.sinRotVar = sinRot;
  r.cosRotVar = cosRot;
  r.rotationAngleVar = rotationAngle;
  r.rotationBaseVar = rotationBase;
  // The lock covers the write of `applied`, which MapView_AppliedCopy reads under the same word.
  // The copy carries the whole structure, not just the sixteen pointers.
  kit::BusyGuard guard(&view->appliedLock, 0);
  ViewParams_Copy(&view->applied, &r);
  return 1;
}

ViewParams MapView_AppliedCopy(MapView* view) {
  kit::BusyGuard guard(&view->appliedLock, 0);
  ViewParams copy;
  ViewParams_Copy(&copy, &view->applied);
  return copy;
}

int32_t MapView_BindParamCells(MapView* view, void* p0, void* p1, void* p2, void* p3, void* p4,
                               void* p5, void* p6, void* p7, void* p8, void* p9, void* p10,
                               void* p11, void* p12, void* p13, void* p14, void* p15) {
  // Cells 8 to 11 (coordinate mode, anchor x, anchor y, redraw) are int32 and the rest are float.
  // The types are not checked, so the order of the cells must match.
  auto f = [](void* p) { return static_cast<float*>(p); };
  auto i = [](void* p) { return static_cast<int32_t*>(p); };
  return MapView_BindParams(view, f(p0), f(p1), f(p2), f(p3), f(p4), f(p5), f(p6), f(p7), i(p8),
                            i(p9), i(p10), i(p11), f(p12), f(p13), f(p14), f(p15));
}

int32_t MapView_SlotOf(const MapEngine* engine, const MapView* view) {
  if (!engine || !engine->views || !view) return -1;
  for (int i = 0; i < kViewSlots; ++i)
    if (Slot(engine, i).load() == view) return i;
  return -1;
}

int32_t MapView_Destroy(MapView* view) {
  // Only a caller whose Withdraw succeeds retires the view. A view in the overflow list has no
  // slot, so it gives 0 here and is left to MapView_Dispose or MapView_DisposeAll.
  if (!view || !Withdraw(view->engine, view)) return 0;
  Retire(view);
  return 1;
}

int32_t MapView_Release(MapView* view, intptr_t) { return MapView_Destroy(view); }

void MapView_Dispose(MapView* view) {
  if (!view) return;
  // The result of TakeExtra is ignored: a view found in neither place is retired as well, so the
  // caller must be its sole owner.
  if (!Withdraw(view->engine, view)) TakeExtra(view);
  Retire(view);
}

void MapView_DisposeAll(MapEngine* engine) {
  if (!engine) return;
  if (engine->views) {
    for (int i = 0; i < kViewSlots; ++i) {
      // The exchange empties the slot before the view is retired, so a Withdraw running at the
      // same time cannot claim it too.
      MapView* view = Slot(engine, i).exchange(nullptr);
      if (view) Retire(view);
    }
  }
  for (MapView* view : TakeExtrasOf(engine)) Retire(view);
}

// ---- Accessors ----

int32_t MapView_GetBuffers(MapView* view, kit::DrawSurface** back, kit::DrawSurface** screen,
                           HBITMAP* present) {
  if (!view) return 0;
  // Both surface pointers lead into the view itself and end with it. An output the caller does not
  // want may be null.
  if (back) *back = &view->back;
  if (screen) *screen = &view->screen;
  if (present) *present = view->presentBitmap;
  return 1;
}

int32_t MapView_AttachDC(MapView* view, HDC dc) {
  if (!view) return 0;
  view->targetDC = dc;
  // The back DC's background mode is the reference for the others, so text background is treated
  // alike on each. A null dc detaches the target, but the view's own DCs are still brought into
  // line.
  const int mode = GetBkMode(view->backDC);
  if (dc) SetBkMode(dc, mode);
  SetBkMode(view->screenDC, mode);
  SetBkMode(view->presentDC, mode);
  return 1;
}

int32_t MapView_SetTargetDC(MapView* view, HDC dc) { return MapView_AttachDC(view, dc); }

HDC MapView_GetTargetDC(MapView* view) { return view ? view->targetDC : nullptr; }

LayerStyleList* MapView_GetStyleList(MapView* view) { return view ? view->styles : nullptr; }

int32_t* MapView_GetPerspective(MapView* view) {
  return view ? &view->requested.perspective : nullptr;
}

ViewParams* MapView_GetRequestedParams(MapView* view) {
  return view ? &view->requested : nullptr;
}

ViewParams* MapView_GetAppliedParams(MapView* view) { return view ? &view->applied : nullptr; }

float MapView_GetScale(MapView* view) {
  return view ? static_cast<float>(view->requested.userZoom) : 0.0f;
}

int32_t MapView_SetScale(MapView* view, float zoom) {
  if (!view) return 0;
  // Only the requested zoom changes, not `scale`. The float widens to double here, and
  // MapView_GetScale narrows it back to the same value.
  view->requested.userZoom = zoom;
  return 1;
}

ViewDrawBuffers* MapView_DrawBuffers(MapView* view) {
  // Keeps a paint on another thread from overwriting the points of a running frame. With
  // frameThread at 77, thread 77 gets frameBuffers and thread 78 paintBuffers; at 0, between
  // frames, every thread gets paintBuffers.
  const DWORD drawing = std::atomic_ref<DWORD>(view->frameThread).load();
  return drawing && drawing == GetCurrentThreadId() ? &view->frameBuffers : &view->paintBuffers;
}

int32_t MapView_DrawLevel(const MapView* view) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(view->requested.drawLevel)).load();
}

void MapView_SetDrawLevel(MapView* view, int32_t level) {
  std::atomic_ref<int32_t>(view->requested.drawLevel).store(level);
}

void MapView_RaiseDrawLevel(MapView* view, int32_t level) {
  std::atomic_ref<int32_t> word(view->requested.drawLevel);
  int32_t seen = word.load();
  // A failed exchange reloads `seen`, so the loop also ends once another thread has stored `level`
  // or more. Raising to 5 turns 2 into 5 but leaves 7 alone.
  while (seen < level && !word.compare_exchange_weak(seen, level)) {
  }
}

MapView* MapView_Current() { return g_current.load(); }

void ViewParams_Copy(ViewParams* dst, const ViewParams* src) {
  static_assert(std::is_standard_layout_v<ViewParams>);
  // The draw level is left out of both memcpy calls, since a plain read of it would race with its
  // atomic writers. With 8-byte pointers it lies at offset 128, behind the sixteen addresses, so
  // the calls copy bytes 0 to 127 and everything from 132 on.
  constexpr size_t at = offsetof(ViewParams, drawLevel), end = at + sizeof(int32_t);
  std::memcpy(dst, src, at);
  std::memcpy(reinterpret_cast<char*>(dst) + end, reinterpret_cast<const char*>(src) + end,
              sizeof(ViewParams) - end);
  dst->drawLevel =
      std::atomic_ref<int32_t>(const_cast<int32_t&>(src->drawLevel)).load();
}

// ---- Map handles ----

GisBase* Map_GetBaseRecord(MapHandle map) {
  // The result points into the map's context, as does that of Map_GetProjection, so neither may be
  // used after the context is gone.
  MapContext* m = MapHandle_Context(map);
  return m ? &m->base : nullptr;
}

kit::GisJC* Map_GetProjection(MapHandle map) {
  MapContext* m = MapHandle_Context(map);
  return m ? &m->projection : nullptr;
}

const char* Map_GetName(MapHandle map) {
  MapContext* m = MapHandle_Context(map);
  return m ? m->base.name : nullptr;
}

int32_t Map_GetCatalogIndex(MapHandle map) {
  MapContext* m = MapHandle_Context(map);
  return m ? m->catalogIndex : -1;
}

int32_t MapEngine_SelectMap(MapEngine* engine, MapView* view) {
  if (!engine || !view) return 0;
  constexpr int32_t kSelecting = kEngineBusySelect;
  constexpr DWORD kPollMs = 10;
  for (;;) {
    // The pending request is tested first, so the engine is not held while the view still has one
    // to be served. If either test fails, nothing is held and both are repeated after 10 ms.
    if (!kit::Busy_Read(&view->render.requestPending) &&
        kit::BusyState_TryEnter(&engine->busy, kSelecting))
      break;
    Sleep(kPollMs);
  }
  // Runs while the engine is held in the selecting state, which is left with the same value it was
  // entered with.
  MapEngine_ActivateMap(engine, view->mapCell);
  kit::BusyState_Leave(&engine->busy, kSelecting);
  return 1;
}
