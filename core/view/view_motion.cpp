/*
 * Carries out the pointer, key, zoom and fit commands of a map view. MapView_Command records the
 * request in the engine, takes the command lock and dispatches; drags and keys end in MapView_Pan,
 * zooms in MapView_AnimateZoom. Both give an immediate answer by shifting or stretching the
 * picture already drawn, while a new frame is requested through the caller's bound variables and
 * committed when it is ready. MotionState links the steps of a gesture and holds separate busy
 * words for commands, pans and zooms; a command takes its own first and the pan or zoom word
 * inside it. The centre variables must be written before the render request that is to use them.
 */
#include "core/view/view_motion.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "core/map/draw_state.h"
#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/map/map_table.h"
#include "core/map/style_block.h"
#include "core/map/view_request.h"
#include "core/view/moving_objects.h"
#include "core/view/render_thread.h"
#include "core/view/style_load.h"
#include "core/view/view_frame.h"
#include "kit/bitmap_file.h"
#include "kit/blit.h"
#include "kit/busy.h"
#include "kit/saturate.h"
#include "kit/zeroed.h"
#include "platform/platform.h"

namespace {

constexpr DWORD kCommandPollMs = 30;
constexpr DWORD kPanPollMs = 10;
constexpr DWORD kZoomPollMs = 50;
constexpr int32_t kFitWidthUnits = 10;  // command 33
constexpr float kUserZoomIn = 1.2f;
// The reciprocal of kUserZoomIn, so one step in and one step out bring userZoom back to its value,
// up to rounding.
constexpr float kUserZoomOut = 0.8333333f;
constexpr float kZoomStepFactor = 0.05f;
constexpr int32_t kDrawModeStretch = 1;
constexpr int32_t kDrawModeNormal = 2;
constexpr int32_t kPhaseGlideStep = 2;
constexpr int32_t kPhaseEnded = 3;

int32_t Read(const int32_t& w) { return kit::Busy_Read(&w); }
std::atomic_ref<int32_t> Word(int32_t& w) { return std::atomic_ref<int32_t>(w); }

MotionState* Motion(MapView* view) { return view->engine ? view->engine->motion : nullptr; }

bool HasMap(const MapView* view) { return MapHandle_Context(view->mapCell) != nullptr; }

bool RequestPending(const MapView* view) { return Read(view->render.requestPending) != 0; }

// Blocks the calling thread, with no time limit, until the render request is no longer pending.
void WaitNoRequest(const MapView* view, DWORD pollMs) {
  while (RequestPending(view)) Sleep(pollMs);
}

void SetRedraw(MapView* view) {
  if (int32_t* redraw = view->requested.redrawVar) Word(*redraw).store(1);
}

void StoreFloat(float* var, float value) {
  if (var) std::atomic_ref<float>(*var).store(value);
}

void SetAppliedSource(MapView* view, POINT source) {
  // Held while both coordinates are stored, so that a reader under the same lock cannot pair the
  // new x with the old y.
  kit::BusyGuard guard(&view->appliedLock, 0);
  view->applied.presentSource = source;
}

POINT Anchor(const MapView* view) {
  const ViewParams& r = view->requested;
  // Each coordinate falls back to 0 on its own when its variable is not bound.
  return {r.anchorXVar ? Read(*r.anchorXVar) : 0, r.anchorYVar ? Read(*r.anchorYVar) : 0};
}

void Invalidate(MapView* view) {
  if (view->window) InvalidateRect(view->window, nullptr, FALSE);
}

// The DC a command draws with: the window's, or for a view without a
// window its own screen surface.
struct CommandDC {
  explicit CommandDC(MapView* view) : window(view->window) {
    dc = window ? GetDC(window) : view->screenDC;
    // The back buffer's background mode is copied to the other DCs, so text drawn by hooks on the
    // screen surface is treated like text drawn into the frame.
    const int mode = GetBkMode(view->backDC);
    if (dc) SetBkMode(dc, mode);
    SetBkMode(view->screenDC, mode);
    SetBkMode(view->presentDC, mode);
  }
  ~CommandDC() {
    // Only a DC taken with GetDC is released; the view's own screen DC stays with the view.
    // Copying is deleted because two destructors would release the same DC.
    if (window && dc) ReleaseDC(window, dc);
  }
  CommandDC(const CommandDC&) = delete;
  CommandDC& operator=(const CommandDC&) = delete;
  HWND window;
  HDC dc;
};

// The screen surface copied to the command's DC (nothing when the DC is the
// surface itself).
void CopyScreen(MapView* view, HDC dc) {
  if (!dc || dc == view->screenDC) return;
  const ViewParams a = MapView_AppliedCopy(view);
  // The client rectangle's corner offsets the destination alone, as the screen surface starts at
  // its own 0, 0.
  BitBlt(dc, a.clientRect.left, a.clientRect.top, a.viewWidth, a.viewHeight, view->screenDC, 0, 0,
         SRCCOPY);
}

void DrawObjectsAndHooks(MapView* view, PaintHookFn paintHook, void* hookUser,
                         ViewPaintHookFn viewPaintHook, double scale) {
  // Later drawing covers earlier drawing: moving objects lie lowest, then what the view's hook
  // draws, then what the caller's hook draws.
  MovingObject_DrawAll(view->engine->movingObjects, view, view->screenDC);
  if (viewPaintHook) viewPaintHook(view, view->screenDC, scale);
  if (paintHook) paintHook(hookUser, view->screenDC, scale);
}

constexpr COLORREF kDragArrowKey = 0xFFFFFF;  // white is transparent
constexpr int32_t kBlitKeyed = 1;

// The engine's drag arrow centred on the anchor, turned to the pen's way,
// over the screen surface; nothing without an arrow or a way.
void DrawDragArrow(MapView* view, POINT way) {
  const DragArrowImage& arrow = view->engine->dragArrow;
  if (!arrow.header || !arrow.bitmap || (way.x == 0 && way.y == 0)) return;
  const int32_t width = kit::Bitmap_Width(arrow.header);
  // Windows bitmaps may carry a negative height for top-down rows, hence the magnitude.
  const int32_t side = std::abs(kit::Bitmap_Height(arrow.header));
  if (side < 1 || width < 1) return;
  // The bitmap is a row of square frames: 512 by 64 pixels holds 8, and frame 2 starts at x = 128.
  // An image narrower than it is high counts as a single frame of its full width.
  const int32_t frameWidth = std::min(side, width);
  const int32_t frame = DragArrow_Frame(width / frameWidth, way.x, way.y);
  const POINT anchor = Anchor(view);
  kit::Gfx_BlitToDC(view->screenDC, anchor.x - frameWidth / 2, anchor.y - side / 2, frameWidth,
                    side, arrow.header, arrow.bitmap, frame * frameWidth, 0, SRCCOPY, kBlitKeyed,
                    kDragArrowKey);
}

COLORREF Background(const MapView* view) {
  return view->styleBlock ? Style_Background(view->styleBlock) : 0;
}

void FillScreen(MapView* view, COLORREF colour) {
  const ViewParams a = MapView_AppliedCopy(view);
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all{0, 0, a.viewWidth, a.viewHeight};
  FillRect(view->screenDC, &all, brush);
  DeleteObject(brush);
}

void Notify(MapView* view, int32_t phase, HDC dc) {
  MapEvent_Notify(view->engine, MAPEV_VIEW, phase, reinterpret_cast<intptr_t>(dc));
}

// The centre variables of both coordinate kinds at a map point.
void SetCentre(MapView* view, float mapX, float mapY) {
  ViewParams& r = view->requested;
  StoreFloat(r.centreXVar, mapX);
  StoreFloat(r.centreYVar, mapY);
  float lon, lat;
  // When the conversion fails, the longitude and latitude variables keep their former values
  // although the map-unit pair has already changed.
  if (Map_MapToLonLat(view->mapCell, mapX, mapY, &lon, &lat)) {
    StoreFloat(r.centreLonVar, lon);
    StoreFloat(r.centreLatVar, lat);
  }
}

// Makes a finished shift permanent: the map point now under the anchor becomes the centre. It
// reads the applied geometry, so it must run after the last shift and before another frame takes
// the place of the shown one.
void RecentreOnAnchor(MapView* view) {
  const POINT anchor = Anchor(view);
  MapView_CentreAtWindowPoint(view, anchor.x, anchor.y);
}

// Each axis is tested alone and must exceed the threshold; a distance equal to it still counts as
// no movement.
bool Moved(const POINT& from, int32_t x, int32_t y) {
  return std::abs(x - from.x) > kDragThreshold || std::abs(y - from.y) > kDragThreshold;
}

ViewRequest Stored(MapEngine* engine) {
  ViewRequest r{};
  ViewRequest_Read(engine, &r);
  return r;
}

// Pointer commands on a perspective view: a press recentres on the point.
int32_t PerspectivePointer(MapView* view, MotionState* m, int32_t subEvent, int32_t x, int32_t y,
                           FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser) {
  // A perspective view has no drag, so moves and releases are refused with 0.
  if (subEvent != kPenDown && subEvent != kPenHold) return 0;
  if (!kit::Busy_TryEnter(&m->commandBusy)) return 0;
  MapView_CentreAtWindowPoint(view, x, y);
  SetRedraw(view);
  MapView_RequestRender(view, nullptr, frameHook, paintHook, hookUser, 1, nullptr, 1, -1);
  // The command lock is kept until the frame is done; presses that arrive meanwhile fail
  // Busy_TryEnter and are dropped instead of queued.
  WaitNoRequest(view, kCommandPollMs);
  kit::Busy_Leave(&m->commandBusy);
  return 1;
}

// What a command hands back to MapView_Command. `result` reaches the caller for the pointer and
// rubber band commands, while the others report 1; `invalidate` asks for a repaint of the window.
struct Outcome {
  int32_t result;
  bool invalidate;
};

Outcome Pointer(MapView* view, MotionState* m, HDC dc, int32_t sub, int32_t x, int32_t y,
                const ViewRequest& before, FrameHookFn frameHook, PaintHookFn paintHook,
                void* hookUser, ViewPaintHookFn viewPaintHook) {
  MapEngine* engine = view->engine;
  ViewRequest* pending = ViewRequest_Pending(engine);
  switch (sub) {
    case kPenDown:
    case kPenHold: {
      // The two points start equal but serve different ends: pressPoint measures the whole drag,
      // lastPoint the step since the previous pan.
      m->pressPoint = m->lastPoint = {x, y};
      m->pressSource = MapView_AppliedCopy(view).presentSource;
      if (sub == kPenHold) {
        // `before` is the request stored ahead of this one. A hold that follows a hold or a glide,
        // or that comes while a frame is due, stores 0; otherwise kPenHold is stored, and the next
        // call finds it as its own `before`.
        const bool again = before.type == kCmdPointer &&
                           (before.a == kPenHold || before.a == kPenGlide);
        const bool busy = RequestPending(view) ||
                          (view->requested.redrawVar && Read(*view->requested.redrawVar));
        ViewRequest_Set(&pending->a, again || busy ? 0 : kPenHold);
      }
      return {1, true};
    }
    case kPenMove:
      // lastPoint is not advanced while the pen stays near the press point, so the first pan past
      // the threshold covers the whole distance from there and the picture catches up with the
      // pen.
      if (!Moved(m->pressPoint, x, y)) {
        ViewRequest_Set(&pending->a, kPenHold);
        return {1, true};
      }
      // Set just for the pan below, which draws the arrow from it, and cleared afterwards so that
      // key pans and glides show none. It points from the press point, not from the last step,
      // which keeps the arrow steady over small jitters.
      m->dragWay = {x - m->pressPoint.x, y - m->pressPoint.y};
      MapView_Pan(dc, view, x - m->lastPoint.x, y - m->lastPoint.y, frameHook, paintHook,
                  hookUser, 0, viewPaintHook);
      m->dragWay = {0, 0};
      m->lastPoint = {x, y};
      return {1, true};
    case kPenUp:
      m->panRequestId = -1;
      Notify(view, kPhaseEnded, nullptr);
      // A release close to the press point is a tap: it returns 0 and leaves the centre alone.
      if (!Moved(m->pressPoint, x, y)) return {0, false};
      RecentreOnAnchor(view);
      SetRedraw(view);
      Invalidate(view);
      return {1, false};
    case kPenGlide: {
      const ViewParams a = MapView_AppliedCopy(view);
      const int32_t hw = a.viewWidth / 2, hh = a.viewHeight / 2;
      // Guards the divisions below, since a window less than two pixels wide or high has a half
      // size of 0.
      if (hw <= 0 || hh <= 0) return {1, true};
      m->pressPoint.x += (x - hw) * kGlideStep / hw;
      m->pressPoint.y += (y - hh) * kGlideStep / hh;
      // Speed grows with the pointer's distance from the middle of the window. At width 400 (hw
      // 200) a pointer at x = 300 shifts the picture left by half of kGlideStep, at x = 200 not at
      // all. The press point above moves by the same amount the other way.
      MapView_Pan(dc, view, (hw - x) * kGlideStep / hw, (hh - y) * kGlideStep / hh, frameHook,
                  paintHook, hookUser, 1, viewPaintHook);
      Notify(view, kPhaseGlideStep, view->screenDC);
      // The pan has already copied the surface, but the listeners just notified were given its DC,
      // so it is copied again to show what they drew.
      CopyScreen(view, dc);
      return {1, true};
    }
    case kPenGlideEnd:
      Notify(view, kPhaseEnded, nullptr);
      WaitNoRequest(view, kCommandPollMs);
      RecentreOnAnchor(view);
      SetRedraw(view);
      return {1, true};
    default:
      return {1, true};
  }
}

Outcome RubberBand(MapView* view, MotionState* m, HDC dc, int32_t sub, int32_t x, int32_t y) {
  if (sub == kPenDown) {
    m->pressPoint = {x, y};
    return {1, true};
  }
  // Below the threshold there is no band yet; a release here ends the command with 0 and changes
  // no variable.
  if (!Moved(m->pressPoint, x, y)) return {sub == kPenUp ? 0 : 1, sub != kPenUp};
  if (sub == kPenMove) {
    const ViewParams a = MapView_AppliedCopy(view);
    // Restoring the picture first wipes the band of the previous move; the inversion below would
    // otherwise pile up on it.
    BitBlt(dc, 0, 0, a.viewWidth, a.viewHeight, view->backDC, a.presentSource.x,
           a.presentSource.y, SRCCOPY);
    // Ordering the corners lets the band be dragged in any direction from the press point.
    const int32_t left = std::min(m->pressPoint.x, x), right = std::max(m->pressPoint.x, x);
    const int32_t top = std::min(m->pressPoint.y, y), bottom = std::max(m->pressPoint.y, y);
    PatBlt(dc, left, top, right - left, bottom - top, DSTINVERT);
    return {1, true};
  }
  if (sub != kPenUp) return {1, true};
  float lon1, lat1, lon2, lat2;
  SetRedraw(view);
  if (MapView_ScreenToGeo(view, m->pressPoint.x, m->pressPoint.y, &lon1, &lat1) &&
      MapView_ScreenToGeo(view, x, y, &lon2, &lat2)) {
    ViewParams& r = view->requested;
    // The corners' mean becomes the centre and their longitude difference the width: corners at 10
    // and 14 degrees give centre 12 and width 4. The band's height has no part in the scale. If
    // either corner cannot be converted, the variables stay as they were, but the redraw is still
    // requested.
    StoreFloat(r.centreLonVar, (lon1 + lon2) / 2);
    StoreFloat(r.centreLatVar, (lat1 + lat2) / 2);
    StoreFloat(r.widthDegreesVar, std::fabs(lon2 - lon1));
  }
  Invalidate(view);
  return {1, false};
}

// Commands 31 and 32: a map's extent in map units.
void FitUnits(MapView* view, MapHandle cell) {
  const MapContext* map = MapHandle_Context(cell);
  if (!map) return;
  const float* box = map->base.box;
  ViewParams& r = view->requested;
  const ViewParams a = MapView_AppliedCopy(view);
  StoreFloat(r.centreXVar, (box[0] + box[2]) / 2);
  StoreFloat(r.centreYVar, (box[1] + box[3]) / 2);
  float width = box[2] - box[0];
  const float height = box[3] - box[1];
  StoreFloat(r.heightMetresVar, height);
  if (a.viewWidth > 0 && a.viewHeight > 0) {
    // The axis that needs the coarser scale decides. A 1000 by 1000 map in a 400 by 200 window
    // needs 5 units per pixel in height against 2.5 in width, so the width becomes 2000. With a
    // back buffer 480 pixels wide the next step makes it 2400, because the width variable spans
    // the buffer with its margins.
    if (height / static_cast<float>(a.viewHeight) > width / static_cast<float>(a.viewWidth))
      width = static_cast<float>(a.viewWidth) * height / static_cast<float>(a.viewHeight);
    width = width * static_cast<float>(a.bufferWidth) / static_cast<float>(a.viewWidth);
  }
  StoreFloat(r.widthUnitsVar, width);
  SetRedraw(view);
}

// Command 10: the view map's extent in degrees.
void FitDegrees(MapView* view) {
  // Needs a view with a map, which MapView_Command has tested before it dispatches.
  const MapContext* map = MapHandle_Context(view->mapCell);
  const float* box = map->base.boxDegrees;
  ViewParams& r = view->requested;
  const float lon = (box[0] + box[2]) / 2, lat = (box[1] + box[3]) / 2;
  float span = std::fabs(box[2] - box[0]);
  // Keeps a map of little or no longitude extent from asking for a width near zero.
  if (span < kFitMinSpan) span = kFitSmallSpan;
  StoreFloat(r.centreLonVar, lon);
  StoreFloat(r.centreLatVar, lat);
  StoreFloat(r.heightOutVar, 0);
  StoreFloat(r.widthDegreesVar, span);
  const MapPointF centre = Map_LonLatToMapProjected(view->mapCell, lon, lat);
  StoreFloat(r.centreXVar, centre.x);
  StoreFloat(r.centreYVar, centre.y);
  // The degrees are turned into metres at 111120 each, so a span of 2 degrees is 222240 metres,
  // and then into map units.
  StoreFloat(r.widthUnitsVar,
             Geo_MetresToMapUnits(view->mapCell, static_cast<float>(span * kMetresPerDegree)));
  SetRedraw(view);
}

Outcome RunCommand(MapView* view, MotionState* m, HDC dc, int32_t command, int32_t sub, int32_t x,
                   int32_t y, const ViewRequest& before, FrameHookFn frameHook,
                   PaintHookFn paintHook, void* hookUser, ViewPaintHookFn viewPaintHook) {
  ViewParams& r = view->requested;
  switch (command) {
    case kCmdPointer:
      return Pointer(view, m, dc, sub, x, y, before, frameHook, paintHook, hookUser,
                     viewPaintHook);
    case kCmdRubberBand:
      return RubberBand(view, m, dc, sub, x, y);
    case kCmdCentreAt: {
      SetRedraw(view);
      float lon, lat;
      if (MapView_ScreenToGeo(view, x, y, &lon, &lat)) {
        StoreFloat(r.centreLonVar, lon);
        StoreFloat(r.centreLatVar, lat);
      }
      return {1, true};
    }
    case kCmdZoomIn:
    case kCmdZoomOut:
      // Here x carries the wanted width in map units, 0 meaning the fixed zoom factor. The outcome
      // of the zoom does not reach the caller, as MapView_Command returns 1 for this command.
      return {MapView_Zoom(view, command, sub, x, y, frameHook, paintHook, hookUser, 1, 0.0f,
                           viewPaintHook),
              true};
    case kCmdKeyLeft:
    case kCmdKeyRight:
    case kCmdKeyDown:
    case kCmdKeyUp:
      MapView_KeyPan(dc, view, command, sub, x, y, frameHook, paintHook, hookUser, viewPaintHook);
      return {1, true};
    case kCmdFitDegrees:
      FitDegrees(view);
      return {1, true};
    case kCmdRedraw13:
    case kCmdRedraw14:
      SetRedraw(view);
      return {1, true};
    case kCmdUserZoomIn:
    case kCmdUserZoomOut:
      // The factor accumulates over calls: two steps in from 1 give 1.44.
      r.userZoom *= command == kCmdUserZoomIn ? kUserZoomIn : kUserZoomOut;
      SetRedraw(view);
      return {1, true};
    case kCmdObjectsFirst:
    case kCmdObjectsSecond:
      if (MovingObjectList* list = view->engine->movingObjects)
        list->show[command == kCmdObjectsFirst ? 0 : 1] = sub;
      return {1, true};
    case kCmdStyleValue:
      MapView_SetStyleValue(view, x, y);
      return {1, true};
    case kCmdFitOverview:
      FitUnits(view, view->dataMapCell);
      return {1, true};
    case kCmdFitMap:
      FitUnits(view, view->mapCell);
      return {1, true};
    case kCmdTenUnits:
      StoreFloat(r.heightMetresVar, kFitWidthUnits);
      StoreFloat(r.widthUnitsVar, kFitWidthUnits);
      SetRedraw(view);
      return {1, true};
    case kCmdStoreWord:
      // The word itself was stored by MapView_Command before its map check, so no work and no
      // repaint remain.
      return {1, false};
    default:
      return {1, true};
  }
}

// Relies on the four key codes being consecutive; MapView_KeyPan also uses the distance from
// kCmdKeyLeft as its table index.
bool IsKey(int32_t command) { return command >= kCmdKeyLeft && command <= kCmdKeyUp; }

// The shift of a predictive frame against the pan direction: the whole
// margin span on each moving axis, the axis that reaches its span first kept
// whole and the other scaled with it.
POINT PanShift(const ViewParams& a, int32_t dx, int32_t dy) {
  const int32_t spanX = a.marginLeft + a.marginRight, spanY = a.marginTop + a.marginBottom;
  double sx = dx > 0 ? -spanX : dx < 0 ? spanX : 0;
  double sy = dy > 0 ? -spanY : dy < 0 ? spanY : 0;
  // A diagonal keeps its direction. With spans 200 and 100 and a pan of (10, 2) the ratios are 20
  // and 50, so x reaches its span first and the shift is (-200, -40). A pan of (10, 10) has ratios
  // 20 and 10, so y decides and gives (-100, -100).
  if (dx != 0 && dy != 0) {
    const double rx = static_cast<double>(spanX) / std::abs(dx);
    const double ry = static_cast<double>(spanY) / std::abs(dy);
    if (rx < ry)
      sy = (dy > 0 ? -1 : 1) * std::abs(dy) * rx;
    else
      sx = (dx > 0 ? -1 : 1) * std::abs(dx) * ry;
  }
  return {kit::TruncI32(sx), kit::TruncI32(sy)};
}

}  // namespace

MotionState* MotionState_Create(MapEngine* engine) {
  auto* state = kit::Zeroed<MotionState>();
  if (!state) return nullptr;
  state->engine = engine;
  // The zeroed state would name request 0 as the predictive frame; -1 means none, as the tests
  // elsewhere are for ids of 0 and above.
  state->panRequestId = -1;
  return state;
}

void MotionState_Free(MotionState* state) { std::free(state); }

// Picks the frame nearest to the direction, frame 0 pointing up and the rest following clockwise.
// Of 8 frames, a move straight right (10, 0) is a quarter turn and gives frame 2. A move just left
// of up, (-1, -10), rounds to step 8, which the remainder brings back to 0. A single frame or no
// movement gives 0.
int32_t DragArrow_Frame(int32_t frames, int32_t dx, int32_t dy) {
  if (frames < 2 || (dx == 0 && dy == 0)) return 0;
  constexpr double kTurn = 6.283185307179586;
  double angle = std::atan2(static_cast<double>(dx), -static_cast<double>(dy));  // clockwise from up
  if (angle < 0) angle += kTurn;
  const int64_t step = std::llround(angle * frames / kTurn);
  return static_cast<int32_t>(step % frames);
}

int32_t MapView_CommandWord(const MapView* view) {
  MotionState* m = view && view->engine ? view->engine->motion : nullptr;
  // Atomic to match the store in MapView_Command, so the word can be read without the command
  // lock.
  return m ? std::atomic_ref<int32_t>(m->storedWord).load() : 0;
}

// Moves the centre variables but does not ask for a frame; callers that want the new centre drawn
// set the redraw variable themselves. A point that cannot be converted changes nothing and gives
// 0.
int32_t MapView_CentreAtWindowPoint(MapView* view, int32_t x, int32_t y) {
  float mx, my;
  if (!MapView_ScreenToMap(view, x, y, &mx, &my)) return 0;
  SetCentre(view, mx, my);
  return 1;
}

int32_t MapView_Operate(MapView* view, int32_t command, int32_t subEvent, int32_t x, int32_t y,
                        FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser,
                        ViewPaintHookFn viewPaintHook) {
  if (!view) return 0;
  return MapView_Command(view, command, subEvent, x, y, frameHook, paintHook, hookUser,
                         viewPaintHook);
}

// Runs one command at a time. A command that finds another running is dropped with 0, except a pen
// release or a key commit: these end a gesture, so they wait for their turn. The perspective
// pointer branch leaves early and does not touch the stored request.
int32_t MapView_Command(MapView* view, int32_t command, int32_t sub, int32_t x, int32_t y,
                        FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser,
                        ViewPaintHookFn viewPaintHook) {
  MotionState* m = view ? Motion(view) : nullptr;
  // Placed before the map check, so the word is kept even for a view that has no map.
  if (command == kCmdStoreWord && m) std::atomic_ref<int32_t>(m->storedWord).store(sub);
  if (!view || !m || !HasMap(view)) return 0;
  MapEngine* engine = view->engine;
  if (command == kCmdPointer && view->requested.perspective)
    return PerspectivePointer(view, m, sub, x, y, frameHook, paintHook, hookUser);

  // Must be read before anything is published below, since it tells whether a hold or a glide came
  // before this command.
  const ViewRequest before = Stored(engine);
  bool waited = false;
  if ((command == kCmdPointer && sub == kPenUp) || (IsKey(command) && sub == kKeyPanCommit)) {
    ViewRequest first = before;
    first.view = view;
    first.type = command;
    first.a = sub;
    // Published ahead of the wait, so that a reader of the stored request can see the gesture
    // ending while this call is still blocked.
    ViewRequest_Publish(engine, first);
    while (!kit::Busy_TryEnter(&m->commandBusy)) {
      waited = true;
      Sleep(kCommandPollMs);
    }
    // With the command lock already held no other command can slip in, and the engine's work and
    // the pending frame are left to finish.
    while (Read(engine->busy) > 0 || RequestPending(view)) {
      waited = true;
      Sleep(kCommandPollMs);
    }
  } else if (!kit::Busy_TryEnter(&m->commandBusy)) {
    return 0;
  }
  // Once a glide runs, a plain move continues it and a release ends it. The change comes before
  // the request is published, so the stored sub-event stays kPenGlide for the next call to find.
  if (command == kCmdPointer && before.type == kCmdPointer && before.a == kPenGlide) {
    if (sub == kPenUp) sub = kPenGlideEnd;
    if (sub == kPenMove) sub = kPenGlide;
  }
  ViewRequest request{view,
                      command,
                      sub == kPenHold ? before.a : sub,
                      x,
                      y,
                      reinterpret_cast<intptr_t>(frameHook),
                      reinterpret_cast<intptr_t>(paintHook),
                      reinterpret_cast<intptr_t>(hookUser)};
  ViewRequest_Publish(engine, request);

  int32_t result;
  {
    CommandDC dc(view);
    // After a wait the screen may be out of date; a pan by 0, 0 presents the current frame with
    // objects and hooks without moving it.
    if (waited && paintHook)
      MapView_Pan(dc.dc, view, 0, 0, frameHook, paintHook, hookUser, 0, viewPaintHook);
    const Outcome outcome = RunCommand(view, m, dc.dc, command, sub, x, y, before, frameHook,
                                       paintHook, hookUser, viewPaintHook);
    if (outcome.invalidate) Invalidate(view);
    // The block ends here so that the window DC is released before another command can start.
    result = command == kCmdPointer || command == kCmdRubberBand ? outcome.result : 1;
  }
  kit::Busy_Leave(&m->commandBusy);
  return result;
}

int32_t MapView_PanBy(HDC targetDC, MapView* view, int32_t dx, int32_t dy, FrameHookFn frameHook,
                      PaintHookFn paintHook, void* hookUser, int32_t requestFrames,
                      ViewPaintHookFn viewPaintHook) {
  return MapView_Pan(targetDC, view, dx, dy, frameHook, paintHook, hookUser, requestFrames,
                     viewPaintHook);
}

// Shifts the shown picture by dx, dy and, with requestFrames set, also orders a frame ahead of the
// motion and switches to it when the margins run out. Without requestFrames the picture may be
// shifted past its margins, and the bare strips are filled with the background. Returns 0 when
// another pan is running.
int32_t MapView_Pan(HDC dc, MapView* view, int32_t dx, int32_t dy, FrameHookFn, PaintHookFn paintHook,
                    void* hookUser, int32_t requestFrames, ViewPaintHookFn viewPaintHook) {
  MotionState* m = view ? Motion(view) : nullptr;
  if (!m || !kit::Busy_TryEnter(&m->panBusy)) return 0;
  const ViewParams a = MapView_AppliedCopy(view);
  // presentSource is the window's corner within the back buffer; from 0 to the span on each axis
  // the window is fully covered.
  const int32_t spanX = a.marginLeft + a.marginRight, spanY = a.marginTop + a.marginBottom;
  const int32_t* redraw = view->requested.redrawVar;
  // True while the view's latest request is still the one this pan logic made; a second predictive
  // frame is then not ordered.
  const bool panFrame = m->panRequestId >= 0 && Read(view->render.requestId) == m->panRequestId;

  // A frame drawn ahead in the direction of the motion.
  if (requestFrames && (!redraw || Read(*redraw) != 1) && !RequestPending(view) && !panFrame &&
      (dx != 0 || dy != 0)) {
    const POINT source = a.presentSource;
    const POINT shift = PanShift(a, dx, dy);
    const POINT anchor = Anchor(view);
    float mx, my;
    // Margin minus source takes back the shift made so far, so the target is counted from the
    // frame's own centre. With margins of 50 and the source moved from 50 to 30 the term is 20,
    // added to the anchor and the predictive shift.
    if (MapView_ScreenToMap(view, a.marginLeft + anchor.x + shift.x - source.x,
                            a.marginTop + anchor.y + shift.y - source.y, &mx, &my)) {
      SetCentre(view, mx, my);
      SetRedraw(view);
      int32_t id = -1;
      if (MapView_RequestRender(view, nullptr, nullptr, nullptr, nullptr, 0, &id, 1, 0)) {
        // Shift and id are kept together, and only for an accepted request, because the takeover
        // below needs the shift that belongs to that very frame.
        m->panShift = shift;
        m->panRequestId = id;
      }
    }
  }

  // The picture shifted at once.
  const POINT source{a.presentSource.x - dx, a.presentSource.y - dy};
  // Width of the bare strip, zero or negative while the window is covered. With a span of 100, a
  // source of 30 and dx = 45 the new source is -15, which leaves 15 pixels bare.
  const int32_t uncoveredX = std::max(-source.x, source.x - spanX);
  const int32_t uncoveredY = std::max(-source.y, source.y - spanY);
  const bool panDrawing = m->panRequestId >= 0 && RequestPending(view);
  // A pan to the right lowers source.x, so its critical edge is 0; a pan to the left heads for
  // spanX. The draw level drops to 0 when that edge is near and the predictive frame is still
  // being drawn.
  if (requestFrames && panDrawing &&
      ((dx > 0 && source.x < kPanEdgePixels) || (dx < 0 && source.x > spanX - kPanEdgePixels) ||
       (dy > 0 && source.y < kPanEdgePixels) || (dy < 0 && source.y > spanY - kPanEdgePixels)))
    MapView_SetDrawLevel(view, 0);
  const bool farOut = uncoveredX > kPanEdgePixels || uncoveredY > kPanEdgePixels;
  if (requestFrames && farOut) {
    MapView_SetDrawLevel(view, 0);
    // The picture has run out too far to shift; the step below is skipped and the finished frame
    // can take over instead.
    WaitNoRequest(view, kPanPollMs);
  }
  if (!requestFrames || !farOut) {
    SetAppliedSource(view, source);
    // Filled before presenting, so the background remains visible just where the picture does not
    // reach.
    if (uncoveredX > 0 || uncoveredY > 0) FillScreen(view, Background(view));
    // The covered part of the window.
    const int32_t left = std::max(0, -source.x), top = std::max(0, -source.y);
    // Clips to the part the buffer can supply. For a buffer 500 wide, a window 400 wide and a
    // source of 120, the picture ends at 380.
    const int32_t right = std::min(a.viewWidth, a.bufferWidth - source.x);
    const int32_t bottom = std::min(a.viewHeight, a.bufferHeight - source.y);
    if (right > left && bottom > top)
      MapView_Present(view, a.presentDest.x + left, a.presentDest.y + top, right - left,
                      bottom - top, source.x + left, source.y + top, view->presentDC);
    DrawObjectsAndHooks(view, paintHook, hookUser, viewPaintHook, a.scale);
    DrawDragArrow(view, m->dragWay);
    CopyScreen(view, dc);
  }

  // The predictive frame takes over once the picture leaves the margins.
  if (requestFrames && !RequestPending(view)) {
    // Read again because the shift above may have been skipped.
    const POINT now = MapView_AppliedCopy(view).presentSource;
    const bool left = now.x < 1 || now.x >= spanX || now.y < 1 || now.y >= spanY;
    if (left && m->panRequestId >= 0 && Read(view->render.requestId) == m->panRequestId) {
      // The same place expressed in the new frame: with a span of 100, a position of 0 and a shift
      // of -100, the window starts at 100 and has the whole margin ahead of it. The inner max
      // keeps the upper bound from falling below 0, which std::clamp requires.
      POINT back{std::clamp(now.x - m->panShift.x, 0, std::max(spanX, 0)),
                 std::clamp(now.y - m->panShift.y, 0, std::max(spanY, 0))};
      while (!MapView_CommitFrame(view, &back)) Sleep(kPanPollMs);
    }
    // Forgotten whether or not it was committed, so that the next pan may order a fresh frame.
    if (left) m->panRequestId = -1;
  }
  kit::Busy_Leave(&m->panBusy);
  return 1;
}

int32_t MapView_KeyPan(HDC dc, MapView* view, int32_t key, int32_t kind, int32_t offsetX,
                       int32_t offsetY, FrameHookFn frameHook, PaintHookFn paintHook,
                       void* hookUser, ViewPaintHookFn viewPaintHook) {
  if (!view || !IsKey(key)) return 0;
  // Both tables are indexed by the key's distance from kCmdKeyLeft, so their order must follow the
  // key codes.
  static constexpr POINT kOnce[4] = {{-kKeyPanPixels, 0}, {kKeyPanPixels, 0}, {0, kKeyPanPixels},
                                     {0, -kKeyPanPixels}};
  static constexpr POINT kRepeat[4] = {{kKeyRepeatPixels, 0}, {-kKeyRepeatPixels, 0},
                                       {0, kKeyRepeatPixels}, {0, -kKeyRepeatPixels}};
  const int32_t k = key - kCmdKeyLeft;
  if (view->requested.perspective) {
    // In perspective the picture cannot simply be shifted, so just the repeat event moves the
    // centre and renders anew; the other kinds report 1 and do nothing.
    if (kind != kKeyPanRepeat) return 1;
    const ViewParams& r = view->requested;
    const double scale = r.scale;
    // Pixels times scale gives map units. The sign of y is turned because screen rows grow
    // downwards, and the rotation below brings the step into map axes.
    const double px = kOnce[k].x * scale, py = -kOnce[k].y * scale;
    const double c = r.cosRot, s = r.sinRot;
    const float cx = r.centreXVar ? *r.centreXVar : 0, cy = r.centreYVar ? *r.centreYVar : 0;
    SetCentre(view, static_cast<float>(cx + c * px - s * py),
              static_cast<float>(cy + s * px + c * py));
    SetRedraw(view);
    MapView_RequestRender(view, nullptr, frameHook, paintHook, hookUser, 1, nullptr, 1, 0);
    WaitNoRequest(view, kCommandPollMs);
    return 1;
  }
  MotionState* m = Motion(view);
  switch (kind) {
    case kKeyPanOnce:
      return MapView_Pan(dc, view, kOnce[k].x, kOnce[k].y, frameHook, paintHook, hookUser, 1,
                         viewPaintHook);
    case kKeyPanRepeat:
      if (offsetX == 0 && offsetY == 0) {
        offsetX = kRepeat[k].x;
        offsetY = kRepeat[k].y;
        ViewRequest* pending = ViewRequest_Pending(view->engine);
        // The first repeat without offsets takes the key's default and writes it into the stored
        // request, where it replaces the zeros published by MapView_Command.
        ViewRequest_Set(&pending->b, offsetX);
        ViewRequest_Set(&pending->c, offsetY);
      }
      return MapView_Pan(dc, view, offsetX, offsetY, frameHook, paintHook, hookUser, 1,
                         viewPaintHook);
    case kKeyPanCommit:
      WaitNoRequest(view, kCommandPollMs);
      // Dropped before recentring, since a frame ordered for the finished motion must not take
      // over later.
      if (m) m->panRequestId = -1;
      RecentreOnAnchor(view);
      SetRedraw(view);
      Invalidate(view);
      return 1;
    default:
      return 0;
  }
}

int32_t MapView_Zoom(MapView* view, int32_t mode, int32_t, int32_t span, int32_t,
                     FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser,
                     int32_t requestFrames, float, ViewPaintHookFn viewPaintHook) {
  if (!view) return 0;
  return MapView_AnimateZoom(view, mode, span, frameHook, paintHook, hookUser, requestFrames,
                             viewPaintHook);
}

// Zooms by a fixed factor when span is 0, with an animation, or directly to a window width of
// `span` map units. The view must not be null. Without requestFrames the animation alone plays and
// the bound variables are left untouched.
int32_t MapView_AnimateZoom(MapView* view, int32_t mode, int32_t span, FrameHookFn frameHook,
                            PaintHookFn paintHook, void* hookUser, int32_t requestFrames,
                            ViewPaintHookFn viewPaintHook) {
  MotionState* m = Motion(view);
  if (!m || (mode != kCmdZoomIn && mode != kCmdZoomOut)) return 0;
  // A zoom that is refused leaves the view as it was.
  if (!kit::Busy_TryEnter(&m->zoomBusy)) return 0;
  const ViewParams a = MapView_AppliedCopy(view);
  float degrees = a.widthDegrees, units = a.widthUnits;
  if (span == 0) {
    const float f = mode == kCmdZoomIn ? kZoomInFactor : kZoomOutFactor;
    degrees *= f;
    units *= f;
  } else {
    // Widens the wanted window width to the whole buffer: 1000 units in a 400 pixel window with a
    // 480 pixel buffer make 1200. The degrees follow in proportion, so 2 degrees over 2400 units
    // become 1.
    const int32_t e = a.viewWidth > 0
                          ? kit::TruncI32(static_cast<double>(span) * a.bufferWidth / a.viewWidth)
                          : 0;
    // Written as a negation so that a NaN width is refused along with zero; units is the divisor
    // below. The zoom lock has to be released on this path too.
    if (e <= 0 || !(units > 0)) {
      kit::Busy_Leave(&m->zoomBusy);
      return 0;
    }
    degrees = degrees * static_cast<float>(e) / units;
    units = static_cast<float>(e);
  }
  ViewParams& r = view->requested;
  if (requestFrames) {
    StoreFloat(r.widthDegreesVar, degrees);
    StoreFloat(r.widthUnitsVar, units);
  }
  CommandDC dc(view);
  if (requestFrames) {
    // An earlier frame is finished and committed first, so that the commit at the end concerns the
    // frame requested here.
    if (RequestPending(view)) {
      WaitNoRequest(view, kZoomPollMs);
      while (!MapView_CommitFrame(view, nullptr)) Sleep(kZoomPollMs);
    }
    SetRedraw(view);
    MapView_RequestRender(view, nullptr, frameHook, paintHook, hookUser, 0, nullptr, 1, -1);
  }
  if (span == 0) {
    float cxUnits = r.centreXVar ? *r.centreXVar : a.centreX;
    float cyUnits = r.centreYVar ? *r.centreYVar : a.centreY;
    int32_t cx = a.viewWidth / 2, cy = a.viewHeight / 2;
    // The pixel of the centre variables is the point that stays still during the animation.
    MapView_MapToScreen(view, &cx, &cy, cxUnits, cyUnits);
    for (int32_t step = 1; step <= kZoomSteps; ++step) {
      // Step 4 gives 1 / 1.2, about 0.833. For cx = 200 and a width of 400 that makes u = 33 and
      // sw = 333, a section that holds pixel 200 at its own place when stretched. Each step starts
      // from presentBitmap and not from the previous result, so scaling losses do not add up.
      const float t = 1.0f / (1.0f + kZoomStepFactor * static_cast<float>(step));
      const int32_t u = kit::TruncI32(cx - t * cx), w = kit::TruncI32(cy - t * cy);
      const int32_t sw = kit::TruncI32(t * a.viewWidth), sh = kit::TruncI32(t * a.viewHeight);
      if (mode == kCmdZoomIn) {
        kit::Gfx_StretchCopy(view->screen.bitmap, 0, 0, a.viewWidth, a.viewHeight,
                             view->presentBitmap, u + a.presentSource.x, w + a.presentSource.y,
                             sw, sh);
      } else {
        // The shrunken picture no longer covers the window, so the border and the previous step's
        // larger picture are painted over first.
        FillScreen(view, Background(view));
        kit::Gfx_StretchCopy(view->screen.bitmap, u, w, sw, sh, view->presentBitmap,
                             a.presentSource.x, a.presentSource.y, a.viewWidth, a.viewHeight);
      }
      if (!requestFrames) MovingObject_DrawAll(view->engine->movingObjects, view, view->screenDC);
      if (paintHook) {
        std::atomic_ref<int32_t> drawMode(view->engine->draw->drawMode);
        // Set around the hook alone, so code that reads drawMode can tell a stretched step from a
        // normal frame.
        drawMode.store(kDrawModeStretch);
        paintHook(hookUser, view->screenDC, a.scale);
        drawMode.store(kDrawModeNormal);
      }
      CopyScreen(view, dc.dc);
      Sleep(kZoomStepMs);
    }
  }
  if (requestFrames) {
    // The frame was being rendered while the animation played; what is left of that time is waited
    // out here, and the commit is repeated until it is accepted.
    WaitNoRequest(view, kZoomPollMs);
    while (!MapView_CommitFrame(view, nullptr)) Sleep(kZoomPollMs);
    const ViewParams now = MapView_AppliedCopy(view);
    MapView_Present(view, now.presentDest.x, now.presentDest.y, now.viewWidth, now.viewHeight,
                    now.presentSource.x, now.presentSource.y, view->presentDC);
    if (MapView_DrawLevel(view) > 0)
      MovingObject_DrawAll(view->engine->movingObjects, view, view->screenDC);
    // Hooks now get the committed frame's scale, whereas the animation steps passed the old one.
    if (viewPaintHook) viewPaintHook(view, view->screenDC, now.scale);
    if (paintHook) paintHook(hookUser, view->screenDC, now.scale);
    CopyScreen(view, dc.dc);
  }
  kit::Busy_Leave(&m->zoomBusy);
  return 1;
}
