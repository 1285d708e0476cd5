// Waypath's frames: an offscreen context over the map window (a memory DC
// and up to three window-sized RGB565 DIB sections), frame pacing on the
// plug-in's effect clock, and the transitions between two pictures of the
// window. The button flights (button_fly.cpp) and the row-menu slide of the
// editor (stop_list.cpp) draw through the same context.
//
// Threads: the window thread. While frames run, the panel's pluginBusy word
// is 1 (the shell's worker pauses); every exit sets it back to 0.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr int32_t kOffscreenDibs = 3;
// A frame's wait ends at this many ms even when the clock stops.
constexpr DWORD kFrameWaitLimitMs = 200;
// Flights and slides: 8 frames for windows narrower than this, else 12.
constexpr int32_t kWideWindow = 601;

struct OffscreenCtx {
  intptr_t word;
  void* applied;  // the main view's applied parameters
  void* panelPaint;
  HWND window;
  HDC windowDc;
  HDC memoryDc;
  HBITMAP dibs[kOffscreenDibs];
  DIBSECTION sections[kOffscreenDibs];  // first picture, second picture, composition
  RECT client;
  HGDIOBJ original;  // the memory DC's bitmap before the first DIB
  int32_t count;
};

// A context with n (1 to 3) DIBs of the window's client size, the first
// selected; null when the window, a DC or a DIB cannot be had.
OffscreenCtx* OffscreenCtx_Create(intptr_t word, int32_t n);
void OffscreenCtx_Free(OffscreenCtx* ctx);
// Paints the whole window (the map and the panel) into the memory DC.
void OffscreenCtx_PaintWindow(OffscreenCtx* ctx);
// Copies the memory DC's picture to the window.
void OffscreenCtx_Present(OffscreenCtx* ctx);

// Frame pacing: waits until the clock passes start + ms (0 means 10; a
// negative ms only sets start), at most kFrameWaitLimitMs, then start =
// clock. No wait while the last OnBus_Thread period is 10 ms or less.
void Fx_WaitFrame(uint32_t* start, int32_t ms);
int32_t Fx_EaseStep(int32_t step, int32_t limit, int32_t done);

// Sets pluginBusy (when the panel is there).
void Fx_SetBusy(int32_t value);

// A transition of the window from its current picture to a new one; codes
// below 1 do nothing. The rectangle is clipped to the window. Returns the
// frames drawn.
int32_t Transition_Run(int32_t code, RECT rect, int32_t m, int32_t x0, int32_t y0);
// Frames drawn by the last flight or transition (for tests and the log).
int32_t Fx_LastFrames();
void Fx_CountFrame();
void Fx_ResetFrames();
