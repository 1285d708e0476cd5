/*
 * Turns the main view and the guidance panel's view by storing an angle with its matching sine and
 * cosine. Both go through one helper, and switching heading-up off uses it to return to the base
 * angle.
 */
#include "core/nav/view_rotation.h"

#include <cmath>

#include "platform/platform.h"

namespace {

constexpr float kFullTurn = 6.28318f;  // radians, as the views take it

void Rotate(float base, float delta, float* value, float* sine, float* cosine) {
  const float turned = base + delta;
  // An unchanged value leaves the sine and cosine alone, so the three must already agree.
  if (turned == *value) return;
  *value = turned;
  if (turned == 0.0f) {
    *sine = 0.0f;
    *cosine = 1.0f;
    return;
  }
  // The views take the opposite turn: 1.5708 gives 4.71238, a sine near -1.
  const float angle = kFullTurn - turned;
  *sine = static_cast<float>(std::sin(static_cast<double>(angle)));
  *cosine = static_cast<float>(std::cos(static_cast<double>(angle)));
}

}  // namespace

void Nav_RotateMainView(NavContext* nav, float delta) {
  NavViewState* v = nav->view;
  Rotate(v->rotationBase, delta, &v->rotationValue, &v->rotationSin, &v->rotationCos);
}

void Nav_RotateSecondView(NavContext* nav, float delta) {
  GuidePanelState* p = nav->guidePanel;
  Rotate(p->rotationBase, delta, &p->rotationValue, &p->rotationSin, &p->rotationCos);
}

int32_t Nav_SetHeadingUp(NavContext* nav, int32_t value) {
  NavViewState* v = nav->view;
  v->headingUp = value;
  if (value == 0) {
    // A delta of 0 means the base angle, not necessarily north.
    Nav_RotateMainView(nav, 0.0f);
    NavView_AskRedraw(v);
  }
  InvalidateRect(v->mapWindow, nullptr, FALSE);
  return v->headingUp;
}
