/*
 * Checks a DIB section and describes its pixels as rows. The caller's structure is written only
 * once the checks pass, and its pointers lead into the section, which must outlive it.
 */
#include "kit/surface_rows.h"

namespace kit {

bool Gfx_SectionRows(const DIBSECTION* section, SurfaceRows* rows) {
  if (!section) return false;
  const BITMAP& bm = section->dsBm;
  if (bm.bmBitsPixel != 16 || !bm.bmBits || bm.bmWidth <= 0 || bm.bmHeight <= 0 ||
      bm.bmWidthBytes / 2 < bm.bmWidth) {
    return false;
  }
  *rows = SurfaceRows{};
  rows->bits = static_cast<uint16_t*>(bm.bmBits);
  rows->width = bm.bmWidth;
  rows->height = bm.bmHeight;
  rows->rowLength = bm.bmWidthBytes / 2;
  rows->masks = section->dsBitfields;
  return true;
}

bool Gfx_SurfaceRows(const DrawSurface* surface, SurfaceRows* rows) {
  if (!surface || !Gfx_SectionRows(&surface->section, rows)) return false;
  // Set last, because Gfx_SectionRows resets the whole structure.
  rows->depth = surface->depth;
  return true;
}

}  // namespace kit
