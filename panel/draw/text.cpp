/*
 * Draws 8-bit text by one of two routes and manages the strip fonts that decide between them. With
 * a strip font the text is converted to wide characters and the size and colour arguments go
 * unused. Without one the core's text routine draws it through Panel_ComposeOn.
 */
#include "panel/draw/text.h"

#include <cstring>

#include "common/strip_font.h"
#include "panel/base/panel.h"
#include "panel/base/skin_file.h"
#include "panel/base/skin_name.h"
#include "panel/draw/dc_compose.h"

namespace {

constexpr uint32_t kFontFlagsMask = 3;  // centre and right-to-left of the strip font

}  // namespace

// Measures from `size` downwards one pixel at a time and returns the first size that fits. When
// even the smallest allowed size is too wide, or a measurement fails, the original size comes
// back, not the smallest.
int32_t Oprt_FittingTextSize(HDC dc, const char* text, const RECT* rect, int32_t size) {
  PanelState* p = Panel();
  if (!p || !text || !text[0] || !rect || !p->api->TextOut_MeasureAnsi || !p->base->engine) return size;
  const LONG room = rect->right - rect->left;
  for (int32_t fit = size; fit >= kOprtSmallestFitSize; --fit) {
    SIZE extent{};
    if (!p->api->TextOut_MeasureAnsi(p->base->engine, dc, text, -1, &extent, fit)) return size;  // slot 10
    if (extent.cx <= room) return fit;
  }
  return size;
}

BmpFont* Oprt_LoadFont(const char* name) {
  PanelState* p = Panel();
  char path[kOprtPathSize * 2];
  if (!p || !name || !Skin_Format(path, sizeof path, "%s%sFnt", p->skinPrefix, name))
    return nullptr;
  return BmpFont_Create(Skin_Cache(path), path);
}

void Oprt_FreeFont(BmpFont** font) { BmpFont_Free(font); }

// Index 10 becomes 'A' and 35 becomes 'Z', the order in which the clock looks fonts up. The slots
// are overwritten without being freed, so Oprt_FreeGlyphFonts has to run before a second load.
void Oprt_LoadGlyphFonts() {
  PanelState* p = Panel();
  if (!p) return;
  for (int32_t i = 0; i < kOprtGlyphFonts; ++i) {
    char name[32];
    Skin_Format(name, sizeof name, "RoavelOprt_Bmp%c", i < 10 ? '0' + i : 'A' + (i - 10));
    p->shared->glyphFonts[i] = Oprt_LoadFont(name);
  }
}

void Oprt_FreeGlyphFonts() {
  PanelState* p = Panel();
  if (!p) return;
  for (BmpFont*& font : p->shared->glyphFonts) Oprt_FreeFont(&font);
}

void Oprt_DrawText(HDC dc, BmpFont* font, const char* text, const RECT* rect, int32_t format,
                   int32_t size, COLORREF colour) {
  PanelState* p = Panel();
  if (!p || !text || !text[0] || !rect) return;
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  // A strip font is final: if the conversion is not available nothing is drawn, and the core's
  // text does not step in.
  if (font) {
    if (!p->api->CodePage_AnsiToWideBuf || !p->base->engine) return;
    const WCHAR* wide = p->api->CodePage_AnsiToWideBuf(p->base->engine->codePage, text, length);
    // The mask keeps the two alignment bits of the format: 36 gives 0, 37 gives 1 and 38 gives 2.
    if (wide) BmpFont_Draw(font, dc, wide, 0, rect, static_cast<uint32_t>(format) & kFontFlagsMask);
    return;
  }
  if (!p->api->TextOut_DrawAnsi) return;
  // The core's text draws into DIB sections only: a window DC gets it
  // through the scratch DIB.
  struct Text {
    PanelState* p;
    const char* text;
    int32_t length;
    RECT rect;
    int32_t format, size;
    COLORREF colour;
  } t{p, text, length, *rect, format, size, colour};
  // The callback captures nothing and gets its data through the pointer to `t`. That lives on this
  // stack frame, so the callback must run before Panel_ComposeOn returns. dx and dy shift the
  // rectangle into the target's coordinates.
  Panel_ComposeOn(
      dc, *rect,
      [](HDC target, int32_t dx, int32_t dy, void* user) {
        Text* t = static_cast<Text*>(user);
        RECT r{t->rect.left + dx, t->rect.top + dy, t->rect.right + dx, t->rect.bottom + dy};
        t->p->api->TextOut_DrawAnsi(t->p->base->engine, target, t->text, t->length, &r,
                                    static_cast<UINT>(t->format), t->size, t->colour, 0);
      },
      &t);
}
