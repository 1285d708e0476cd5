/*
 * Draws one direction arrow by building its corners in view space, turning them into screen pixels
 * through the view, and passing them to a fill or line routine. Arrow_Draw picks the routine from
 * the shape number. The dart, long dart and chevron share one corner builder and differ in
 * proportions and final call, while the outline arrow has its own geometry. Size is tested after
 * the transform, so the cut-off is in pixels, not map units. Nothing is kept between calls.
 */
#include "core/draw/arrows.h"

#include <cstdlib>

#include "core/view/map_view.h"
#include "core/view/view_frame.h"
#include "kit/geom_outlines.h"
#include "kit/line_blend.h"
#include "kit/polygon_fill.h"
#include "kit/raster3d.h"

namespace {

using kit::DrawStyle;
using kit::DrawSurface;

constexpr int32_t kMinSpan = 2;
constexpr int32_t kChevronWidth = 3;

// Dart proportions of a style, in units of s.
struct DartShape {
  // Each factor is multiplied by s: kLongDart at s = 10 passes 8, 5, 3 and 5.
  float tip, notch, wing, half;
};
constexpr DartShape kDart{0.5f, 0.5f, 0.3f, 0.5f};
constexpr DartShape kLongDart{0.8f, 0.5f, 0.3f, 0.5f};
constexpr DartShape kChevron{0.2f, 0.3f, 0.3f, 0.3f};

// Whether two screen corners lie far enough apart to draw.
bool Apart(const POINT& a, const POINT& b) {
  // One axis is enough: (10,10) and (12,10) pass, while (10,10) and (11,11) differ by only 1 on
  // both and fail.
  return std::labs(static_cast<long>(a.x) - b.x) >= kMinSpan ||
         std::labs(static_cast<long>(a.y) - b.y) >= kMinSpan;
}

// The dart's corners on the screen: notch, right wing, tip, left wing.
void DartCorners(MapView* view, const DartShape& d, float x, float y, float s, float uy, float ux,
                 POINT out[kit::kArrowHeadPoints]) {
  kit::PointF corners[kit::kArrowHeadPoints];
  // The direction arrives as uy, ux but is passed on as ux, uy. Both are floats, so the compiler
  // would not catch a mix-up.
  kit::Geom_ArrowHeadCorners(x, y, corners, d.tip * s, d.notch * s, d.wing * s, d.half * s, ux,
                             uy);
  MapView_TransformPoints(view, corners, out, kit::kArrowHeadPoints);
}

}  // namespace

void Arrow_DrawOutline(MapView* view, const DrawStyle* pen, DrawSurface* surface, float x, float y,
                       float s, float uy, float ux) {
  kit::PointF outline[kit::kArrowOutlinePoints];
  const float h = 0.5f * s;
  // With s = 10 and direction (1, 0) the ends are x + 5 and x - 5. On false the outline is not
  // used.
  if (!kit::Geom_ArrowOutline(x + h * ux, y + h * uy, x - h * ux, y - h * uy, outline, h, s,
                              0.2f * s))
    return;
  POINT screen[kit::kArrowOutlinePoints];
  MapView_TransformPoints(view, outline, screen, kit::kArrowOutlinePoints);
  if (!Apart(screen[0], screen[kit::kArrowOutlinePoints - 1])) return;
  kit::Gfx_FillPolygon(surface, pen, screen, kit::kArrowOutlinePoints);
}

void Arrow_DrawDart(MapView* view, const DrawStyle* pen, DrawSurface* surface, float x, float y,
                    float s, float uy, float ux) {
  POINT c[kit::kArrowHeadPoints];
  DartCorners(view, kDart, x, y, s, uy, ux, c);
  if (Apart(c[0], c[2])) kit::Gfx_FillPolygon(surface, pen, c, kit::kArrowHeadPoints);
}

void Arrow_DrawLongDart(MapView* view, const DrawStyle* pen, DrawSurface* surface, float x,
                        float y, float s, float uy, float ux) {
  POINT c[kit::kArrowHeadPoints];
  DartCorners(view, kLongDart, x, y, s, uy, ux, c);
  if (!Apart(c[0], c[2])) return;
  const POINT triangle[3] = {c[1], c[2], c[3]};
  kit::Gfx3D_FillFlatPolygon(surface, pen, triangle, 3);
}

void Arrow_DrawChevron(MapView* view, const DrawStyle* pen, DrawSurface* surface, float x,
                       float y, float s, float uy, float ux) {
  POINT c[kit::kArrowHeadPoints];
  DartCorners(view, kChevron, x, y, s, uy, ux, c);
  // A pen without a fill colour draws no chevron, because the colour is dereferenced below.
  if (!Apart(c[0], c[2]) || !pen->fillColour) return;
  const POINT line[3] = {c[1], c[2], c[3]};
  kit::Gfx_DrawPolylineBlend(&surface->section, *pen->fillColour, kChevronWidth, 0, line, 3);
}

// Keep this list in step with the switch in Arrow_Draw; Render_RoadName asks here before it draws
// arrows.
bool Arrow_HasShape(int32_t shape) {
  return shape == kArrowOutline || shape == kArrowDart || shape == kArrowLongDart ||
         shape == kArrowChevron;
}

bool Arrow_Draw(int32_t shape, MapView* view, const DrawStyle* pen, DrawSurface* surface, float x,
                float y, float s, float uy, float ux) {
  // True means the shape is known, even if the arrow was too small to draw.
  switch (shape) {
    case kArrowOutline: Arrow_DrawOutline(view, pen, surface, x, y, s, uy, ux); return true;
    case kArrowDart: Arrow_DrawDart(view, pen, surface, x, y, s, uy, ux); return true;
    case kArrowLongDart: Arrow_DrawLongDart(view, pen, surface, x, y, s, uy, ux); return true;
    case kArrowChevron: Arrow_DrawChevron(view, pen, surface, x, y, s, uy, ux); return true;
    default: return false;
  }
}
