// The panel's settings: the engine's display defaults set at every start,
// then the skin's "RoavelOprt_Cfg.Cfg", then the user's copy of it in the
// user folder (so a key of the user copy wins), and the small skin choice
// file "RoavelOprt_<skin>.cfg". Commands write their key at once into the
// user copy through the configuration writer of common/.
//
// Lines: a key and its values, each field ending in a comma; lines end in
// CR LF or LF; a line without a comma-ended key, or whose key no reader
// knows, is skipped.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/panel.h); words the core's threads read (follow, simulation, auto-
// zoom) are stored atomically.
#pragma once

#include <cstddef>
#include <cstdint>

#include "panel/oprt_api.h"

constexpr int32_t kAutoZoomRows = 8;
constexpr int32_t kAutoZoomColumns = 5;

struct PanelSettings {
  OprtHandle* owner;
  int32_t poiLabels;        // key Show_POI_XLT_2_Txt
  int32_t carType;          // key RoavelCarType
  char choicePath[kOprtPathSize * 2];  // the skin choice file
  float nightStart;         // key NightTimeStart, -1.0 none
  float nightEnd;           // key NightTimeEnd
  int32_t outsideDayNight;  // key OutSide_DayNight
  int32_t arrivalForm;      // key Dst_Time_Type: 0 travel time, 1 arrival clock
  int32_t speakArrival;     // key ISPlay_Dst_Time
  int32_t brightness;       // key Brightness
  float autoZoom[kAutoZoomRows][kAutoZoomColumns];  // NavSettings::speedTable points here
};

// Engine display defaults and car points, before any file is read.
void Oprt_SetEngineDefaults();
// Reads one settings file or package member (a missing one changes nothing).
void Oprt_ReadCfg(const char* path);
// Reads one settings text already in memory (it is cut in place).
void Oprt_ReadCfgText(char* text);
// The user copy "<user folder><skin folder>RoavelOprt_Cfg.Cfg"; false when
// it does not fit.
bool Oprt_UserCfgPath(char* path, size_t size);
// Slot 19: the skin choice file's path, and its "Oprt_Ext_Name" (a plain
// folder name) as the skin folder. Returns 1.
int32_t Oprt_LoadUserCfg();
// Slots 21 and 22: lines of the user copy replaced or appended; the
// writer's result (1 written).
int32_t Oprt_WriteCfgKey(const char* key, const char* line);
int32_t Oprt_WriteCfgKeys(int32_t count, const char* const* keys, const char* const* lines);
