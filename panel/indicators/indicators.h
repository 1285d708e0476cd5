// The records of the panel's glance indicators, one block per loaded panel
// (PanelState::indicators): the next-turn icon sets, the map-centre cursor,
// the volume, brightness and power indicators with their level bars and
// value windows, and the horizon images of the 3D map.
//
// Threads: the window thread, except the value-window library's flash,
// which the shell may call from its timer; see panel/indicators/value_window.h.
#pragma once

#include <cstdint>

#include "panel/draw/level_bar.h"
#include "panel/oprt_api.h"
#include "platform/platform.h"
#include "windows/show_value/show_value_api.h"

constexpr int32_t kTurnClasses = 10;
constexpr int32_t kRampIcons = 15;
constexpr int32_t kExitSectors = 8;
constexpr int32_t kTurnSets = 4;

struct TurnIcon {
  kit::DibHeader* image;
  HBITMAP bitmap;
};

// One icon set: "_S", "_M", "_L" or "_N" (with "_<style>" after it when the
// Waypath style is not 0).
struct TurnIconSet {
  char suffix[8];
  int32_t textSize;
  RECT rect;
  COLORREF textColour;
  int32_t blend;
  int32_t hotKey;
  RECT textRect;
  int32_t value;  // 400
  BmpFont* font;  // "zw" + suffix + "Fnt"
  LevelBar gauge;  // "zw1" + suffix + "_DF"
  TurnIcon icons[kTurnClasses];  // "zw<c><suffix>"
  TurnIcon down[kRampIcons];     // "DownRoad<n><suffix>"
  TurnIcon up[kRampIcons];       // "UpRoad<n><suffix>"
  TurnIcon exits[kExitSectors];  // "DownRoad9_<sector><suffix>"
  char command[32];
  int16_t scrollMode;
  int16_t scrollSpeed;
};

enum TurnSetIndex : int32_t { TURN_SET_S = 0, TURN_SET_M = 1, TURN_SET_L = 2, TURN_SET_N = 3 };

// The map-centre cursor: a strip of square frames.
struct CenterCursor {
  int32_t hotKey;
  kit::DibHeader* image;
  HBITMAP bitmap;
  int32_t frameWidth, frameHeight;
  int32_t frame;
  int32_t frameCount;
};

struct HorizonImages {
  OprtBar sky, cloud, skyline;
  int32_t loadedStyle;  // the view's style number the pictures are for
};

struct VolumeModule {
  ShowValueParams window;  // "RoavelShowVolume_A"
  LevelBar bar;            // of the page's "RoavelOprt_VolumeB" button
};

struct BrightnessModule {
  LevelBar bar;       // of the page's "RoavelOprt_LightB" button
  int32_t value;      // steps; -1 while "BL" has not told
};

typedef int32_t (*PowerStatusFn)(SYSTEM_POWER_STATUS_EX* status, BOOL update);

struct PowerModule {
  char library[32];  // "RoavelBattery_A_Dll.dll"
  HMODULE module;
  PowerStatusFn read;
  int32_t bound;     // 1 once a bind was tried
  ShowValueParams window;  // "RoavelShowBattery_A"
  SYSTEM_POWER_STATUS_EX last;
  int32_t known;     // the last read succeeded
  LevelBar bar;      // of the page's "RoavelOprt_PowerB" button
  int32_t powerBar, acButton, percentBar;  // on a loaded page
  OprtBar percent;   // "RoavelOprt_PowerPER"
  int32_t chargeStep;  // the charging animation, 0 .. 3 x cells
};

struct PanelIndicators {
  OprtHandle* owner;
  TurnIconSet turnSets[kTurnSets];
  int32_t nextExit;       // roundabout exit sector of the next maneuver, -1 none
  int32_t followingExit;  // of the maneuver after it
  CenterCursor cursor;
  HorizonImages horizon;
  VolumeModule volume;
  BrightnessModule brightness;
  PowerModule power;
  int32_t showValueTried;  // 1 once the value-window library was looked for
};
