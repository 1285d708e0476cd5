/*
 * Passes window-text calls on to the kit, adding the code page and table the engine holds; the
 * wide calls take no table.
 */
#include "core/api/engine_text.h"

#include "kit/window_text.h"

namespace {

// A missing engine or DrawState gives code page 0.
int32_t CodePageOf(const MapEngine* engine) {
  return engine && engine->draw ? engine->draw->codePage : 0;
}

kit::CodePageTable* TableOf(const MapEngine* engine) { return engine ? engine->codePage : nullptr; }

}  // namespace

int32_t WinText_SetAnsi(MapEngine* engine, HWND window, const char* text) {
  return kit::WinText_SetAnsiIn(TableOf(engine), CodePageOf(engine), window, text);
}

int32_t WinText_GetAnsi(MapEngine* engine, HWND window, char* dest, intptr_t capacity) {
  return kit::WinText_GetAnsiIn(TableOf(engine), CodePageOf(engine), window, dest, capacity);
}

int32_t WinText_SetWide(MapEngine* engine, HWND window, const WCHAR* text) {
  return kit::WinText_SetWideIn(CodePageOf(engine), window, text);
}

// The engine is unnamed because nothing of it is passed on.
int32_t WinText_GetWide(MapEngine*, HWND window, WCHAR* dest) {
  return kit::WinText_GetWideIn(window, dest);
}
