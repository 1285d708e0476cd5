// The route calculation's wait picture: the skin's picture centred over the
// map with the panel's named bar "RoavelOprt_CalRouteBar" showing the
// calculation's progress and its percentage. Shown when a calculation (or a
// track's loading) begins, drawn again at each progress report, removed at
// the end; a skin without the picture shows nothing, one without the bar
// shows the picture alone.
//
// Threads: the thread that posts the planning events (the window thread
// through a command, the worker when a fix plans), and the window thread
// for a press on the bar (which it meets only while the worker plans: a
// calculation on the window thread ends before its presses are read); the
// picture's state is the context's RouteWaitState, taken with its busy word
// (an atomic test-and-set) for each change, drawing and press.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct NavCoreContext;
struct OprtBar;
namespace kit {
struct DibHeader;
struct PkgArchive;
}  // namespace kit

// The picture's state (NavCoreContext::routeWait).
struct RouteWaitState {
  int32_t busy;  // atomic test-and-set, held for each change and drawing
  kit::PkgArchive* archive;
  kit::DibHeader* image;
  HBITMAP bitmap;
  int32_t width, height;
  RECT place;  // the picture's place in the map window
  OprtBar* bar;
  int32_t shown;  // atomic: 1 while a picture is up
  // The map window's content as the first drawing found it: every drawing
  // starts from it, so the percentage never lands on an older one.
  HBITMAP saved;
  int32_t savedWidth, savedHeight;
  DWORD shownAt;  // the clock when the picture came up
};

inline constexpr int32_t kRouteWaitWithBar = 1;
inline constexpr int32_t kRouteWaitPictureOnly = 2;
inline constexpr int32_t kRouteWaitRemove = -1;
// How long a picture is up before its bar takes a press (a person's
// reaction; presses queued before the picture came are handled sooner).
inline constexpr DWORD kRouteWaitPressDelayMs = 300;

// A zeroed state, or null when memory is short.
RouteWaitState* RouteWait_Create();
// Frees the picture, its bar's record and the state (at shutdown, after the
// panel is gone).
void RouteWait_Free(RouteWaitState* wait);
// A calculation begins: the picture with its bar, when the panel is loaded.
void RouteWait_OnPlanBegin(NavCoreContext* context);
// Kind 1 loads the picture of the route type ("RoavelOprt_Wait<type>.B")
// and the bar; every kind but -1 falls back to "RoavelOprt_Wait.B", then
// "PleaseWaitMsg.B", centres the picture in the map window, sets the click
// guard (presses on the map are ignored until the next overlay paint) and
// draws it; -1 frees both and has the map drawn again.
void RouteWait_Show(NavCoreContext* context, int32_t kind);
// Draws the picture with the bar cut to the calculation's progress (the
// state's planProgress, 0 to 100) and its percentage, in the bar's strip
// font when it has one; nothing without a picture. The first drawing saves
// the window's content and raises a progress of 0 to 1.
void RouteWait_Draw(NavCoreContext* context);
// Whether a picture is up.
bool RouteWait_Shown(const NavCoreContext* context);
// A press on the map window at x, y: on the bar (grown to a finger's 56
// pixels where it is slimmer) of a picture that has been
// up for a moment, the bar's command ("Cancel_Cal_Route") goes to the panel
// as a command by name and the press is taken (true). A press that comes
// sooner was meant for the map before the picture came: it is not taken
// for one on the bar.
bool RouteWait_OnPress(NavCoreContext* context, int32_t x, int32_t y);
