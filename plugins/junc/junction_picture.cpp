#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "kit/bitmap_file.h"
#include "kit/blit.h"
#include "kit/draw_style.h"
#include "kit/draw_surface.h"
#include "plugins/junc/junc.h"
#include "plugins/junc/junc_records.h"
#include "plugins/junc/junction_shape.h"
#include "plugins/junc/junction_style.h"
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
  int32_t (*polyline)(const kit::DrawStyle* style, MapView* view, int32_t count, const MapPointF* points,
                      const char* label, intptr_t textSize, float halfWidth, COLORREF colour, intptr_t labelValue,
                      const void* lineStyle);
  int32_t (*place)(MapView* view, int32_t* x, int32_t* y, float mapX, float mapY);  // as the frame drew
};

constexpr int32_t kCloneCodes[] = {33, 34, 35, 36, 37, 39, 83};

bool BindClone(const JuncState* s, CloneEngine* e) {
  *e = CloneEngine{};
  if (!s->base || !s->base->api || !s->base->api->BaseApi_Control) return false;
  void* fn[std::size(kCloneCodes)] = {};
  for (size_t i = 0; i < std::size(kCloneCodes); ++i)
    s->base->api->BaseApi_Control(kCloneCodes[i], nullptr, nullptr, &fn[i], 0);
  for (void* f : fn)
    if (!f) return false;
  e->bind = reinterpret_cast<decltype(e->bind)>(fn[0]);
  e->clone = reinterpret_cast<decltype(e->clone)>(fn[1]);
  e->buffers = reinterpret_cast<decltype(e->buffers)>(fn[2]);
  e->render = reinterpret_cast<decltype(e->render)>(fn[3]);
  e->release = reinterpret_cast<decltype(e->release)>(fn[4]);
  e->polyline = reinterpret_cast<decltype(e->polyline)>(fn[5]);
  e->place = reinterpret_cast<decltype(e->place)>(fn[6]);
  return true;
}

// The route of the followed leg over the clone's frame: a red line with
// white companions (its border), a width derived from the picture's.
constexpr int32_t kRouteWidthDivisor = 20;  // pixels: the picture width / 20
constexpr int32_t kRouteWidthMin = 4;
constexpr intptr_t kRouteTextSize = 16;
constexpr intptr_t kRouteLabelValue = 1;

void DrawRoute(const JuncState* s, const CloneEngine& e, MapView* clone, int32_t width) {
  const SharedBlocks* shared = s->base->shared;
  const RouteResult* leg = shared->route ? shared->route->currentResult : nullptr;
  if (!leg || !leg->points || leg->pointCount < 2) return;
  const COLORREF fill = s->colours[kJuncRouteArms], companion = s->colours[kJuncRouteCompanions];
  kit::DrawStyle style{};
  style.fillColour = &fill;
  style.outlineColour = &companion;
  style.width = std::max(kRouteWidthMin, width / kRouteWidthDivisor);
  style.width += style.width & 1;
  e.polyline(&style, clone, leg->pointCount, leg->points, "", kRouteTextSize, static_cast<float>(style.width / 2),
             fill, kRouteLabelValue, nullptr);
}

// A map point's place in the frame the clone drew.
POINT OnScreen(const CloneEngine& e, MapView* clone, float x, float y) {
  int32_t sx = 0, sy = 0;
  e.place(clone, &sx, &sy, x, y);
  return POINT{sx, sy};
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

POINT Junction_FrameAnchor(const JunctionRecord& r, int32_t width, int32_t height) {
  constexpr int32_t kRoundaboutNum = 4, kRoundaboutDen = 5;  // low: the exits above the roundabout
  const bool roundabout = Roundabout(r.kindBefore) || Roundabout(r.kindAfter);
  return POINT{width / 2, roundabout ? height * kRoundaboutNum / kRoundaboutDen : height / 2};
}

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

bool Junction_DrawMapFrame(const JuncState* s, HBITMAP picture, const JunctionRecord& r, const JunctionRecord* next,
                           POINT centre, JunctionFrame* frame) {
  *frame = JunctionFrame{};
  DIBSECTION target{};
  if (!picture || GetObjectW(picture, sizeof target, &target) != static_cast<int>(sizeof target)) return false;
  const int32_t w = target.dsBm.bmWidth, h = std::abs(target.dsBm.bmHeight);
  CloneEngine e;
  const SharedBlocks* shared = s->base ? s->base->shared : nullptr;
  if (w <= 0 || h <= 0 || !shared || !shared->view || !shared->view->mainView || !BindClone(s, &e)) return false;
  MapView* clone = e.clone(s->base->engine, shared->view->mainView, w, h);
  if (!clone) return false;
  JunctionStyle_Apply(s, clone, r);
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
        e.render(clone) == 1) {
      DrawRoute(s, e, clone, w);
      drawn = kit::Gfx_StretchCopy(picture, 0, 0, w, h, back->bitmap, 0, 0, w, h) != 0;
      // The markers' places in the frame, while its cells still hold it.
      frame->node = OnScreen(e, clone, r.entry.x, r.entry.y);
      if (next && next->step > 0 && next->entry.map) {
        frame->next = OnScreen(e, clone, next->entry.x, next->entry.y);
        frame->nextInside = frame->next.x >= 0 && frame->next.y >= 0 && frame->next.x < w && frame->next.y < h;
      }
    }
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

namespace {

// The image's alpha plane laid over a picture of w x h: rows top-down of
// (w + 3) / 4 x 4 bytes, opaque where the image does not reach. 16-bit
// images keep their plane right after the header (rows top-down), 8-bit
// ones after the palette room (rows bottom-up).
std::vector<uint8_t> PictureHeader(const kit::DibHeader& image, const void* imageBlock, int32_t w, int32_t h) {
  constexpr uint8_t kOpaque = 255;
  const int32_t iw = image.info.biWidth, ih = std::abs(image.info.biHeight);
  const bool wide = image.info.biBitCount == 16;
  if (!kit::Dib_HasAlpha(&image) || (!wide && image.info.biBitCount != 8) || iw <= 0 || ih <= 0 ||
      iw > kit::kBitmapMaxSide || ih > kit::kBitmapMaxSide)
    return {};
  const size_t rowBytes = (static_cast<size_t>(w) + 3) / 4 * 4;
  const size_t imageRowBytes = (static_cast<size_t>(iw) + 3) / 4 * 4;
  std::vector<uint8_t> block(sizeof(kit::DibHeader) + rowBytes * h, kOpaque);
  kit::DibHeader header{};
  header.info.biSize = sizeof header.info;
  header.info.biWidth = w;
  header.info.biHeight = h;
  header.info.biBitCount = 16;
  header.info.biPlanes = static_cast<WORD>(1 + kit::kDibAlphaMarker);
  std::memcpy(block.data(), &header, sizeof header);
  const uint8_t* plane =
      static_cast<const uint8_t*>(imageBlock) + (wide ? sizeof(kit::DibHeader) : kit::kDibAlphaAt);
  uint8_t* out = block.data() + sizeof(kit::DibHeader);
  const int32_t rows = std::min(h, ih), columns = std::min(w, iw);
  for (int32_t y = 0; y < rows; ++y)
    std::memcpy(out + rowBytes * y, plane + imageRowBytes * (wide ? y : ih - 1 - y), static_cast<size_t>(columns));
  return block;
}

}  // namespace

bool Junction_DrawPicture(JuncState* s, const OprtButton* b, const JunctionRecord& record,
                          const JunctionRecord* next) {
  const int32_t w = b->rect.right - b->rect.left, h = b->rect.bottom - b->rect.top;
  if (w <= 0 || h <= 0 || w > kit::kBitmapMaxSide || h > kit::kBitmapMaxSide) return false;
  // A junction whose incoming arm was not found is still drawn: the arms
  // turn by the incoming angle the record holds (measured, or the default),
  // none of them in the route colour as the way in.
  if (record.step < 0 || !record.entry.map) return false;
  void* bits = nullptr;
  HBITMAP picture = kit::Gfx_CreateDib565(w, h, &bits);
  if (!picture) return false;
  const COLORREF white = 0xFFFFFF;
  kit::Gfx_FillRectBitmap(picture, &white, nullptr, 0, 0, w, h);
  // The button's image behind, from a copy of its header (and of an 8-bit
  // image's palette after it) taken once: the panel may reload the image's
  // header while we draw. A marked header's alpha plane is kept for the
  // copy onto the button, and taken off the image's own copy.
  std::vector<uint8_t> pictureHeader;
  if (b->normalImage && b->normalBitmap) {
    alignas(kit::DibHeader) uint8_t copy[kit::kDibAlphaAt] = {};
    std::memcpy(copy, b->normalImage, sizeof(kit::DibHeader));
    auto* header = reinterpret_cast<kit::DibHeader*>(copy);
    if (header->info.biBitCount == 8)
      std::memcpy(copy + kit::kDibPaletteAt, reinterpret_cast<const uint8_t*>(b->normalImage) + kit::kDibPaletteAt,
                  kit::kDibAlphaAt - kit::kDibPaletteAt);
    pictureHeader = PictureHeader(*header, b->normalImage, w, h);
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
  // not tell the junction; the markers then go to the nodes in the map.
  const ManeuverEntry* m = s->base && s->base->shared ? s->base->shared->maneuvers : nullptr;
  JunctionFrame frame{};
  const bool framed = Junction_WantsMapFrame(record, m) &&
                      Junction_DrawMapFrame(s, picture, record, next, Junction_FrameAnchor(record, w, h), &frame);
  const POINT armsCentre =
      Junction_DrawArms(section, arms, incoming, outgoing, record.incoming, LowCentre(record), colours);
  s->centre = framed ? frame.node : armsCentre;
  s->centreOn = true;
  s->nextOn = framed && frame.nextInside;
  s->nextCentre = frame.next;
  if (s->picture) DeleteObject(s->picture);
  s->picture = picture;
  s->pictureSection = section;
  s->pictureHeader = std::move(pictureHeader);
  return true;
}

void JunctionPicture_Show(JuncState* s, HDC dc, OprtButton* b) {
  if (!s->picture) {
    JunctionRecord current, next;
    Junc_CopyRecords(s, &current, &next);
    const ManeuverEntry* m = s->base && s->base->shared ? s->base->shared->maneuvers : nullptr;
    if (!m || current.step != m[0].routeStep || !Junction_DrawPicture(s, b, current, &next)) {
      SetPluginView(s);
      return;
    }
  }
  const int32_t w = std::min<int32_t>(b->rect.right - b->rect.left, s->pictureSection.dsBm.bmWidth);
  const int32_t h = std::min<int32_t>(b->rect.bottom - b->rect.top, std::abs(s->pictureSection.dsBm.bmHeight));
  const auto* header =
      s->pictureHeader.empty() ? nullptr : reinterpret_cast<const kit::DibHeader*>(s->pictureHeader.data());
  kit::Gfx_BlitToDC(dc, b->rect.left, b->rect.top, w, h, header, s->picture, 0, 0, SRCCOPY, kBlitCopy, 0);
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
