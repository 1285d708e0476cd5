// The camera library "RoavelCamer_A_Dll" (outside the system), bound by file
// name at the end of the first run's setup and never unbound: the shell
// hands it four callbacks (the car's fix, the map centre, a panel button, the
// datum conversion), the frames of the draw and paint callbacks (codes 6 and
// 7) and the "Camera_" buttons (code 1). Without the library, or without its
// SmartRoavel_Set_Camera_Func, nothing is called.
//
// Threads: bound on the worker at the first run; the frame calls come from
// the window and render threads, the callbacks from any thread the library
// chooses (they read the GPS record or forward to exports that check their
// own state). The binding is the context's cameraSetFunc, an atomic word.
#pragma once

#include <cstdint>

#include "outside/camera/camera_api.h"

struct NavCoreContext;

// Loads the library and hands it its callbacks: (1, 0), (2, Camera_GetFix),
// (3, Camera_SetCenter), (4, Camera_PressButton), (5, Camera_ConvertFix).
// False (the library unloaded) when it or its function is missing.
bool Camera_Bind(NavCoreContext* context);
// SmartRoavel_Set_Camera_Func (code, argument); 0 without the library.
intptr_t Camera_Call(const NavCoreContext* context, int32_t code, intptr_t argument);
// A frame of the draw (code 6: its word and double) or paint callback (code
// 7: the DC and the view scale), as the 16-byte record the library reads.
void Camera_Frame(const NavCoreContext* context, int32_t code, intptr_t word, double value);

// The callbacks. The car after the datum step and whether its fix is valid;
// 1.
int32_t Camera_GetFix(float* lon, float* lat, float* alt, uint8_t* valid);
// Set_RoavelMap_Center, as the service function hands it out; 1.
int32_t Camera_SetCenter(float lon, float lat);
// The panel's Oprt_RunButton with the same values; 1.
int32_t Camera_PressButton(int32_t page, int32_t button, const char* command);
// The datum conversion with altitude 0; 1.
int32_t Camera_ConvertFix(float lon, float lat, float* x, float* y);
