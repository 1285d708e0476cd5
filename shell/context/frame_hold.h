// The shell's hold on the core's frames: the engine's busy word taken with
// the shell's code, so that no frame is drawn while the shell swaps what
// frames draw with (the dot-matrix fonts, the TrueType engine) or frees it.
//
// Threads: any thread that swaps (the one handling the core's map events,
// the window thread at shutdown); the busy word is the engine's atomic
// test-and-set word, which the render thread takes for each frame.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct NavCoreContext;

inline constexpr int32_t kFontSwapWaits = 200;  // 10 ms waits for the frame in progress
inline constexpr DWORD kFontSwapPollMs = 10;
inline constexpr int32_t kEngineBusyShell = 40;  // the shell's code in the engine's busy word

// Takes the engine's busy word (no frame is drawn while the shell holds it),
// waiting at most kFontSwapWaits x 10 ms; false when a frame never ended.
bool NavCore_HoldFrames(NavCoreContext* context);
void NavCore_ReleaseFrames(NavCoreContext* context);
