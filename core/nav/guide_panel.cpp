#include "core/nav/guide_panel.h"

#include <cstdlib>

#include "core/nav/nav_event.h"
#include "kit/zeroed.h"
#include "platform/platform.h"

namespace {

constexpr float kViewRadius = 500.0f;  // map units
constexpr int32_t kValue22 = 22;

void InvalidateMap(NavContext* nav) { InvalidateRect(nav->view->mapWindow, nullptr, FALSE); }

// The worker and the planning show and hide the panel too, often while they
// hold the navigation word that the window thread polls: the window is
// therefore never waited for (a sent WM_SHOWWINDOW would wait on a thread
// that waits on us).
void ShowPanel(NavContext* nav, int command) {
  NavView_AskRedraw(nav->view);
  ShowWindowAsync(nav->guidePanel->window, command);
}

}  // namespace

GuidePanelModule* GuidePanelModule_Create(NavContext* nav) {
  auto* module = kit::Zeroed<GuidePanelModule>();
  if (module) module->context = nav;
  return module;
}

void GuidePanelModule_Free(GuidePanelModule* module) { std::free(module); }

void GuidePanel_Defaults(GuidePanelState* panel) {
  panel->rotationSin = 0.0f;
  panel->rotationCos = 1.0f;
  panel->rotationValue = 0.0f;
  panel->rotationBase = 0.0f;
  panel->viewRadius[0] = kViewRadius;
  panel->viewRadius[1] = kViewRadius;
  panel->value22 = kValue22;
}

int32_t GuidePanel_Show(NavContext* nav, int32_t want) {
  GuidePanelState* panel = nav->guidePanel;
  if (panel->userWanted) want = 1;
  const bool haveView = nav->view->mainView != nullptr;
  if (!panel->automatic) {
    if (want == panel->shown) {
      InvalidateMap(nav);
      return panel->shown;
    }
    if (haveView && panel->userWanted && want == 1) {
      panel->shown = 1;
      ShowPanel(nav, SW_SHOW);
      Nav_PostEvent(nav, NAVEV_PANEL_SHOWN, 0, 0);
      InvalidateMap(nav);
      return 1;
    }
    panel->userWanted = 0;
    panel->shown = 0;
    ShowPanel(nav, SW_HIDE);
    Nav_PostEvent(nav, NAVEV_PANEL_HIDDEN, 0, 0);
    InvalidateMap(nav);
    return 0;
  }
  if (haveView && want == 1) {
    if (!panel->shown) {
      panel->shown = 1;
      ShowPanel(nav, SW_SHOW);
    }
    Nav_PostEvent(nav, NAVEV_PANEL_SHOWN, 0, 0);
  } else {
    if (panel->shown) {
      panel->shown = 0;
      ShowPanel(nav, SW_HIDE);
    }
    Nav_PostEvent(nav, NAVEV_PANEL_HIDDEN, 0, 0);
  }
  InvalidateMap(nav);
  return panel->shown;
}

void Nav_SelectLeg(NavContext* nav, RouteResult*) {
  if (!nav->guidePanel->shown) return;
  nav->guidePanel->userWanted = 0;
  GuidePanel_Show(nav, 0);
}
