// The window-text slots of the base API (54 to 57): the kit's window text
// with the map engine's code page (its DrawState's) and CodePageTable.
//
// Threads: the host's window thread; no busy word.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"
#include "platform/win_types.h"

int32_t WinText_SetAnsi(MapEngine* engine, HWND window, const char* text);
// `capacity` is the size of dest in bytes.
int32_t WinText_GetAnsi(MapEngine* engine, HWND window, char* dest, intptr_t capacity);
int32_t WinText_SetWide(MapEngine* engine, HWND window, const WCHAR* text);
int32_t WinText_GetWide(MapEngine* ignored, HWND window, WCHAR* dest);
