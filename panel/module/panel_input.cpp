/*
 * Offers taps and keys to the parts of the panel one after another until one takes them. A tap
 * goes to the buttons, the bars, the turn icon and then the map cursor; a key goes to the buttons,
 * the bars, the turn icon, the cursor and last to panning. Oprt_BarAt serves both paths, with
 * either a point or a key. A pan lasts from key down to key up, and PanelMain::panKey carries it
 * between the two messages.
 */
#include "panel/module/panel_input.h"

#include <cstring>

#include "kit/list_ctl.h"
#include "kit/obj_id.h"
#include "panel/base/panel.h"
#include "panel/base/panel_cursor.h"
#include "panel/base/panel_main.h"
#include "panel/base/skin_name.h"
#include "panel/commands/dispatcher.h"
#include "panel/indicators/bar_set.h"
#include "panel/indicators/center_cursor.h"
#include "panel/indicators/indicators.h"
#include "panel/indicators/next_turn.h"
#include "panel/module/auto_press.h"
#include "panel/module/focus.h"
#include "panel/module/hit_test.h"
#include "panel/module/panel_paint.h"
#include "panel/module/press.h"
#include "panel/pages/page_change.h"
#include "panel/pages/page_table.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kCursorReach = 20;  // pixels either way
constexpr char kOnClickMap[] = "OnClickMap";
constexpr int32_t kPanStart = 1;
constexpr int32_t kPanEnd = 2;

// Gives the view command for an arrow key. 0 means the key is no arrow, and Oprt_OnKey tests for
// that before it sends anything.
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

bool Oprt_BarContains(const OprtBar* bar, int32_t x, int32_t y) {
  return Oprt_BarVisible(bar) &&
         Rect_Contains(bar->rect.left, bar->rect.top, bar->rect.right, bar->rect.bottom, x, y);
}

int32_t Oprt_PressBar(OprtBar* bar) {
  if (Image_Usable(bar->pressedImage, bar->pressedBitmap))
    Oprt_FlashPressed(bar->pressedImage, bar->pressedBitmap);
  int32_t handled = 0;
  // The shell is asked first, and a result above 0 replaces the panel's own dispatch. The
  // after-command event follows in either case.
  if (Panel_Event(OPRTEV_COMMAND, reinterpret_cast<intptr_t>(bar->command), 0) > 0)
    handled = 1;
  else if (Oprt_Dispatch(bar->command, nullptr) >= 1)
    handled = 1;
  Panel_Event(OPRTEV_AFTER_COMMAND, reinterpret_cast<intptr_t>(bar->command), 0);
  return handled;
}

int32_t Oprt_BarAt(const POINT* point, const int32_t* key) {
  PanelState* p = Panel();
  if (!p || !p->main) return 0;
  for (int32_t role = 0; role < p->main->barCount && role < kBarRoles; ++role) {
    OprtBar* bar = p->main->barList[role];
    if (!bar || Bars_Flag(role) < 0 || !Oprt_BarVisible(bar)) continue;
    // The status bar has a rule of its own besides visibility; without this test it would take
    // taps while Oprt_Paint leaves it out.
    if (role == BAR_STATUS && !Oprt_StatusBarShown()) continue;
    const bool tapped = point && Oprt_BarContains(bar, point->x, point->y);
    // A hot key of 0 means the bar has none, so it must not match a key code of 0.
    const bool keyed = key && bar->hotKey != 0 && bar->hotKey == *key;
    if (!tapped && !keyed) continue;
    Oprt_PressBar(bar);
    Panel_InvalidateMap();
    // The first matching role ends the search, and the tap counts as taken even when Oprt_PressBar
    // reports that nothing handled the command.
    return 1;
  }
  return 0;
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
    // Both comparisons are strict, so offsets from -19 to 19 pixels open the cursor page and 20
    // does not.
    if (dx > -kCursorReach && dx < kCursorReach && dy > -kCursorReach && dy < kCursorReach) {
      p->cursor->returnPage = current;
      Oprt_GoToPage(kOprtCursorPage, s->focusedButton);
      return 1;
    }
  }
  if (OprtPage* page = Panel_Page(Oprt_ShownPage())) {
    for (OprtButton& b : page->buttons) {
      // The text after the prefix is itself a command. Only the first such button runs, and the
      // tap still returns 0, so the shell goes on to handle it on the map.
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
    // Any key down closes the guide panel, and the same key then still goes to the handlers below.
    if (p->core && p->core->guidePanel->shown) {
      p->core->guidePanel->userWanted = 0;
      if (p->api->Api_ShowGuidePanel) p->api->Api_ShowGuidePanel(p->base->nav, 0);
    }
    bool taken = key != 0 && Oprt_ButtonKey(message);
    taken = taken || Oprt_BarAt(nullptr, &key);
    taken = taken || Oprt_TurnIconKey(key) || Oprt_CursorKey(key);
    if (taken) {
      Oprt_UserActivity();
    } else if (PanCommand(key)) {
      Panel_ViewCommand(PanCommand(key), kPanStart, 0, 0);
      // Notes that a pan is running; a key up without this mark is ignored.
      if (main) main->panKey = key;
      Oprt_UserActivity();
    }
    return 0;
  }
  if (message->message == WM_KEYUP && main && main->panKey) {
    main->panKey = 0;
    // The end goes to the same command as the start: key 37 sends command 6 with kPanStart when
    // pressed and with kPanEnd when released.
    if (PanCommand(key)) {
      Panel_ViewCommand(PanCommand(key), kPanEnd, 0, 0);
      if (Oprt_MapPageShown() && Panel_Simulation() == 0)
        Oprt_GoToPage(1, p->shared->focusedButton);
    }
  }
  return 0;
}

