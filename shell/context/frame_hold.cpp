/*
 * Tries the busy word up to 200 times, sleeping 10 ms after each failure, about two seconds; only
 * a true result is paired with a release.
 */
#include "shell/context/frame_hold.h"

#include "kit/busy.h"
#include "platform/platform.h"
#include "shell/context/nav_core.h"

bool NavCore_HoldFrames(NavCoreContext* c) {
  int32_t* busy = &c->base->engine->busy;
  for (int32_t i = 0; i < kFontSwapWaits; ++i) {
    if (kit::BusyState_TryEnter(busy, kEngineBusyShell)) return true;
    Sleep(kFontSwapPollMs);
  }
  return false;
}

void NavCore_ReleaseFrames(NavCoreContext* c) {
  kit::BusyState_Leave(&c->base->engine->busy, kEngineBusyShell);
}
