// The outside traffic-message library "Roavel_Tmc": loaded from the install
// folder (never from a search path) when the panel is made and released
// when it unloads. Its function is looked up and kept; the panel's traffic
// hooks do nothing with it.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); no busy word of its own.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct OprtHandle;

struct PanelTraffic {
  OprtHandle* owner;
  HMODULE module;
  void* offLineNow;  // "Get_Off_Line_Now", or null
  int32_t tick;      // -1
};

void Traffic_Bind(PanelTraffic* traffic);
void Traffic_Release(PanelTraffic* traffic);
// A library of the install folder by its file name ("Roavel_Tmc.dll"); null
// when it is not there.
HMODULE Panel_LoadInstallLibrary(const WCHAR* file);
