// The panel's settings record (what the settings files set beside the
// shared record and the core's), the user's copy of the skin's
// "RoavelOprt_Cfg.Cfg" in the user folder, into which commands and
// indicators write their key at once through the configuration writer of
// common/, and the small skin choice file "RoavelOprt_<skin>.cfg". Reading
// the settings files is view/settings_read.h's.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); no busy word of its own.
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
// One "%s,%d,,," line of the user copy.
int32_t Oprt_WriteCfgValue(const char* key, int32_t value);
