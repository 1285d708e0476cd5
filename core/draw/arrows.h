// Direction arrows of one-way roads and the route line: one arrow of a
// style's shape at a point of a drawn line, in view space (map units rotated
// into the view), sized s map units and pointing along the unit direction
// (ux, uy). The corners are turned to back-buffer pixels with the view's
// drawing transform; an arrow whose two reference corners come out less
// than 2 pixels apart in both x and y is not drawn.
//
// The arrow pen is a DrawStyle whose fill and outline colours are the
// style's arrow fill and arrow outline; its depth is the depth of the
// depth-tested shapes.
//
// Threads: the thread drawing a frame of the view (its render thread, or a
// paint hook's thread drawing with the view's other buffers); no busy word
// of its own: it draws into the caller's buffer.
#pragma once

#include <cstdint>

#include "core/view/map_style.h"
#include "kit/draw_style.h"

struct MapView;
namespace kit {
struct DrawSurface;
}  // namespace kit

enum ArrowShape : int32_t {
  kArrowOutline = 1,
  kArrowDart = 3,
  kArrowLongDart = 4,
  kArrowChevron = 5,
};

// Seven-point outline arrow over the segment from 0.5 s ahead of the point
// to 0.5 s behind it, filled with the pen.
void Arrow_DrawOutline(MapView* view, const kit::DrawStyle* pen, kit::DrawSurface* surface, float x,
                       float y, float s, float uy, float ux);
// Dart: notch, right wing, tip and left wing, filled.
void Arrow_DrawDart(MapView* view, const kit::DrawStyle* pen, kit::DrawSurface* surface, float x,
                    float y, float s, float uy, float ux);
// Long dart: the triangle of the wings and the tip, drawn as a flat
// anti-aliased polygon; the notch is only a reference corner.
void Arrow_DrawLongDart(MapView* view, const kit::DrawStyle* pen, kit::DrawSurface* surface,
                        float x, float y, float s, float uy, float ux);
// Chevron: the polyline through the right wing, the tip and the left wing,
// 3 pixels wide in the fill colour.
void Arrow_DrawChevron(MapView* view, const kit::DrawStyle* pen, kit::DrawSurface* surface, float x,
                       float y, float s, float uy, float ux);

// The shape of an arrow style; false (nothing drawn) for a style that has
// none.
bool Arrow_Draw(int32_t shape, MapView* view, const kit::DrawStyle* pen, kit::DrawSurface* surface,
                float x, float y, float s, float uy, float ux);
// Whether a style draws arrows.
bool Arrow_HasShape(int32_t shape);
