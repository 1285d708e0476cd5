/*
 * Keeps the data directory the shell hands over, and at start sets up the drawing state and the
 * geodesy, which is read from that directory.
 */
#include "core/map/map_engine.h"

#include <cstring>

#include "core/map/draw_state.h"
#include "core/map/map_geo.h"

char* MapEngine_SetDataDir(MapEngine* engine, const char* path) {
  if (path) {
    // At most 127 characters are taken, so the zero written below stays inside the field.
    size_t n = strnlen(path, sizeof engine->dataDir - 1);
    std::memcpy(engine->dataDir, path, n);
    engine->dataDir[n] = '\0';
  }
  return engine->dataDir;
}

int32_t MapEngine_Start(MapEngine* engine) {
  DrawState_Defaults(engine->draw);
  MapEngine_CreateBackBuffer(engine);
  MapEngine_CreateGeodesy(engine);
  return 1;
}
