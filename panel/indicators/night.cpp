/*
 * Turns GPS time into a night or day state and passes changes on to the map colours.
 * Oprt_NightCheck does the gating and counting, Oprt_NightAt the pure time arithmetic, and
 * nightState holds the last answer so that the switch runs on a change only.
 */
#include "panel/indicators/night.h"

#include <cmath>

#include "panel/base/panel.h"
#include "panel/base/panel_main.h"
#include "panel/base/settings_file.h"
#include "panel/view/map_mode.h"

namespace {

constexpr int32_t kMinutesPerDay = 1440;
constexpr float kZoneUnset = -10000.0f;
constexpr int32_t kCheckEvery = 20;  // paints counted before the check
constexpr int32_t kSatellitesWithSignal = 4;

}  // namespace

int32_t Oprt_NightAt(const SYSTEMTIME& utc, float zoneHours, float start, float end) {
  const float zone = zoneHours == kZoneUnset ? 0.0f : zoneHours;
  const int32_t offset = static_cast<int32_t>(std::lround(zone * 60.0f));
  // With zone 5.5 the offset is 330 minutes: 23:30 UTC is 1410 + 330 = 1740, which wraps to 300,
  // or 5.0 hours.
  int32_t minutes = (utc.wHour * 60 + utc.wMinute + offset) % kMinutesPerDay;
  if (minutes < 0) minutes += kMinutesPerDay;
  const float time = static_cast<float>(minutes) / 60.0f;
  if (start < end) return time >= start && time < end ? 1 : 0;
  // A night from 22 to 6 spans midnight, so either side suffices: 23 passes the first test, 3 the
  // second.
  return time >= start || time < end ? 1 : 0;
}

void Oprt_NightCheck() {
  PanelState* p = Panel();
  if (!p || !p->core || !p->main || !p->settings) return;
  PanelMain* main = p->main;
  const PanelSettings* settings = p->settings;
  const GpsRecord* gps = p->core->gps;
  const bool signal = gps->status == 'A' || gps->fixConfidence > kSatellitesWithSignal;
  const bool set = settings->nightStart >= 0 && settings->nightEnd >= 0 &&
                   settings->nightStart != settings->nightEnd;
  if (!signal || Panel_Simulation() != 0 || !set) {
    // Starting over means a regained signal waits through the full count.
    main->nightCounter = 0;
    return;
  }
  if (main->nightCounter < kCheckEvery) {
    ++main->nightCounter;
    return;
  }
  main->nightCounter = 0;
  const int32_t night = Oprt_NightAt(gps->utcTime, p->shared->timeZoneHours,
                                     settings->nightStart, settings->nightEnd);
  if (night == main->nightState) return;
  main->nightState = night;
  Oprt_SetDayNightDigit(night);
}
