/*
 * Ties the map's scale to a table of round distances, formats and paints the scale bar, and
 * changes the zoom. The table, bar length and last scale sit in the panel's PanelScale;
 * Oprt_NearestScaleClass matches them, and both the bar text and the zoom steps build on its
 * answer. Oprt_ZoomStep may first glide the map to the cursor, then changes the width and switches
 * automatic zoom off. Oprt_AutoZoomTick counts timer ticks and switches it on again.
 */
#include "panel/indicators/scale_zoom.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "kit/bitmap_file.h"
#include "panel/base/panel.h"
#include "panel/base/panel_main.h"
#include "panel/draw/named_bar.h"
#include "panel/draw/text.h"
#include "platform/platform.h"

namespace {

// Must stay in ascending order: Oprt_ScaleClassStep takes the entry before as closer in and the
// entry after as further out.
constexpr int32_t kClassMetres[kScaleClasses] = {25,    50,     100,    200,    500,     1000,
                                                 4000,  10000,  25000,  100000, 500000, 1000000};
constexpr int32_t kZoomIn = 4;
constexpr int32_t kZoomOut = 5;
constexpr int32_t kViewZoomInAt = 104;
constexpr int32_t kViewZoomOutAt = 105;
constexpr float kGlideStep = 6.0f;
constexpr int32_t kGlideNear = 6;
constexpr DWORD kGlidePauseMs = 20;
constexpr DWORD kRedrawPollMs = 30;
constexpr DWORD kRedrawWaitMs = 1000;
constexpr int32_t kScalerPixels = 50;
constexpr int32_t kCentred = 37;
constexpr int32_t kCentredTop = 33;
constexpr int32_t kRightAligned = 38;
constexpr int32_t kScalerTextDrop = 2;

PanelScale* Table() {
  PanelState* p = Panel();
  return p ? p->scale : nullptr;
}

float UnitsToMetres(float units) {
  PanelState* p = Panel();
  MapHandle map = Panel_CurrentMap();
  // Without a map or the conversion call the result is 0; Oprt_ScaleClassStep in turn reports a
  // width of 0 as no answer.
  if (!map || !p->api->Geo_MapUnitsToMetres) return 0;
  return p->api->Geo_MapUnitsToMetres(map, units);
}

float MetresToUnits(float metres) {
  PanelState* p = Panel();
  MapHandle map = Panel_CurrentMap();
  if (!map || !p->api->Geo_MetresToMapUnits) return 0;
  return p->api->Geo_MetresToMapUnits(map, metres);
}

int32_t ViewWidthPixels() {
  PanelState* p = Panel();
  const RECT& r = p->core->view->fitRect;
  int32_t width = r.right - r.left;
  // An empty fit rectangle gives no width, so the back buffer's width stands in.
  if (width < 1) width = p->core->draw->backWidth;  // the map window's width
  return width;
}

std::atomic_ref<int32_t> AutoZoomWord() {
  return std::atomic_ref<int32_t>(Panel()->core->settings->autoZoom);
}

// Walks the cursor to the view's anchor in small steps and pans the map along, until both axes are
// within 6 pixels. It sleeps between steps, so the calling thread is held until the end. With
// glide off or a perspective set it does nothing.
void Glide(NavViewState* view, DisplayBlock* display) {
  PanelState* p = Panel();
  PanelScale* t = Table();
  OprtShared* s = p->shared;
  HWND window = Panel_MapWindow();
  while (t->glide >= 1 && view->perspectiveValue == 0) {
    const float dx = static_cast<float>(view->anchor.x - display->cursorScreen.x);
    const float dy = static_cast<float>(view->anchor.y - display->cursorScreen.y);
    const float larger = std::fmax(std::fabs(dx), std::fabs(dy));
    // The longer axis moves 6 pixels and the other in proportion: 120 by 30 gives 6 and 1.5, which
    // the casts below cut to 1.
    float sx = larger > 0 ? dx / larger * kGlideStep : 0;
    float sy = larger > 0 ? dy / larger * kGlideStep : 0;
    if (std::fabs(dx) <= kGlideNear) sx = 0;
    if (std::fabs(dy) <= kGlideNear) sy = 0;
    if (std::fabs(sx) < 1 && std::fabs(sy) < 1) {
      // Waits for the redraw flag to clear before the caller changes the centre, but gives up
      // after about a second so that a stuck redraw cannot hang the panel.
      for (DWORD waited = 0; waited < kRedrawWaitMs &&
                             std::atomic_ref<int32_t>(view->redrawFlag).load() != 0;
           waited += kRedrawPollMs)
        Sleep(kRedrawPollMs);
      return;
    }
    display->cursorScreen.x += static_cast<int32_t>(sx);
    display->cursorScreen.y += static_cast<int32_t>(sy);
    if (p->api->Api_PanView && view->mainView) {
      HDC dc = window ? GetDC(window) : nullptr;
      p->api->Api_PanView(dc, view->mainView, static_cast<int32_t>(sx), static_cast<int32_t>(sy),
                          s->drawMapCallback, s->paintOverlayCallback, s->callbackPair, 1);
      // GetDC is skipped without a map window, and a DC that was obtained must be released in each
      // round.
      if (dc) ReleaseDC(window, dc);
    }
    Sleep(kGlidePauseMs);
  }
}

}  // namespace

void Oprt_InitScaleClasses(PanelScale* table) {
  // Class zoom starts switched off, so Oprt_NearestScaleClass answers -1 until classZoom is set.
  table->classZoom = 0;
  table->glide = 1;
  table->classCount = kScaleClasses;
  for (int32_t i = 0; i < kScaleClasses; ++i) table->classMetres[i] = kClassMetres[i];
}

void Oprt_SetScaleBarLength(int32_t pixels) {
  if (PanelScale* t = Table()) t->barLength = pixels;
}

void Oprt_StoreScale(double scale) {
  if (PanelScale* t = Table()) t->scale = scale;
}

int32_t Oprt_NearestScaleClass(const PanelScale* table) {
  if (!table || table->classZoom < 1 || table->classCount < 1 || table->barLength < 1) return -1;
  const float covered = UnitsToMetres(static_cast<float>(table->barLength * table->scale));
  int32_t best = -1;
  float bestDiff = 0;
  // The stored count is capped at the array size, so a larger value cannot run past the table.
  const int32_t count = table->classCount < kScaleClasses ? table->classCount : kScaleClasses;
  for (int32_t i = 0; i < count; ++i) {
    const float diff = std::fabs(static_cast<float>(table->classMetres[i]) - covered);
    // The strict comparison lets the smaller class win a tie: 150 m is 50 from both 100 and 200,
    // and 100 is kept.
    if (best < 0 || diff < bestDiff) {
      best = i;
      bestDiff = diff;
    }
  }
  return best;
}

int32_t Oprt_ScaleClassStep(const PanelScale* table, int32_t step) {
  const int32_t k = Oprt_NearestScaleClass(table);
  if (k < 0 || table->barLength < 1) return 0;
  const int32_t count = table->classCount < kScaleClasses ? table->classCount : kScaleClasses;
  int32_t next = k;
  // At either end of the table the step stays on the current class.
  if (step == kZoomIn && k > 0) next = k - 1;
  if (step == kZoomOut && k < count - 1) next = k + 1;
  // Whole bar lengths across the view times the class: 800 pixels with a bar of 120 give 6, so
  // class 500 asks for 3000 metres.
  const float metres =
      static_cast<float>(table->classMetres[next]) * static_cast<float>(ViewWidthPixels() / table->barLength);
  const float units = MetresToUnits(metres);
  // The upper limit keeps the conversion within int32_t.
  return units > 0 && units < 2.0e9f ? static_cast<int32_t>(units) : 0;
}

int32_t Oprt_FormatScaleClass(double s, int32_t pixels, char* text, size_t textSize, char* unit,
                              size_t unitSize) {
  float km = UnitsToMetres(static_cast<float>(pixels * s * 0.001));
  const int32_t k = Oprt_NearestScaleClass(Table());
  // A nearby class replaces the measured distance, so the bar shows a round figure.
  if (k >= 0) km = static_cast<float>(Table()->classMetres[k]) * 0.001f;
  if (km > 9.0f) {
    std::snprintf(text, textSize, "%d", static_cast<int32_t>(std::floor(km + 0.5f)));
  } else if (km >= 1.0f) {
    std::snprintf(text, textSize, "%d.%d", static_cast<int32_t>(km),
                  static_cast<int32_t>(km * 10.0f) % 10);
  } else {
    // The lower bound of 0.01 km makes "10" the smallest text.
    std::snprintf(text, textSize, "%d0", static_cast<int32_t>(std::fmax(km, 0.01f) * 100.0f));
  }
  std::snprintf(unit, unitSize, "%s", km >= 1.0f ? "km" : "m");
  return 1;
}

void Oprt_FormatScaler(float km, char* text, size_t size) {
  if (km > 5.0f)
    std::snprintf(text, size, "%dkm", static_cast<int32_t>(std::floor(km + 0.5f)));
  else if (km >= 1.0f)
    std::snprintf(text, size, "%d.%dkm", static_cast<int32_t>(km),
                  static_cast<int32_t>(km * 10.0f) % 10);
  else
    std::snprintf(text, size, "%d0m", static_cast<int32_t>(km * 100.0f));
}

int32_t Oprt_DrawScaleBar(HDC dc, double scale) {
  PanelState* p = Panel();
  if (!p || !p->main) return 0;
  PanelBars* b = &p->main->bars;
  OprtBar* bar = Bars_Role(BAR_SCALE);
  if (!bar) return 0;
  // The scaler bar takes its own path: its text carries the unit within it and it is drawn without
  // the image check the other bars need.
  if (bar == &b->scaler) {
    // The kilometres kScalerPixels cover: metres of the map units / 1000.
    const float km = UnitsToMetres(static_cast<float>(scale * kScalerPixels * 0.001));
    Oprt_FormatScaler(km, bar->text, sizeof bar->text);
    bar->textRect = bar->rect;
    bar->textRect.top += kScalerTextDrop;
    bar->format = kCentredTop;
    Oprt_DrawImageRecord(dc, 0, bar);
    // The satellite count in the lower-left quarter.
    if (OprtBar* gps = Bars_Role(BAR_GPS)) {
      RECT quarter{bar->rect.left, (bar->rect.top + bar->rect.bottom) / 2,
                   (bar->rect.left + bar->rect.right) / 2, bar->rect.bottom};
      Oprt_DrawText(dc, nullptr, gps->text, &quarter, kCentred, bar->textSize, 0);
    }
    return 1;
  }
  if (!Image_Usable(bar->image, bar->bitmap)) return 0;
  char unit[8];
  Oprt_FormatScaleClass(scale, bar->rect.right - bar->rect.left, bar->text, sizeof bar->text,
                        unit, sizeof unit);
  bar->format = kCentred;
  Oprt_DrawImageRecord(dc, 0, bar);
  // The unit is a separate text here and appears only if the bar has a font.
  if (bar->font) Oprt_DrawText(dc, bar->font, unit, &bar->textRect, kRightAligned, 0, 0);
  return 1;
}

void Oprt_SetZoom(double factor, intptr_t, intptr_t) {
  PanelState* p = Panel();
  if (!p || !p->core) return;
  NavViewState* view = p->core->view;
  const float metres = static_cast<float>(ViewWidthPixels() * factor);
  // Both widths describe the same view and have to change together, before the redraw is
  // requested.
  view->visibleWidthUnits = metres;
  view->visibleWidthDeg = metres * (1.0f / kWidthMetresPerDegree);
  Panel_SetRedraw();
  Panel_InvalidateMap();
}

void Oprt_ZoomStep(int32_t step) {
  PanelState* p = Panel();
  if (!p || !p->core) return;
  NavViewState* view = p->core->view;
  DisplayBlock* display = p->core->display;
  const bool simulating = Panel_Simulation() != 0;
  const bool cursorAway = display->cursorScreen.x != view->anchor.x ||
                          display->cursorScreen.y != view->anchor.y;
  if (!simulating && !Oprt_MapPageShown() && cursorAway && view->mainView) {
    // The place under the cursor is read before Glide, which pans the view and moves cursorScreen.
    // Starting from the present centre keeps it unchanged if a conversion call is absent.
    float lon = view->centreLon, lat = view->centreLat, x = view->centreX, y = view->centreY;
    const POINT at = display->cursorScreen;
    if (p->api->MapView_ScreenToLonLat) p->api->MapView_ScreenToLonLat(view->mainView, at.x, at.y, &lon, &lat);
    if (p->api->MapView_ScreenToMapPt) p->api->MapView_ScreenToMapPt(view->mainView, at.x, at.y, &x, &y);
    Glide(view, display);
    view->centreLon = lon;
    view->centreLat = lat;
    view->centreX = x;
    view->centreY = y;
  }
  const bool follows = std::atomic_ref<int32_t>(p->core->settings->followFlag).load() != 0;
  if (!simulating || !follows) {
    Panel_ViewCommand(step == kZoomIn ? kViewZoomInAt : kViewZoomOutAt, 1,
                      Oprt_ScaleClassStep(p->scale, step), 0);
  } else {
    // While a simulation is followed the width is scaled directly instead of by class: 900 becomes
    // about 600 going in or 1350 going out, and the two factors cancel each other.
    view->visibleWidthUnits *= step == kZoomIn ? 2.0f / 3.0f : 1.5f;
  }
  // Comes after the centre is final, so that the cursor's screen place and its coordinates agree;
  // it also closes the few pixels Glide leaves.
  display->cursorScreen = view->anchor;
  display->cursorLon = view->centreLon;
  display->cursorLat = view->centreLat;
  // A manual step ends automatic zoom, and Oprt_AutoZoomTick then starts counting afresh.
  AutoZoomWord().store(0);
}

void Oprt_AutoZoomTick() {
  PanelState* p = Panel();
  if (!p || !p->core) return;
  OprtShared* s = p->shared;
  const int32_t wait = p->core->settings->autoZoomWait;
  if (wait < 1) {
    AutoZoomWord().store(0);
    return;
  }
  if (!Oprt_MapPageShown()) {
    AutoZoomWord().store(0);
    s->autoZoomCounter = 0;
    return;
  }
  if (AutoZoomWord().load() == 0) {
    if (s->autoZoomCounter < 0) s->autoZoomCounter = 0;
    // With a wait of 5 the sixth tick switches automatic zoom on.
    if (++s->autoZoomCounter > wait) {
      AutoZoomWord().store(1);
      s->autoZoomCounter = -1;
    }
  } else {
    // The value -1 marks it as running, so the next count starts from 0.
    s->autoZoomCounter = -1;
  }
}
