// The current stop list and a stop's place: the two pieces the editor, the
// saved-list dialogs and the list files all use, kept apart from them so
// that none of those calls back into another.
//
// Threads: the host's window thread (the panel's buttons and the dialogs'
// ends), like the rest of the editor; the state record is Waypath's own.
#include <algorithm>
#include <cstring>

#include "plugins/waypath/features.h"
#include "plugins/waypath/waypath.h"

StopList* StopList_Current() {
  WaypathState* s = Waypath_State();
  if (!s) return nullptr;
  if (!s->current) {
    s->current = &s->lists[0];
    s->listSelector = 0;
  }
  return s->current;
}

bool StopEntry_SetPosition(float lon, float lat, StopEntry* e) {
  if (!e) return false;
  e->lon = lon;
  e->lat = lat;
  e->name[0] = '\0';
  e->region[0] = '\0';
  e->mapIndex = -1;
  auto mapIndexAt = reinterpret_cast<SvcMapIndexAtFn>(Waypath_Query(SVC_MAP_INDEX_AT));
  auto readBase = reinterpret_cast<SvcReadMapBaseFn>(Waypath_Query(SVC_READ_MAP_BASE));
  auto toGrid = reinterpret_cast<SvcLonLatToGridFn>(Waypath_Query(SVC_GET_GXY_FROM_JWXY));
  if (!mapIndexAt) return false;
  e->mapIndex = mapIndexAt(lon, lat);
  GisBase base{};
  if (readBase && e->mapIndex >= 0 && readBase(&base, e->mapIndex) == 1) {
    const size_t n = strnlen(base.texts.regionName, std::min(sizeof e->region - 1, sizeof base.texts.regionName));
    std::memcpy(e->region, base.texts.regionName, n);
    e->region[n] = '\0';
  }
  if (toGrid) toGrid(&e->gridX, &e->gridY, lon, lat);
  return readBase && toGrid;
}
