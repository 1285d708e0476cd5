// The guidance panel: a small second window over the map that the shell
// creates and draws (its handle is in the GuidePanelState); the navigator
// decides when it is shown or hidden and tells the shell through NavEvent 6
// (shown) and 7 (hidden). The user flag says the panel is wanted; with the
// automatic flag set the guidance shows and hides it by itself.
// Threads: the window thread, and the navigation worker and the planning
// (route guidance, leg changes) while they hold the navigation word; the
// window is shown or hidden on its own thread, without waiting for it.
#pragma once

#include <cstdint>

#include "core/nav_records.h"

// The module record of the navigation context: one word, the context.
struct GuidePanelModule {
  NavContext* context;
};

GuidePanelModule* GuidePanelModule_Create(NavContext* nav);
void GuidePanelModule_Free(GuidePanelModule* module);
// The GuidePanelState's values at creation.
void GuidePanel_Defaults(GuidePanelState* panel);

// Slot 46: shows (want 1) or hides the panel; the user flag set counts as
// want 1. Without a main view the panel is hidden. Returns the shown flag.
int32_t GuidePanel_Show(NavContext* nav, int32_t want);
// Slot 112: a shown panel is taken down (its user flag cleared); the leg
// has no further effect.
void Nav_SelectLeg(NavContext* nav, RouteResult* leg);
