/*
 * Routes taps and keys to whichever panel element takes them first, and keeps the map cursor's
 * point with the names under it. A tap tries buttons, bars, the turn icon and the cursor's
 * surroundings before a map command of the shown page; a key goes through a similar chain that
 * ends in panning. PanelMain::panKey links a pan's key down to its key up, and g_lookingUp bars a
 * nested name look-up.
 */
#include "panel/panel_input.h"

#include <cstring>

#include "kit/list_ctl.h"
#include "kit/obj_id.h"
#include "panel/auto_press.h"
#include "panel/bar_set.h"
#include "panel/center_cursor.h"
#include "panel/dispatcher.h"
#include "panel/focus.h"
#include "panel/hit_test.h"
#include "panel/indicators.h"
#include "panel/next_turn.h"
#include "panel/page_change.h"
#include "panel/page_table.h"
#include "panel/panel.h"
#include "panel/panel_cursor.h"
#include "panel/panel_main.h"
#include "panel/skin_name.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kCursorReach = 20;  // pixels either way
constexpr char kOnClickMap[] = "OnClickMap";
constexpr int32_t kPanStart = 1;
constexpr int32_t kPanEnd = 2;
constexpr int32_t kPoiPicks = 3;
constexpr int32_t kNamesMax = 5;
constexpr int32_t kNameBytes = 128;
constexpr int32_t kLookupDone = 32;

int32_t g_lookingUp = 0;

// Gives the view command for an arrow key; 0 doubles as the answer for other keys, so callers use
// the result as a test too.
int32_t PanCommand(int32_t key) {
  switch (key) {
    case kKeyLeft:
      return 6;
    case kKeyUp:
      return 8;
    case kKeyRight:
      return 7;
    case kKeyDown:
      return 9;
    default:
      return 0;
  }
}

}  // namespace

void Oprt_UserActivity() {
  Oprt_ResetAutoPress();
  if (PanelState* p = Panel(); p && p->indicators) p->indicators->power.window.closeCountdown = 0;
}

int32_t Oprt_OnTap(int32_t, int32_t x, int32_t y) {
  PanelState* p = Panel();
  if (!p) return 0;
  OprtShared* s = p->shared;
  if (Oprt_TapButtons(x, y)) return 1;
  const POINT point{x, y};
  if (Oprt_BarAt(&point, nullptr)) return 1;
  if (Oprt_TurnIconTap(x, y)) return 1;
  const int32_t current = s->currentPage;
  if (current > 0 && current != kOprtCursorPage && Panel_Simulation() == 0 && p->core &&
      p->cursor && p->cursor->dbClickPage != kOprtCursorPage &&
      Oprt_FirstButton(kOprtCursorPage) >= 0) {
    const POINT at = p->core->display->cursorScreen;
    const int32_t dx = x - at.x, dy = y - at.y;
    // The reach is a square with open edges: an offset of 19 pixels on both axes hits, 20 on
    // either misses.
    if (dx > -kCursorReach && dx < kCursorReach && dy > -kCursorReach && dy < kCursorReach) {
      p->cursor->returnPage = current;
      Oprt_GoToPage(kOprtCursorPage, s->focusedButton);
      return 1;
    }
  }
  if (OprtPage* page = Panel_Page(Oprt_ShownPage())) {
    for (OprtButton& b : page->buttons) {
      // Matches by prefix: the text after the first 10 characters is the command dispatched, and
      // the first such button ends the loop. The tap still counts as not taken.
      if (std::strncmp(b.command, kOnClickMap, sizeof kOnClickMap - 1) != 0) continue;
      char rest[kOprtCommandSize];
      Text_Copy(rest, sizeof rest, b.command + sizeof kOnClickMap - 1);
      Oprt_Dispatch(rest, &b);
      break;
    }
  }
  return 0;
}

int32_t Oprt_OnKey(const kit::MsgRecord* message) {
  PanelState* p = Panel();
  if (!p || !message) return 0;
  PanelMain* main = p->main;
  const int32_t key = static_cast<int32_t>(message->wParam);
  if (message->message == WM_KEYDOWN) {
    if (p->core && p->core->guidePanel->shown) {
      // Closing the guide panel does not use up the key; it goes on to the chain below.
      p->core->guidePanel->userWanted = 0;
      if (p->api->Api_ShowGuidePanel) p->api->Api_ShowGuidePanel(p->base->nav, 0);
    }
    // Short-circuiting stops at the first taker, so panning gets an arrow key only when no button,
    // bar, turn icon or cursor wanted it.
    bool taken = key != 0 && Oprt_ButtonKey(message);
    taken = taken || Oprt_BarAt(nullptr, &key);
    taken = taken || Oprt_TurnIconKey(key) || Oprt_CursorKey(key);
    if (taken) {
      Oprt_UserActivity();
    } else if (PanCommand(key)) {
      Panel_ViewCommand(PanCommand(key), kPanStart, 0, 0);
      if (main) main->panKey = key;
      Oprt_UserActivity();
    }
    return 0;
  }
  // A key up counts only after a pan was recorded: Left down sends command 6 with 1, its release
  // sends 6 with 2. An arrow press that a button took starts no pan, so with panKey at 0 its
  // release sends nothing.
  if (message->message == WM_KEYUP && main && main->panKey) {
    main->panKey = 0;
    if (PanCommand(key)) {
      Panel_ViewCommand(PanCommand(key), kPanEnd, 0, 0);
      if (Oprt_MapPageShown() && Panel_Simulation() == 0)
        Oprt_GoToPage(1, p->shared->focusedButton);
    }
  }
  return 0;
}

int32_t Oprt_SetCursorPoint(int32_t flag, int32_t x, int32_t y) {
  PanelState* p = Panel();
  if (!p || !p->core) return 0;
  p->core->display->cursorScreen = POINT{x, y};
  if (flag == 1) Oprt_LookUpCursorNames(x, y);
  return 1;
}

void Oprt_LookUpCursorNames(int32_t x, int32_t y) {
  PanelState* p = Panel();
  MapView* view = Panel_MainView();
  if (!p || !p->core || !view || !Panel_CurrentMap()) return;
  if (g_lookingUp) return;
  // Each path from here on must reach the reset at the end; a return in between would block later
  // look-ups.
  g_lookingUp = 1;
  BaseApiTable* api = p->api;
  DisplayBlock* d = p->core->display;
  d->nameCount = 0;
  d->lookupWord = 0;
  float mx = 0, my = 0;
  if (api->MapView_ScreenToMapPt) api->MapView_ScreenToMapPt(view, x, y, &mx, &my);
  kit::ObjId ids[kNamesMax] = {};
  int32_t count = 0;
  if (api->MapView_PickPois) {
    const int32_t n = api->MapView_PickPois(view, x, y, kPoiPicks, ids);
    count = n < 0 ? 0 : n > kPoiPicks ? kPoiPicks : n;
  }
  if (api->MapView_PickRoad && count < kNamesMax) {
    float rx = 0, ry = 0;
    if (api->MapView_PickRoad(view, x, y, &ids[count], &rx, &ry) > 0) ++count;
  }
  if (api->MapView_PickAreas && count < kNamesMax) {
    // Areas get the slots left over: one after three points and a road, five when nothing else was
    // found.
    const int32_t n = api->MapView_PickAreas(view, x, y, kNamesMax - count, &ids[count]);
    if (n > 0) count += n > kNamesMax - count ? kNamesMax - count : n;
  }
  if (api->MapView_ScreenToLonLat) api->MapView_ScreenToLonLat(view, x, y, &d->cursorLon, &d->cursorLat);
  // The selection block serves as five rows of 128 bytes, so the third name starts at byte 256.
  char(*names)[kNameBytes] = reinterpret_cast<char(*)[kNameBytes]>(d->selection);
  for (int32_t i = 0; i < count && api->Api_FindFeatureById; ++i) {
    const MapPointF near{mx, my};
    const FoundFeature* found = api->Api_FindFeatureById(view, &ids[i], &near, 0);
    if (!found || !found->name[0] || d->nameCount >= kNamesMax) continue;
    Text_Copy(names[d->nameCount], kNameBytes, found->name);
    ++d->nameCount;
  }
  d->lookupWord = kLookupDone;
  g_lookingUp = 0;
}
