// Changing the page shown: page codes (pages, slots, the map page, codes
// that stay), the commands a page runs when it is entered and left (through
// the dispatcher the panel's services hold), the page check that makes the
// current page valid, and the pages that hold the car at a point of their
// own ("PageMapCenter2DN_x_y").
#pragma once

#include <cstdint>

// The thread that runs the panel: the thread of the map window once there
// is one, else the thread that loaded the panel. A page change asked for on
// another thread (the shell's navigation events arrive on the core's
// threads) is recorded and applied on this one, at the next paint or timer
// tick (PanelState::windowThread and pendingPage). The initialisation may
// run elsewhere (the shell's first run initialises the panel on its
// worker), so it never names the thread.
void Oprt_SetWindowThread();
// Applies a recorded page change; on the window thread.
void Oprt_ApplyPendingPage();
// Slot 16: changes the page; returns the code. A code of 1 to 127 is a
// page; start-slot and variable-slot codes take their slot's page; 32 and
// -30000 change nothing; other negative codes show the map page; other
// codes are stored as they are for the page check.
int32_t Oprt_GoToPage(int32_t code, int32_t button);
// Slot 17: page 15 without a route goes to the "Page_NoReloadRoute" page,
// page 0 to the map page, a page with no command (or outside the table) to
// page 1. Returns the current page.
int32_t Oprt_CheckPage();
// After every page change: holds the car at a page's own point, or gives
// the view back when the page has none.
void Oprt_PageCentre();
