/*
 * Packs the arguments of the map view's drawing calls and hands them to the feature renderers.
 * Lines pass from MapView_DrawLine through MapView_DrawStyledPolyline to MapView_DrawPolyline,
 * which cuts long ones into runs. Bitmaps go either into the current view's own pixels or through
 * the device context. Styles and colours built here live on the stack, so the pointers to them
 * hold only until the call returns.
 */
#include "core/draw/view_draw.h"

#include <cstring>

#include "core/draw/feature_draw.h"
#include "core/view/map_view.h"
#include "kit/bitmap_file.h"
#include "kit/blit.h"
#include "kit/saturate.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kBlitCopy = 2;
constexpr int32_t kBlitKeyed = 1;
constexpr int32_t kBlitHalf = 128;
constexpr int32_t kDrawModeCopy = 1;
constexpr int32_t kDrawModeHalf = 3;
constexpr int32_t kPaletteEntries = 256;

int32_t NameLength(const char* name) {
  return name ? static_cast<int32_t>(std::strlen(name)) : 0;
}

}  // namespace

int32_t MapView_DrawPolyline(const kit::DrawStyle* style, MapView* view, int32_t count,
                             const MapPointF* points, const char* name, intptr_t a1, float a2,
                             COLORREF a3, intptr_t a4, const RouteLineStyle* a5) {
  if (!view || !points || count <= 0) return 0;
  RoadPieceArgs args{};
  args.textSize = static_cast<int32_t>(a1);
  args.lineWidth = a2;
  args.colour = a3;
  args.labelValue = static_cast<int32_t>(a4);
  args.anchor = 0;
  args.arrows = 1;
  // The line style's arrows, with the label defaults for the rest.
  LayerStyle labels = LayerStyle_Default(0);
  // Without a line style, `labelStyle` and `arrow` keep their initial values and the defaults
  // above go unused.
  if (a5) {
    labels.arrowStyle = a5->arrowStyle;
    labels.arrowFill = a5->arrowFill;
    labels.arrowOutline = a5->arrowOutline;
    args.labelStyle = &labels;
    args.arrow = Style_Arrow(*a5);
  }
  const char* text = name ? name : "";
  const int32_t length = NameLength(text);
  if (count <= kDrawRunStep)
    return Render_Polyline(view, style, count, points, text, length, &args);
  // Run i starts at point i * kDrawRunStep and holds kPolylineRun points, so neighbours share as
  // many points as the run is longer than the step. Changing one constant alone alters that
  // overlap.
  const int32_t runs = (count - kPolylineRun) / kDrawRunStep + 1;
  int32_t drawn = 0;
  for (int32_t i = 0; i < runs; ++i)
    drawn |= Render_Polyline(view, style, kPolylineRun, points + i * kDrawRunStep, text, length,
                             &args);
  // The remainder starts where the next run would have.
  const int32_t rest = count - kDrawRunStep * runs;
  if (rest > 0)
    drawn |= Render_Polyline(view, style, rest, points + kDrawRunStep * runs, text, length, &args);
  return drawn ? 1 : 0;
}

int32_t MapView_DrawStyledPolyline(MapView* view, int32_t count, const MapPointF* points,
                                   const char* name, intptr_t a1, float width, COLORREF colour,
                                   intptr_t a3, intptr_t a4) {
  if (!view) return 0;
  COLORREF fill = colour;
  kit::DrawStyle style{};
  style.alpha = 0;
  style.fillColour = &fill;
  const double scale = view->requested.scale;
  // The width goes two ways: divided by the scale here, and unscaled as the line width argument.
  // Width 10 at scale 4 gives 2; a scale of 0 or less gives 0 instead of dividing.
  style.width = scale > 0 ? kit::TruncI32(width / scale) : 0;
  style.depth = 0;
  return MapView_DrawPolyline(&style, view, count, points, name, a1, width, colour, a3,
                              reinterpret_cast<const RouteLineStyle*>(a4));
}

int32_t MapView_DrawLine(MapView* view, int32_t count, const MapPointF* points, const char* name,
                         intptr_t a1) {
  return MapView_DrawStyledPolyline(view, count, points, name, a1, 0.0f, 0, 1, 0);
}

int32_t MapView_DrawPolygon(MapView* view, int32_t count, const MapPointF* points, int32_t mode) {
  if (!view || !points) return 0;
  return Render_Polygon(view, nullptr, count, points, mode);
}

int32_t MapView_DrawLabel(MapView* view, intptr_t, float x, float y, const char* iconCode,
                          const char* name, int32_t pixelSize, int32_t kind) {
  if (!view || !iconCode) return 0;
  // A null name is passed on as empty text of length 0, while a null icon code has already ended
  // the call.
  return Render_IconLabel(view, 0, x, y, iconCode, name ? name : "", NameLength(name), pixelSize,
                          kLabelColour, kind);
}

// In draw mode 1, mode 2 stays and anything else becomes 1. In draw mode 3, modes 1 and 2 become
// 128 and the rest 1, so 128 itself comes out as 1. Other draw modes change nothing.
int32_t MapView_BlitMode(int32_t drawMode, int32_t mode) {
  if (drawMode == kDrawModeCopy) return mode == kBlitCopy ? kBlitCopy : kBlitKeyed;
  if (drawMode == kDrawModeHalf)
    return mode == kBlitKeyed || mode == kBlitCopy ? kBlitHalf : kBlitKeyed;
  return mode;
}

int32_t MapView_BlitBitmap(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height,
                           const kit::DibHeader* header, HBITMAP bitmap, int32_t srcX,
                           int32_t srcY, DWORD rop, int32_t mode, COLORREF key) {
  MapView* current = MapView_Current();
  // For the current view's screen context the mode is adapted even when the source then fails the
  // DIB section test and the call ends at Gfx_BlitToDC.
  if (current && dc && dc == current->screenDC) {
    if (current->engine && current->engine->draw)
      mode = MapView_BlitMode(current->engine->draw->drawMode, mode);
    DIBSECTION source;
    if (header && bitmap && GetObject(bitmap, sizeof source, &source) == sizeof source &&
        source.dsBm.bmBitsPixel != 0) {
      // An 8-bit source needs the colour table that belongs to `header`, so this path requires a
      // header.
      const bool paletted = source.dsBm.bmBitsPixel == 8;
      kit::Gfx_BlitSurface(&current->screen.section, x, y, width, height, &source, srcX, srcY,
                           rop, mode, key, paletted ? kPaletteEntries : 0,
                           paletted ? kit::Dib_Palette(header) : nullptr);
      return 1;
    }
  }
  kit::Gfx_BlitToDC(dc, x, y, width, height, header, bitmap, srcX, srcY, rop, mode, key);
  return 1;
}
