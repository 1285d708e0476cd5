// The satellite window library Satview_A_Dll, its chief header: the load
// handle the shell keeps, the window record whose handle field tells the
// shell the window is open (it skips its map paint meanwhile), and the
// table of its one operation.
//
// Threads: every call runs on the host's window thread; Satview_Show runs
// its own message loop there until the window closes.
#pragma once

#include <cstdint>

#include "core/base_api.h"
#include "platform/win_types.h"

struct SatviewHandle;
struct SatviewDrawState;

inline constexpr int32_t kSatviewClassChars = 32;  // "SatviewA_Dlg" and its zero fit

struct SatviewWindow {
  WCHAR className[kSatviewClassChars];  // "SatviewA_Dlg"
  HINSTANCE instance;  // for the class and the window
  HMODULE module;      // written by the shell after the load
  HWND window;         // while the window is shown, else null
  float timeZoneHours;  // copied by the shell from the panel before each show
  int32_t hour12;       // likewise
};

struct SatviewShowTable {
  // Shows the window until it closes; the second argument is not used. 1.
  int32_t (*Satview_Show)(SatviewHandle* handle, intptr_t unused);
};

struct SatviewHandle {
  SatviewWindow* window;
  SatviewShowTable* table;
  SatviewDrawState* draw;  // the library's own
  BaseApiRecord* base;
};

// The exports, by name.
typedef SatviewHandle* (*LoadRoavelSatviewFn)(BaseApiRecord* base, HINSTANCE instance);
typedef int32_t (*ExitRoavelSatviewFn)(SatviewHandle* handle);
