/*
 * Shows a value as a grid of lit and unlit cells, with layout and pictures taken from skin files
 * that share the bar's name. Loading fills the layout first and then lets the sizes of the loaded
 * pictures replace parts of it; drawing turns the value into a number of lit cells and paints the
 * grid. A bar must be zeroed before its first load, because loading begins by releasing what it
 * holds.
 */
#include "panel/draw/level_bar.h"

#include <cstring>

#include "kit/bitmap_file.h"
#include "panel/base/panel.h"
#include "panel/base/skin_file.h"
#include "panel/base/skin_name.h"
#include "panel/draw/dc_compose.h"

namespace {

constexpr int32_t kBlendKeyed = 1;

void LoadImage(const char* name, const char* suffix, LevelImage* slot, int32_t* width,
               int32_t* height) {
  char full[96];
  if (!Skin_Format(full, sizeof full, "%s%s", name, suffix)) return;
  Skin_LoadImage(full, &slot->image, &slot->bitmap, width, height);
}

void FreeImage(LevelImage* slot) { Skin_FreeImage(&slot->image, &slot->bitmap); }

}  // namespace

void Oprt_FreeLevelBar(LevelBar* bar) {
  if (!bar) return;
  for (LevelImage* slot : {&bar->background, &bar->flash, &bar->unlit, &bar->lit, &bar->rising,
                           &bar->falling})
    FreeImage(slot);
  std::memset(static_cast<void*>(bar), 0, sizeof *bar);
}

int32_t Oprt_LoadLevelBar(LevelBar* bar, const char* name, int32_t* showMaxTimes) {
  if (!bar) return 0;
  // A page visited again loads its bar again: what the last visit loaded is
  // released first, so no visit leaks a bitmap.
  Oprt_FreeLevelBar(bar);
  // The clearing above left 0, which would pass as a real setting; -1 lets the test after the
  // parse tell that none was given.
  bar->layout.showMaxTimes = -1;
  PanelState* p = Panel();
  char path[kOprtPathSize * 2];
  if (!p || !name || !Skin_Format(path, sizeof path, "%s%s.T", p->skinPrefix, name)) return 0;
  char text[kLevelLayoutBytes + 1];
  if (Skin_ReadText(path, text, sizeof text) < 0) return 0;
  LevelLayout_Parse(text, false, &bar->layout);
  if (showMaxTimes && bar->layout.showMaxTimes >= 0) *showMaxTimes = bar->layout.showMaxTimes;
  int32_t w = 0, h = 0;
  LoadImage(name, "", &bar->background, &w, &h);
  RECT& r = bar->layout.rect;
  if (bar->background.bitmap) {
    // The picture's size overrides the layout's right and bottom: left 10 with a picture 120 wide
    // gives right 130.
    r.right = r.left + w;
    r.bottom = r.top + h;
  }
  const RECT& f = bar->layout.flashRect;
  if (f.right > f.left && f.bottom > f.top) {
    LoadImage(name, "_Flash", &bar->flash, &w, &h);
    // Counts whole pictures across the flash rectangle: 120 wide with a 40 wide picture gives 3.
    bar->flashFrames = w > 0 ? (f.right - f.left) / w : 0;
  }
  LoadImage(name, "_0", &bar->unlit, &w, &h);
  if (bar->unlit.bitmap) {
    // The unlit picture sets the cell size for both states, so the lit one is drawn at that size
    // too.
    bar->layout.cell.cx = w;
    bar->layout.cell.cy = h;
  }
  LoadImage(name, "_1", &bar->lit, nullptr, nullptr);
  LoadImage(name, "_0_1", &bar->rising, nullptr, nullptr);
  LoadImage(name, "_1_0", &bar->falling, nullptr, nullptr);
  return 1;
}

bool Oprt_LevelBarUsable(const LevelBar* bar) {
  return bar && bar->layout.sectionCount >= 2 && Image_Usable(bar->unlit.image, bar->unlit.bitmap) &&
         Image_Usable(bar->lit.image, bar->lit.bitmap) && bar->layout.columns >= 1;
}

int32_t Oprt_LevelBarLit(const LevelBar* bar, float value) {
  if (!bar || bar->layout.sectionCount < 2) return 0;
  const int32_t cells = LevelLayout_Cells(bar->layout);
  const float last = bar->layout.sections[bar->layout.sectionCount - 1];
  // A last section value of 0 or less would divide by data: no cell is lit.
  if (cells < 1 || !(last > 0.0f) || !(value > 0.0f)) return 0;
  const float exact = value / last * static_cast<float>(cells);
  // Compared as a float before the cast, since converting a float too large for the integer is
  // undefined.
  if (exact >= static_cast<float>(cells)) return cells;
  // Rounds to the nearest cell: with a last section of 100 and 10 cells, 34 gives 3.4 and lights
  // 3, while 35 gives 3.5 and lights 4.
  const int32_t lit = static_cast<int32_t>(exact + 0.5f);
  return lit > cells ? cells : lit;
}

void Oprt_DrawLevelBar(const LevelBar* bar, float value, int32_t x, int32_t y, HDC dc) {
  if (!Oprt_LevelBarUsable(bar) || !dc) return;
  const LevelLayout& l = bar->layout;
  const int32_t lit = Oprt_LevelBarLit(bar, value);
  for (int32_t row = 0; row < l.rows; ++row) {
    for (int32_t column = 0; column < l.columns; ++column) {
      // Cells fill row by row from the left: with 5 columns and 7 lit, the first row is full and
      // the second has two.
      const int32_t k = column + row * l.columns;
      const LevelImage& cell = k < lit ? bar->lit : bar->unlit;
      Panel_BlitImage(dc, x + l.start.x + column * l.pitch.x, y + l.start.y + row * l.pitch.y,
                      l.cell.cx, l.cell.cy, cell.image, cell.bitmap, 0, 0, kBlendKeyed);
    }
  }
}
