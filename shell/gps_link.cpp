/*
 * Each poll lets the host's reader fill the shared GPS record in place and publishes a copy only
 * when the reader reports new data.
 */
#include "shell/gps_link.h"

#include "shell/map_paint.h"
#include "shell/nav_core.h"
#include "shell/share_gps.h"

int32_t GpsLink_Poll(NavCoreContext* c, int32_t* newData) {
  if (newData) *newData = 0;
  if (!NavCore_MapOpen(c)) return 0;
  GpsRecord* gps = c->base->shared->gps;
  const ShellSettings* s = c->settings;
  int32_t fresh = 0;
  // Without a reader, fresh stays 0 and the poll still returns 1.
  if (HostGpsReaderFn reader = c->state->hostGpsReader) fresh = reader(gps, s->portName, s->baudRate) ? 1 : 0;
  if (fresh) ShareGps_Write(c->state, *gps);
  if (newData) *newData = fresh;
  return 1;
}
