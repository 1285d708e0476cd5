// Segmented level bars of the panel: the volume, brightness and power bars
// of panel pages and the next-turn distance gauge. A bar is a ".T" layout
// (common/level_layout.h) with its images in the skin: the background
// "<name>.B", the flash strip "<name>_Flash.B", the unlit and lit cells
// "<name>_0.B" and "<name>_1.B", and the rising and falling strips
// "<name>_0_1.B" and "<name>_1_0.B". The panel paints only the unlit and lit
// cells; the rest is read for the skin's sake.
//
// Threads: the window thread (page loads and the panel's paint).
#pragma once

#include <cstdint>

#include "common/level_layout.h"
#include "panel/oprt_api.h"

struct LevelImage {
  kit::DibHeader* image;
  HBITMAP bitmap;
};

struct LevelBar {
  LevelLayout layout;
  LevelImage background;
  LevelImage flash;
  int32_t flashFrames;  // flash rectangle width / flash image width, 0 without
  LevelImage unlit, lit, rising, falling;
};

// Frees what the bar held, then reads "<prefix><name>.T" and its images.
// `showMaxTimes` (when given) receives the layout's "Show_MAX_Times". 1 when
// the layout was read, 0 without it (the bar then stays empty).
int32_t Oprt_LoadLevelBar(LevelBar* bar, const char* name, int32_t* showMaxTimes);
void Oprt_FreeLevelBar(LevelBar* bar);
// Lit cells: round(value / last section value x cells), half up, within
// 0 .. cells; 0 when the bar cannot say (under two section values, a last
// value of 0 or less, no cells).
int32_t Oprt_LevelBarLit(const LevelBar* bar, float value);
// Paints the cells at (x, y) plus the first cell's offset, white as the key
// colour. Nothing without two section values, both cell images and a column.
void Oprt_DrawLevelBar(const LevelBar* bar, float value, int32_t x, int32_t y, HDC dc);
// The bar has something to paint.
bool Oprt_LevelBarUsable(const LevelBar* bar);
