// ObjId: the 32-bit identifier of a map object. Byte 3 (the most significant)
// is the layer class minus 100; 255 there marks an invalid id. Ids are
// ordered as unsigned numbers. The operations take pointers and accept null.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

namespace kit {

typedef uint32_t ObjId;

constexpr uint32_t kObjIdInvalidClass = 255;

// Marks the id invalid; returns it.
ObjId* ObjId_SetInvalid(ObjId* id);
// 1 when the id is present and valid, else 0.
int32_t ObjId_IsValid(const ObjId* id);
// The layer class (byte 3 + 100), -1 when missing or invalid.
int32_t ObjId_Class(const ObjId* id);
// -1 when either is missing or a < b, 0 when equal, 1 when a > b.
int32_t ObjId_Compare(const ObjId* a, const ObjId* b);
void ObjId_Copy(ObjId* destination, const ObjId* source);

}  // namespace kit
