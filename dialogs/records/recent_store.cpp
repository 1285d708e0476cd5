/*
 * Fills, stamps and reads back the records of recently used places. A new place is first written
 * to the list's pending record, then stamped with a UTC time and inserted at the front, so
 * Recent_SetPending has to run before Recent_AddStamped. Stamps stay in UTC in the record and are
 * shifted to the host's time zone when the cell texts are made.
 */
#include "dialogs/records/recent_store.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/dates.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/records/dlg_records.h"

namespace {

constexpr int32_t kFirstUsableYear = 1980;
constexpr int32_t kSatellitesForTime = 2;
constexpr int32_t kNoonHour = 12;
constexpr float kZoneLimitHours = 24.0f;

}  // namespace

// Checks year and month alone, enough to reject a zeroed or unset clock; Recent_Stamp adds the
// day, hour and minute when reading.
bool Recent_StampUsable(const SYSTEMTIME& t) {
  return t.wYear >= kFirstUsableYear && t.wMonth >= 1 && t.wMonth <= 12;
}

void Recent_SetPending(kit::PointList* list, float lon, float lat, const char* name) {
  list->current = 0;
  // Clears the whole record first, so nothing of an earlier place remains behind a shorter name or
  // in the stamp.
  std::memset(&list->pending, 0, sizeof list->pending);
  list->pending.x = lon;
  list->pending.y = lat;
  if (name) {
    char* field = reinterpret_cast<char*>(list->pending.data + kRecentNameAt);
    Dlg_CopyText(field, kRecentNameMax + 1, name, kRecentNameSize * 8);
  }
}

int32_t Recent_AddStamped(kit::PointList* list) {
  if (!list) return 1;
  kit::PointRecord& r = list->pending;
  r.data[kRecentKindAt] = kRecentStamped;
  // The records past the 20th go; the new one makes 21.
  while (list->count > kRecentKept - 1 && g_dlg.api) g_dlg.api->PointList_Delete(list, list->count - 1);
  SYSTEMTIME now{};
  const GpsRecord* gps = g_dlg.shared ? g_dlg.shared->gps : nullptr;
  // Satellite time is preferred once enough satellites are used and its date is plausible; the
  // system clock is the fallback. Both are UTC.
  if (gps && gps->satellitesUsed >= kSatellitesForTime && Recent_StampUsable(gps->utcTime)) now = gps->utcTime;
  else GetSystemTime(&now);
  std::memcpy(r.data + kRecentStampAt, &now, sizeof now);
  std::memset(r.data + kRecentStampAt + sizeof now, 0, sizeof r.data - kRecentStampAt - sizeof now);
  if (g_dlg.api) g_dlg.api->PointList_Insert(list, 0);
  return 1;
}

bool Recent_Sound(const kit::PointRecord& r) {
  return kit::PointRecord_NameSound(r.data + kRecentNameAt, kRecentNameSize) && kit::PointRecord_OnGlobe(r.x, r.y);
}

void Recent_Name(const kit::PointRecord& r, char* out, size_t size) {
  Dlg_CopyText(out, size, reinterpret_cast<const char*>(r.data + kRecentNameAt), kRecentNameSize);
}

bool Recent_Stamp(const kit::PointRecord& r, SYSTEMTIME* utc) {
  if (r.data[kRecentKindAt] != kRecentStamped) return false;
  SYSTEMTIME t{};
  // Copied out bytewise because the stamp sits inside a byte array and need not be aligned for
  // SYSTEMTIME.
  std::memcpy(&t, r.data + kRecentStampAt, sizeof t);
  if (!Recent_StampUsable(t) || t.wDay < 1 || t.wDay > 31 || t.wHour > 23 || t.wMinute > 59) return false;
  if (utc) *utc = t;
  return true;
}

void Recent_CellTexts(const kit::PointRecord& r, float zoneHours, bool twelveHour, char* date,
                      size_t dateSize, char* time, size_t timeSize) {
  // Emptied first, so a record without a valid stamp shows blank cells; both buffers need at least
  // one byte.
  date[0] = time[0] = '\0';
  SYSTEMTIME utc{};
  if (!Recent_Stamp(r, &utc)) return;
  // Written as a negated comparison so that a NaN zone also falls back to 0.
  if (!(std::fabs(zoneHours) < kZoneLimitHours)) zoneHours = 0.0f;
  SYSTEMTIME local{};
  Time_UtcToLocal(utc, zoneHours, &local);
  std::snprintf(date, dateSize, "%02d-%02d", local.wMonth, local.wDay);
  if (!twelveHour) std::snprintf(time, timeSize, "%02d:%02d", local.wHour, local.wMinute);
  else if (local.wHour > kNoonHour) std::snprintf(time, timeSize, "%02d:%02d pm", local.wHour - kNoonHour, local.wMinute);
  else std::snprintf(time, timeSize, "%02d:%02d am", local.wHour, local.wMinute);
}

// Reads through the host's pointer at each call, so a changed zone takes effect at once; a missing
// link in the chain gives 0, which is UTC.
float Recent_ZoneHours() {
  const MsgDlgHostContext* host = g_dlg.handle ? g_dlg.handle->host : nullptr;
  return host && host->timeZone ? *host->timeZone : 0.0f;
}

bool Recent_TwelveHour() {
  const MsgDlgHostContext* host = g_dlg.handle ? g_dlg.handle->host : nullptr;
  return host && host->twelveHour && *host->twelveHour != 0;
}
