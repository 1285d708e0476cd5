// The depth plane of a view's back buffer across flat frames, kept by the
// thread drawing a frame (under the frame lock) and read by whoever draws
// roads on the view, frame or not; one word, read and written atomically.
//
// Flat frames test depth too (a road's casing at its pen depth, its fill one
// above, arrows above that), but use only a narrow band of depths. So instead
// of clearing the whole plane for every flat frame, each flat frame draws at
// depths offset by a base that rises by more than the band each frame:
// whatever an earlier flat frame left lies below every depth the new one
// writes and hides nothing, exactly as on a cleared plane. The plane is
// cleared only when the base would run out of 16 bits, for a perspective
// frame (which draws buildings at depths of their own), and for the first
// flat frame on a plane no epoch describes (a new or resized view).
#pragma once

#include <cstdint>

// A flat frame orders depths from 128 below its base to 127 above it (the
// fill of a pen at the top drawn one higher); depths beyond are clamped.
inline constexpr int32_t kDepthEpochBelow = 128;
inline constexpr int32_t kDepthEpochAbove = 127;
// How far the base rises per flat frame: the band and the fill above it.
inline constexpr int32_t kDepthEpochStep = kDepthEpochBelow + kDepthEpochAbove + 1;
inline constexpr int32_t kDepthEpochFirstBase = kDepthEpochBelow;  // nothing drawn below 0
inline constexpr int32_t kDepthEpochLastBase = INT16_MAX - kDepthEpochAbove - 1;
// No epoch: depths are drawn as given. Zero, as in a zero-filled view; no
// base is 0.
inline constexpr int32_t kDepthEpochNone = 0;

struct DepthEpoch {
  int32_t base;  // a flat frame's depth 0, or kDepthEpochNone
};

// A plane whose contents no epoch describes (new or resized): the next flat
// frame clears it.
void DepthEpoch_Forget(DepthEpoch* epoch);
// Starts a frame that clears its back buffer (`clears`) or draws over it.
// Perspective frames end the epoch; a flat frame that clears starts the
// next epoch, or a first one. True when the depth plane must be cleared with
// the pixels (to a depth below 0); false when the pixels alone are.
bool DepthEpoch_BeginFrame(DepthEpoch* epoch, bool perspective, bool clears);
// The depth to draw a pen depth at: offset by the epoch's base and clamped
// to its band during an epoch, the depth as given (in 16 bits) otherwise.
int16_t DepthEpoch_Depth(const DepthEpoch* epoch, int32_t depth);
