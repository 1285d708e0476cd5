// Fixed-point trigonometry and integer measures of the drawing code.
//
// Angles are fractions of a turn in 256 steps (64 = a quarter turn), measured
// from the +x axis toward the +y axis. Sines and cosines are 4096 = 1.0.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

namespace kit {

// Table values of angle & 255: 4096 x cos (sin) truncated toward zero, with
// the exact -4096 entries held as -4095.
int32_t Trig_Cos256(int32_t angle);
int32_t Trig_Sin256(int32_t angle);
// The angle (0..255) of the vector (a, b); 0 for the null vector (-2^31
// counts as 0 here).
int32_t Trig_Atan256(int32_t a, int32_t b);

// a + b - m/2 - m/4 + m/16 with a = |dx|, b = |dy|, m = min(a, b).
int64_t Gfx_ApproxDistance(int32_t dx, int32_t dy);
// The square root computed in double precision, truncated; 0 for n <= 0.
int64_t Gfx_ISqrt(int64_t n);
// 1 / Gfx_ISqrt(n), or 0 when that root is 0.
float Gfx_InvSqrt(int64_t n);

}  // namespace kit
