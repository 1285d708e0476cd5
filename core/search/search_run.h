// What every search of the map data shares: the process-wide cancel word
// (a search runs while it is above 0; any thread may lower it to stop the
// searches at their next feature), the yield counter of the long searches
// (after every 2,000 features examined they sleep, so that render threads
// get the processor on a device with one core), and the category filter.
#pragma once

#include <cstdint>

struct MapEngine;

inline constexpr int32_t kSearchYieldEvery = 2000;
inline constexpr uint32_t kSearchYieldMs = 1;

// Stores the value in the cancel word.
void Search_SetRun(int32_t value);
// The cancel word.
int32_t Search_Run();
// True while the cancel word is above 0.
bool Search_Running();

// Counts one examined feature; when the count passes 2,000 sleeps the pause
// (1 ms unless changed) and starts the count again.
void Search_CountFeature();
// The pause of the yield in ms (0: the count goes on without sleeping).
// Returns the previous one. For measurements of the search itself.
uint32_t Search_SetYieldPause(uint32_t ms);

// Waits (30 ms polls) until the engine's map catalogue reports ready.
void Search_WaitForCatalog(const MapEngine* engine);

// Whether a 3-byte category filter accepts a feature's attribute bytes:
// every filter byte is 0xFF or equal to the feature's. No filter, or a
// feature without attributes, is accepted.
bool Category_Accepts(const uint8_t* filter, const uint8_t* attributes);
