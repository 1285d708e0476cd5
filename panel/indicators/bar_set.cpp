/*
 * Keeps the bar records over the map and decides which of them stands for each role. Oprt_LoadBars
 * fills the records from the skin; on each paint Oprt_UpdateBars points the entries of barList at
 * the fitting records and writes their texts from the route, the alert, the map and the GPS state.
 * Oprt_FreeBars releases the pictures and clears the roles. The roles are plain pointers into the
 * same PanelMain, so they own nothing.
 */
#include "panel/indicators/bar_set.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kit/bitmap_file.h"
#include "panel/base/panel.h"
#include "panel/base/panel_main.h"
#include "panel/base/settings_file.h"
#include "panel/base/skin_name.h"
#include "panel/draw/named_bar.h"
#include "panel/indicators/scale_zoom.h"
#include "panel/view/route_summary.h"

namespace {

constexpr int32_t kCentred = 37;
constexpr int32_t kCentredTop = 33;
constexpr float kKmPerMile = 1.609344f;
constexpr int32_t kImperial = 1;
constexpr int32_t kGpsThresholdExtra = 2;  // image n needs n + 2 satellites
constexpr int32_t kCityNameAt = 63;        // the region name in a GisBase record
constexpr int32_t kGisTextBytes = 21;
constexpr float kSnrSeenAbove = 5.0f;
constexpr float kSnrSeenBelow = 60.0f;

// Null until both the panel and its main record exist; the functions below then do nothing.
PanelBars* Set() {
  PanelState* p = Panel();
  return p && p->main ? &p->main->bars : nullptr;
}

bool HasImage(const OprtBar& bar) { return Image_Usable(bar.image, bar.bitmap); }

void Load(const char* name, OprtBar* bar, int32_t page, const char* command, int32_t fit) {
  Oprt_LoadNamedBar(name, bar, page, command, fit);
}

// Both limits are exclusive: a satellite at exactly 5 or 60 is not counted.
int32_t SatellitesSeen(const GpsRecord* gps) {
  int32_t seen = 0;
  for (const SatelliteInfo& s : gps->satellites)
    if (s.snr > kSnrSeenAbove && s.snr < kSnrSeenBelow) ++seen;
  return seen;
}

}  // namespace

// Free the set before loading it again: the plain scaler is loaded only on a condition, so an old
// one could otherwise stay and win the scale role in Oprt_UpdateBars.
void Oprt_LoadBars() {
  PanelBars* b = Set();
  if (!b) return;
  char name[64];
  Load("RoavelOprtScaler_A_Auto", &b->scalerAuto, 0, "Manual Zoom", 0);
  Load("RoavelOprtScaler_A_Manul", &b->scalerManual, 0, "Auto Zoom", 0);
  for (int32_t i = 0; i < kGpsNumbered; ++i) {
    Skin_Format(name, sizeof name, "RoavelOprtGpsStat_A_A%02d", i + 1);
    Load(name, &b->gpsNumbered[i], kOprtMapPage, "GPS_INFO", 0);
  }
  Load("RoavelOprtGpsStat_A_A", &b->gpsValid, kOprtMapPage, "GPS_INFO", 0);
  Load("RoavelOprtGpsStat_A_V", &b->gpsNone, kOprtMapPage, "GPS_INFO", 0);
  Load("RoavelNorthPointer_P", &b->needle, 0, "\xD5\xFD\xB1\xB1\xB3\xAF\xC9\xCF", 0);
  Load("RoavelNorthPointer", &b->north, 0, "\xD5\xFD\xB1\xB1\xB3\xAF\xC9\xCF", 0);
  // The single scale bar is a substitute for skins that have neither the automatic nor the manual
  // picture.
  if (!HasImage(b->scalerAuto) && !HasImage(b->scalerManual))
    Load("RoavelScaler", &b->scaler, 0, "", 0);
  Load("RoavelStatBar", &b->status, kOprtMapPage, "Repeat_Navi_Snd", 1);
  Load("RoavelStatBar_N", &b->statusNight, kOprtMapPage, "Repeat_Navi_Snd", 1);
  Load("RoavelStat2Bar", &b->status2, kOprtMapPage, "Repeat_ChangOnRoad", 1);
  Load("RoavelStat2Bar_N", &b->status2Night, kOprtMapPage, "Repeat_ChangOnRoad", 1);
  Load("RoavelDistBar", &b->distance, kOprtMapPage, "Report_Dst_Dist", 1);
  Load("RoavelDistBar_Mile", &b->distanceMile, kOprtMapPage, "Report_Dst_Dist", 1);
  Load("RoavelTimeBar", &b->time, kOprtMapPage, "Report_Dst_Time", 1);
  Load("RoavelDistBar_N", &b->distanceNone, kOprtMapPage, "Report_Dst_Dist", 1);
  Load("RoavelTimeBar_N", &b->timeNone, kOprtMapPage, "Report_Dst_Time", 1);
  // The order is fixed by the indices in Oprt_UpdateBars: 0 to 5 are pairs with the mile form at
  // the odd index, while 6 and 7 have no mile form.
  static const char* const kSpeed[kSpeedBars] = {"0", "0_MPH", "1", "1_MPH",
                                                 "C", "C_MPH", "D", "H"};
  for (int32_t i = 0; i < kSpeedBars; ++i) {
    Skin_Format(name, sizeof name, "RoavelOprtSpeedBar_%s", kSpeed[i]);
    Load(name, &b->speed[i], kOprtMapPage, "", 0);
  }
  Panel()->shared->speedBarPresent = HasImage(b->speed[1]) ? 1 : 0;
  Load("RoavelOprtCityBar", &b->city, kOprtMapPage, "", 0);
  // The length is the width of the automatic picture, else of the manual one, else 32. A width
  // below 1 counts as none, so Oprt_SetScaleBarLength gets at least 1.
  b->scaleBarLength = kit::Bitmap_Width(b->scalerAuto.image);
  if (b->scaleBarLength < 1) b->scaleBarLength = kit::Bitmap_Width(b->scalerManual.image);
  if (b->scaleBarLength < 1) b->scaleBarLength = 32;
  Oprt_SetScaleBarLength(b->scaleBarLength);
}

// The single bars are listed by hand, so a bar added to Oprt_LoadBars has to be added here too or
// its images and font leak.
void Oprt_FreeBars() {
  PanelBars* b = Set();
  if (!b) return;
  for (OprtBar* bar : {&b->scalerAuto, &b->scalerManual, &b->gpsValid, &b->gpsNone, &b->needle,
                       &b->north, &b->scaler, &b->status, &b->statusNight, &b->status2,
                       &b->status2Night, &b->distance, &b->distanceMile, &b->time,
                       &b->distanceNone, &b->timeNone, &b->city})
    Oprt_FreeNamedBar(bar);
  for (OprtBar& bar : b->gpsNumbered) Oprt_FreeNamedBar(&bar);
  for (OprtBar& bar : b->speed) Oprt_FreeNamedBar(&bar);
  PanelMain* main = Panel()->main;
  for (OprtBar*& role : main->barList) role = nullptr;
}

// Digits are cut off, not rounded: 12.9 gives "12", 3.47 gives "3.4" and 0.256 gives "0.25".
// Exactly 10 still takes the middle branch and gives "10.0".
void Oprt_FormatRemaining(float value, char* text, size_t size) {
  const int32_t whole = static_cast<int32_t>(value);
  if (value > 10.0f) {
    std::snprintf(text, size, "%d", whole);
  } else if (value >= 1.0f) {
    std::snprintf(text, size, "%d.%d", whole, static_cast<int32_t>(value * 10.0f) % 10);
  } else {
    const int32_t hundredths = static_cast<int32_t>(value * 100.0f);
    std::snprintf(text, size, "%d.%d%d", 0, hundredths / 10 % 10, hundredths % 10);
  }
}

void Oprt_UpdateBars() {
  PanelState* p = Panel();
  PanelBars* b = Set();
  if (!p || !b || !p->core) return;
  OprtBar** list = p->main->barList;
  const bool imperial = p->core->view->unitMode == kImperial;
  list[BAR_STATUS] = &b->status;
  list[BAR_STATUS2] = &b->status2;
  float km = 0, hours = 0;
  // km and hours are read only when both calls succeed; otherwise the separate no-route bars take
  // the two roles with empty texts.
  const bool route = Panel_RouteExists() && Oprt_RouteRemaining(&km, &hours);
  if (!route) {
    list[BAR_DISTANCE] = &b->distanceNone;
    b->distanceNone.text[0] = '\0';
    list[BAR_TIME] = &b->timeNone;
    b->timeNone.text[0] = '\0';
  } else {
    // The unit selects the record as well as the number, since the mile bar has its own picture:
    // 8.05 km is shown there as "5.0".
    OprtBar* d = imperial ? &b->distanceMile : &b->distance;
    Oprt_FormatRemaining(imperial ? km / kKmPerMile : km, d->text, sizeof d->text);
    d->format = kCentred;
    list[BAR_DISTANCE] = d;
    OprtBar* t = &b->time;
    t->format = kCentred;
    if (p->settings && p->settings->arrivalForm != 0) {
      Oprt_FormatArrivalClock(hours, t->text, sizeof t->text);
    } else {
      // 1.75 hours become "01:45"; a started minute is dropped.
      const int32_t h = static_cast<int32_t>(hours);
      const int32_t m = static_cast<int32_t>((hours - static_cast<float>(h)) * 60.0f);
      std::snprintf(t->text, sizeof t->text, "%02d%s%02d", h, ":", m);
    }
    list[BAR_TIME] = t;
  }
  b->north.text[0] = '\0';
  b->north.format = kCentred;
  list[BAR_NORTH] = &b->north;
  // The plain scaler wins whenever it has a picture. Otherwise the automatic bar needs its own
  // picture and either autoZoom 0 or no manual picture, and the manual bar takes what is left,
  // even without a picture.
  if (HasImage(b->scaler)) {
    list[BAR_SCALE] = &b->scaler;
  } else if ((p->core->settings->autoZoom == 0 || !HasImage(b->scalerManual)) &&
             HasImage(b->scalerAuto)) {
    list[BAR_SCALE] = &b->scalerAuto;
  } else {
    list[BAR_SCALE] = &b->scalerManual;
  }
  int32_t speed = 0;
  // Maps the alert kind to an index into the speed bars, in the order of kSpeed: kind 101 gives 4
  // ("C"), or 5 ("C_MPH") with imperial units.
  switch (p->shared->alertKind) {
    case 1:
      speed = 2;
      break;
    case 101:
      speed = 4;
      break;
    case 102:
      speed = 6;
      break;
    case 201:
      speed = 7;
      break;
    default:
      speed = 0;
  }
  // Indices 6 and 7 are left out because the next one is not their mile form; for 7 it could lie
  // past the last name.
  if (imperial && speed < 6) speed += 1;
  // A skin without the picture for this alert falls back to the ordinary pair, 0 or 1.
  if (!HasImage(b->speed[speed])) speed = imperial ? 1 : 0;
  b->speed[speed].format = kCentred;
  list[BAR_SPEED] = &b->speed[speed];
  // Cleared first, so the bar carries no old name when there is no map or no base record.
  b->city.text[0] = '\0';
  if (MapHandle map = Panel_CurrentMap(); map && p->api->Map_GetBaseRecord) {
    if (const GisBase* base = p->api->Map_GetBaseRecord(map))
      Text_Copy(b->city.text, kGisTextBytes + 1, reinterpret_cast<const char*>(base) + kCityNameAt);
  }
  list[BAR_CITY] = &b->city;
  const GpsRecord* gps = p->core->gps;
  OprtBar* state = nullptr;
  if (gps->status == 'A' && gps->satellitesUsed > 0) {
    // Runs from the highest number down, so the best picture present wins and gaps in the skin are
    // skipped. With 7 satellites used nothing above 5 qualifies; with fewer than 3 no numbered
    // picture does.
    for (int32_t n = kGpsNumbered; n >= 1 && !state; --n)
      if (HasImage(b->gpsNumbered[n - 1]) && gps->satellitesUsed >= n + kGpsThresholdExtra)
        state = &b->gpsNumbered[n - 1];
  }
  // One of the two plain bars is taken in any case, even without a picture, so `state` is not null
  // when the text is written below.
  if (!state) {
    if ((gps->status == 'A' || !HasImage(b->gpsNone)) && HasImage(b->gpsValid))
      state = &b->gpsValid;
    else
      state = &b->gpsNone;
  }
  // A negative count shows "x". Otherwise showSatellites chooses between the satellites within the
  // signal limits and those in use.
  if (gps->satellitesUsed < 0)
    Skin_Format(state->text, sizeof state->text, "x");
  else
    Skin_Format(state->text, sizeof state->text, "%d",
                p->main->showSatellites ? SatellitesSeen(gps) : gps->satellitesUsed);
  state->format = kCentredTop;
  list[BAR_GPS] = state;
}

// Null is accepted because a role is null after Oprt_FreeBars. The bitmap alone is tested here;
// painting checks the image as well.
bool Oprt_BarVisible(const OprtBar* bar) {
  if (!bar || !bar->bitmap) return false;
  const int32_t current = Panel()->shared->currentPage;
  return bar->page == 0 || (bar->page == kOprtMapPage && Oprt_MapPageShown()) ||
         bar->page == current;
}

