#include "shell/gps/nmea_scanner.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/gps_tail.h"
#include "core/nmea_talker.h"
#include "shell/context/nav_core.h"
#include "shell/gps/gps_link.h"

namespace {

// Hands one sentence ('$' to the checksum's second digit) to its parser;
// true when the parser took it as new data.
bool Dispatch(NavCoreContext* c, GpsLinkState* link, const char* sentence, int32_t length) {
  const BaseApiRecord* base = c->base;
  const BaseApiTable* api = base->api;
  GpsRecord* gps = base->shared->gps;
  if (length < kNmeaHeadLength) return false;
  std::atomic_ref<int64_t>(link->sentences).fetch_add(1);
  if (Nmea_IsType(sentence, length, "GGA"))
    return api->Nmea_InputGga(base->nav, sentence, length, gps) != 0;  // slot 65
  // The RMC slot takes VTG and GSA too; a GSA brings no fix of its own.
  if (Nmea_IsType(sentence, length, "RMC") || Nmea_IsType(sentence, length, "VTG") ||
      Nmea_IsType(sentence, length, "GSA"))
    return api->Nmea_InputRmcVtg(base->nav, sentence, length, gps, 100) != 0;  // slot 64
  if (Nmea_IsType(sentence, length, "GSV")) {
    link->scratch.fixConfidence = gps->fixConfidence;
    int32_t r = api->Nmea_InputGsv(base->nav, sentence, length, &link->scratch);  // slot 66
    // The parser raises the count of satellites heard with a signal in the
    // scratch record; the record keeps it.
    gps->fixConfidence = link->scratch.fixConfidence;
    return r != 0;
  }
  return false;  // GLL and the rest are not used
}

}  // namespace

void GpsLink_ClearScratch(GpsRecord* scratch) {
  std::memset(scratch, 0, sizeof *scratch);
  scratch->satellitesInView = kNoWholeSky;
}

void GpsLink_ScanNmea(NavCoreContext* c, GpsLinkState* link, int32_t* newData) {
  GpsLink_ClearScratch(&link->scratch);
  char* b = link->buffer;
  for (bool again = true; again;) {
    again = false;
    int32_t start = -1;
    for (int32_t i = 0; i + 3 < link->fill; ++i) {
      if (b[i] == '$') {
        start = i;
        continue;
      }
      // A line ends in CR LF, CR or LF alone, as receivers send them.
      if (b[i] != '*' || (b[i + 3] != '\r' && b[i + 3] != '\n')) continue;
      if (start >= 0 && Dispatch(c, link, b + start, i + 3 - start) && newData) *newData = 1;
      // Everything up to the '*' goes; the scan starts again at the front.
      link->fill -= i + 1;
      std::memmove(b, b + i + 1, static_cast<size_t>(link->fill));
      b[link->fill] = '\0';
      again = true;
      break;
    }
  }
  GpsLink_AgeSatellites(link, c->base->shared->gps, link->scratch);
  if (link->fill > kNmeaKeepMax) {
    link->fill = 0;
    b[0] = '\0';
  }
}

void GpsLink_AgeSatellites(GpsLinkState* link, GpsRecord* gps, const GpsRecord& scratch) {
  SatelliteInfo* slots = gps->satellites;
  int32_t inView = std::clamp(gps->satellitesInView, 0, kGpsSatelliteSlots);
  for (int32_t s = 0; s < kGpsSatelliteSlots; ++s) {
    if (++link->satelliteAge[s] <= kSatelliteAgeMax || slots[s].prn == 0) continue;
    slots[s] = SatelliteInfo{};
    GpsRecord_MarkUsed(gps, s, false);
    inView = std::max(inView - 1, 0);
  }
  if (scratch.satellitesInView > 0) {
    link->noSatellitePolls = 0;
  } else if (++link->noSatellitePolls > kNoSatellitePollsMax) {
    std::memset(slots, 0, sizeof gps->satellites);
    for (int32_t s = 0; s < kGpsSatelliteSlots; ++s) GpsRecord_MarkUsed(gps, s, false);
    inView = 0;
  }
  // A whole sky came: a satellite it leaves out has gone.
  const int32_t reported = std::clamp(scratch.satellitesInView, 0, kGpsSatelliteSlots);
  if (scratch.satellitesInView != kNoWholeSky) {
    for (int32_t s = 0; s < kGpsSatelliteSlots; ++s) {
      if (slots[s].prn == 0) continue;
      bool listed = false;
      for (int32_t i = 0; i < reported && !listed; ++i) listed = scratch.satellites[i].prn == slots[s].prn;
      if (listed) continue;
      slots[s] = SatelliteInfo{};
      GpsRecord_MarkUsed(gps, s, false);
      inView = std::max(inView - 1, 0);
    }
  }
  // A count past the table or a satellite without a number (an entry the
  // parser left empty) is never taken: PRN 0 marks an empty slot.
  for (int32_t i = 0; i < reported; ++i) {
    const SatelliteInfo& sat = scratch.satellites[i];
    if (sat.prn <= 0) continue;
    int32_t slot = -1, empty = -1;
    for (int32_t s = 0; s < kGpsSatelliteSlots && slot < 0; ++s) {
      if (slots[s].prn == sat.prn) slot = s;
      else if (empty < 0 && slots[s].prn == 0) empty = s;
    }
    if (slot < 0) {
      if (empty < 0) continue;  // no room: dropped
      slot = empty;
      ++inView;
      GpsRecord_MarkUsed(gps, slot, false);  // until a GSA names it
    }
    slots[slot] = sat;
    link->satelliteAge[slot] = 0;
  }
  gps->satellitesInView = inView;
}
