#include "core/api/drive_slots.h"

#include "core/draw/view_draw.h"
#include "core/nav/nav_services.h"
#include "core/nav/route_draw.h"
#include "core/nav/simulation.h"
#include "core/view/moving_objects.h"
#include "core/view/view_motion.h"

void DriveSetup_Install() {
  NavServices services = *NavServices_Get();
  services.viewOperate = MapView_Operate;
  services.viewZoom = MapView_Zoom;
  services.overlay = NavOverlay_Draw;
  services.regionReload = Region_Reload;
  services.simSetPosition = Sim_SetPosition;
  services.simResume = Sim_Resume;
  services.simStep = Sim_Step;
  services.routeDraw = RouteDraw_Service;
  services.drawStyledPolyline = MapView_DrawStyledPolyline;
  NavServices_Install(&services);
}

int32_t Api_PanView(HDC target, MapView* view, int32_t dx, int32_t dy, FrameHookFn frameHook,
                    PaintHookFn paintHook, void* hookUser, int32_t requestFrames) {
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
