// The ".T" layout of a segmented level display, shared by the panel's level
// bars (volume, brightness, power, the next-turn gauge) and the value
// indicator windows: the rectangle, the grid of cells, the section values
// that scale it, the flash strip's place and the text block. Only the text
// is read here; the images beside it are the caller's.
//
// Threads: any; each call touches only the text and record it is given.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

constexpr int32_t kLevelSections = 8;
constexpr int32_t kLevelTextBytes = 512;
constexpr int32_t kLevelLayoutBytes = 2048;  // a layout is read up to 2,048 bytes
// Grids are kept to this many cells across and down: a corrupt count never
// makes the painter loop for ever or overflow its products.
constexpr int32_t kLevelMaxCells = 256;
// Cell places, steps and sizes are kept within +-65,535 pixels.
constexpr int32_t kLevelMaxCoordinate = 65535;

struct LevelLayout {
  RECT rect;        // 'A' line: x, y, width, height
  int32_t translate;
  RECT flashRect;   // "Flash_Rect": x, y, width, height
  int32_t columns;  // "SUM_X_Y"
  int32_t rows;
  POINT start;      // "Start_P": the first cell
  POINT pitch;      // "P_D_XY": from one cell to the next
  SIZE cell;        // "P_W_H"
  int32_t sectionCount;
  float sections[kLevelSections];  // the first is the minimum, the last the maximum
  COLORREF textColour;
  RECT textRect;
  int32_t textFormat;
  int32_t fontHeight, fontWidth, fontWeight;  // "TxtFont", its first field skipped
  int32_t showMaxTimes;                       // -1 when the layout has none
  char text[kLevelTextBytes];                 // lines between "ShowTextStart:'" and "'ShowTextEnd"
};

// Reads `text` (cut in place) into `layout`, which is cleared first. With
// `skipFirstLine` the first line is a title. A text line inside the text
// block adds what follows its first comma (the whole line without one);
// a line that would make the text 512 characters or longer is dropped.
// Counts below 0 read as 0 and above kLevelMaxCells as kLevelMaxCells.
void LevelLayout_Parse(char* text, bool skipFirstLine, LevelLayout* layout);

// Cells of the grid, 0 when either count is 0.
int32_t LevelLayout_Cells(const LevelLayout& layout);
