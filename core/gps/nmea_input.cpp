/*
 * Checks that the navigator, its parser record and the GPS record exist before a parser runs;
 * without them the result is 0.
 */
#include "core/gps/nmea_input.h"

#include "core/gps/nmea_parser.h"
#include "kit/busy.h"

namespace {

bool Usable(const NavContext* nav, const GpsRecord* gps) { return nav && nav->nmea && gps; }

}  // namespace

int32_t Nmea_InputRmcVtg(NavContext* nav, const char* sentence, int32_t length, GpsRecord* gps,
                         int32_t clockInterval) {
  if (!Usable(nav, gps)) return 0;
  // GSA sentences sent this way are held back too, as the RMC parser passes them on; GGA is still
  // parsed and checks the simulation itself.
  if (kit::Busy_Read(&nav->settings->simulation) != 0) return 1;
  return Nmea_ParseRmc(nav->nmea, sentence, length, gps, clockInterval);
}

int32_t Nmea_InputGga(NavContext* nav, const char* sentence, int32_t length, GpsRecord* gps) {
  return Usable(nav, gps) ? Nmea_ParseGga(nav->nmea, sentence, length, gps) : 0;
}

int32_t Nmea_InputGsv(NavContext* nav, const char* sentence, int32_t length, GpsRecord* gps) {
  return Usable(nav, gps) ? Nmea_ParseGsv(nav->nmea, sentence, length, gps) : 0;
}
