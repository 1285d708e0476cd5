// The satellite window as the shell opens it: the panel's "GPS_INFO" (or
// "GPS INFO") command shows it with the panel's time zone and clock form,
// and the map paint waits while it is open (its loop draws over the map).
//
// Threads: the host's window thread (the window runs its own loop there).
#pragma once

#include <cstdint>

struct NavCoreContext;

// Whether the satellite window is shown.
bool NavCore_SatelliteOpen(const NavCoreContext* context);
// Shows the window until it closes; 1, or 0 without the library.
int32_t NavCore_ShowSatellites(NavCoreContext* context);
// Whether a panel command names the satellite window.
bool NavCore_IsSatelliteCommand(const char* command);
