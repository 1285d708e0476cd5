// The car's picture on the map: the skin's "Roavel_CAR_A" image, numbered
// by the car type and with "_3D" in the perspective view, held in the GPS
// record whose picture the core's moving object copies.
//
// Threads: the host's window thread (the panel's start, the car-type and
// 2D/3D commands, the panel's exit). The core copies the picture when it is
// handed the record (MovingObject_Set waits while the car is being drawn),
// so the panel first hands over the record without its old picture and
// only then frees it: the core never keeps a freed bitmap, and a new
// bitmap at the old one's address is never taken for the old one.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char kCarImageName[] = "Roavel_CAR_A";

// The name of the car image of a type: "Roavel_CAR_A<type>[_3D]", without
// the number for type 0; false when it does not fit.
bool Oprt_CarImageName(int32_t type, bool threeD, char* out, size_t size);
// Releases the car image and loads the one of the current car type and
// view, falling back to the plain "Roavel_CAR_A"; the core gets the record
// before and after.
void Oprt_LoadCarImage();
// Releases the car image (the core gets the record without it).
void Oprt_FreeCarImage();
