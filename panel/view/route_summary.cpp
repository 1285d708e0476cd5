/*
 * Turns what is left of the route into short texts and speaks them or hands them to the caller.
 * The three speaking functions first take kilometres and hours from Oprt_RouteRemaining, return 0
 * when there is too little to say, and return 1 without building a text when the map variant has
 * no speech. Otherwise the text grows piece by piece in a 256-byte buffer. The arrival part
 * depends on arrivalForm in the panel settings, which Oprt_ToggleArrivalForm flips and a missing
 * time zone forces back to 0. Arrival clocks come from Oprt_LocalTime, called with the hours left
 * added to the zone.
 */
#include "panel/view/route_summary.h"

#include <cstdio>
#include <cstring>

#include "common/dates.h"
#include "panel/base/panel.h"
#include "panel/base/settings_file.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kChineseVariant = 86001;
// Compared with == below, so whoever marks the zone as unset must store exactly this value.
constexpr float kZoneUnset = -10000.0f;
constexpr float kSpokenFrom = 0.1f;  // km
constexpr float kDecimalsUpTo = 10.0f;
constexpr size_t kTextBytes = 256;

// GBK texts of the spoken summary.
constexpr char kDistanceIs[] = "\xB5\xBD\xB4\xEF\xC4\xBF\xB5\xC4\xB5\xD8\xB5\xC4\xBE\xE0\xC0\xEB\xCE\xAA ";
constexpr char kKm[] = "\xB9\xAB\xC0\xEF ";
constexpr char kTravel[] = "\xD4\xA4\xBC\xC6\xD0\xD0\xB3\xCC ";
constexpr char kHours[] = "\xD0\xA1\xCA\xB1 ";
constexpr char kMinutes[] = "\xB7\xD6\xD6\xD3 ";
constexpr char kArrivalIs[] =
    "\xD4\xA4\xBC\xC6\xB5\xBD\xB4\xEF\xC4\xBF\xB5\xC4\xB5\xD8\xB5\xC4\xCA\xB1\xBC\xE4\xCE\xAA ";
constexpr char kDay[] = "\xC8\xD5 ";
constexpr char kSmallHours[] = "\xC1\xE8\xB3\xBF ";
constexpr char kMorning[] = "\xC9\xCF\xCE\xE7 ";
constexpr char kAfternoon[] = "\xCF\xC2\xCE\xE7 ";
constexpr char kEvening[] = "\xCD\xED\xC9\xCF ";
constexpr char kOClock[] = "\xB5\xE3";
constexpr char kMinute[] = "\xB7\xD6 ";

// The same in English, when the panel's speech language is English.
constexpr char kDistanceIsEn[] = "the distance to your destination is ";
constexpr char kTravelEn[] = "the journey takes ";
constexpr char kArrivalIsEn[] = "you will arrive ";

bool English() { return Oprt_EnglishSpeech(Panel()->shared); }

// "1 hour", "5 minutes": a number and its unit, singular for one.
void AppendCount(char* text, int32_t n, const char* unit) {
  // The text must already be terminated and shorter than kTextBytes, or the unsigned size left
  // would wrap. Output that doesn't fit is cut.
  const size_t used = std::strlen(text);
  std::snprintf(text + used, kTextBytes - used, "%d %s%s ", n, unit, n == 1 ? "" : "s");
}

// Text-to-speech speaks on the Chinese map only (variant 86001), in
// Mandarin or, when the panel's speech language is English, in English.
bool SpeakingMap() {
  PanelState* p = Panel();
  // The panel is read without a test, so callers check it first; a panel without a core counts as
  // a map that doesn't speak.
  return p->core && p->core->draw->codePageVariant == kChineseVariant;
}

// The limit is strict: with 100 m or less left there is nothing to say. Both outputs are written
// even when the result is false.
bool Remaining(float* km, float* hours) {
  return Oprt_RouteRemaining(km, hours) && *km > kSpokenFrom;
}

// A caller's buffer takes the place of speech: when text is given the speech function is not
// called, and the buffer must hold kTextBytes.
void Say(const char* built, char* text) {
  PanelState* p = Panel();
  if (text) {
    std::snprintf(text, kTextBytes, "%s", built);
    return;
  }
  if (p->shared->speak) p->shared->speak(nullptr, 0, 1, built, -1);
}

void Append(char* text, const char* format, int32_t a, int32_t b = 0) {
  const size_t used = std::strlen(text);
  std::snprintf(text + used, kTextBytes - used, format, a, b);
}

// strncat's limit leaves out the terminator it adds, hence the 1 taken off.
void AppendText(char* text, const char* more) { std::strncat(text, more, kTextBytes - 1 - std::strlen(text)); }

void DistanceText(float km, char* out) {
  const bool english = English();
  out[0] = '\0';
  AppendText(out, english ? kDistanceIsEn : kDistanceIs);
  const int32_t whole = static_cast<int32_t>(km);
  // Digits are cut, not rounded: 3.27 km gives whole 3 and tenth 32 % 10 = 2, spoken as "3.2".
  // Above 10 km the tenth is dropped, so 12.7 is "12", and a zero tenth is left out, so 5.04 is
  // "5".
  const int32_t tenth = static_cast<int32_t>(km * 10.0f) % 10;
  if (km <= kDecimalsUpTo && tenth > 0)
    Append(out, "%d.%d", whole, tenth);
  else
    Append(out, "%d", whole);
  AppendText(out, english ? (whole == 1 && tenth == 0 ? " kilometre, " : " kilometres, ") : kKm);
}

// False when there is nothing to say (a travel time under a minute).
bool ArrivalText(float hours, char* out) {
  PanelState* p = Panel();
  out[0] = '\0';
  const PanelSettings* settings = p->settings;
  // Without settings the travel time is used. 1.75 hours gives h = 1 and m = 45; seconds are
  // dropped, and a part that is zero is left out.
  if (!settings || settings->arrivalForm == 0) {
    const int32_t h = static_cast<int32_t>(hours);
    const int32_t m = static_cast<int32_t>((hours - static_cast<float>(h)) * 60.0f);
    if (h == 0 && m == 0) return false;
    if (English()) {
      AppendText(out, kTravelEn);
      if (h > 0) AppendCount(out, h, "hour");
      if (m > 0) AppendCount(out, m, "minute");
      return true;
    }
    AppendText(out, kTravel);
    if (h > 0) {
      Append(out, "%d", h);
      AppendText(out, kHours);
    }
    if (m > 0) {
      Append(out, "%d", m);
      AppendText(out, kMinutes);
    }
    return true;
  }
  // The zone every clock shows: the device's while none was chosen.
  const float zone = Time_ZoneOrDevice(p->shared->timeZoneHours);
  SYSTEMTIME now, arrival;
  Oprt_LocalTime(zone, &now);
  // Adding the journey to the zone offset yields the arrival directly: zone 8 with 1.5 hours left
  // is the time at UTC + 9.5. Midnight and month ends are thus left to the time conversion.
  Oprt_LocalTime(zone + hours, &arrival);
  if (English()) {
    AppendText(out, kArrivalIsEn);
    // The day is named only when its number differs from today's, as when leaving at 23:30 with an
    // hour to go.
    if (arrival.wDay != now.wDay) Append(out, "on day %d ", arrival.wDay);
    int32_t hour = arrival.wHour;
    const char* half = "";
    if (p->shared->hour12) {
      half = hour < 12 ? " a m" : " p m";
      if (hour > 12) hour -= 12;
    }
    Append(out, "at %d:%02d", hour, arrival.wMinute);
    AppendText(out, half);
    return true;
  }
  AppendText(out, kArrivalIs);
  if (arrival.wDay != now.wDay) {
    Append(out, "%d", arrival.wDay);
    AppendText(out, kDay);
  }
  int32_t hour = arrival.wHour;
  if (p->shared->hour12) {
    // The word must be chosen from the 24-hour value before 12 is taken off: 15 gives the
    // afternoon word and then 3.
    AppendText(out, Oprt_DayPeriodWord(hour));
    if (hour > 12) hour -= 12;
  }
  Append(out, "%d", hour);
  AppendText(out, kOClock);
  Append(out, "%02d", arrival.wMinute);
  AppendText(out, kMinute);
  return true;
}

}  // namespace

int32_t Oprt_RouteRemaining(float* km, float* hours) {
  *km = 0;
  *hours = 0;
  PanelState* p = Panel();
  if (!p || !p->core) return 0;
  const RouteRecord* r = p->core->route;
  if (r->legCount < 1) return 0;
  float metres = r->remainingLength;
  float time = r->remainingTime;
  // remainingLength and remainingTime start the sum; the legs after the current one are added only
  // while a current result and leg are set. With 1500 m left on leg 0 and legs of 2000 and 3000 m
  // after it, the result is 6.5 km. The kRouteLegs bound keeps the loop inside the array, whatever
  // legCount says.
  if (r->currentResult && r->currentLeg >= 0) {
    for (int32_t leg = r->currentLeg + 1; leg < r->legCount && leg < kRouteLegs; ++leg) {
      metres += r->legs[leg].length;
      time += r->legs[leg].time;
    }
  }
  *km = metres * 0.001f;
  *hours = time;
  return 1;
}

const char* Oprt_DayPeriodWord(int32_t hour) {
  return hour <= 5 ? kSmallHours : hour <= 12 ? kMorning : hour <= 18 ? kAfternoon : kEvening;
}

void Oprt_LocalTime(float hours, SYSTEMTIME* local) {
  PanelState* p = Panel();
  SYSTEMTIME utc{};
  // A missing panel or core falls through to the system clock, so this can be called without
  // either.
  if (p && p->core && p->core->gps->fixConfidence > 0)
    utc = p->core->gps->utcTime;
  else
    GetSystemTime(&utc);
  Time_UtcToLocal(utc, hours, local);
}

int32_t Oprt_SpeakRemainingDistance(char* text) {
  PanelState* p = Panel();
  float km = 0, hours = 0;
  if (!p || (!p->shared->speak && !text) || !Remaining(&km, &hours)) return 0;
  if (!SpeakingMap()) return 1;
  char built[kTextBytes];
  DistanceText(km, built);
  Say(built, text);
  return 1;
}

int32_t Oprt_SpeakArrival(char* text) {
  PanelState* p = Panel();
  float km = 0, hours = 0;
  if (!p || (!p->shared->speak && !text) || !Remaining(&km, &hours)) return 0;
  // With no zone chosen the stored form itself goes back to travel time, before the map test, so
  // this happens on maps that don't speak too.
  if (p->shared->timeZoneHours == kZoneUnset && p->settings) p->settings->arrivalForm = 0;
  if (!SpeakingMap()) return 1;
  char built[kTextBytes];
  // Under a minute of travel nothing is spoken and the caller's text stays as it was.
  if (!ArrivalText(hours, built)) return 0;
  Say(built, text);
  return 1;
}

int32_t Oprt_SpeakRouteSummary() {
  PanelState* p = Panel();
  float km = 0, hours = 0;
  if (!p || !p->shared->speak || !Remaining(&km, &hours)) return 0;
  if (!SpeakingMap()) return 1;
  // Each part holds at most 255 characters, so the joined text always fits into twice the size. If
  // the arrival has nothing to say, the distance is spoken alone.
  char distance[kTextBytes], arrival[kTextBytes], both[kTextBytes * 2];
  DistanceText(km, distance);
  if (!ArrivalText(hours, arrival)) arrival[0] = '\0';
  std::snprintf(both, sizeof both, "%s%s", distance, arrival);
  p->shared->speak(nullptr, 0, 1, both, -1);
  return 1;
}

void Oprt_ToggleArrivalForm() {
  PanelState* p = Panel();
  if (!p || !p->settings) return;
  p->settings->arrivalForm = p->settings->arrivalForm ? 0 : 1;
  // Checked after the flip, so without a zone the form ends at 0 whatever it was before.
  if (p->shared->timeZoneHours == kZoneUnset) p->settings->arrivalForm = 0;
}

void Oprt_FormatArrivalClock(float remainingHours, char* text, size_t size) {
  PanelState* p = Panel();
  SYSTEMTIME arrival;
  // The zone every clock shows (the device's while none was chosen), and
  // the hours left on top.
  Oprt_LocalTime(Time_ZoneOrDevice(p->shared->timeZoneHours) + remainingHours, &arrival);
  // The panel must exist here, as its shared record is read without a test. In 12-hour mode 14:05
  // becomes "02:05pm".
  int32_t hour = arrival.wHour;
  const char* half = "";
  if (p->shared->hour12) {
    half = hour <= 12 ? "am" : "pm";
    if (hour > 12) hour -= 12;
  }
  std::snprintf(text, size, "%02d:%02d%s", hour, arrival.wMinute, half);
}
