// The route list library RoavelRouteListDlg_A_Dll, its chief header: the
// load handle the shell keeps, the window record the shell reads and writes
// (the list's window while it is open, the centre mark, the shell's two
// draw callbacks passed on to the map's view commands, the refill flag),
// and the table of its operations.
//
// Threads: the list runs on the host's window thread; RouteList_OnEvent
// may come from the thread that delivers navigation events. The library's
// busy flag and the record's refill flag keep the two apart (each taken by
// an atomic test-and-set).
#pragma once

#include <cstdint>

#include "core/base_api.h"
#include "platform/win_types.h"

struct RouteListHandle;
struct RouteListState;

inline constexpr int32_t kRouteListClassChars = 32;  // "RoavelRouteListDlg_A" and its zero fit
// Event types of RouteList_OnEvent: 5 rebuilds the rows from the current
// route (the shell sends it after a panel command has run).
inline constexpr int32_t kRouteListEventRefill = 5;

struct RouteListWindow {
  HWND window;  // while the list is open, else null (read atomically)
  WCHAR className[kRouteListClassChars];
  HINSTANCE instance;  // written again by the shell
  HMODULE module;      // written by the shell after the load
  int32_t centreX;     // the centre mark on the map window ("Map_Cen")
  int32_t centreY;
  FrameHookFn drawMap;       // the shell's draw callbacks, written before each open
  PaintHookFn paintOverlay;  // and passed on to the view commands unread
  void* hookUser;
  int32_t refilling;  // 1 while the rows are rebuilt
};

struct RouteListOps {
  // Event type (5: rebuild the rows), two values not used. 1.
  int32_t (*RouteList_OnEvent)(RouteListHandle* handle, int32_t type, intptr_t a, intptr_t b);
  void* unused;
  // The list's map-side buttons and the centre mark, on the map's frame.
  int32_t (*RouteList_DrawOverlay)(RouteListHandle* handle, HDC dc, double scale);
  // Runs the list window until it closes: 1, or -1 when its layout cannot
  // be read.
  int32_t (*RoavelRouteListDlg_A__Do_Modal)(RouteListHandle* handle, intptr_t unused);
};

struct RouteListHandle {
  RouteListWindow* window;
  RouteListOps* ops;
  RouteListState* state;  // the library's own
  BaseApiRecord* base;
};

// The exports, by name.
typedef RouteListHandle* (*LoadRoavelRouteListFn)(BaseApiRecord* base, HINSTANCE instance,
                                                  intptr_t unused);
typedef int32_t (*ExitRoavelRouteListFn)(RouteListHandle* handle);
