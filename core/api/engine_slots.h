// Base API slots of the engine's settings: the map code page, the pair of
// road names, and a view's style block.
//
// Threads: the host's thread; no busy word (single fields set in place).
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"

// Slot 77: stores the code page and the variant; only while the map-event
// callback is set, reloads the code-page table ("MapCodePage.T" of the data
// directory, else the map package's entry of that name, else the DrawState's
// second path) between the events (1, code page, 0) and (1, code page, 1).
// Returns the code page.
int32_t Api_SetCodePage(MapEngine* engine, int32_t codePage, int32_t variant);
// Slots 5 and 7: the current and the next road name (each at most 127
// characters); the destinations hold 128 bytes.
void Api_SetNamePair(MapEngine* engine, const char* current, const char* next);
void Api_GetNamePair(MapEngine* engine, char* current, char* next);

struct StyleBlock;
// Slot 70: the view's style block when the view has a map, else null.
StyleBlock* Api_ViewStyleBlock(MapView* view);
