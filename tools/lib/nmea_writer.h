// NMEA 0183 sentences as a receiver sends them: "$", the body, "*" and the
// two hex digits of the XOR of the body's bytes, then the line end. Whole
// RMC, VTG, GGA and GSV sentences are made from a fix and a sky of
// satellites, by default from a GPS receiver ("$GP") ending lines in CR LF;
// a style gives another talker ("GN", "GL", "GA", "GB", "BD") or line end.
#pragma once

#include <string>
#include <vector>

namespace tools {

// "$<body>*hh" (no line end).
std::string Nmea_Sentence(const std::string& body);

struct NmeaFix {
  int year = 2024, month = 1, day = 1;
  int hour = 0, minute = 0;
  double second = 0;
  double lat = 0;  // degrees, north positive
  double lon = 0;  // degrees, east positive
  double knots = 0;
  double courseDeg = 0;
  bool valid = true;  // RMC status A, GGA fix quality 1
  int satellitesUsed = 8;
  double hdop = 1.0;
  double altitude = 0;  // metres
};

struct NmeaStyle {
  std::string talker = "GP";
  std::string lineEnd = "\r\n";
  int minuteDecimals = 4;  // of the positions' minutes
};

// "$GPRMC,...", "$GPVTG,..." and "$GPGGA,..." of the fix, each ending in the
// line end; positions in degrees and minutes.
std::string Nmea_Rmc(const NmeaFix& fix, const NmeaStyle& style = {});
std::string Nmea_Vtg(const NmeaFix& fix, const NmeaStyle& style = {});
std::string Nmea_Gga(const NmeaFix& fix, const NmeaStyle& style = {});

struct NmeaSatellite {
  int prn = 0;
  int elevation = 0;
  int azimuth = 0;
  int snr = -1;  // dB; below 0 the field is empty (a satellite not heard)
};

// The "$GPGSV," messages of one set, four satellites a message, each
// ending in the line end. The numbers are the talker's own (GLONASS 65-96,
// Galileo and BeiDou from 1).
std::string Nmea_Gsv(const std::vector<NmeaSatellite>& sky, const NmeaStyle& style = {});

// A "$GPGSA," of the fix mode (1 none, 2 2D, 3 3D), the numbers of the
// satellites used (the first twelve) and the dilutions; a system
// identifier above 0 (1 GPS, 2 GLONASS, 3 Galileo, 4 BeiDou) is written as
// the last field, as receivers of several systems write it.
struct NmeaDop {
  double pdop = 1.8, hdop = 0.9, vdop = 1.5;
};
std::string Nmea_Gsa(int mode, const std::vector<int>& used, const NmeaDop& dop,
                     const NmeaStyle& style = {}, int systemId = 0);

}  // namespace tools
