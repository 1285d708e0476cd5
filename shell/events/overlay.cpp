/*
 * Puts the shell's labels and the selection balloon over the map by two separate paths. On the
 * overlay layer of a frame, Overlay_OnLayer has the core draw the route and then runs the three
 * label passes, which bring their points to map coordinates and share Label. During a paint,
 * Overlay_PaintCallout decides whether the balloon is due, Overlay_SelectionCallout measures,
 * places and draws it, and Blit_DibAware puts it on the paint's DC. Both selection functions work
 * on the DisplayBlock itself through the pointers of Selection_Of, so the line and paint counts
 * they change carry over to the next paint.
 */
#include "shell/events/overlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/blit.h"
#include "kit/busy.h"
#include "kit/draw_surface.h"
#include "kit/geom_outlines.h"
#include "kit/point_list.h"
#include "shell/context/nav_core.h"
#include "shell/gps/net_link.h"
#include "shell/places/homes.h"

namespace {

constexpr size_t kHiddenAt = 260;  // the hide word's place in the DisplayBlock's tail
constexpr char kStyleLonLat[] = "00";
constexpr char kStyleMapUnits[] = "01";
constexpr char kStyleHome[] = "02";
constexpr int32_t kMaxPalette = 256;
constexpr int32_t kPalettedBits = 8;
constexpr COLORREF kWhite = 0x00FFFFFF;  // the balloon surface's transparent colour

// The first `bytes` bytes of a field as a zero-terminated text.
template <size_t N>
void CopyText(char (&to)[N], const uint8_t* from, size_t bytes) {
  const size_t n = std::min(bytes, N - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// The comparison is strict, so a window of 0 matches nothing, and a NaN coordinate is never near.
bool Near(float a, float b, float window) { return std::fabs(a - b) < window; }

// A label of the main view at a map point (base slot 29).
void Label(NavCoreContext* c, float x, float y, const char* style, const char* text) {
  const BaseApiRecord* base = c->base;
  base->api->MapView_DrawLabel(base->shared->view->mainView, kLabelViewCode, x, y, style, text,
                               kWarnLabelSize, kWarnLabelKind);  // slot 29
}

// GetObjectW fills a whole DIBSECTION only for a DIB section; for other bitmaps it returns a
// smaller size, so comparing the size tells the two apart.
bool SectionOf(HDC dc, DIBSECTION* section) {
  HGDIOBJ bitmap = dc ? GetCurrentObject(dc, OBJ_BITMAP) : nullptr;
  return bitmap && GetObjectW(bitmap, sizeof *section, section) == sizeof *section &&
         section->dsBm.bmBits && section->dsBm.bmBitsPixel > 0;
}

// The balloon of the callout: its box placed beside the anchor (mirrored
// to the right near the left edge, above it in the lower half), held inside
// the view.
RECT CalloutBox(POINT anchor, int32_t right, int32_t lines, int32_t h, int32_t width,
                int32_t height) {
  const int64_t ax = anchor.x, ay = anchor.y;
  // The box starts out ending at the anchor, as wide as the text plus h / 2. With anchor (400,
  // 100), right 500, two lines, h 20 and a view of 800 by 480, this gives 290 to 400 across and
  // 100 to 150 down; the gaps of h below then make it 270 to 380 and 120 to 170.
  int64_t left = 2 * ax - h / 2 - right, top = ay, r = ax, bottom = ay + int64_t{lines} * h + h / 2;
  if (left < 0) {
    const int64_t old = left;
    // Mirrored with the width kept: anchor 50 and right 150 with h 20 first give left -60, then 70
    // to 180.
    left = ax + h;
    r = 2 * ax - old + h;
  } else {
    left -= h;
    r -= h;
  }
  if (bottom > height / 2) {
    // Flipped above the anchor with the height kept: for anchor 300, bottom 350 and h 20 the box
    // becomes 230 to 280.
    top = top - bottom + ay - h;
    bottom = ay - h;
  } else {
    top += h;
    bottom += h;
  }
  if (r > width) {
    left -= r - width;
    r = width;
  }
  if (top < 0) {
    bottom -= top;
    top = 0;
  }
  auto clamp = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return RECT{clamp(left), clamp(top), clamp(r), clamp(bottom)};
}

}  // namespace

SelectionView Selection_Of(DisplayBlock* d) {
  // Apart from `hidden`, the fields point into the block, so writing through them changes it and
  // the view must not outlive it. `hidden` is a copy; Selection_SetHidden changes the stored word.
  SelectionView v{};
  v.lines = reinterpret_cast<char(*)[kCalloutLineBytes]>(d->selection);
  v.lineCount = &d->nameCount;
  v.lon = &d->cursorLon;
  v.lat = &d->cursorLat;
  v.paintsLeft = &d->lookupWord;
  v.lineHeight = &d->messageStyle[0];
  v.fill = reinterpret_cast<COLORREF*>(&d->messageStyle[2]);
  v.text = reinterpret_cast<COLORREF*>(&d->messageStyle[3]);
  v.blend = &d->messageStyle[4];
  std::memcpy(&v.hidden, d->reserved + kHiddenAt, sizeof v.hidden);
  return v;
}

void Selection_SetHidden(DisplayBlock* d, int32_t value) {
  std::memcpy(d->reserved + kHiddenAt, &value, sizeof value);
}

intptr_t Overlay_OnLayer(NavCoreContext* c, int32_t kind, int32_t layer, int32_t phase, HDC dc,
                         double scale) {
  if (!c || !c->base || kind != kOverlayHookKind || layer != 0 || phase != 0) return 0;
  const BaseApiRecord* base = c->base;
  const CallbackPair routePair{kRouteOverlayPairId, base->nav};
  base->api->Nav_DrawRouteOverlay(&routePair, dc, scale);  // slot 9
  Overlay_WarnPoints(c, dc, scale);
  Overlay_HomePoints(c, dc, scale);
  Overlay_LinkFriends(c, dc, scale);
  return 1;
}

int32_t Overlay_WarnPoints(NavCoreContext* c, HDC, double scale) {
  // No null check on the context or its base here: Overlay_OnLayer has made both before calling.
  const BaseApiRecord* base = c->base;
  const kit::PointList* list = base->shared->pointList;
  const NavViewState* view = base->shared->view;
  MapHandle map = base->shared->catalog->currentMap;
  if (!list || !view->mainView || !map || !*map) return 0;
  const float s = static_cast<float>(scale);
  // At scale 2 the windows are 400 map units and about 0.0036 degrees to each side of the centre.
  const float lonLatWindow = s * kLonLatWindowPerScale, mapWindow = s * kMapWindowPerScale;
  int32_t drawn = 0;
  // The limit counts labels drawn, not records read; with more points in range, those earliest in
  // the list win, not the nearest.
  for (int32_t i = 0; i < list->count && drawn < kWarnLabelsPerFrame; ++i) {
    const kit::PointRecord& p = list->records[i];
    char text[kUserPointNameBytes];
    UserPoint_Name(p, text);
    const uint8_t kind = p.data[kUserPointTypeAt];
    if (kind == kUserPointWarning || kind == kUserPointWarningSpeed) {
      if (!Near(view->centreX, p.x, mapWindow) || !Near(view->centreY, p.y, mapWindow)) continue;
      Label(c, p.x, p.y, kStyleMapUnits, text);
    } else {
      // Compared in degrees before the conversion, so points out of range cost no call to the
      // core.
      if (!Near(view->centreLon, p.x, lonLatWindow) || !Near(view->centreLat, p.y, lonLatWindow))
        continue;
      float x = 0, y = 0;
      base->api->Map_LonLatToMap(map, &x, &y, p.x, p.y);  // slot 40
      Label(c, x, y, kStyleLonLat, text);
    }
    ++drawn;
  }
  return drawn;
}

int32_t Overlay_HomePoints(NavCoreContext* c, HDC, double scale) {
  if (!c || !c->base || !c->state) return 0;
  const BaseApiRecord* base = c->base;
  const NavViewState* view = base->shared->view;
  MapHandle map = base->shared->catalog->currentMap;
  if (!view->mainView || !map || !*map) return 0;
  NavCoreState* state = c->state;
  const int32_t changed = NavCore_Load(state->homesChanged);
  // The stored mark is the change counter plus one, so the 0 left by Overlay_Free differs from a
  // counter of 0 and forces a read. At counter 3 the mark becomes 4, and the file is left alone
  // until the counter moves.
  if (state->homeOverlayRead != changed + 1) {
    kit::PointList& homes = state->homeOverlay;
    if (homes.records) kit::PointList_Reset(&homes);
    kit::PointList_Init(&homes);
    if (Home_FilePath(c, homes.path, sizeof homes.path)) kit::PointList_Load(&homes);
    // Uses the counter value taken before the read, so a change counted meanwhile brings another
    // read at the next frame. The mark is set even when no path was found, which avoids a new
    // attempt at every frame.
    state->homeOverlayRead = changed + 1;
  }
  const kit::PointList& homes = state->homeOverlay;
  const float window = static_cast<float>(scale) * kLonLatWindowPerScale;
  int32_t drawn = 0;
  for (int32_t i = 0; i < homes.count; ++i) {
    const kit::PointRecord& p = homes.records[i];
    if (p.x == kHomeNotSet || p.y == kHomeNotSet) continue;
    if (!Near(view->centreLon, p.x, window) || !Near(view->centreLat, p.y, window)) continue;
    float x = 0, y = 0;
    base->api->Map_LonLatToMap(map, &x, &y, p.x, p.y);  // slot 40
    Label(c, x, y, kStyleHome, "");
    ++drawn;
  }
  return drawn;
}

int32_t Overlay_LinkFriends(NavCoreContext* c, HDC, double) {
  if (!c || !c->base || !c->friends) return 0;
  const BaseApiRecord* base = c->base;
  MapHandle map = base->shared->catalog->currentMap;
  if (!base->shared->view->mainView || !map || !*map) return 0;
  FriendTable* table = static_cast<FriendTable*>(c->friends);
  if (kit::Busy_TryEnter(&table->busy)) {
    // The clamp bounds the copy below: a negative count cast to size_t would become a huge length.
    table->shownCount = std::clamp(table->count, 0, kFriendEntries);
    std::memcpy(table->shown, table->entries, sizeof(FriendEntry) * static_cast<size_t>(table->shownCount));
    kit::Busy_Leave(&table->busy);
  }
  // Works from the copy after the busy flag is released, so drawing labels does not hold up the
  // network link.
  for (int32_t i = 0; i < table->shownCount; ++i) {
    const FriendEntry& f = table->shown[i];
    char text[kFriendTextSize];
    CopyText(text, reinterpret_cast<const uint8_t*>(f.text), sizeof f.text);
    float x = 0, y = 0;
    base->api->Map_LonLatToMap(map, &x, &y, f.lon, f.lat);  // slot 40
    Label(c, x, y, kStyleLonLat, text);
  }
  return table->shownCount;
}

void Overlay_Free(NavCoreContext* c) {
  if (!c || !c->state) return;
  if (c->state->homeOverlay.records) kit::PointList_Reset(&c->state->homeOverlay);
  // Makes a later Overlay_HomePoints load the list again instead of relying on the freed records.
  c->state->homeOverlayRead = 0;
}

int32_t Overlay_SelectionCallout(NavCoreContext* c, HDC dc, POINT point, RECT* boxOut) {
  if (!c || !c->base || !dc) return 0;
  const BaseApiRecord* base = c->base;
  const NavViewState* view = base->shared->view;
  SelectionView sel = Selection_Of(base->shared->display);
  if (!view->mainView || *sel.lineCount <= 0 || sel.hidden < 0) return 0;
  // A record that says more than its six lines shows the six.
  const int32_t lines = std::min(*sel.lineCount, kCalloutLines);
  const int32_t h = *sel.lineHeight;
  // The line height is both the text size and the unit for the box's gaps and padding, so nothing
  // can be laid out without a positive one.
  if (h <= 0) return 0;
  POINT anchor = point;
  if (point.x == -1 && point.y == -1) {
    int32_t x = 0, y = 0;
    base->api->MapView_LonLatToScreen2(view->mainView, &x, &y, *sel.lon, *sel.lat);  // slot 41
    anchor = POINT{x, y};
  }
  const int32_t width = view->fitRect.right, height = view->fitRect.bottom;
  if (anchor.x < 0 || anchor.x > width || anchor.y < 0 || anchor.y > height) return 0;
  // One byte longer than a record line, so a line that fills all its bytes keeps the last one
  // before the terminator.
  char text[kCalloutLines][kCalloutLineBytes + 1];
  int32_t right = anchor.x;
  for (int32_t i = 0; i < lines; ++i) {
    CopyText(text[i], reinterpret_cast<const uint8_t*>(sel.lines[i]), kCalloutLineBytes);
    SIZE size{};
    base->api->TextOut_MeasureAnsi(base->engine, dc, text[i], -1, &size, h);  // slot 10
    right = static_cast<int32_t>(std::max<int64_t>(right, int64_t{anchor.x} + size.cx));
  }
  const RECT box = CalloutBox(anchor, right, lines, h, width, height);
  POINT* outline = nullptr;
  const int32_t count =
      base->api->Geom_CalloutOutline(base->engine, anchor.x, anchor.y, &box, h / 3, &outline);  // slot 43

  // The balloon in a surface of the shell's covering it and its pointer.
  RECT area{std::min(box.left, anchor.x) - 1, std::min(box.top, anchor.y) - 1,
            std::max(box.right, anchor.x) + 2, std::max(box.bottom, anchor.y) + 2};
  // Clipped to the view so the surface is no larger than what can be seen; an empty result leaves
  // w and hh at 0 and no surface is made.
  IntersectRect(&area, &area, &view->fitRect);
  const int32_t w = area.right - area.left, hh = area.bottom - area.top;
  void* bits = nullptr;
  HBITMAP surface = w > 0 && hh > 0 ? kit::Gfx_CreateDib565(w, hh, &bits) : nullptr;
  HDC memory = surface ? CreateCompatibleDC(dc) : nullptr;
  if (memory) {
    HGDIOBJ oldBitmap = SelectObject(memory, surface);
    // White is the key colour of the blit below, so whatever the balloon does not cover leaves the
    // map as it is.
    PatBlt(memory, 0, 0, w, hh, WHITENESS);
    HBRUSH brush = CreateSolidBrush(*sel.fill);
    HGDIOBJ oldBrush = SelectObject(memory, brush);
    if (count > 0 && outline) {
      POINT shifted[kit::kCalloutMaxPoints];
      const int32_t n = std::min<int32_t>(count, kit::kCalloutMaxPoints);
      // The surface's origin is the area's corner, so every point moves by it: with area.left 269,
      // an outline point at 270 lands at 1.
      for (int32_t i = 0; i < n; ++i) shifted[i] = {outline[i].x - area.left, outline[i].y - area.top};
      Polygon(memory, shifted, n);
    } else {
      Rectangle(memory, box.left - area.left, box.top - area.top, box.right - area.left,
                box.bottom - area.top);
    }
    // GDI does not delete an object that is still selected into a DC, so the old brush goes back
    // first; the bitmap below is handled the same way.
    SelectObject(memory, oldBrush);
    DeleteObject(brush);
    Blit_DibAware(dc, area.left, area.top, w, hh, memory, 0, 0, SRCCOPY, *sel.blend, kWhite);
    SelectObject(memory, oldBitmap);
    DeleteDC(memory);
  }
  if (surface) DeleteObject(surface);
  // The text goes straight onto the target after the blit, so the balloon's blend level does not
  // touch it, and the transparent mode keeps its background from covering the balloon.
  SetBkMode(dc, TRANSPARENT);

  RECT line = box;
  // The box is h / 2 taller than its lines, and half of that goes above the text: with h 20 and
  // two lines, 5 above, 40 of text and 5 below.
  line.top += h / 4;
  for (int32_t i = 0; i < lines; ++i) {
    line.bottom = line.top + h;
    base->api->TextOut_DrawAnsi(base->engine, dc, text[i], -1, &line, kCalloutTextFormat, h,
                                *sel.text, 0);  // slot 11
    line.top += h;
  }
  // Ends the callout for a direct call made with no paints left. Overlay_PaintCallout calls with
  // at least one left, so there the lines stay and its own count stops the drawing.
  if (*sel.paintsLeft < 1) *sel.lineCount = 0;
  if (boxOut) *boxOut = box;
  return 1;
}

void Overlay_PaintCallout(NavCoreContext* c, HDC dc) {
  if (!c || !c->base || !c->panel) return;
  SharedBlocks* shared = c->base->shared;
  SelectionView sel = Selection_Of(shared->display);
  const OprtShared* panel = c->panel->shared;
  const int32_t page = NavCore_Load(panel->currentPage);
  // The page range is checked before it indexes the table, and page 0 is refused. The callout is
  // drawn only on pages whose showGisMsg is 0.
  if (*sel.paintsLeft <= 0 || shared->draw->drawMode == 1 || page <= 0 || page >= kOprtPages ||
      !panel->pageTable || panel->pageTable->pages[page].showGisMsg != 0)
    return;
  Overlay_SelectionCallout(c, dc, POINT{-1, -1}, nullptr);
  // Counts down even when the callout was not drawn, for instance because the place lies outside
  // the view.
  --*sel.paintsLeft;
}

int32_t Blit_DibAware(HDC target, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
                      int32_t sourceX, int32_t sourceY, DWORD rop, int32_t level,
                      COLORREF transparent) {
  DIBSECTION to{}, from{};
  if (!SectionOf(target, &to) || !SectionOf(source, &from)) {
    // This path ignores the level and the transparent colour, so the whole rectangle is copied.
    BitBlt(target, x, y, width, height, source, sourceX, sourceY, rop);
    return 0;
  }
  RGBQUAD palette[kMaxPalette] = {};
  int32_t colours = 0;
  // Only an 8-bit source has its colour table read; for other depths the blit gets a colour count
  // of 0.
  if (from.dsBm.bmBitsPixel == kPalettedBits)
    colours = static_cast<int32_t>(GetDIBColorTable(source, 0, kMaxPalette, palette));
  return kit::Gfx_BlitSurface(&to, x, y, width, height, &from, sourceX, sourceY, rop, level,
                              transparent, colours, palette);
}
