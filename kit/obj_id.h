// ObjId: the 32-bit identifier of a map object. Byte 3 is the layer class
// minus 100; 255 there marks an invalid id.
#pragma once

#include <cstdint>

typedef uint32_t ObjId;
