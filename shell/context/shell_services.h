// What the shell's lower layers call of the layers above them: the service
// function the plug-in bus and the camera library reach the shell through
// (shell/worker/service_query.h), the map paint's frame callbacks the route
// list draws with (shell/events/map_paint.h), and the voice thread's look at
// the loading splash (shell/display/splash.h). The composition root installs
// the record in the context at start (NavCore_Start); an entry that is null
// is skipped, so a context made without the start (a test's bare voice
// slot) runs without them.
//
// Threads: installed on the window thread at the start of NavCore_Start,
// before the worker and the voice thread run, and read from every thread
// after; no busy word (the record is not changed while they run).
#pragma once

#include <cstdint>

#include "core/base_api.h"

struct NavCoreContext;

struct ShellServices {
  // NavCore_ServiceQuery (code, argument).
  intptr_t (*serviceQuery)(int32_t code, intptr_t argument);
  // Draw callback A and paint callback B of a frame (the pair, the DC and
  // the scale).
  FrameHookFn drawMap;
  PaintHookFn paintOverlay;
  // Every 600 ms of the voice thread.
  void (*splashTick)(NavCoreContext* context);
};
