// When the traffic overlay downloads: a fresh traffic state for the current
// city every period (5 minutes by default) and at once when asked, posted
// into the download queue and checked after every tick of the bus
// manager's thread. Only the five cities with a traffic feed are fetched:
// 310000 from the traffic server itself, 110000, 210100, 510100 and 320100
// from the city's own host; both are settings ("TrafficServer",
// "TrafficCityServer" with "{city}" in it).
//
// A failed download is tried again after 30 seconds, then after twice as
// long each time it fails again, never later than the period: a server that
// is down is not asked again at every tick.
//
// Threads: the tick runs on the bus manager's thread; the download-now flag
// and the queue's pending word are also touched by the window thread's
// buttons (atomic words).
#pragma once

#include <cstdint>

#include "plugins/tflow/download_queue.h"

inline constexpr int32_t kTrafficPeriodMs = 300000;
inline constexpr int32_t kTrafficRetryMs = 30000;
inline constexpr int32_t kTrafficServerSize = 96;
inline constexpr char kTrafficFeedPath[] = "/tfeed";
inline constexpr char kTrafficCityMark[] = "{city}";

struct TrafficDownload {
  DownloadQueue queue;
  int32_t periodMs;     // 0 or less: no timed downloads; atomic (the buttons set it)
  int64_t sinceLastMs;  // since the last download was started
  int32_t downloadNow;  // 1: start one at the next tick
  int32_t failures;     // in a row
  char server[kTrafficServerSize];
  char cityServer[kTrafficServerSize];
};

void TrafficDownload_Init(TrafficDownload* d);
void TrafficDownload_Close(TrafficDownload* d);
// The address of the city's feed into `out` (at most `size` bytes with the
// terminator); false for a city without a feed or an address too long.
bool TrafficDownload_Address(const TrafficDownload* d, const char* city, char* out, int32_t size);
// The wait after `failures` failures in a row: 30 s doubling, at most the
// period (when it is above 0).
int64_t TrafficDownload_RetryMs(int32_t failures, int32_t periodMs);
// Starts a download of the city's feed into `localFile` unless one is
// pending (0); 1 when it tried (a job is pending only when it was posted).
int32_t TrafficDownload_Start(TrafficDownload* d, const char* city, const char* localFile);
// One tick of `ms` milliseconds: starts a download when the period has
// passed or one was asked for, then checks the pending job; the outcome of
// that check (kDownloadFinished: the caller applies the file).
DownloadOutcome TrafficDownload_Tick(TrafficDownload* d, int32_t ms, const char* city, const char* localFile);
