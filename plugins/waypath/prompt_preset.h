// Prompt-distance presets: panel buttons "BusWP_ZW_Dist_<value>" that set,
// mark and remember the distances at which the navigator speaks its turn
// prompts, in its miles table ("Y") or its metres table ("C"). A value is
// "Def" (the navigator's defaults) or the letter followed by any of the rows
// "F" (row 0), "H" (row 1) and "G" (row 6), each three decimal numbers ended
// by "_": "YF0.6_0.31_0.068_".
//
// The pressed preset is kept in Waypath.cfg under "BusWP_ZW_Dist_" with its
// numbers as written decimals (a miles preset below 1 survives a restart)
// and applied again at the next start.
//
// Threads: the window thread.
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

constexpr char kPresetKey[] = "BusWP_ZW_Dist_";
constexpr char kPresetSuffix[] = "_ZW_Dist_";
constexpr int32_t kPresetRows = 3;  // F, H, G

// A parsed preset value.
struct PromptPreset {
  char table;                      // 'Y' miles, 'C' metres
  float rows[kPresetRows][3];      // F, H, G; absent rows 0
};

// Parses "Y..." or "C..."; false for any other value (nothing is set).
bool PromptPreset_Parse(const char* value, PromptPreset* out);
// The stored line of a preset: "BusWP_ZW_Dist_,<letter>F.._H.._G.._"; false
// when it does not fit.
bool PromptPreset_Format(const PromptPreset& preset, char* line, size_t capacity);

// A press of a "_ZW_Dist_" button (suffix after "BusWP"): 1 when recognised.
int32_t PromptPreset_OnButton(const char* suffix);
// The checked state before drawing: 1 when recognised.
int32_t PromptPreset_ButtonState(OprtButton* button, const char* suffix);
// A stored line at start: the key a "BusWP" name with the suffix
// "_ZW_Dist_", the value as pressed.
void PromptPreset_ApplyLine(const char* key, const char* value);
