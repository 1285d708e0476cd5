/*
 * Lets a panel page be worked by keys. A key is first looked up as a button's hot key, then
 * offered to a focused button that pans the map or moves the cursor, and last read as one of the
 * page's own navigation keys. Those move the focus in index order or by position on the screen, or
 * press the focused button. The focus is a single index in the shared record that belongs to the
 * current page, and each focus move asks for a redraw.
 */
#include "panel/module/focus.h"

#include <cstring>

#include "kit/list_ctl.h"
#include "panel/base/gbk_names.h"
#include "panel/base/panel.h"
#include "panel/module/press.h"
#include "panel/pages/page_table.h"
#include "panel/view/cursor_point.h"

namespace {

constexpr int32_t kFocusEdge = -100;
constexpr int32_t kLastFocusable = kOprtButtons - 2;  // button 47 never takes the focus
constexpr int32_t kGapIgnoredBelow = -3;
constexpr int32_t kGapIgnoredFrom = 10000;
constexpr int32_t kCoverSlack = 10;
constexpr int32_t kTypeNoFocus = 2;

OprtShared* Shared() { return Panel()->shared; }

// A live button placed further than 100 pixels left of or above the origin counts as off the
// screen and is passed over.
bool Focusable(const OprtButton* b) {
  return Button_Live(b) && b->rect.left >= kFocusEdge && b->rect.top >= kFocusEdge;
}

bool Named(const char* command, const char* english, const char* chinese) {
  return std::strcmp(command, english) == 0 || std::strcmp(command, chinese) == 0;
}

int32_t PanCommand(int32_t key) {
  switch (key) {
    case kKeyLeft:
      return 6;
    case kKeyRight:
      return 7;
    case kKeyUp:
      return 8;
    case kKeyDown:
      return 9;
    default:
      return 0;
  }
}

}  // namespace

int32_t Oprt_ButtonKey(const kit::MsgRecord* message) {
  PanelState* p = Panel();
  OprtShared* s = p->shared;
  const int32_t key = static_cast<int32_t>(message->wParam);
  const int32_t current = s->currentPage;
  // Pages are searched from the highest number down and the first match wins, so when two pages
  // share a hot key the higher one gets it.
  for (int32_t page = kOprtPages - 1; page >= 0; --page) {
    const bool searched = page == current || page == kOprtCommonPage ||
                          (page == kOprtMapPage && Oprt_MapPageShown());
    if (!searched) continue;
    Oprt_LoadPageImages(page);
    for (int32_t j = 0; j < kOprtButtons; ++j) {
      const OprtButton* b = Panel_Button(page, j);
      // A hot key of 0 means the button has none.
      if (!Button_Live(b) || b->hotKey == 0 || b->hotKey != key) continue;
      // The focus follows only on the current page, since the index would mean another button
      // there if the match came from the common or map page.
      if (page == current) s->focusedButton = j;
      Oprt_Press(page, j, 0);
      return 1;
    }
  }
  const OprtButton* focused = current >= 0 ? Panel_Button(current, s->focusedButton) : nullptr;
  if (focused) {
    if (Named(focused->command, "Key Move Map", gbk::kKeyMoveMap) && PanCommand(key)) {
      Panel_ViewCommand(PanCommand(key), 0, 0, 0);
      return 1;
    }
    if (Named(focused->command, "Key Move Mouse", gbk::kKeyMoveMouse) && PanCommand(key)) {
      const POINT at = p->core ? p->core->display->cursorScreen : POINT{0, 0};
      const int32_t step = s->cursorStep;
      int32_t x = at.x, y = at.y;
      if (key == kKeyLeft) x -= step;
      if (key == kKeyRight) x += step;
      if (key == kKeyUp) y -= step;
      if (key == kKeyDown) y += step;
      Oprt_SetCursorPoint(1, x, y);
      Panel_InvalidateMap();
      // Returns 0 although the cursor has moved, unlike the map panning above, which returns 1.
      return 0;
    }
  }
  return Oprt_PageKey(message, Panel_Page(current));
}

int32_t Oprt_PageKey(const kit::MsgRecord* message, const OprtPage* page) {
  if (!page) return 0;
  const int32_t key = static_cast<int32_t>(message->wParam);
  if (key == 0) return 0;
  if (key == page->keyPress) return Oprt_PressFocused();
  // With both side keys assigned, the back and on keys move up and down; with neither, they step
  // through the buttons in index order. With only one assigned they do neither and fall through to
  // the side-key tests.
  const bool sideways = page->keyLeft != 0 && page->keyRight != 0;
  const bool none = page->keyLeft == 0 && page->keyRight == 0;
  if (key == page->keyBack) {
    if (sideways) return Oprt_FocusMove(kFocusUp);
    if (none) return Oprt_FocusPrevious();
  }
  if (key == page->keyOn) {
    if (sideways) return Oprt_FocusMove(kFocusDown);
    if (none) return Oprt_FocusNext();
  }
  if (key == page->keyLeft) return Oprt_FocusMove(kFocusLeft);
  if (key == page->keyRight) return Oprt_FocusMove(kFocusRight);
  return 0;
}

int32_t Oprt_PressFocused() {
  OprtShared* s = Shared();
  if (s->currentPage < 1 || s->focusedButton < 0) return 0;
  Oprt_Press(s->currentPage, s->focusedButton, 0);
  return 1;
}

int32_t Oprt_FocusNext() {
  OprtShared* s = Shared();
  // There is no wrap: after the last focusable button the focus stays and 0 is returned. A focus
  // of -1 starts the search at button 0.
  for (int32_t j = s->focusedButton + 1; j <= kLastFocusable; ++j) {
    if (j < 0 || !Focusable(Panel_Button(s->currentPage, j))) continue;
    s->focusedButton = j;
    Panel_InvalidateMap();
    return 1;
  }
  return 0;
}

int32_t Oprt_FocusPrevious() {
  OprtShared* s = Shared();
  // A focus beyond the focusable range is pulled back, so the search starts at the last focusable
  // button.
  const int32_t from = s->focusedButton > kLastFocusable + 1 ? kLastFocusable + 1 : s->focusedButton;
  for (int32_t j = from - 1; j >= 0; --j) {
    if (!Focusable(Panel_Button(s->currentPage, j))) continue;
    s->focusedButton = j;
    Panel_InvalidateMap();
    return 1;
  }
  return 0;
}

int32_t Oprt_FocusMove(int32_t direction) {
  OprtShared* s = Shared();
  const OprtButton* f = Panel_Button(s->currentPage, s->focusedButton);
  if (!f) return 0;
  const int32_t cx = (f->rect.left + f->rect.right) / 2;
  const int32_t cy = (f->rect.top + f->rect.bottom) / 2;
  int32_t winner = -1;
  // The first pass takes only buttons in line with the focused one; the second drops that
  // condition and runs only when the first found nothing.
  for (int pass = 0; pass < 2 && winner < 0; ++pass) {
    int32_t best = kGapIgnoredFrom;
    for (int32_t j = 0; j <= kLastFocusable; ++j) {
      if (j == s->focusedButton) continue;
      const OprtButton* c = Panel_Button(s->currentPage, j);
      if (!Focusable(c) || c->type % 100 == kTypeNoFocus) continue;
      const RECT& r = c->rect;
      const int32_t ccx = (r.left + r.right) / 2;
      const int32_t ccy = (r.top + r.bottom) / 2;
      const bool sideways = direction == kFocusRight || direction == kFocusLeft;
      if (pass == 0) {
        const int32_t off = sideways ? ccy - cy : ccx - cx;
        const int32_t half = sideways ? (r.bottom - r.top) / 2 : (r.right - r.left) / 2;
        // In line means that the focused centre lies within the candidate's extent across the
        // direction. For a sideways move from centre y 50, a button from 40 to 100 has centre 70
        // and half height 30; the offset 20 is below 30, so it qualifies.
        if ((off < 0 ? -off : off) >= half) continue;
      }
      int32_t gap = 0;
      if (direction == kFocusRight) gap = r.left - f->rect.right;
      if (direction == kFocusLeft) gap = f->rect.left - r.right;
      if (direction == kFocusUp) gap = f->rect.top - r.bottom;
      if (direction == kFocusDown) gap = r.top - f->rect.bottom;
      // A small overlap is allowed. Moving right from an edge at 100, a button starting at 98 has
      // gap -2 and counts, one at 96 has -4 and does not.
      if (gap < kGapIgnoredBelow || gap >= kGapIgnoredFrom) continue;
      // The strict comparison gives equal gaps to the lower index.
      if (gap < best) {
        best = gap;
        winner = j;
      }
    }
  }
  if (winner >= 0) {
    s->focusedButton = winner;
    Panel_InvalidateMap();
    return 1;
  }
  const RECT view = Panel()->core ? Panel()->core->view->fitRect : RECT{0, 0, 0, 0};
  // With no target found, the key still counts as handled when a button of the no-focus type
  // covers the map view, to within 10 pixels, and contains the focused centre. The focus itself
  // stays where it is.
  for (int32_t j = 0; j <= kLastFocusable; ++j) {
    if (j == s->focusedButton) continue;
    const OprtButton* c = Panel_Button(s->currentPage, j);
    if (!Focusable(c) || c->type % 100 != kTypeNoFocus) continue;
    const RECT& r = c->rect;
    const bool covers = r.left <= view.left + kCoverSlack && r.top <= view.top + kCoverSlack &&
                        r.right >= view.right - kCoverSlack && r.bottom >= view.bottom - kCoverSlack;
    if (covers && cx >= r.left && cx < r.right && cy >= r.top && cy < r.bottom) return 1;
  }
  return 0;
}
