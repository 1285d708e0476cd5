/*
 * Fills the table of car points from the back buffer's size, then picks the entry that fits the
 * view's heading, 3D and junction state. The view's anchor follows the shared carPoint, and a
 * redraw is asked for when the anchor moves.
 */
#include "panel/view/car_point.h"

#include "panel/base/panel.h"

namespace {

constexpr int32_t kJunctionShown = 2;
constexpr int32_t kPluginJunctionShown = 11;

}  // namespace

void Oprt_SetCarPointDefaults() {
  PanelState* p = Panel();
  if (!p || !p->core) return;
  OprtShared* s = p->shared;
  const int32_t w = p->core->draw->backWidth, h = p->core->draw->backHeight;
  // A size of 800 by 480 gives (400,240), (400,400), (400,360) and (400,400).
  const POINT forms[4] = {{w / 2, h / 2}, {w / 2, 5 * h / 6}, {w / 2, 3 * h / 4}, {w / 2, 5 * h / 6}};
  for (int32_t form = 0; form < 4; ++form) {
    s->carPointTable[form * 2 + kOprtCarPairNormal] = forms[form];
    s->carPointTable[form * 2 + kOprtCarPairJunction] = forms[form];
  }
  s->carPoint = POINT{w / 2, h / 2};
  p->core->view->anchor = s->carPoint;
}

void Oprt_UpdateCarPoint() {
  PanelState* p = Panel();
  if (!p || !p->core) return;
  OprtShared* s = p->shared;
  NavViewState* view = p->core->view;
  const bool headingUp = view->headingUp != 0 && Oprt_MapPageShown();
  const int32_t form = (headingUp ? OPRT_CAR_HEADING_2D : OPRT_CAR_NORTH_2D) +
                       (view->perspectiveValue != 0 ? 1 : 0);
  const int32_t junction = s->junctionViewState;
  const int32_t pair = junction == kJunctionShown || junction == kPluginJunctionShown
                           ? kOprtCarPairJunction
                           : kOprtCarPairNormal;
  const POINT* table = s->carPointTable;
  int32_t index = form * 2 + pair;
  if (s->pageCentreActive) {
    table = headingUp ? s->pageHeadingPoints : s->pageNorthPoints;
    // The page's heading-up table holds its own forms from index 0, hence the shift: heading-up
    // 3D, at 6 plus the pair in the full table, is at 2 plus the pair here.
    index -= headingUp ? 4 : 0;
  }
  s->carPoint = table[index];
  if (s->carPoint.x != view->anchor.x || s->carPoint.y != view->anchor.y) {
    view->anchor = s->carPoint;
    Panel_SetRedraw();
    Panel_InvalidateMap();
  }
}
