/*
 * Keeps a count of elapsed milliseconds that decides when a feed download is posted, and corrects
 * that count from the outcome. TrafficDownload_Tick adds the tick's time, calls
 * TrafficDownload_Start when the period is reached or a request is flagged, then checks the queue.
 * Success clears the failure count; failure raises it and moves the elapsed time so that the retry
 * wait is what remains. TrafficDownload_Init must come first, since it sets up the queue and the
 * server texts the addresses are built from.
 */
#include "plugins/tflow/traffic_download.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kShanghai = "310000";
constexpr const char* kCityFeeds[] = {"110000", "210100", "510100", "320100"};
constexpr char kDefaultServer[] = "http://127.0.0.1:8086";
constexpr char kDefaultCityServer[] = "http://{city}.localhost:8086";

}  // namespace

void TrafficDownload_Init(TrafficDownload* d) {
  DownloadQueue_Init(&d->queue);
  d->periodMs = kTrafficPeriodMs;
  d->sinceLastMs = 0;
  d->downloadNow = 0;
  d->failures = 0;
  std::snprintf(d->server, sizeof d->server, "%s", kDefaultServer);
  std::snprintf(d->cityServer, sizeof d->cityServer, "%s", kDefaultCityServer);
}

void TrafficDownload_Close(TrafficDownload* d) { DownloadQueue_Close(&d->queue); }

bool TrafficDownload_Address(const TrafficDownload* d, const char* city, char* out, int32_t size) {
  if (!city || !out || size <= 0) return false;
  std::string address;
  if (std::strcmp(city, kShanghai) == 0) {
    address = std::string(d->server, strnlen(d->server, sizeof d->server)) + kTrafficFeedPath;
  } else if (std::any_of(std::begin(kCityFeeds), std::end(kCityFeeds),
                         [&](const char* c) { return std::strcmp(city, c) == 0; })) {
    address.assign(d->cityServer, strnlen(d->cityServer, sizeof d->cityServer));
    const size_t mark = address.find(kTrafficCityMark);
    // Only the first mark is replaced; the -1 leaves out the terminator, so exactly the six
    // characters of "{city}" go. A setting without the mark is used as it stands.
    if (mark != std::string::npos) address.replace(mark, sizeof kTrafficCityMark - 1, city);
    address += kTrafficFeedPath;
  } else {
    return false;
  }
  if (address.size() >= static_cast<size_t>(size)) return false;
  std::memcpy(out, address.c_str(), address.size() + 1);
  return true;
}

int64_t TrafficDownload_RetryMs(int32_t failures, int32_t periodMs) {
  int64_t wait = kTrafficRetryMs;
  // 1 failure gives 30000, 2 give 60000, 4 give 240000; 5 would give 480000, which a period of
  // 300000 cuts to 300000. The bound on `wait` stops the doubling long before 64 bits overflow.
  for (int32_t i = 1; i < failures && wait < (int64_t{1} << 40); ++i) wait *= 2;
  return periodMs > 0 ? std::min<int64_t>(wait, periodMs) : wait;
}

int32_t TrafficDownload_Start(TrafficDownload* d, const char* city, const char* localFile) {
  if (DownloadQueue_Pending(&d->queue)) return 0;
  // Reset before the queue is opened, so a failed open or a city without a feed waits a whole
  // period too.
  d->sinceLastMs = 0;
  if (!DownloadQueue_Open(&d->queue)) return 1;
  char address[kDownloadTextSize];
  if (TrafficDownload_Address(d, city, address, sizeof address))
    DownloadQueue_PostPending(&d->queue, address, localFile);
  return 1;
}

DownloadOutcome TrafficDownload_Tick(TrafficDownload* d, int32_t ms, const char* city, const char* localFile) {
  // The period buttons set it on the window thread.
  const int32_t period = std::atomic_ref<int32_t>(d->periodMs).load();
  if (period > 0) d->sinceLastMs += std::max(ms, 0);
  std::atomic_ref<int32_t> now(d->downloadNow);
  if (period > 0 && d->sinceLastMs >= period) {
    TrafficDownload_Start(d, city, localFile);
  } else if (now.load() >= 1) {
    TrafficDownload_Start(d, city, localFile);
    // Cleared even when a pending job made the start return 0, so the request is not repeated
    // after that job.
    now.store(0);
  }
  const DownloadOutcome outcome = DownloadQueue_Check(&d->queue);
  if (outcome == kDownloadFinished) d->failures = 0;
  if (outcome == kDownloadFailed) {
    // With a period of 300000, the first failure sets the elapsed time to 270000, leaving 30000 to
    // go.
    ++d->failures;
    // The next try after the retry wait rather than at the next tick.
    if (period > 0) d->sinceLastMs = period - TrafficDownload_RetryMs(d->failures, period);
  }
  return outcome;
}
