// The main panel object: the re-entry flags of paint and timer, the bar set
// and the bars chosen for their roles with their on/off flags, the north
// pointer's turning image, the automatic night check and the arrow-key pan.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/panel.h); the re-entry flags painting and ticking are kit busy flags
// taken with an atomic test-and-set.
#pragma once

#include <cstdint>

#include "panel/bar_set.h"
#include "panel/dc_compose.h"

struct PanelMain {
  OprtHandle* owner;
  int32_t painting;  // paint re-entry flag
  int32_t ticking;   // timer re-entry flag
  PanelBars bars;
  int32_t barCount;  // roles painted: 9
  OprtBar* barList[kBarRoles];
  int32_t barFlags[kBarRoles];  // 1 on, -1 off
  int32_t showSatellites;       // key Visible_GPS_Sates
  // The north pointer's turning image: a DIB one frame in size.
  HBITMAP needleDib;
  kit::DibHeader* needleHeader;
  int32_t needleFrame;
  float needleAngle;  // -1000.0 before the first turn
  int32_t needleHeadingUp;
  // Automatic night: paints counted to the next check, and the last state
  // set (-1 none yet, 0 day, 1 night).
  int32_t nightCounter;
  int32_t nightState;
  // The arrow key of a map pan under way, 0 none.
  int32_t panKey;
  // Where images are blended for DCs without a DIB section.
  PanelScratch scratch;
};
