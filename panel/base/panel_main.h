// The main panel object: the re-entry flags of paint and timer, the bar set
// and the bars chosen for their roles with their on/off flags (numbers 600
// to 631 of the enable lists), the north pointer's turning image, the
// automatic night check, the arrow-key pan and the scratch DIB of the
// compositing. The bars are loaded and chosen by indicators/bar_set.h; here
// are the records and the small accessors every layer uses.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h), and the navigator's thread for a simulated drive's
// frames; the re-entry flags painting and ticking are kit busy flags taken
// with an atomic test-and-set, and the thread that holds painting is kept
// beside it (std::atomic_ref).
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

constexpr int32_t kBarRoles = 32;
constexpr int32_t kPaintedRoles = 9;

enum BarRole : int32_t {
  BAR_STATUS = 0,
  BAR_STATUS2 = 1,
  BAR_CITY = 2,
  BAR_SPEED = 3,
  BAR_TIME = 4,
  BAR_DISTANCE = 5,
  BAR_NORTH = 6,
  BAR_SCALE = 7,
  BAR_GPS = 8,
};

constexpr int32_t kGpsNumbered = 6;
constexpr int32_t kSpeedBars = 8;

struct PanelBars {
  OprtBar scalerAuto;
  OprtBar scalerManual;
  OprtBar gpsNumbered[kGpsNumbered];  // "RoavelOprtGpsStat_A_A01" to "_A06"
  OprtBar gpsValid;
  OprtBar gpsNone;
  OprtBar needle;       // "RoavelNorthPointer_P"
  OprtBar north;
  OprtBar scaler;       // "RoavelScaler"
  OprtBar status, statusNight;
  OprtBar status2, status2Night;
  OprtBar distance, distanceMile;
  OprtBar time;
  OprtBar distanceNone;
  OprtBar timeNone;
  OprtBar speed[kSpeedBars];  // 0, 0_MPH, 1, 1_MPH, C, C_MPH, D, H
  OprtBar city;
  int32_t scaleBarLength;  // pixels
};

// Where images are blended for DCs without a DIB section (draw/dc_compose.h).
struct PanelScratch {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ previous;
  int32_t width, height;
};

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
  PanelScratch scratch;
  // The thread whose paint holds `painting`, 0 while none does.
  DWORD paintingThread;
};

// The bar chosen for a role, or null.
OprtBar* Bars_Role(int32_t role);
// Enable lists: the on/off flag of a role (1 on, -1 off); all on at start.
void Bars_SetFlag(int32_t role, int32_t value);
int32_t Bars_Flag(int32_t role);
void Bars_AllOn();

// True on the thread whose paint is under way (a page's enter and leave
// commands run inside the paint): it must not wait for its own paint.
bool Oprt_PaintingHere();
