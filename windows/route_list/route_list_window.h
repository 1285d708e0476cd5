// The route list window: the library's load and exit, the modal open that
// makes the list over the map window and runs its message loop until the
// list closes, the rows of the planned route drawn page by page with road
// names, distances, avoid marks and turn icons, the buttons (zoom, paging,
// re-planning, OK) on the list or on the map, the map dragged around the
// list, and the overlay the shell calls from its map paint.
//
// A row's mark toggles the road's routing factor in the core (slot 133:
// marked roads are made slow, so a re-planned route leaves them; unmarked
// they get their class factor back through slot 130). "ReRoute" re-plans
// the route (slot 115) around the marked roads and rebuilds the rows;
// "Default" unmarks every row.
//
// Each paint is drawn into a surface of the list's own and copied to the
// window: the core's back buffer belongs to its render thread. A WM_QUIT
// that reaches the loop closes the list and is posted again for the host.
//
// Threads: the host's window thread; RouteList_OnEvent from the thread that
// delivers navigation events. The busy flag (painting, clicks, keys, the
// rows' rebuild) is taken by an atomic test-and-set, so a rebuild never
// runs under a paint or a click; the refill flag tells the shell a rebuild
// is under way.
#pragma once

#include <cstdint>

#include "common/window_surface.h"
#include "windows/route_list/route_list_api.h"
#include "windows/route_list/route_list_layout.h"
#include "windows/route_list/route_list_rows.h"

namespace kit {
struct PkgArchive;
}

inline constexpr WCHAR kRouteListClass[] = u"RoavelRouteListDlg_A";
inline constexpr char kRouteListPackage[] = "ROAVEL_ROUTE_LIST_A.PKG";
inline constexpr char kRouteListLayoutName[] = "RouteList_A";
inline constexpr int32_t kRouteListFolderSize = 128;
inline constexpr DWORD kRouteListPollMs = 100;   // waits on the busy and refill flags
inline constexpr DWORD kRouteListPressMs = 100;  // a pressed button shown
inline constexpr int32_t kRouteListCentreRadius = 16;
// Slot 133's code and factor for a marked road: the word 0x40000000 read as
// the float the slot takes, a speed of 2 km/h.
inline constexpr int32_t kRouteListFactorCode = 67;
inline constexpr float kRouteListAvoidFactor = 2.0f;
// View commands of slot 34 the list sends.
inline constexpr int32_t kViewDrag = 1, kViewZoomIn = 4, kViewZoomOut = 5;
inline constexpr int32_t kPhaseStart = 1, kPhaseMove = 2, kPhaseEnd = 3;

struct RouteListState {
  RouteListHandle* handle;
  int32_t busy;  // painting, a click, a key's action, the rows' rebuild
  kit::PkgArchive* package;
  char skinFolder[kRouteListFolderSize];
  HWND window;
  RouteListLayout layout;
  int32_t rowCount;
  RouteListRow rows[kRouteListRows];
  // Beyond the device's record: the re-entry flags of "Default" and
  // "ReRoute", the DC the images are loaded into, and the list's surface.
  int32_t defaultRunning;
  int32_t rerouteRunning;
  const BaseApiTable* api;
  SharedBlocks* shared;
  HDC imageDc;
  WindowSurface surface;
};

RouteListHandle* RouteList_Load(BaseApiRecord* base, HINSTANCE instance);
int32_t RouteList_Exit(RouteListHandle* handle);
int32_t RouteList_DoModal(RouteListHandle* handle, intptr_t unused);
int32_t RouteList_OnEvent(RouteListHandle* handle, int32_t type, intptr_t a, intptr_t b);
int32_t RouteList_DrawOverlay(RouteListHandle* handle, HDC dc, double scale);
LRESULT RouteList_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The layout by name and its images; 1 when the text and the background
// were read.
int32_t RouteList_LoadLayout(RouteListState* state, const char* name);
// The layout loaded, the window moved to it, the rows built: 1, or 0
// when the layout cannot be read.
int32_t RouteList_Open(RouteListState* state, const char* name);
// Every image freed, the package closed.
void RouteList_Close(RouteListState* state);
// The rows rebuilt from the current route under the busy flag.
void RouteList_Fill(RouteListState* state);
// The list's picture into its surface (the caller copies it on).
void RouteList_Draw(RouteListState* state);
// A tap on the list window; a key pressed; a button's press (feedback and
// action, the caller holding the busy flag); a tap offered to the buttons
// of one window (1 list, 0 map): 1 when a button took it.
void RouteList_OnClick(RouteListState* state, int32_t x, int32_t y);
bool RouteList_OnKey(RouteListState* state, int32_t key);
void RouteList_Press(RouteListState* state, int32_t button);
int32_t RouteList_OnButtons(RouteListState* state, int32_t onList, int32_t x, int32_t y);
// Row slot k of the page selected, the map centred on its point.
void RouteList_SelectRow(RouteListState* state, int32_t k);
// Row `index`'s mark toggled with the road's factor in the core.
void RouteList_ToggleAvoid(RouteListState* state, int32_t index);
