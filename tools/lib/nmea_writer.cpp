/*
 * Formats position fixes and satellite lists as text sentences. Each builder assembles a body,
 * passes it to Nmea_Sentence for the frame and checksum, and appends the style's line end last,
 * which keeps it out of the checksum. Nothing is kept between calls.
 */
#include "tools/lib/nmea_writer.h"

#include <cmath>
#include <cstdio>

namespace tools {
namespace {

constexpr size_t kPerMessage = 4;

// One call yields at most 127 characters, as snprintf cuts the rest; the limit holds for each
// piece, not for a whole sentence.
std::string Format(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// "ddmm.mmmm,N" or "dddmm.mmmm,E" (the degrees' digits fixed by the axis,
// `decimals` of a minute).
std::string Angle(double degrees, int degreeDigits, char positive, char negative, int decimals) {
  // The sign returns only as the letter: -33.25 with two degree digits and four decimals gives
  // 3315.0000,S.
  const double a = std::fabs(degrees);
  int whole = static_cast<int>(a);
  double minutes = (a - whole) * 60.0;
  const double scale = std::pow(10.0, decimals);
  // Tests the rounded value because printing rounds too; 12 degrees 59.99996 minutes becomes
  // 1300.0000.
  if (std::round(minutes * scale) >= 60.0 * scale) {  // 59.99996 would print as 60.0000
    ++whole;
    minutes = 0;
  }
  // The width decimals + 3 covers two minute digits and the point, so 5.5 minutes print as
  // 05.5000.
  return Format("%0*d%0*.*f,%c", degreeDigits, whole, decimals + 3, decimals, minutes,
                degrees < 0 ? negative : positive);
}

std::string Position(const NmeaFix& f, const NmeaStyle& style) {
  return Angle(f.lat, 2, 'N', 'S', style.minuteDecimals) + "," +
         Angle(f.lon, 3, 'E', 'W', style.minuteDecimals);
}

std::string Clock(const NmeaFix& f) { return Format("%02d%02d%06.3f", f.hour, f.minute, f.second); }

}  // namespace

std::string Nmea_Sentence(const std::string& body) {
  unsigned sum = 0;
  for (unsigned char c : body) sum ^= c;
  return "$" + body + Format("*%02X", sum);
}

std::string Nmea_Rmc(const NmeaFix& f, const NmeaStyle& style) {
  return Nmea_Sentence(style.talker + "RMC," + Clock(f) + (f.valid ? ",A," : ",V,") + Position(f, style) +
                       Format(",%.2f,%.2f,", f.knots, f.courseDeg) +
                       Format("%02d%02d%02d", f.day, f.month, f.year % 100) + ",,,A") +
         style.lineEnd;
}

// Both speed fields come from the same value, one knot being 1.852 km/h.
std::string Nmea_Vtg(const NmeaFix& f, const NmeaStyle& style) {
  return Nmea_Sentence(style.talker + Format("VTG,%.2f,T,,M,%.3f,N,%.3f,K,A", f.courseDeg, f.knots,
                                             f.knots * 1.852)) +
         style.lineEnd;
}

std::string Nmea_Gga(const NmeaFix& f, const NmeaStyle& style) {
  return Nmea_Sentence(style.talker + "GGA," + Clock(f) + "," + Position(f, style) +
                       Format(",%d,%02d,%.1f,%.1f,M,0.0,M,,", f.valid ? 1 : 0, f.satellitesUsed,
                              f.hdop, f.altitude)) +
         style.lineEnd;
}

std::string Nmea_Gsv(const std::vector<NmeaSatellite>& sky, const NmeaStyle& style) {
  // Rounds up, so five satellites need (5 + 3) / 4 = 2 messages; an empty sky still gives one,
  // with a count of 00.
  const size_t messages = sky.empty() ? 1 : (sky.size() + kPerMessage - 1) / kPerMessage;
  std::string out;
  for (size_t m = 0; m < messages; ++m) {
    std::string body = style.talker + Format("GSV,%zu,%zu,%02zu", messages, m + 1, sky.size());
    for (size_t i = m * kPerMessage; i < sky.size() && i < (m + 1) * kPerMessage; ++i) {
      const NmeaSatellite& s = sky[i];
      body += Format(",%02d,%02d,%03d,", s.prn, s.elevation, s.azimuth);
      // The comma is already written, so skipping the value leaves an empty field and keeps later
      // ones in place.
      if (s.snr >= 0) body += Format("%02d", s.snr);
    }
    out += Nmea_Sentence(body) + style.lineEnd;
  }
  return out;
}

std::string Nmea_Gsa(int mode, const std::vector<int>& used, const NmeaDop& dop, const NmeaStyle& style,
                     int systemId) {
  constexpr size_t kPrns = 12;
  std::string body = style.talker + Format("GSA,A,%d", mode);
  // Unused slots still get their comma, or the dilutions would move to other field positions.
  for (size_t i = 0; i < kPrns; ++i) body += i < used.size() ? Format(",%02d", used[i]) : ",";
  body += Format(",%.1f,%.1f,%.1f", dop.pdop, dop.hdop, dop.vdop);
  if (systemId > 0) body += Format(",%d", systemId);
  return Nmea_Sentence(body) + style.lineEnd;
}

}  // namespace tools
