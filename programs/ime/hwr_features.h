// The recognizer's features, apart from matching: what the dictionary's
// trainer computes of its training strokes exactly as the recognizer does
// of the pad's (hwr.h).
//
// Threads: any; each call works in the caller's work area.
#pragma once

#include <cstdint>

#include "programs/ime/hwr.h"

namespace hwr {

inline constexpr int kDirectionalCounts = 1024;

struct Features {
  int strokes = 0;      // after cleaning
  bool tall = false;    // at least as tall as wide
  const uint8_t* counts = nullptr;  // kDirectionalCounts bytes in the work area
};

// Cleans and normalises the strokes and counts their directions in `work`
// (kWorkAreaSize bytes). False when there is no stroke or the character is
// a single tiny stroke (no character).
bool Hwr_DirectionalFeatures(const int16_t* points, int count, uint8_t* work, Features* out);

// The 128 projected values of directional counts under a dictionary's
// projection matrix and product table (counts above 16 count as 16).
void Hwr_Project(const uint8_t* counts, const uint8_t* dictionary, uint8_t projected[kProjectionOutputs]);

// The 64-byte code of projected values under the dictionary's quantisers.
void Hwr_Quantize(const uint8_t* projected, const uint8_t* dictionary, uint8_t code[kCodeBytes]);

}  // namespace hwr
