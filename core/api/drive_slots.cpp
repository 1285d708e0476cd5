/*
 * Connects the view, overlay, simulation and route drawing functions to two tables: the
 * navigator's services and the base API. DriveSetup_Install fills only empty service entries,
 * while DriveSlots_Fill overwrites its slots unconditionally.
 */
#include "core/api/drive_slots.h"

#include "core/draw/view_draw.h"
#include "core/nav/nav_services.h"
#include "core/nav/region_maps.h"
#include "core/nav/route_draw.h"
#include "core/nav/simulation.h"
#include "core/view/moving_objects.h"
#include "core/view/view_motion.h"

namespace {

// Both parameters share Fn, so a function whose signature differs from the entry's does not
// compile.
template <class Fn>
void Fill(Fn*& entry, Fn* fn) {
  if (!entry) entry = fn;
}

}  // namespace

void DriveSetup_Install() {
  // The work is done on a copy of the installed table, so entries set earlier go back unchanged.
  NavServices s = *NavServices_Get();
  Fill(s.viewOperate, MapView_Operate);
  Fill(s.viewZoom, MapView_Zoom);
  Fill(s.overlay, NavOverlay_Draw);
  Fill(s.regionReload, Region_Reload);
  Fill(s.simSetPosition, Sim_SetPosition);
  Fill(s.simResume, Sim_Resume);
  Fill(s.simStep, Sim_Step);
  Fill(s.simPaceMs, Sim_PaceMs);
  Fill(s.routeDraw, RouteDraw_Service);
  Fill(s.drawStyledPolyline, MapView_DrawStyledPolyline);
  NavServices_Install(&s);
}

int32_t Api_PanView(HDC target, MapView* view, int32_t dx, int32_t dy, FrameHookFn frameHook,
                    PaintHookFn paintHook, void* hookUser, int32_t requestFrames) {
  // The overlay is passed directly here, not looked up in the services table.
  return MapView_PanBy(target, view, dx, dy, frameHook, paintHook, hookUser, requestFrames,
                       NavOverlay_Draw);
}

void DriveSlots_Fill(BaseApiTable* t) {
  t->Region_Reload = Region_Reload;
  t->NavMap_Draw = Nav_MapDraw;
  t->MapView_DrawStyledPolyline = MapView_DrawStyledPolyline;
  t->MapView_DrawLine = MapView_DrawLine;
  t->MapView_DrawPolygon = MapView_DrawPolygon;
  t->MapView_DrawLabel = MapView_DrawLabel;
  t->Api_PanView = Api_PanView;
  t->MovingObject_Set = MovingObject_Set;
  t->MapView_BlitBitmap = MapView_BlitBitmap;
}
