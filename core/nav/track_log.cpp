/*
 * Writes the car's positions to a track file while recording is on, and reads such a file back as
 * map points. Switching recording opens or closes the file and sets the flag; the per-fix append
 * needs both the flag and an open handle. Loading ends any recording, drops the route and reuses
 * its point area, first for the raw records and then for the converted points. The position last
 * logged is kept in the car record and decides whether the next fix is far enough away.
 */
#include "core/nav/track_log.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/map/map_engine.h"
#include "core/nav/nav_busy.h"
#include "core/nav/nav_event.h"
#include "core/nav/nav_path.h"
#include "core/view/view_frame.h"
#include "kit/le_bytes.h"
#include "platform/platform.h"

namespace {

constexpr DWORD kLoadPollMs = 100;
// Lies beyond any map coordinate, so the first point replaces it in all four bounds.
constexpr float kNoBound = 1e38f;
// The area holds 6 x 12,288 points of 8 bytes, 589,824 bytes, against 294,912 for the longest
// track.
static_assert(sizeof(RouteRecord::points) >= kTrackMaxBytes,
              "a track is read into the route's point area");

std::atomic_ref<HANDLE> OpenFile(TrackState* track) { return std::atomic_ref<HANDLE>(track->file); }

bool RealPosition(float lon, float lat) {
  return std::isfinite(lon) && std::isfinite(lat) && lon >= -180 && lon <= 180 && lat >= -90 &&
         lat <= 90;
}

// A new recording's file: made exclusively, or appended to when a
// recording of the same second made it already.
HANDLE OpenRecording(const WCHAR* path) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // Only an existing file leads to the second try; any other error goes back to the caller as an
  // invalid handle.
  if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  LONG high = 0;
  // A file opened this way starts at offset 0, so without the seek new records would overwrite the
  // old ones.
  SetFilePointer(file, 0, &high, FILE_END);
  return file;
}

// The track file's records into the route's point area: the number of
// bytes read, 0 when the file is empty, not whole records or unreadable, -1
// when it does not open.
int64_t ReadTrackFile(NavContext* nav, const char* path, uint8_t* area) {
  NavPathWide wide;
  if (!NavPath_Wide(nav->engine->codePage, path, wide)) return -1;
  HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  const uint64_t size = static_cast<uint64_t>(high) << 32 | low;
  int64_t result = 0;
  // A file of 36 bytes holds three records and is read; one of 40 bytes is refused whole.
  if (size > 0 && size % kTrackRecordBytes == 0) {
    // The limit is itself a multiple of 12, so a longer file is cut between two records.
    const DWORD want = size > kTrackMaxBytes ? kTrackMaxBytes : static_cast<DWORD>(size);
    DWORD got = 0;
    if (ReadFile(file, area, want, &got, nullptr) && got == want) result = got;
  }
  CloseHandle(file);
  return result;
}

// Converts the records in place into map-unit pairs from the area's start
// (pair k at 8k never passes the record it comes from) and returns how
// many there are; the view is centred on the first and the route bounds
// cover them all.
int32_t ConvertRecords(NavContext* nav, uint8_t* area, int32_t records) {
  MapHandle map = nav->engine->catalog->currentMap;
  RouteRecord* route = nav->route;
  NavViewState* view = nav->view;
  float* bounds = route->bounds;
  bounds[0] = bounds[1] = kNoBound;
  bounds[2] = bounds[3] = -kNoBound;
  int32_t kept = 0;
  for (int32_t i = 0; i < records; ++i) {
    const uint8_t* record = area + static_cast<size_t>(i) * kTrackRecordBytes;
    // Both values are loaded before the point is stored, since the store can overlap the same
    // record: record 1 starts at byte 12 and its point goes to bytes 8 to 15.
    const float lon = kit::LoadLeF32(record), lat = kit::LoadLeF32(record + 4);
    MapPointF p{};
    // A skipped record leaves no gap, as only kept points advance the output. Without a current
    // map every record is skipped and the bounds stay inverted.
    if (!RealPosition(lon, lat) || !map || !Map_LonLatToMap(map, &p.x, &p.y, lon, lat)) continue;
    if (kept == 0) {
      NavView_StoreCentre(view, lon, lat);
      NavView_StoreCentreUnits(view, p.x, p.y);
    }
    std::memcpy(area + static_cast<size_t>(kept) * sizeof p, &p, sizeof p);
    ++kept;
    bounds[0] = std::fmin(bounds[0], p.x);
    bounds[1] = std::fmin(bounds[1], p.y);
    bounds[2] = std::fmax(bounds[2], p.x);
    bounds[3] = std::fmax(bounds[3], p.y);
  }
  return kept;
}

}  // namespace

void TrackLog_Close(TrackState* track) {
  // The exchange hands the handle to one caller only, so two closes at once cannot close it twice.
  if (HANDLE file = OpenFile(track).exchange(nullptr)) CloseHandle(file);
}

int32_t Track_Record(NavContext* nav, int32_t on) {
  TrackState* track = nav->track;
  TrackLog_Close(track);
  std::atomic_ref<int32_t> recording(track->recording);
  // The flag is set before the file is open; a fix arriving in between finds a null handle and
  // logs nothing.
  recording.store(on);
  if (!on) return 0;
  SYSTEMTIME t{};
  GetSystemTime(&t);
  // The longest name takes 1 + 6 x 5 + 4 characters and the NUL, 36 bytes in all.
  char name[48];  // WORD fields: at most 5 digits each
  std::snprintf(name, sizeof name, "T%04u%02u%02u%02u%02u%02u.tce", unsigned{t.wYear},
                unsigned{t.wMonth}, unsigned{t.wDay}, unsigned{t.wHour}, unsigned{t.wMinute},
                unsigned{t.wSecond});
  NavPathWide path;
  HANDLE file = NavPath_FolderFile(nav->engine->codePage, track->folder, sizeof track->folder,
                                   name, path)
                    ? OpenRecording(path)
                    : INVALID_HANDLE_VALUE;
  // The invalid handle is never stored, because the append and the close take only null to mean
  // that no file is open.
  if (file == INVALID_HANDLE_VALUE) {
    recording.store(0);
    return 0;
  }
  OpenFile(track).store(file);
  track->shown = 0;  // a recording hides a shown track
  return 1;
}

void TrackLog_Append(NavContext* nav) {
  const GpsRecord* gps = nav->gps;
  TrackState* track = nav->track;
  if (gps->status != 'A' || NavWord_Read(nav->settings->simulation) || !NavWord_Read(track->recording)) return;
  HANDLE file = OpenFile(track).load();
  if (!file) return;
  const float lon = gps->carLon, lat = gps->carLat;
  if (!RealPosition(lon, lat)) return;
  CarRecord* car = nav->car;
  // The sum of both differences in degrees is compared, not a true distance. It is measured from
  // the last logged point, so slow movement adds up: with steps of 0.00012 east, the third fix
  // (0.00036) is logged.
  const double moved = std::fabs(static_cast<double>(lon) - car->trackLon) +
                       std::fabs(static_cast<double>(lat) - car->trackLat);
  if (moved < kTrackMinStep) return;
  uint8_t record[kTrackRecordBytes] = {};
  kit::StoreLeF32(record, lon);
  kit::StoreLeF32(record + 4, lat);
  DWORD written = 0;
  // After a failed write the last logged position stays as it was, so the next fix is measured
  // from the same point and can try again.
  if (!WriteFile(file, record, sizeof record, &written, nullptr) || written != sizeof record) return;
  car->trackLon = lon;
  car->trackLat = lat;
}

int32_t Track_Load(NavContext* nav, const char* path) {
  if (NavWord_Read(nav->settings->simulation)) return 0;
  NavBusy_Enter(nav, kNavBusyTrackLoad, kLoadPollMs);
  TrackState* track = nav->track;
  // The legs are dropped before their points are overwritten below, and only once the navigation
  // word is held.
  nav->route->legCount = 0;
  std::atomic_ref<int32_t>(track->recording).store(0);
  TrackLog_Close(track);
  Nav_PostEvent(nav, NAVEV_TRACK_LOAD_BEGIN, 0, 0);

  auto* area = reinterpret_cast<uint8_t*>(nav->route->points);
  const int64_t bytes = ReadTrackFile(nav, path, area);
  // A file that does not open (-1) and one without usable content (0) both become 0 records. The
  // conversion still runs, so the count and the bounds of an earlier track or route do not
  // survive.
  const int32_t records = bytes > 0 ? static_cast<int32_t>(bytes / kTrackRecordBytes) : 0;
  track->count = ConvertRecords(nav, area, records);

  Nav_PostEvent(nav, NAVEV_TRACK_LOAD_END, 0, 0);
  NavView_AskRedraw(nav->view);
  NavBusy_Leave(nav, kNavBusyTrackLoad);
  return track->count > 0 ? 1 : 0;
}
