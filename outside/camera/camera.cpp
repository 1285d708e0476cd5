// The recording RoavelCamer_A_Dll (see camera_api.h).
#include <atomic>

#include "outside/call_log/call_log_api.h"
#include "outside/camera/camera_api.h"

namespace {
outside::CallLog g_log("RoavelCamer_A_Dll");
// Callbacks handed over by the shell, null until then; atomic because the thread that sets one
// need not be the one that calls it.
std::atomic<CameraGetFixFn> g_getFix{nullptr};
std::atomic<CameraConvertFixFn> g_convertFix{nullptr};
}  // namespace

OUTSIDE_EXPORT intptr_t SmartRoavel_Set_Camera_Func(int32_t code, intptr_t argument) {
  switch (code) {
    case kCameraStart:
      // For this code a nonzero argument is a text pointer, of which at most 63 bytes are logged.
      if (argument) g_log.Add("%d %.63s", code, reinterpret_cast<const char*>(argument));
      else g_log.Add("%d 0", code);
      break;
    case kCameraGetFix:
      // Stored before the line is logged, so whoever finds the line in the log can already call
      // the function. An argument of 0 takes the callback away again.
      g_getFix = reinterpret_cast<CameraGetFixFn>(argument);
      g_log.Add("%d %s", code, argument ? "function" : "0");
      break;
    case kCameraConvertFix:
      g_convertFix = reinterpret_cast<CameraConvertFixFn>(argument);
      g_log.Add("%d %s", code, argument ? "function" : "0");
      break;
    case kCameraDrawMap:
    case kCameraPaint:
      // Frames come many a second: recorded once each kind.
      break;
    // Codes 3 and 4 land here with the unknown ones: logged, but their functions are not kept.
    default: g_log.Add("%d %s", code, argument ? "function" : "0"); break;
  }
  return 1;
}

OUTSIDE_EXPORT int RoavelCamer_Log(char* out, int capacity) { return g_log.Copy(out, capacity); }
OUTSIDE_EXPORT void RoavelCamer_Clear() { g_log.Clear(); }

OUTSIDE_EXPORT int32_t RoavelCamer_GetFix(float* lon, float* lat, float* alt, uint8_t* valid) {
  // Read once into a local, so the pointer tested is the pointer called even if another thread
  // replaces it in between.
  CameraGetFixFn f = g_getFix;
  return f ? f(lon, lat, alt, valid) : 0;
}

OUTSIDE_EXPORT int32_t RoavelCamer_ConvertFix(float lon, float lat, float* x, float* y) {
  CameraConvertFixFn f = g_convertFix;
  return f ? f(lon, lat, x, y) : 0;
}
