/*
 * Links the shell to an optional camera library through a single function that takes a code and an
 * argument. Camera_Bind stores that function in the context and registers the callbacks;
 * Camera_Call and Camera_Frame load it again at each use and do nothing when it is null. The
 * callbacks carry no context argument, so they fetch the global one and answer 1 even when there
 * is none.
 */
#include "shell/gps/camera_link.h"

#include <atomic>

#include "outside/plug_bus/plug_bus_api.h"
#include "panel/oprt_api.h"
#include "platform/platform.h"
#include "shell/context/nav_core.h"
#include "shell/gps/gps_datum.h"

namespace {

constexpr char kFixValid = 'A';

CameraSetFuncFn SetFunc(const NavCoreContext* c) {
  // The cast is there because atomic_ref needs a non-const object; the word is only read.
  return c ? std::atomic_ref<CameraSetFuncFn>(const_cast<NavCoreContext*>(c)->cameraSetFunc).load() : nullptr;
}

}  // namespace

bool Camera_Bind(NavCoreContext* c) {
  HMODULE module = LoadLibraryW(u"RoavelCamer_A_Dll.dll");
  auto set = module ? reinterpret_cast<CameraSetFuncFn>(GetProcAddress(module, "SmartRoavel_Set_Camera_Func"))
                    : nullptr;
  if (module && !set) FreeLibrary(module);  // a bound library stays loaded for the process
  // Stored before the first call into the library, and stored as null on failure.
  std::atomic_ref<CameraSetFuncFn>(c->cameraSetFunc).store(set);
  if (!set) return false;
  set(kCameraStart, 0);
  set(kCameraGetFix, reinterpret_cast<intptr_t>(&Camera_GetFix));
  set(kCameraSetCenter, reinterpret_cast<intptr_t>(&Camera_SetCenter));
  set(kCameraPressButton, reinterpret_cast<intptr_t>(&Camera_PressButton));
  set(kCameraConvertFix, reinterpret_cast<intptr_t>(&Camera_ConvertFix));
  return true;
}

intptr_t Camera_Call(const NavCoreContext* c, int32_t code, intptr_t argument) {
  CameraSetFuncFn set = SetFunc(c);
  return set ? set(code, argument) : 0;
}

void Camera_Frame(const NavCoreContext* c, int32_t code, intptr_t word, double value) {
  CameraSetFuncFn set = SetFunc(c);
  if (!set) return;
  // The record lives on this stack, so it is valid only until the call returns.
  CameraFrameRecord frame{word, value};
  set(code, reinterpret_cast<intptr_t>(&frame));
}

// Answers 1 even without a fix, with zero values, so the caller must look at valid. Null outputs
// are skipped.
int32_t Camera_GetFix(float* lon, float* lat, float* alt, uint8_t* valid) {
  const NavCoreContext* c = NavCore_Global();
  const GpsRecord* gps = c && c->base ? c->base->shared->gps : nullptr;
  if (lon) *lon = gps ? gps->carLon : 0;
  if (lat) *lat = gps ? gps->carLat : 0;
  if (alt) *alt = gps ? gps->altitude : 0;
  if (valid) *valid = gps && gps->status == kFixValid ? 1 : 0;
  return 1;
}

int32_t Camera_SetCenter(float lon, float lat) {
  const NavCoreContext* c = NavCore_Global();
  auto query = c ? c->services.serviceQuery : nullptr;
  // The service answers with an address as an integer; 0 becomes a null pointer and is not called.
  auto setCenter = reinterpret_cast<int32_t (*)(float, float)>(query ? query(SVC_SET_MAP_CENTER, 0) : 0);
  if (setCenter) setCenter(lon, lat);
  return 1;
}

int32_t Camera_PressButton(int32_t page, int32_t button, const char* command) {
  const NavCoreContext* c = NavCore_Global();
  if (c && c->panel) c->panel->ops->Oprt_RunButton(page, button, command);  // slot 18
  return 1;
}

int32_t Camera_ConvertFix(float lon, float lat, float* x, float* y) {
  NavCoreContext* c = NavCore_Global();
  // Starting from the input gives defined results when there is no context or the conversion
  // writes nothing.
  float outLon = lon, outLat = lat;
  if (c) GpsLink_ConvertDatum(c, lon, lat, 0.0f, &outLon, &outLat, nullptr);
  if (x) *x = outLon;
  if (y) *y = outLat;
  return 1;
}
