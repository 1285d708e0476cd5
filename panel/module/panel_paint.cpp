/*
 * Paints the panel over the map, one frame per call of Oprt_Paint. A frame first settles the page
 * and the state of the bars, then draws from back to front: route markers, horizon, cursor, bars,
 * next turn and buttons. Oprt_RedrawButtons paints the common page and then the shown page, and it
 * also keeps the image memory and the key focus in order. Drawing is not free of side effects: it
 * writes bar texts, button rectangles, the focused button and sometimes the page. The frame
 * counter in the shared record drives the animated markers.
 */
#include "panel/module/panel_paint.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "kit/bitmap_file.h"
#include "kit/busy.h"
#include "panel/base/panel.h"
#include "panel/base/panel_main.h"
#include "panel/base/road_list.h"
#include "panel/base/skin_file.h"
#include "panel/base/skin_name.h"
#include "panel/commands/dispatcher.h"
#include "panel/draw/button_image.h"
#include "panel/draw/dc_compose.h"
#include "panel/draw/named_bar.h"
#include "panel/draw/scrolled_image.h"
#include "panel/draw/text.h"
#include "panel/indicators/bar_set.h"
#include "panel/indicators/center_cursor.h"
#include "panel/indicators/clock.h"
#include "panel/indicators/horizon.h"
#include "panel/indicators/info_buttons.h"
#include "panel/indicators/needle.h"
#include "panel/indicators/next_turn.h"
#include "panel/indicators/night.h"
#include "panel/indicators/scale_zoom.h"
#include "panel/indicators/volume_power.h"
#include "panel/pages/page_change.h"
#include "panel/pages/page_table.h"
#include "panel/view/car_point.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kFrameWrap = 100000;
constexpr int32_t kCentred = 37;
constexpr int32_t kRightAligned = 38;
constexpr int32_t kStatusTextWidth = 400;
constexpr int32_t kNameBytes = 256;
constexpr float kKmPerMile = 1.609344f;
constexpr int32_t kImperial = 1;
// These pages keep their images when another page is shown; Oprt_RedrawButtons frees those of the
// rest.
constexpr int32_t kShownPagesKept[] = {kOprtCommonPage, kOprtRoadsPage, kOprtCursorPage};

PanelMain* Main() {
  PanelState* p = Panel();
  return p ? p->main : nullptr;
}

void Blit(HDC dc, int32_t dx, int32_t dy, int32_t w, int32_t h, const kit::DibHeader* image,
          HBITMAP bitmap, int32_t sx, int32_t sy, int32_t blend) {
  Panel_BlitImage(dc, dx, dy, w, h, image, bitmap, sx, sy, blend);
}

}  // namespace

// Decides whether the status bar is painted and takes taps. Rule 0 shows it at all times. Rule 1
// needs a route, a maneuver no farther away than its first spoken distance, and a second name to
// show; any other rule hides it.
bool Oprt_StatusBarShown() {
  PanelState* p = Panel();
  switch (p->shared->statBarRule) {
    case 0:
      return true;
    case 1: {
      if (!Panel_RouteExists() || !p->core) return false;
      const ManeuverEntry& m = p->core->maneuvers[0];
      if (m.maneuverDistance > m.spokenDistances[0]) return false;
      char first[kNameBytes] = {}, second[kNameBytes] = {};
      if (p->api->Api_GetNamePair) p->api->Api_GetNamePair(p->base->engine, first, second);
      return second[0] != '\0';
    }
    default:
      return false;
  }
}

namespace {

// Fills a bar with one name of the engine's pair and draws it. The buffers start empty, so without
// the API function the bar gets an empty text. A bar without a usable image gives -1 before
// anything is changed.
int32_t DrawNameBar(HDC dc, OprtBar* bar, bool second) {
  PanelState* p = Panel();
  if (!bar || !Image_Usable(bar->image, bar->bitmap)) return -1;
  if (bar->value < kStatusTextWidth) bar->value = kStatusTextWidth;
  char first[kNameBytes] = {}, next[kNameBytes] = {};
  if (p->api->Api_GetNamePair) p->api->Api_GetNamePair(p->base->engine, first, next);
  Text_Copy(bar->text, sizeof bar->text, second ? next : first);
  bar->format = kCentred;
  return Oprt_DrawImageRecord(dc, 0, bar);
}

}  // namespace

// Draws a button whose image is a row of equal frames. -1 tells Oprt_DrawButton to draw the image
// in the ordinary way; 1 means the button is dealt with, even when nothing was painted.
int32_t Oprt_DrawStripButton(HDC dc, OprtButton* b, const kit::DibHeader* image, HBITMAP bitmap,
                             int32_t blend) {
  PanelState* p = Panel();
  const char* c = b->command;
  const bool gps = std::strncmp(c, "GpsStat_B_", 10) == 0;
  const bool north = std::strncmp(c, "NorthP_A", 8) == 0;
  // This kind shows its image only while there is no valid fix: with a fix it reports 1 and paints
  // nothing, without one it leaves the drawing to the caller.
  if (gps && c[10] == 'V') {
    if (Panel_FixValid()) return 1;
    return -1;
  }
  if (!(gps && c[10] == 'A') && !north) return -1;
  if (!Image_Usable(image, bitmap)) return 1;
  const char* tail = gps ? c + 11 : c + 8;
  int32_t frameWidth = b->rect.right - b->rect.left;
  // A number in the command sets the frame width, so "NorthP_A_24" has frames of 24 pixels.
  // Without one a frame is as wide as the button.
  if (tail[0] == '_' && tail[1] >= '0' && tail[1] <= '9') frameWidth = std::atoi(tail + 1);
  if (frameWidth < 1) return 1;
  const int32_t count = kit::Bitmap_Width(image) / frameWidth;
  if (count < 1) return 1;
  int32_t frame = 0;
  if (gps) {
    // The satellite count picks the frame and is held inside the strip: 12 satellites on a strip
    // of 5 frames show frame 4.
    frame = p->core ? p->core->gps->satellitesUsed : 0;
    if (frame < 0) frame = 0;
    if (frame > count - 1) frame = count - 1;
  } else if (p->core && p->core->view->headingUp) {
    int32_t g = count - 1;
    if (g < 1) g = 1;
    const int32_t degrees = static_cast<int32_t>(p->core->gps->course * 57.29578f);
    // Frame 0 is for a map that is not heading up; the others share the circle, turning against
    // the course. With 37 frames g is 36 and half a step is 5 degrees. A course of 90 gives (5 -
    // 90 + 360) * 36 / 360 + 1 = 28. A course of 0 gives 37, one past the end, which wraps to
    // frame 1.
    frame = ((360 / g) / 2 - degrees + 360) * g / 360 + 1;
    if (frame >= count) frame = 1;
    if (frame < 0) frame = 0;
  }
  // The width is written back to the button, so Oprt_HitTest takes the same area as the frame
  // painted here.
  b->rect.right = b->rect.left + frameWidth;
  Blit(dc, b->rect.left, b->rect.top, frameWidth, b->rect.bottom - b->rect.top, image, bitmap,
       frame * frameWidth, 0, blend);
  return 1;
}

// Draws a scale button: part of the pressed image as a gauge, then the scale as text. It returns 0
// for other commands, so Oprt_DrawButton can call it for each button it gets this far with.
int32_t Oprt_DrawScaleGrade(HDC dc, const OprtButton* b) {
  PanelState* p = Panel();
  const char* c = b->command;
  if (std::strncmp(c, "ScaleGrade", 10) != 0) return 0;
  const bool second = std::strncmp(c + 10, "_2", 2) == 0;
  const char* fontChar = c + (second ? 12 : 10);
  PanelScale* table = p->scale;
  const int32_t k = Oprt_NearestScaleClass(table);
  const int32_t n = table ? table->classCount : 0;
  const int32_t w = b->rect.right - b->rect.left, h = b->rect.bottom - b->rect.top;
  if (k >= 0 && n > 0 && Image_Usable(b->pressedImage, b->pressedBitmap)) {
    if (w >= h) {
      // The "_2" form fills from the other end of the class range. With 10 classes, class 3 and a
      // width of 200, the plain form fills 200 * 3 / 10 = 60 pixels and the second 200 * 6 / 10 =
      // 120. In a button taller than wide the two formulas change places.
      const int32_t fill = second ? w * (n - k - 1) / n : w * k / n;
      Blit(dc, b->rect.left, b->rect.top, fill, h, b->pressedImage, b->pressedBitmap, 0, 0,
           Oprt_BlendMode(b->blend));
    } else {
      const int32_t fill = second ? h * k / n : h * (n - k - 1) / n;
      Blit(dc, b->rect.left, b->rect.top, w, fill, b->pressedImage, b->pressedBitmap, 0, 0,
           Oprt_BlendMode(b->blend));
    }
  }
  int32_t font = -1;
  // One character picks the font slot: '3' gives 3, 'A' gives 10 and 'Y' gives 34. Any other
  // leaves -1, and then no text is drawn.
  if (*fontChar >= '0' && *fontChar <= '8') font = *fontChar - '0';
  if (*fontChar >= 'A' && *fontChar <= 'Y') font = 10 + (*fontChar - 'A');
  int32_t l, t, r, bo;
  // The four numbers are offsets from the button's left top corner, the right and bottom ones too.
  // "ScaleGradeB_R4_2_60_20" uses font 11 in an area from (4, 2) to (60, 20) inside the button.
  // All four must be present.
  if (font >= 0 && std::sscanf(fontChar + 1, "_R%d_%d_%d_%d", &l, &t, &r, &bo) == 4 &&
      p->shared->glyphFonts[font] && table) {
    char text[16], unit[8];
    Oprt_FormatScaleClass(table->scale, table->barLength, text, sizeof text, unit, sizeof unit);
    const RECT area{b->rect.left + l, b->rect.top + t, b->rect.left + r, b->rect.top + bo};
    Oprt_DrawText(dc, p->shared->glyphFonts[font], text, &area, kCentred, 0, 0);
    Oprt_DrawText(dc, p->shared->glyphFonts[font], unit, &area, kRightAligned, 0, 0);
  }
  return 1;
}

namespace {

// A button of the road list shows the name of its road, right of the
// button's icon square.
void DrawRoadName(HDC dc, int32_t page, int32_t button, const OprtButton& b) {
  PanelState* p = Panel();
  const PanelRoad* road = RoadList_Road(p->roads, RoadList_Number(b.command));
  if (!road || !road->name[0]) return;
  const OprtPage* record = Panel_Page(page);
  const bool focused = page == p->shared->currentPage && button == p->shared->focusedButton;
  const int32_t height = b.rect.bottom - b.rect.top;
  // The icon square is as wide as the button is high. A button of 200 by 40 at the origin leaves
  // the name x from 34 to 196 and y from 2 to 36.
  const RECT area{b.rect.left + height - 6, b.rect.top + 2, b.rect.right - 4, b.rect.bottom - 4};
  Oprt_DrawText(dc, nullptr, road->name, &area, kCentred, record->captionSize,
                focused ? record->focusCaptionColour : record->captionColour);
}

}  // namespace

// Draws one button and returns its index, or -1 when there is no such button or no image was
// selected. The self-drawing kinds return early, so the scale gauge, focus frame and road name
// below are not added to them here.
int32_t Oprt_DrawButton(HDC dc, int32_t page, int32_t button) {
  PanelState* p = Panel();
  OprtButton* b = Panel_Button(page, button);
  if (!p || !b) return -1;
  const int32_t blend = Oprt_BlendMode(b->blend);
  const kit::DibHeader* image = nullptr;
  HBITMAP bitmap = nullptr;
  RECT rect;
  if (Oprt_SelectButtonImage(page, button, b, &image, &bitmap, &rect) < 0) return -1;
  // Buttons that draw themselves: clock, information and plug-in texts.
  if (Oprt_DrawDateTimeButton(dc, page, button) >= 0 ||
      Oprt_DrawInfoButton(dc, page, button, image, bitmap, &rect) >= 0 ||
      Oprt_DrawBusTextButton(dc, page, button, image, bitmap, &rect) >= 0)
    return button;
  if (Oprt_DrawStripButton(dc, b, image, bitmap, blend) < 0) {
    OprtShared* s = p->shared;
    // While the shared press record holds this button's pressed bitmap, that picture replaces the
    // selected one. The null test keeps a button without a pressed bitmap from matching an empty
    // record.
    if (s->pressBitmap && s->pressBitmap == b->pressedBitmap) {
      image = s->pressImage;
      bitmap = s->pressBitmap;
    }
    Oprt_DrawScrolledImage(dc, &rect, b->scrollMode, b->scrollSpeed, image, bitmap, blend);
  }
  Oprt_DrawScaleGrade(dc, b);
  Oprt_DrawFocusFrame(dc, page, button);
  DrawRoadName(dc, page, button, *b);
  return button;
}

// Draws the live buttons in index order, then the page's levels. The result tells
// Oprt_RedrawButtons whether the page has anything to show: 1 if so, -1 if not.
int32_t Oprt_DrawPage(HDC dc, int32_t page) {
  PanelState* p = Panel();
  OprtPage* record = Panel_Page(page);
  if (!p || !record) return -1;
  OprtShared* s = p->shared;
  bool drawn = false;
  for (int32_t j = 0; j < kOprtButtons; ++j) {
    OprtButton* b = &record->buttons[j];
    if (!b->command[0]) continue;
    // The hook is called with 1 before a button and with -1 after it. When it answers 2, the
    // button is skipped, gets no closing call and does not count as drawn.
    if (s->buttonDrawHook && s->buttonDrawHook(dc, 1, b) == 2) continue;
    if (b->enabled >= 0 &&
        (b->type > 0 || Image_Usable(b->disabledImage, b->disabledBitmap))) {
      drawn = true;
      // Types ending in 03, and type 3 itself, make the page count as drawn but are not painted
      // here.
      if (b->type % 100 != 3) Oprt_DrawButton(dc, page, j);
    }
    if (s->buttonDrawHook) s->buttonDrawHook(dc, -1, b);
  }
  Oprt_DrawPageLevels(dc, page);
  return drawn ? 1 : -1;
}

int32_t Oprt_RedrawButtons(HDC dc) {
  PanelState* p = Panel();
  if (!p || !p->pages) return 1;
  OprtShared* s = p->shared;
  Oprt_LoadPageImages(kOprtCommonPage);
  OprtPage* common = Panel_Page(kOprtCommonPage);
  // States are refreshed before the page is drawn, so the images chosen below match the current
  // state.
  for (int32_t j = 0; j < kOprtButtons; ++j)
    Oprt_RefreshState(common->buttons[j].command, &common->buttons[j], j);
  Oprt_DrawPage(dc, kOprtCommonPage);
  const int32_t shown = Oprt_ShownPage();
  for (int32_t page = 0; page < kOprtPages; ++page) {
    bool kept = page == shown;
    for (int32_t k : kShownPagesKept) kept = kept || page == k;
    if (!kept) Oprt_FreePageImages(page);
  }
  Oprt_LoadPageImages(shown);
  OprtPage* record = Panel_Page(shown);
  const OprtButton* focused = Panel_Button(shown, s->focusedButton);
  // The focus may rest only on an enabled button of type exactly 1 that has a command and is not
  // in the last slot. Otherwise it moves to the first button that qualifies by type, command and
  // state; if none does, it stays where it was.
  const bool usable = focused && s->focusedButton != kOprtButtons - 1 && focused->type == 1 &&
                      focused->command[0] && focused->enabled >= 0;
  if (!usable) {
    for (int32_t j = 0; j < kOprtButtons; ++j) {
      const OprtButton& b = record->buttons[j];
      if (b.type == 1 && b.command[0] && b.enabled >= 0) {
        s->focusedButton = j;
        break;
      }
    }
  }
  for (int32_t j = 0; j < kOprtButtons; ++j)
    Oprt_RefreshState(record->buttons[j].command, &record->buttons[j], j);
  // A page with nothing to show would leave the user without buttons, so the panel goes to page 1
  // and asks for a new frame. The map page is exempt and may be empty.
  if (Oprt_DrawPage(dc, shown) < 0 && shown != kOprtMapPage) {
    Oprt_GoToPage(1, s->focusedButton);
    Panel_InvalidateMap();
  }
  return 1;
}

// The cursor is drawn first so that buttons at the same place cover it.
int32_t Oprt_RedrawCursorAndButtons(HDC dc) {
  PanelState* p = Panel();
  if (p && p->shared->currentPage > 0) Oprt_DrawCursorAtPoint(dc);
  return Oprt_RedrawButtons(dc);
}

// The status bar shows the second name of the pair, the one Oprt_StatusBarShown tests for; the
// other bar shows the first.
int32_t Oprt_DrawStatBar(HDC dc) { return DrawNameBar(dc, &Main()->bars.status, true); }
int32_t Oprt_DrawStat2Bar(HDC dc) { return DrawNameBar(dc, &Main()->bars.status2, false); }

int32_t Oprt_DrawDistBar(HDC dc) {
  OprtBar* bar = Bars_Role(BAR_DISTANCE);
  return bar ? Oprt_DrawImageRecord(dc, 0, bar) : -1;
}

// Draws the north bar and the needle over it. It gives -1 only when the bar is hidden, the map
// page is not shown and there is no needle image.
int32_t Oprt_DrawNorthPointer(HDC dc) {
  PanelMain* main = Main();
  if (!main) return -1;
  OprtBar* bar = &main->bars.north;
  Oprt_RefreshState(bar->command, nullptr, 0);
  const bool needle = Image_Usable(main->bars.needle.image, main->bars.needle.bitmap);
  if (!Oprt_BarVisible(bar) && !Oprt_MapPageShown() && !needle) return -1;
  Oprt_DrawImageRecord(dc, 0, bar);
  if (needle) Oprt_DrawNeedle(dc);
  return 1;
}

int32_t Oprt_DrawSpeedBars(HDC dc) {
  PanelState* p = Panel();
  PanelMain* main = Main();
  if (!p || !main || !p->core) return -1;
  PanelBars* b = &main->bars;
  const bool imperial = p->core->view->unitMode == kImperial;
  OprtBar* alert = nullptr;
  bool withText = false;
  // The alert kind picks the picture. Kinds 1 and 101 have a metric and an imperial version and
  // carry the limit as text; 102 and 201 are pictures alone.
  switch (p->shared->alertKind) {
    case 1:
      alert = &b->speed[imperial ? 3 : 2];
      withText = true;
      break;
    case 101:
      alert = &b->speed[imperial ? 5 : 4];
      withText = true;
      break;
    case 102:
      alert = &b->speed[6];
      break;
    case 201:
      alert = &b->speed[7];
      break;
    default:
      break;
  }
  if (alert && Image_Usable(alert->image, alert->bitmap)) {
    // Cleared on each frame, so a number from an earlier alert cannot stay on the bar.
    alert->text[0] = '\0';
    if (withText) {
      const int32_t limit = p->shared->alertLimit;
      // Miles are cut, not rounded: a limit of 100 divided by 1.609344 is 62.1 and shows as 62.
      // The current speed below is converted in the same way.
      std::snprintf(alert->text, sizeof alert->text, "%d",
                    imperial ? static_cast<int32_t>(static_cast<float>(limit) / kKmPerMile) : limit);
    }
    alert->format = kCentred;
    Oprt_DrawImageRecord(dc, 0, alert);
  }
  OprtBar* current = &b->speed[imperial ? 1 : 0];
  const int32_t speed = p->core->gps->speed;
  std::snprintf(current->text, sizeof current->text, "%d",
                imperial ? static_cast<int32_t>(static_cast<float>(speed) / kKmPerMile) : speed);
  current->format = kCentred;
  Oprt_DrawImageRecord(dc, 0, current);
  return 1;
}

void Oprt_LoadRouteMarkers() {
  PanelState* p = Panel();
  if (!p) return;
  OprtShared* s = p->shared;
  auto load = [](const char* name, OprtMarker* m) {
    int32_t width = 0;
    Skin_LoadImage(name, &m->image, &m->bitmap, &width, &m->height);
  };
  load("P_StartEnd_S", &s->startMarker);
  load("P_StartEnd_D", &s->destinationMarker);
  for (int32_t i = 0; i < kOprtStopMarkers; ++i) {
    char name[32];
    // Stop names count from 1, so slot 0 loads "P_StartEnd_M1".
    Skin_Format(name, sizeof name, "%s%d", "P_StartEnd_M", i + 1);
    load(name, &s->stopMarkers[i]);
  }
  // Without a destination marker the single flag image goes into the route record instead, and
  // Oprt_DrawRouteMarkers then draws nothing.
  if (!Image_Usable(s->destinationMarker.image, s->destinationMarker.bitmap) && p->core) {
    RouteRecord* r = p->core->route;
    Skin_LoadImage("P_StartEnd", &r->flagDib, &r->flagBitmap, nullptr, nullptr);
  }
}

void Oprt_FreeRouteMarkers() {
  PanelState* p = Panel();
  if (!p) return;
  OprtShared* s = p->shared;
  Skin_FreeImage(&s->startMarker.image, &s->startMarker.bitmap);
  Skin_FreeImage(&s->destinationMarker.image, &s->destinationMarker.bitmap);
  for (OprtMarker& m : s->stopMarkers) Skin_FreeImage(&m.image, &m.bitmap);
}

namespace {

void DrawMarker(HDC dc, const OprtMarker& m, int32_t x, int32_t y) {
  if (!Image_Usable(m.image, m.bitmap)) return;
  const int32_t width = kit::Bitmap_Width(m.image);
  // A marker image is a row of square frames. One of 128 by 32 has side 32 and 4 frames, so frame
  // counter 6 shows frame 2, taken from x 64. An image narrower than it is high is a single frame.
  const int32_t side = m.height < width ? m.height : width;
  if (side < 1) return;
  const int32_t frames = width / side;
  const int32_t frame = frames > 0 ? Panel()->shared->frameCounter % frames : 0;
  Blit(dc, x - side / 2, y - m.height / 2, side, m.height, m.image, m.bitmap, frame * side, 0, 1);
}

}  // namespace

void Oprt_DrawRouteMarkers(HDC dc) {
  PanelState* p = Panel();
  if (!p || !p->core) return;
  OprtShared* s = p->shared;
  if (!Image_Usable(s->destinationMarker.image, s->destinationMarker.bitmap)) return;
  const RouteRecord* r = p->core->route;
  MapView* view = Panel_MainView();
  if (!view || !p->api->MapView_MapToScreenPt) return;
  const int32_t legs = r->legCount < kRouteLegs ? r->legCount : kRouteLegs;
  auto at = [&](int32_t point, const OprtMarker& m) {
    if (point < 0 || point >= kRoutePoints) return;
    int32_t x = 0, y = 0;
    p->api->MapView_MapToScreenPt(view, &x, &y, r->routePointsMap[point].x, r->routePointsMap[point].y);
    DrawMarker(dc, m, x, y);
  };
  // A leg brings the marker of its start, and the last leg the destination too. With three legs,
  // point 0 gets the start marker, points 1 and 2 the first two stop markers and point 3 the
  // destination. A leg with fewer than two points adds none of its markers.
  for (int32_t i = 0; i < legs; ++i) {
    if (r->legs[i].pointCount <= 1) continue;
    if (i == 0) at(0, s->startMarker);
    if (i == legs - 1) at(i + 1, s->destinationMarker);
    if (i >= 1 && i <= kOprtStopMarkers) at(i, s->stopMarkers[i - 1]);
  }
}

int32_t Oprt_Paint(HDC dc, double scale) {
  PanelState* p = Panel();
  if (!p) return 1;
  OprtShared* s = p->shared;
  if (++s->frameCounter > kFrameWrap) s->frameCounter = 1;
  // The handler gets the address of scale, so a value it writes is the one stored and drawn below.
  Panel_Event(OPRTEV_PAINT_BEGIN, reinterpret_cast<intptr_t>(dc), reinterpret_cast<intptr_t>(&scale));
  PanelMain* main = p->main;
  // If a frame is already being painted, this call draws nothing, but both paint events are still
  // sent.
  if (kit::Busy_TryEnter(&main->painting)) {
    std::atomic_ref<DWORD>(main->paintingThread).store(GetCurrentThreadId());
    // A pending page change is applied before any drawing, so bars and buttons work from the new
    // page.
    Oprt_ApplyPendingPage();
    Oprt_DrawRouteMarkers(dc);
    Oprt_CheckPage();
    Oprt_StoreScale(scale);
    Oprt_NightCheck();
    Oprt_UpdateBars();
    Oprt_DrawHorizon(dc);
    if (s->currentPage > 0) Oprt_DrawCursorAtPoint(dc);
    for (int32_t role = 0; role < main->barCount && role < kBarRoles; ++role) {
      OprtBar* bar = main->barList[role];
      if (main->barFlags[role] < 0 || !Oprt_BarVisible(bar)) continue;
      switch (role) {
        case BAR_STATUS:
          if (Oprt_StatusBarShown()) Oprt_DrawStatBar(dc);
          break;
        case BAR_STATUS2:
          Oprt_DrawStat2Bar(dc);
          break;
        case BAR_SPEED:
          Oprt_DrawSpeedBars(dc);
          break;
        case BAR_NORTH:
          Oprt_DrawNorthPointer(dc);
          break;
        case BAR_SCALE:
          Oprt_DrawScaleBar(dc, scale);
          break;
        default:
          Oprt_DrawImageRecord(dc, 0, bar);
      }
    }
    Oprt_DrawNextTurn(dc);
    // Buttons come after the bars and the turn and so lie on top of them, in line with Oprt_OnTap,
    // which asks the buttons first.
    Oprt_RedrawButtons(dc);
    Oprt_UpdateCarPoint();
    // The thread id is cleared before the flag is released; the other way round, it could wipe the
    // id of a painter that had just entered.
    std::atomic_ref<DWORD>(main->paintingThread).store(0);
    kit::Busy_Leave(&main->painting);
  }
  Panel_Event(OPRTEV_PAINT_END, reinterpret_cast<intptr_t>(dc), reinterpret_cast<intptr_t>(&scale));
  return 1;
}
