// The satellite window: the library's load and exit, and Satview_Show, which
// makes the window over the map window and runs its message loop until the
// window closes (a key pressed anywhere in the thread, a tap on the return
// area, a layout that cannot be read). Taps switch between the "GpsInfo"
// layout and the map picture of "GpsInfo_Map". The host's timer repaints
// the window, so it follows the GPS record at the host's pace.
//
// Each paint is drawn into a surface of the window's own and copied to the
// window: the core's back buffer belongs to its render thread. A WM_QUIT
// that reaches the loop closes the window and is posted again for the
// host's own loop.
//
// Threads: the host's window thread.
#pragma once

#include <cstdint>

#include "common/strip_font.h"
#include "common/window_surface.h"
#include "windows/satview/satview_api.h"
#include "windows/satview/satview_layout.h"

namespace kit {
struct PkgArchive;
}

inline constexpr WCHAR kSatviewClass[] = u"SatviewA_Dlg";
inline constexpr char kSatviewPackage[] = "ROAVEL_SAT_VIEW_A.PKG";
inline constexpr char kSatviewLayoutMain[] = "GpsInfo";
inline constexpr char kSatviewLayoutMap[] = "GpsInfo_Map";
inline constexpr int32_t kSatviewFolderSize = 128;
inline constexpr float kSatviewFullTurnDegrees = 360.0f, kSatviewHalfTurnDegrees = 180.0f;
inline constexpr float kSatviewMaxZoneHours = 24.0f;
inline constexpr DWORD kSatviewPressMs = 100;
// When the fix uses more satellites than there are bars, the bars show them
// a page at a time, each page this long.
inline constexpr DWORD kSatviewPageMs = 4000;

struct SatviewDrawState {
  SatviewHandle* handle;
  SharedBlocks* shared;
  const BaseApiTable* api;
  kit::PkgArchive* package;
  char skinFolder[kSatviewFolderSize];
  HWND window;
  SatviewLayout layout;
  BmpFont* textFont;
  BmpFont* numberFont;
  int32_t signalSeen;  // set by the first bar drawn, kept for the library's life
  // Beyond the device's record: the DC the images are loaded into, and the
  // window's own surface.
  HDC imageDc;
  WindowSurface surface;
};

SatviewHandle* Satview_Load(BaseApiRecord* base, HINSTANCE instance);
int32_t Satview_Exit(SatviewHandle* handle);
int32_t Satview_Show(SatviewHandle* handle, intptr_t unused);
LRESULT Satview_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A layout by name over the current one; 1 when its text was read.
int32_t Satview_LoadLayout(SatviewDrawState* state, const char* name);
// Images freed, the layout reset and loaded, the window moved to it.
void Satview_SwitchLayout(SatviewDrawState* state, const char* name);
// The window's picture into its surface (the caller copies it on).
void Satview_Draw(SatviewDrawState* state);
void Satview_OnTap(SatviewDrawState* state, int32_t x, int32_t y);
