/*
 * Keeps the picture slots of the GPS record in step with the skin. Oprt_LoadCarImage first runs
 * Oprt_FreeCarImage, which empties a filled record and hands it over, then fills the slots and
 * hands it over again. Both do nothing while the panel or its core is absent.
 */
#include "panel/base/car_image.h"

#include "panel/base/panel.h"
#include "panel/base/settings_file.h"
#include "panel/base/skin_file.h"
#include "panel/base/skin_name.h"

namespace {

void HandOver(PanelState* p) {
  if (p->api->MovingObject_Set) p->api->MovingObject_Set(p->base->engine, p->core->gps);  // 63
}

}  // namespace

bool Oprt_CarImageName(int32_t type, bool threeD, char* out, size_t size) {
  // Type 3 in perspective gives "Roavel_CAR_A3_3D"; type 0 in the flat view gives plain
  // "Roavel_CAR_A".
  const char* view = threeD ? "_3D" : "";
  if (type == 0) return Skin_Format(out, size, "%s%s", kCarImageName, view);
  return Skin_Format(out, size, "%s%d%s", kCarImageName, type, view);
}

void Oprt_FreeCarImage() {
  PanelState* p = Panel();
  if (!p || !p->core) return;
  GpsRecord* gps = p->core->gps;
  if (!gps->carImage && !gps->carBitmap) return;
  // Once the slots are cleared these locals hold the pointers that the final free needs.
  auto* header = static_cast<kit::DibHeader*>(gps->carImage);
  auto bitmap = static_cast<HBITMAP>(gps->carBitmap);
  gps->carImage = gps->carBitmap = nullptr;
  gps->imageWidth = gps->imageHeight = 0;
  HandOver(p);
  Skin_FreeImage(&header, &bitmap);
}

void Oprt_LoadCarImage() {
  PanelState* p = Panel();
  if (!p || !p->core || !p->settings) return;
  Oprt_FreeCarImage();
  GpsRecord* gps = p->core->gps;
  const bool threeD = p->core->view->perspectiveValue == 1;
  char name[64];
  kit::DibHeader* header = nullptr;
  HBITMAP bitmap = nullptr;
  int32_t width = 0, height = 0;
  if (!Oprt_CarImageName(p->settings->carType, threeD, name, sizeof name) ||
      !Skin_LoadImage(name, &header, &bitmap, &width, &height))
    Skin_LoadImage(kCarImageName, &header, &bitmap, &width, &height);
  gps->carImage = header;
  gps->carBitmap = bitmap;
  // Without a header the size is forced to 0.
  gps->imageWidth = header ? width : 0;
  gps->imageHeight = header ? height : 0;
  HandOver(p);
}
