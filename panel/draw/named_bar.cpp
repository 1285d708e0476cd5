/*
 * Fills a bar record from the skin and paints it as a picture with text on top. Loading first
 * frees what the record held, so its handles must be null or live beforehand. It then gathers the
 * font, rectangles, colours and command, the pressed picture and the scrolling settings from the
 * command's tail. Painting picks one picture, passes its blend through the shared floor and adds
 * the text when there is some.
 */
#include "panel/draw/named_bar.h"

#include "panel/base/command_split.h"
#include "panel/base/image_loader.h"
#include "panel/base/panel.h"
#include "panel/base/panel_main.h"
#include "panel/base/skin_file.h"
#include "panel/base/skin_name.h"
#include "panel/draw/scrolled_image.h"
#include "panel/draw/text.h"

namespace {

constexpr int32_t kFitInset = 5;
constexpr int32_t kFitBottom = 4;

bool HasImage(const OprtBar& bar) { return Image_Usable(bar.image, bar.bitmap); }

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

}  // namespace

// A floor of 0, or no panel, leaves the mode alone. Otherwise mode 0 becomes 64, modes 1 and 2
// become 0, and the result is raised to the floor: with a floor of 32, mode 0 gives 64 while modes
// 1 and 20 both give 32.
int32_t Oprt_BlendMode(int32_t mode) {
  PanelState* p = Panel();
  const int32_t floor = p ? p->shared->blendFloor : 0;
  if (floor == 0) return mode;
  int32_t m = mode == 0 ? 64 : (mode == 1 || mode == 2) ? 0 : mode;
  return m < floor ? floor : m;
}

void Oprt_FreeNamedBar(OprtBar* bar) {
  if (!bar) return;
  Skin_FreeImage(&bar->image, &bar->bitmap);
  Skin_FreeImage(&bar->pressedImage, &bar->pressedBitmap);
  Oprt_FreeFont(&bar->font);
}

int32_t Oprt_LoadNamedBar(const char* name, OprtBar* bar, int32_t page, const char* command,
                          int32_t fit) {
  if (!bar || !name) return 0;
  Oprt_FreeNamedBar(bar);
  // -1 matches none of the modes 0 to 4, so Oprt_DrawScrolledImage shows the picture still unless
  // the command's tail sets a mode below.
  bar->scrollMode = -1;
  bar->scrollSpeed = 0;
  bar->font = Oprt_LoadFont(name);
  bar->page = page;
  Text_Copy(bar->command, sizeof bar->command, command);
  NamedImageOut out;
  out.rects = &bar->rect;
  out.secondRects = &bar->textRect;
  out.rectCapacity = 1;
  out.size = &bar->textSize;
  out.colour1 = &bar->textColour;
  out.a = &bar->blend;
  out.b = &bar->hotKey;
  out.command = bar->command;
  out.commandCapacity = sizeof bar->command;
  out.page = &bar->page;
  out.c = &bar->value;
  const int32_t found = Oprt_LoadNamedImage(name, &bar->image, &bar->bitmap, out);
  if (fit) {
    // A bar at 0, 0, 100, 40 gets the text rectangle 5, 0, 95, 36.
    const RECT& t = bar->textRect;
    if (t.right <= t.left || t.bottom <= t.top || !Inside(t, bar->rect))
      bar->textRect = RECT{bar->rect.left + kFitInset, bar->rect.top, bar->rect.right - kFitInset,
                           bar->rect.bottom - kFitBottom};
  }
  if (HasImage(*bar)) {
    char pressed[64];
    if (Skin_Format(pressed, sizeof pressed, "%s_D", name))
      Skin_LoadImage(pressed, &bar->pressedImage, &bar->pressedBitmap, nullptr, nullptr);
  }
  // Has to follow the loader, which is given the command buffer to write to. The scroll length
  // goes to the bar's rectangle alone; the text rectangle was settled before and stays as it is.
  int32_t mode, length, speed;
  if (Oprt_ScrollTail(bar->command, &mode, &length, &speed)) {
    bar->scrollMode = static_cast<int16_t>(mode);
    bar->scrollSpeed = static_cast<int16_t>(speed);
    Oprt_ApplyScrollLength(&bar->rect, mode, length);
  }
  return found;
}

int32_t Oprt_LoadBarVariant(const char* name, OprtBar* bar, int32_t page, const char* command,
                            int32_t fit) {
  PanelState* p = Panel();
  if (!p || !name || !bar) return 1;
  char styled[64];
  // With type 2 the name "X" is tried as "X_2"; when that has no usable picture, the load below
  // frees whatever this one left in the record.
  if (p->shared->waypathType != 0 &&
      Skin_Format(styled, sizeof styled, "%s_%d", name, p->shared->waypathType)) {
    Oprt_LoadNamedBar(styled, bar, page, command, fit);
    if (HasImage(*bar)) return 1;
  }
  Oprt_LoadNamedBar(name, bar, page, command, fit);
  return 1;
}

int32_t Oprt_DrawImageRecord(HDC dc, intptr_t, OprtBar* bar) {
  PanelState* p = Panel();
  if (!p || !bar || !HasImage(*bar)) return -1;
  const kit::DibHeader* image = bar->image;
  HBITMAP bitmap = bar->bitmap;
  // The time bar shows its pressed picture.
  const bool timeBar = p->main && bar == &p->main->bars.time;
  if (timeBar && Image_Usable(bar->pressedImage, bar->pressedBitmap)) {
    image = bar->pressedImage;
    bitmap = bar->pressedBitmap;
  }
  // The pressed bar is recognised by its bitmap handle, and this choice overrides the time bar's.
  // The null test keeps bars without a pressed picture from matching while no press bitmap is set.
  if (p->shared->pressBitmap && p->shared->pressBitmap == bar->pressedBitmap) {
    image = p->shared->pressImage;
    bitmap = p->shared->pressBitmap;
  }
  Oprt_DrawScrolledImage(dc, &bar->rect, bar->scrollMode, bar->scrollSpeed, image, bitmap,
                         Oprt_BlendMode(bar->blend));
  if (bar->text[0] && bar->textRect.right > bar->textRect.left) {
    // The city's name (a region text of up to 20 bytes) is shown whole:
    // smaller where the skin's bar is too narrow for it at its size.
    const bool city = p->main && bar == &p->main->bars.city && !bar->font;
    const int32_t size = city ? Oprt_FittingTextSize(dc, bar->text, &bar->textRect, bar->textSize)
                              : bar->textSize;
    Oprt_DrawText(dc, bar->font, bar->text, &bar->textRect, bar->format, size, bar->textColour);
  }
  return 1;
}
