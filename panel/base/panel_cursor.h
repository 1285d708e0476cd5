// The map-cursor object: the page to go back to from the map-cursor page 34
// and the "DbClick_MapCursor_Page" value that keeps a tap near the cursor
// from opening it.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); no busy word of its own.
#pragma once

#include <cstdint>

struct OprtHandle;

struct PanelCursor {
  OprtHandle* owner;
  int32_t returnPage;    // -1 none
  int32_t dbClickPage;   // 34 stops a tap near the cursor from opening page 34
};
