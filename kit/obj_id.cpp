/*
 * Handles the class in an id's top byte, and compares and copies whole ids.
 */
#include "kit/obj_id.h"

namespace kit {

namespace {

uint32_t ClassByte(ObjId id) { return id >> 24; }

}  // namespace

ObjId* ObjId_SetInvalid(ObjId* id) {
  // The lower 24 bits survive: 0x05000012 becomes 0xFF000012.
  if (id) *id = (*id & 0x00FFFFFFu) | (kObjIdInvalidClass << 24);
  return id;
}

int32_t ObjId_IsValid(const ObjId* id) { return id && ClassByte(*id) != kObjIdInvalidClass; }

int32_t ObjId_Class(const ObjId* id) {
  return ObjId_IsValid(id) ? static_cast<int32_t>(ClassByte(*id)) + 100 : -1;
}

int32_t ObjId_Compare(const ObjId* a, const ObjId* b) {
  // Two null pointers also give -1, not 0.
  if (!a || !b || *a < *b) return -1;
  return *a == *b ? 0 : 1;
}

void ObjId_Copy(ObjId* destination, const ObjId* source) {
  if (destination && source) *destination = *source;
}

}  // namespace kit
