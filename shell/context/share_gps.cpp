/*
 * Publishes the GPS record to other processes through a named mapping held in the state. Creation
 * stores the view, each write copies a record into it, and release clears both fields so that a
 * later creation starts afresh.
 */
#include "shell/context/share_gps.h"

#include <cstring>

#include "core/gps_wire.h"
#include "platform/platform.h"
#include "shell/context/nav_core.h"

// The record ends at 32 + 748 = 780 of the 1,024 bytes; a form that outgrew the block would stop
// the build instead of running past the view.
static_assert(kShareGpsRecordAt + kGpsRecordWireSize <= kShareGpsBytes);

bool ShareGps_Create(NavCoreState* state) {
  if (state->shareView) return true;
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      kShareGpsBytes, u"ShareGpsData");
  if (!mapping) return false;
  void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, kShareGpsBytes);
  if (!view) {
    CloseHandle(mapping);
    return false;
  }
  std::memcpy(view, kShareGpsHeader, sizeof kShareGpsHeader);
  state->shareMapping = mapping;
  state->shareView = view;
  return true;
}

void ShareGps_Write(NavCoreState* state, const GpsRecord& gps) {
  if (!state->shareView) return;
  uint8_t form[kGpsRecordWireSize];
  GpsRecord_WriteWire(gps, form);
  std::memcpy(static_cast<uint8_t*>(state->shareView) + kShareGpsRecordAt, form, sizeof form);
}

void ShareGps_Release(NavCoreState* state) {
  if (state->shareView) UnmapViewOfFile(state->shareView);
  if (state->shareMapping) CloseHandle(state->shareMapping);
  state->shareView = nullptr;
  state->shareMapping = nullptr;
}
