#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kit/bitmap_file.h"
#include "kit/blit.h"
#include "kit/draw_surface.h"
#include "plugins/junc/junc.h"
#include "plugins/junc/junc_records.h"
#include "plugins/junc/junction_shape.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kBlitCopy = 2;      // every pixel copied
constexpr int32_t kMarkerDivisor = 40;  // half-size: the picture width / 40
constexpr int32_t kMarkerMin = 3;
constexpr int32_t kBlinkPeriod = 8;
constexpr int32_t kBlinkFrom = 4, kBlinkTo = 6;
constexpr int32_t kBlinkGrowth = 2;
constexpr int32_t kLowCentreKinds[] = {5, 6};  // tunnels and ferries: the junction drawn low

bool LowCentre(const JunctionRecord& r) {
  for (int32_t k : kLowCentreKinds)
    if (r.kindBefore == k || r.kindAfter == k) return true;
  return false;
}

void Marker(HDC dc, POINT at, int32_t half, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  if (!brush) return;
  const RECT r{at.x - half, at.y - half, at.x + half + 1, at.y + half + 1};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The map-view functions of control codes 33 to 37.
struct CloneEngine {
  int32_t (*bind)(MapView* view, void* p0, void* p1, void* p2, void* p3, void* p4, void* p5, void* p6, void* p7,
                  void* p8, void* p9, void* p10, void* p11, void* p12, void* p13, void* p14, void* p15);
  MapView* (*clone)(MapEngine* engine, MapView* source, int32_t width, int32_t height);
  int32_t (*buffers)(MapView* view, kit::DrawSurface** back, kit::DrawSurface** screen, HBITMAP* present);
  int32_t (*render)(MapView* view);
  int32_t (*release)(MapView* view, intptr_t ignored);
};

bool BindClone(const JuncState* s, CloneEngine* e) {
  *e = CloneEngine{};
  if (!s->base || !s->base->api || !s->base->api->BaseApi_Control) return false;
  void* fn[5] = {};
  for (int32_t i = 0; i < 5; ++i) s->base->api->BaseApi_Control(33 + i, nullptr, nullptr, &fn[i], 0);
  if (!fn[0] || !fn[1] || !fn[2] || !fn[3] || !fn[4]) return false;
  e->bind = reinterpret_cast<decltype(e->bind)>(fn[0]);
  e->clone = reinterpret_cast<decltype(e->clone)>(fn[1]);
  e->buffers = reinterpret_cast<decltype(e->buffers)>(fn[2]);
  e->render = reinterpret_cast<decltype(e->render)>(fn[3]);
  e->release = reinterpret_cast<decltype(e->release)>(fn[4]);
  return true;
}

// The variables a cloned view reads its frame from, in the binding's order.
struct CloneCells {
  float lon, lat, heightOut, widthDegrees, x, y, heightMetres, widthUnits;
  int32_t coordMode, anchorX, anchorY, redraw;
  float sinRot, cosRot, rotation, rotationBase;
};

constexpr float kCloneWidthUnits = 200.0f;  // the close-up's width in map units
constexpr int32_t kCoordMapUnits = 1;
constexpr float kFullTurn = 6.28318f;
constexpr float kRadiansPerDegree = 0.0174533f;

bool Roundabout(int32_t kind) { return kind == 9 || kind == -9; }

}  // namespace

bool Junction_WantsMapFrame(const JunctionRecord& r, const ManeuverEntry* m) {
  constexpr float kNextNear = 100.0f;  // metres
  constexpr int32_t kKeepMiddle = 7;
  if (!m) return false;
  const bool nextStraight = m[1].turnClass == kTurnStraight;
  const bool simple = r.side[0] == 0 && r.inArm >= 0 && r.outArm >= 0 && r.turnClass != kTurnBack &&
                      !Roundabout(m[0].roadKind) && !Roundabout(m[1].roadKind) && r.turnClass == m[0].turnClass &&
                      (nextStraight || m[1].routeStep < 0 || m[1].maneuverDistance - m[0].maneuverDistance >= kNextNear);
  return m[0].turnClass != kKeepMiddle && (r.side[1] == 0 || nextStraight) && !simple;
}

bool Junction_DrawMapFrame(const JuncState* s, HBITMAP picture, const JunctionRecord& r, POINT centre) {
  DIBSECTION target{};
  if (!picture || GetObjectW(picture, sizeof target, &target) != static_cast<int>(sizeof target)) return false;
  const int32_t w = target.dsBm.bmWidth, h = std::abs(target.dsBm.bmHeight);
  CloneEngine e;
  const SharedBlocks* shared = s->base ? s->base->shared : nullptr;
  if (w <= 0 || h <= 0 || !shared || !shared->view || !shared->view->mainView || !BindClone(s, &e)) return false;
  MapView* clone = e.clone(s->base->engine, shared->view->mainView, w, h);
  if (!clone) return false;
  kit::DrawSurface* back = nullptr;
  kit::DrawSurface* screen = nullptr;
  HBITMAP present = nullptr;
  bool drawn = false;
  // The clone's frame is drawn into its back surface (of the picture's
  // size: a clone has no margins) over the picture's own ground, and the
  // frame is copied back: the render is synchronous and never presented.
  if (e.buffers(clone, &back, &screen, &present) && back && back->bitmap &&
      back->section.dsBm.bmWidth == w && std::abs(back->section.dsBm.bmHeight) == h &&
      kit::Gfx_StretchCopy(back->bitmap, 0, 0, w, h, picture, 0, 0, w, h)) {
    CloneCells c{};
    c.x = r.entry.x;
    c.y = r.entry.y;
    c.widthUnits = kCloneWidthUnits;
    c.coordMode = kCoordMapUnits;
    c.anchorX = centre.x;
    c.anchorY = centre.y;
    c.redraw = 1;
    // The car arrives heading up: the arrival's bearing (counter-clockwise
    // from north) turned as the views turn.
    c.rotation = (360.0f - static_cast<float>(r.incoming)) * kRadiansPerDegree;
    c.sinRot = std::sin(kFullTurn - c.rotation);
    c.cosRot = std::cos(kFullTurn - c.rotation);
    if (e.bind(clone, &c.lon, &c.lat, &c.heightOut, &c.widthDegrees, &c.x, &c.y, &c.heightMetres, &c.widthUnits,
               &c.coordMode, &c.anchorX, &c.anchorY, &c.redraw, &c.sinRot, &c.cosRot, &c.rotation,
               &c.rotationBase) &&
        e.render(clone) == 1)
      drawn = kit::Gfx_StretchCopy(picture, 0, 0, w, h, back->bitmap, 0, 0, w, h) != 0;
  }
  e.release(clone, 0);
  return drawn;
}

namespace {

void SetPluginView(JuncState* s) {
  if (auto* panel = reinterpret_cast<OprtShared*>(BusPlugin_Query(&s->host, SVC_PANEL_RECORD)))
    panel->junctionViewState = kJuncPluginView;
}

}  // namespace

bool Junction_DrawPicture(JuncState* s, const OprtButton* b, const JunctionRecord& record) {
  const int32_t w = b->rect.right - b->rect.left, h = b->rect.bottom - b->rect.top;
  if (w <= 0 || h <= 0 || w > kit::kBitmapMaxSide || h > kit::kBitmapMaxSide) return false;
  if (record.step < 0 || !record.entry.map || record.inArm < 0) return false;
  void* bits = nullptr;
  HBITMAP picture = kit::Gfx_CreateDib565(w, h, &bits);
  if (!picture) return false;
  const COLORREF white = 0xFFFFFF;
  kit::Gfx_FillRectBitmap(picture, &white, nullptr, 0, 0, w, h);
  // The button's image behind, from a copy of its header (and of an 8-bit
  // image's palette after it) taken once: the panel may reload the image's
  // header while we draw. A marked header's alpha plane is left out (the
  // picture is opaque).
  if (b->normalImage && b->normalBitmap) {
    alignas(kit::DibHeader) uint8_t copy[kit::kDibAlphaAt] = {};
    std::memcpy(copy, b->normalImage, sizeof(kit::DibHeader));
    auto* header = reinterpret_cast<kit::DibHeader*>(copy);
    if (header->info.biBitCount == 8)
      std::memcpy(copy + kit::kDibPaletteAt, reinterpret_cast<const uint8_t*>(b->normalImage) + kit::kDibPaletteAt,
                  kit::kDibAlphaAt - kit::kDibPaletteAt);
    if (header->info.biPlanes >= kit::kDibAlphaMarker) header->info.biPlanes -= kit::kDibAlphaMarker;
    if (HDC memory = CreateCompatibleDC(nullptr)) {
      HGDIOBJ old = SelectObject(memory, picture);
      kit::Gfx_BlitToDC(memory, 0, 0, w, h, header, b->normalBitmap, 0, 0, SRCCOPY, kBlitCopy, 0);
      SelectObject(memory, old);
      DeleteDC(memory);
    }
  }
  DIBSECTION section{};
  if (GetObjectW(picture, sizeof section, &section) != static_cast<int>(sizeof section)) {
    DeleteObject(picture);
    return false;
  }
  std::vector<JunctionArm> arms;
  int32_t incoming = -1, outgoing = -1;
  for (int32_t i = 0; i < kJunctionRoads; ++i) {
    if (record.skipped[i]) continue;
    if (i == record.inArm) incoming = static_cast<int32_t>(arms.size());
    if (i == record.outArm) outgoing = static_cast<int32_t>(arms.size());
    arms.push_back(JunctionArm{record.entry.roads[i].bearing});
  }
  JunctionColours colours;
  colours.roadFill = s->colours[kJuncRoadFill];
  colours.roadBorder = s->colours[kJuncRoadBorder];
  colours.dashes = s->colours[kJuncCentreDashes];
  colours.route = s->colours[kJuncRouteArms];
  // The map around the junction under the arms, where the arms alone do
  // not tell the junction; its node at the arms' centre.
  const ManeuverEntry* m = s->base && s->base->shared ? s->base->shared->maneuvers : nullptr;
  if (Junction_WantsMapFrame(record, m))
    Junction_DrawMapFrame(s, picture, record, POINT{w / 2, LowCentre(record) ? h * 3 / 4 : h / 2});
  s->centre = Junction_DrawArms(section, arms, incoming, outgoing, record.incoming, LowCentre(record), colours);
  s->centreOn = true;
  s->nextOn = false;
  if (s->picture) DeleteObject(s->picture);
  s->picture = picture;
  s->pictureSection = section;
  return true;
}

void JunctionPicture_Show(JuncState* s, HDC dc, OprtButton* b) {
  if (!s->picture) {
    JunctionRecord current;
    Junc_CopyRecords(s, &current, nullptr);
    const ManeuverEntry* m = s->base && s->base->shared ? s->base->shared->maneuvers : nullptr;
    if (!m || current.step != m[0].routeStep || !Junction_DrawPicture(s, b, current)) {
      SetPluginView(s);
      return;
    }
  }
  const int32_t w = std::min<int32_t>(b->rect.right - b->rect.left, s->pictureSection.dsBm.bmWidth);
  const int32_t h = std::min<int32_t>(b->rect.bottom - b->rect.top, std::abs(s->pictureSection.dsBm.bmHeight));
  kit::Gfx_BlitToDC(dc, b->rect.left, b->rect.top, w, h, nullptr, s->picture, 0, 0, SRCCOPY, kBlitCopy, 0);
  if (s->centreOn) {
    int32_t half = std::max(kMarkerMin, static_cast<int32_t>(w / kMarkerDivisor));
    if (s->blink >= kBlinkFrom && s->blink <= kBlinkTo) half += kBlinkGrowth;
    Marker(dc, POINT{b->rect.left + s->centre.x, b->rect.top + s->centre.y}, half, s->colours[kJuncCentreMarker]);
    if (s->nextOn)
      Marker(dc, POINT{b->rect.left + s->nextCentre.x, b->rect.top + s->nextCentre.y}, half,
             s->colours[kJuncCentreMarker]);
  }
  s->blink = (s->blink + 1) % kBlinkPeriod;
  SetPluginView(s);
}
