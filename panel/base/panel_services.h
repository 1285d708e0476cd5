// What the panel's lower layers call of its higher ones: running a command
// text through the dispatcher (a page's "OnEnterPage" and "OnLeavePage"
// commands, a tap on the next-turn icon), the level bars that follow a
// page's images as they are loaded and released, and the button painter
// (the power indicator repaints its mains button). The panel's composition
// root (oprt_load.cpp) fills the table into PanelState when it makes the
// panel; an entry that is null is skipped (the command runs nowhere, the
// page has no level bars, the button is not repainted).
//
// Threads: filled on the thread that loads the panel before the panel is
// handed out, read on the window thread after; no busy word (the table is
// not changed while the panel is loaded).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct OprtButton;

struct PanelServices {
  // The dispatcher's answer (commands/dispatcher.h: 1 handled, 2 handled
  // and the page jumped, -1 no match).
  int32_t (*runCommand)(const char* text, OprtButton* button);
  // After a page's images were loaded, and before they are released.
  void (*pageImagesLoaded)(int32_t page);
  void (*pageImagesReleased)(int32_t page);
  // Paints one button of a page: its index, or -1 when it is not drawn.
  int32_t (*drawButton)(HDC dc, int32_t page, int32_t button);
};

// The loaded panel's table; the empty table without a panel (never null).
const PanelServices* Panel_Services();
