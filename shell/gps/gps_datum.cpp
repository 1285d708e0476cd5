#include "shell/gps/gps_datum.h"

#include <atomic>
#include <cmath>

#include "platform/platform.h"
#include "shell/context/nav_core.h"
#include "shell/gps/gps_link.h"
#include "shell/links/plug_bus_host.h"

namespace {

uint32_t Pack(uint16_t low, uint16_t high) { return static_cast<uint32_t>(low) | static_cast<uint32_t>(high) << 16; }

}  // namespace

bool GpsLink_ConvertDatum(NavCoreContext* c, float lon, float lat, float alt, float* outLon,
                          float* outLat, float* outAlt) {
  // A plug-in may change the values that pass unconverted (not the ones
  // the host converts, taken before).
  const float inLon = lon, inLat = lat, inAlt = alt;
  PlugBus_ConvertFix(c, 0, &lon, &lat, &alt);
  const NavCoreState* state = c->state;
  HostDatumFn datum = state->datumCaller;
  bool written = true;
  if (datum && state->coorPW == kCoorPwHost && c->gpsLink) {
    const GpsRecord* gps = c->base->shared->gps;
    const int32_t x = static_cast<int32_t>(inLon * kDatumUnitsPerDegree);
    const int32_t y = static_cast<int32_t>(inLat * kDatumUnitsPerDegree);
    const int32_t h = static_cast<int32_t>(inAlt);
    SYSTEMTIME t = gps->utcTime;
    if (gps->status != 'A') GetSystemTime(&t);
    if (t.wYear < kDatumFirstYear) {
      t.wYear = kDatumDefaultYear;
      t.wMonth = kDatumDefaultMonth;
    }
    const uint32_t w0 = Pack(t.wYear, t.wMonth), w1 = Pack(t.wDayOfWeek, t.wDay),
                   w2 = Pack(t.wHour, t.wMinute), w3 = Pack(t.wSecond, t.wMilliseconds);
    std::atomic_ref<int32_t> first(c->gpsLink->datumFirstCall);
    int32_t ox = 0, oy = 0;
    if (first.load() == 0 && datum(0, x, y, h, w0, w1, w2, w3, &ox, &oy) == 0) first.store(1);
    if (datum(first.load(), x, y, h, w0, w1, w2, w3, &ox, &oy) == 0) {
      lon = static_cast<float>(ox / kDatumUnitsPerDegree);
      lat = static_cast<float>(oy / kDatumUnitsPerDegree);
    }
  } else if (state->coorPW == kCoorPwSecond && state->wgtomaxwell) {
    // The second datum, which no function of the shell serves: the outputs
    // stay as the caller has them.
    written = false;
  }
  // Every other case (no datum function, CoorPW 0, or CoorPW 2 without the
  // second datum) hands the fix on as received.
  if (written) {
    *outLon = lon;
    *outLat = lat;
    if (outAlt) *outAlt = alt;
  }
  // A plug-in's hook always gets an altitude to read and write, also when
  // the caller wants none back.
  float hookAlt = alt;
  PlugBus_ConvertFix(c, 1, outLon, outLat, outAlt ? outAlt : &hookAlt);
  return written;
}
