// Making and freeing the map engine, as the core's composition root does it:
// the engine's records from the wings below (map records, the text output),
// the render passes of the draw wing installed into the view wing, and at
// the end the views and maps released before the records.
//
// Threads: the thread that loads or unloads the core, while no render or
// worker thread runs; no busy word.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"

// The engine's records are allocated zero-filled; records of modules not
// built yet stay null. Every allocation is checked: when one fails what was
// made is freed again and the result is null. The render passes are
// installed once the engine is whole.
MapEngineHandle* MapEngine_Create();
MapEngine* MapEngine_New();
// Frees the engine and its records (views are disposed of and maps still
// open are closed first); 0 for null, else 1.
int32_t MapEngine_Free(MapEngine* engine);
void MapEngine_Destroy(MapEngineHandle* handle);
// Slot 18: releases the code-page table, closes every map and clears the
// view slots. Returns 1.
int32_t MapEngine_Close(MapEngine* engine);
