/*
 * Paints the route first and then the shown track, which therefore lies on top. A missing service,
 * view or style list only shortens the work; the result is 1 all the same.
 */
#include "core/nav/nav_overlay.h"

#include "core/nav/nav_services.h"
#include "core/view/map_style.h"
#include "core/view/map_view.h"
#include "kit/saturate.h"
#include "platform/platform.h"

int32_t Nav_TrackLineWidth(double scale) {
  const int32_t scaled = kit::TruncI32(scale * kTrackLineWidth);
  // Scale 1.1 gives 8.8, cut to 8, and stays at 8; scale 1.5 gives 12, then 12.5 cut to 12, plus
  // 1, so 13. The 1 is added in 64 bits so that the largest 32-bit value cannot overflow before
  // the clamp.
  if (scaled <= kTrackLineWidth) return kTrackLineWidth;
  return kit::ClampI32(static_cast<int64_t>(kit::TruncI32(scale * kTrackLineWidth + 0.5)) + 1);
}

int32_t Nav_DrawRouteOverlay(const CallbackPair* pair, HDC dc, double scale) {
  auto* nav = pair ? static_cast<NavContext*>(pair->context) : nullptr;
  if (!nav) return 1;
  const NavServices* s = NavServices_Get();
  if (s->routeDraw) s->routeDraw(pair, dc, scale);
  const TrackState* track = nav->track;
  MapView* main = nav->view->mainView;
  const LayerStyleList* styles = main ? MapView_GetStyleList(main) : nullptr;
  if (!track->shown || track->count <= 0 || !styles || !s->drawStyledPolyline) return 1;
  const RouteLineStyle& line = styles->traceLine;
  const int32_t* perspective = MapView_GetPerspective(main);
  const bool flat = perspective && *perspective;
  HPEN pen = CreatePen(PS_SOLID, flat ? kTrackPenWidthFlat : kTrackPenWidth,
                       flat ? line.fillPassed : line.fill);
  HBRUSH brush = CreateSolidBrush(line.fill);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  s->drawStyledPolyline(main, track->count, track->points, "", kTrackLineStyle,
                        static_cast<float>(Nav_TrackLineWidth(scale)), line.fill, kTrackLineKind,
                        reinterpret_cast<intptr_t>(&line));
  // The old objects go back first, because a GDI pen or brush must not be deleted while it is
  // selected into a context.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
  return 1;
}
