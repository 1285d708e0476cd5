// The value windows: the process's table of 16 open windows, the four
// operations and the window procedure. One window is a skinned grid of
// cells lit in proportion to its value (common/level_layout.h), with an
// optional rising or falling strip at the last lit cell, an optional flash
// strip and a text, painted through a 16-bit back buffer.
//
// Threads: see show_value_api.h; the table's busy flag guards the table and
// every record in it.
#pragma once

#include <cstdint>

#include "common/level_layout.h"
#include "windows/show_value/show_value_api.h"

namespace kit {
struct DibHeader;
}  // namespace kit

struct ShowValueImage {
  kit::DibHeader* image;
  HBITMAP bitmap;
};

struct ShowValueWindow {
  ShowValueHandle* handle;
  LevelLayout layout;
  ShowValueImage background, flash, unlit, lit, rising, falling;
  int32_t width, height;  // the window's size, kept within the screen
  int32_t flashFrames;
  int32_t flashIndex;
  int32_t flashing;       // read and written atomically
  int32_t risingFrames, fallingFrames;
  int32_t stripFrame;
  int32_t lastColumn, lastRow;
  char text[kLevelTextBytes];
  ShowValueParams params;  // the window's copy
  HDC backDc;
  HBITMAP backBitmap;
  HGDIOBJ backPrevious;
  uint16_t* backPixels;
};

ShowValueHandle* ShowValue_Load(BaseApiRecord* base);
int32_t ShowValue_Exit(ShowValueHandle* handle);
int32_t ShowValue_Create(ShowValueHandle* handle, ShowValueParams* params);
int32_t ShowValue_Close(ShowValueHandle* handle, ShowValueParams* params);
int32_t ShowValue_SetValue(ShowValueParams* params, float value, int32_t direction,
                           const char* text);
int32_t ShowValue_OnFlash(intptr_t ignored);
LRESULT ShowValue_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The last lit cell of a value, 0 .. cells - 1 (0 when the layout cannot
// say: under two sections, a last section value of 0 or less, no cells).
int32_t ShowValue_LastLitCell(const LevelLayout& layout, float value);
// Windows open now.
int32_t ShowValue_OpenCount();
