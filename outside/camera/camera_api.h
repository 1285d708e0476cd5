// RoavelCamer_A_Dll, the camera library the shell binds by file name when
// present. The device's library drives a reversing camera; this one is a test
// library that records every call (outside/call_log) and lets a test call
// back the functions the shell hands it.
//
// Exports: SmartRoavel_Set_Camera_Func (code, argument); for the tests
// RoavelCamer_Log (out, capacity), RoavelCamer_Clear (), RoavelCamer_GetFix
// and RoavelCamer_ConvertFix (the shell's callbacks of codes 2 and 5, 0
// when not handed yet).
//
// Threads: any.
#pragma once

#include <cstdint>

// The codes of SmartRoavel_Set_Camera_Func.
enum CameraCode : int32_t {
  kCameraStart = 1,        // argument 0, or a button name beginning "Camera_"
  kCameraGetFix = 2,       // CameraGetFixFn
  kCameraSetCenter = 3,    // CameraSetCenterFn
  kCameraPressButton = 4,  // CameraPressButtonFn
  kCameraConvertFix = 5,   // CameraConvertFixFn
  kCameraDrawMap = 6,      // CameraFrameRecord: the draw callback's word and double
  kCameraPaint = 7,        // CameraFrameRecord: the DC and the view scale
};

// The 16-byte record of codes 6 and 7.
struct CameraFrameRecord {
  intptr_t word;
  double value;
};
static_assert(sizeof(CameraFrameRecord) == 16);

typedef intptr_t (*CameraSetFuncFn)(int32_t code, intptr_t argument);
typedef int32_t (*CameraGetFixFn)(float* lon, float* lat, float* alt, uint8_t* valid);
typedef int32_t (*CameraSetCenterFn)(float lon, float lat);
typedef int32_t (*CameraPressButtonFn)(int32_t page, int32_t button, const char* command);
typedef int32_t (*CameraConvertFixFn)(float lon, float lat, float* x, float* y);
