/*
 * Builds a default style entry for a layer code, and releases an icon strip so that its record
 * ends up zeroed.
 */
#include "core/view/map_style.h"

#include "kit/bitmap_file.h"

LayerStyle LayerStyle_Default(int16_t code) {
  LayerStyle s{};
  s.code = code;
  s.arrowStyle = 0;
  s.arrowFill = kDefaultArrowFill;
  s.arrowOutline = kDefaultArrowOutline;
  s.textBackOutline = kDefaultTextBackOutline;
  s.textBackFill = kDefaultTextBackFill;
  s.textColour = kDefaultTextColour;
  // Code 200 gives 0xFFFFA0, while 300 gives 0xFFFFFF, which means no halo.
  s.textBorder = code >= 200 && code < 300 ? kDefaultRoadTextBorder : kDefaultTextBorder;
  s.textWeight = kDefaultTextWeight;
  return s;
}

void IconSet_Free(IconSet* set) {
  if (set->header || set->bitmap) kit::Bitmap_Free(&set->header, &set->bitmap);
  *set = IconSet{};
}
