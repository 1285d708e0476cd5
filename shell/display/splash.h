// The loading splash: a value window of RoavelShowValue_A_Dll (layout
// "RoavelShow_LoadRoavel_A" of the install folder's "ROAVEL_LOAD_A.PKG", else
// its loose files) shown from the view setup until the first run is done,
// its bar moved on by the voice thread every 600 ms and its strips flashed
// by the worker every 300 ms. Without the library the start has no splash.
//
// Threads: made on the window thread by the view setup; stepped by the
// voice thread and flashed by the worker while the shell starts; taken down
// by the first run on the worker, which posts WM_CLOSE to it, since only
// its own thread may destroy a window (its record is then let go when the
// library is unbound at shutdown, on the window thread). The shown word
// (NavCoreContext::splashShown) is atomic: it publishes the parameters the
// window thread filled to the other threads. The value-window library
// guards its windows with its own busy flag.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct NavCoreContext;
struct ShowValueParams;

inline constexpr char kSplashLayout[] = "RoavelShow_LoadRoavel_A";
inline constexpr char kSplashPackage[] = "ROAVEL_LOAD_A.PKG,";
inline constexpr DWORD kSplashFlashMs = 300;  // the worker's flash

// Fills the settings' splash parameters, binds the library and creates the
// window (from the package, else from loose files); an install folder that
// does not fit the parameters' skin field leaves the start without a splash.
void NavCore_Splash(NavCoreContext* context);
// One step of the bar: past the maximum it starts again at the minimum;
// shown with direction 1, then a quarter of the step is added.
void NavCore_SplashStep(NavCoreContext* context, ShowValueParams* params);
// The voice thread's look every 600 ms: while the shell starts and the
// splash shows, a flash and a step.
void Splash_VoiceTick(NavCoreContext* context);
// The worker's flash of the library's windows (when bound).
void Splash_Flash(NavCoreContext* context);
// The first run: brought to the foreground while the navigator starts.
void Splash_Raise(NavCoreContext* context);
// The first run done: the window goes (closed in place on its own thread,
// else taken down by its thread through WM_CLOSE).
void Splash_TakeDown(NavCoreContext* context);
