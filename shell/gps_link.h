// The GPS poll of the worker, every 300 ms once the shell has started. Of
// the GPS sources only the host's reader function is served so far (the
// serial, Bluetooth, infrared and network sources, the datum step, the fix
// prompts and the no-signal display come with the GPS link's own work): it
// fills the GPS record, and a poll that brought new data copies the record
// into "ShareGpsData".
//
// Threads: the shell's worker thread only.
#pragma once

#include <cstdint>

struct NavCoreContext;

// 0 without a main view or an open current map, else 1; *newData says
// whether this poll brought new GPS data.
int32_t GpsLink_Poll(NavCoreContext* context, int32_t* newData);
