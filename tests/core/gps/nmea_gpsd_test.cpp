// The NMEA parsers against gpsd's decoding of real receivers' captures
// (../shared/data/nmea: each .chk file is the capture with the JSON gpsd
// printed after each sentence). Sentences go to the parsers as the shell
// hands them on; where gpsd printed its report right after a sentence, that
// report is held against the GPS record:
//  - RMC with a fix: position, time to the millisecond, speed and course;
//  - GGA with a fix: position, altitude and the satellites used;
//  - the last GSV message of a set: the satellites heard (those with a
//    signal strength, which the record keeps) of every system, with PRN
//    and strength, and which of them the fix uses;
//  - GSA: the fix mode (gpsd reports a 2D fix with an altitude as 3D) and
//    the dilutions of precision.
// Every talker is taken ("$GP", "$GN", "$GL", ...), as the shell takes them.
// Tolerances are those of the record's own rounding:
//  - positions: the record keeps the sentence's value as a float and its
//    fine part (2^-24 degrees), so it lies within half of that of gpsd's
//    (printed to 1e-9 degrees): 1e-7 degrees, about a centimetre;
//  - speed: the record keeps whole km/h, rounded, and the hundredths in its
//    label's tail: gpsd's speed in km/h minus the record's whole km/h lies
//    in [-0.5, 0.5], minus its fine speed in [-0.005, 0.005], each widened
//    by gpsd's printed rounding (0.0005 m/s);
//  - course: whole degrees, truncated: the record's equals gpsd's track
//    rounded down;
//  - time: to the millisecond, as the sentence has it;
//  - altitude: one float step; satellite counts, PRNs and strengths exact.
// Skipped when the captures are absent.
//
// And a drive written by our NMEA writer (1 Hz fixes at changing speeds and
// headings in all four hemispheres, across midnight, from GPS and combined
// talkers, lines ended by CR LF or LF alone) decoded by gpsd's
// gpsdecode (Debian's gpsd-clients), held against the record fix by fix
// with the same tolerances. Skipped without gpsdecode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <string>
#include <vector>

#include "core/gps/nmea_field.h"
#include "core/gps_tail.h"
#include "core/gps/nmea_sentence.h"
#include "tests/core/gps/nmea_test_support.h"
#include "tests/support/json_fields.h"
#include "tests/support/test_support.h"
#include "tools/lib/nmea_writer.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCaptures = fs::path(ROAVEL_SHARED_DATA) / "nmea";

bool Number(const std::string& json, const char* key, double* value) {
  return test::JsonNumber(json, key, value);
}

bool Text(const std::string& json, const char* key, std::string* value) {
  return test::JsonText(json, key, value);
}

bool IsClass(const std::string& json, const char* name) {
  std::string c;
  return Text(json, "class", &c) && c == name;
}

// The satellites of a SKY object, each element's text.
std::vector<std::string> Satellites(const std::string& json) {
  std::vector<std::string> out;
  size_t at = json.find("\"satellites\":[");
  if (at == std::string::npos) return out;
  at = json.find('{', at);
  while (at != std::string::npos) {
    const size_t end = json.find('}', at);
    out.push_back(json.substr(at, end - at + 1));
    const size_t next = json.find_first_of("{]", end);
    if (next == std::string::npos || json[next] == ']') break;
    at = next;
  }
  return out;
}

double FloatStep(double x) {
  const auto f = static_cast<float>(std::fabs(x));
  return std::nextafter(f, INFINITY) - f;
}

// How far the record's degrees may lie from gpsd's (see above).
constexpr double kPositionTolerance = 1e-7;

struct Tally {
  int positions = 0, times = 0, speeds = 0, courses = 0, altitudes = 0, used = 0, skies = 0;
  int modes = 0, dops = 0, usedMarks = 0;
  int mismatches = 0;
};

// Seconds of the day of "hhmmss.sss" or of ISO "...Thh:mm:ss.sssZ"; -1 when
// there is none.
double DaySeconds(const std::string& hhmmss) {
  if (hhmmss.size() < 6) return -1;
  return std::atoi(hhmmss.substr(0, 2).c_str()) * 3600 + std::atoi(hhmmss.substr(2, 2).c_str()) * 60 +
         std::strtod(hhmmss.c_str() + 4, nullptr);
}

double IsoDaySeconds(const std::string& iso) {
  if (iso.size() < 19) return -1;
  return DaySeconds(iso.substr(11, 2) + iso.substr(14, 2) + iso.substr(17));
}

// What the sentences of the current epoch (one time of day) wrote into the
// record; gpsd reports an epoch once its sentences are in.
struct Epoch {
  double seconds = -1;
  bool position = false, time = false, speed = false, course = false, altitude = false;
  // gpsd reports each GGA's own satellites used; the record adds those of
  // the epoch's systems up (a "$GN" GGA counts them all).
  double usedBefore = 0;
  bool ggaCombined = false;
};

class GpsdCapture : public nmeatest::NmeaTest {
 protected:
  // Feeds one .chk file, holding the record against each of gpsd's reports.
  Tally Check(const fs::path& chk) {
    Tally tally;
    Epoch epoch;
    bool setComplete = false;  // the last GSV message ended a whole set
    bool afterGga = false;     // the line before was a GGA we took
    bool afterGsa = false;     // the line before was a GSA we took
    std::ifstream in(chk);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      SCOPED_TRACE(chk.filename().string() + ": " + line);
      if (!line.empty() && line[0] == '{') {
        Report(line, epoch, setComplete, afterGga, &tally);
        if (afterGsa) Gsa(line, &tally);
        continue;
      }
      afterGga = afterGsa = false;
      if (line.empty() || line[0] != '$') continue;
      const bool passes = NmeaSentence_ChecksumPasses(line.data(), static_cast<int32_t>(line.size()));
      const auto is = [&](const char* type) {
        return Nmea_IsType(line.data(), static_cast<int32_t>(line.size()), type);
      };
      const bool rmc = is("RMC"), gga = is("GGA");
      if (passes && (rmc || gga)) {
        const double t = DaySeconds(line.substr(7, line.find(',', 7) - 7));
        if (t != epoch.seconds) epoch = Epoch{t};
      }
      const GpsRecord before = gps_;
      if (rmc || is("VTG")) {
        if (Rmc(line) && passes) {
          epoch.position |= rmc && (GpsRecord_ReceivedLat(gps_) != GpsRecord_ReceivedLat(before) || GpsRecord_ReceivedLon(gps_) != GpsRecord_ReceivedLon(before));
          // The RMC stored its time when the record holds it with a date
          // (a GGA of the epoch may have brought the same time before).
          const SYSTEMTIME& u = gps_.utcTime;
          epoch.time |= rmc && u.wYear != 0 &&
                        std::fabs(u.wHour * 3600 + u.wMinute * 60 + u.wSecond + u.wMilliseconds / 1000.0 -
                                  epoch.seconds) < 1e-4;
          epoch.speed = true;
          epoch.course |= gps_.course != before.course;
        }
      } else if (gga) {
        if (Gga(line) && passes) {
          epoch.position |= GpsRecord_ReceivedLat(gps_) != GpsRecord_ReceivedLat(before) ||
                            GpsRecord_ReceivedLon(gps_) != GpsRecord_ReceivedLon(before);
          epoch.altitude = true;
          epoch.ggaCombined = line.compare(1, 2, "GN") == 0;
          afterGga = true;
        }
      } else if (is("GSA") && passes) {
        Rmc(line);
        afterGsa = true;
      } else if (is("GSV") && passes) {
        Gsv(line);
        setComplete = parser_->gsvSetDone != 0;
      }
    }
    return tally;
  }

  void Report(const std::string& json, Epoch& epoch, bool setComplete, bool afterGga,
              Tally* tally) {
    if (IsClass(json, "TPV")) {
      std::string time;
      // A report without a time (no date yet) is of the sentence before it.
      const bool ours = Text(json, "time", &time)
                            ? std::fabs(IsoDaySeconds(time) - epoch.seconds) < 1e-3
                            : epoch.seconds >= 0;
      if (ours) Tpv(json, time, epoch, tally);
    } else if (IsClass(json, "SKY")) {
      double used;
      if (afterGga && Number(json, "uSat", &used)) {
        ++tally->used;
        const double expected = epoch.ggaCombined ? used : epoch.usedBefore + used;
        if (!epoch.ggaCombined) epoch.usedBefore += used;
        EXPECT_EQ(gps_.satellitesUsed, expected);
        tally->mismatches += gps_.satellitesUsed != expected;
      }
      if (setComplete && json.find("\"satellites\":") != std::string::npos) Sky(json, tally);
    }
  }

  void Tpv(const std::string& json, const std::string& time, const Epoch& epoch, Tally* tally) {
    double lat, lon;
    if (epoch.position && gps_.status == 'A' && Number(json, "lat", &lat) &&
        Number(json, "lon", &lon)) {
      ++tally->positions;
      const double ourLat = GpsRecord_ReceivedLat(gps_), ourLon = GpsRecord_ReceivedLon(gps_);
      const bool near = std::fabs(ourLat - lat) <= kPositionTolerance &&
                        std::fabs(ourLon - lon) <= kPositionTolerance;
      EXPECT_TRUE(near) << std::setprecision(10) << "record " << ourLat << ", " << ourLon << " gpsd "
                        << lat << ", " << lon;
      tally->mismatches += !near;
    }
    if (epoch.time && !time.empty()) {
      ++tally->times;
      char ours[64];
      const SYSTEMTIME& t = gps_.utcTime;
      std::snprintf(ours, sizeof ours, "%04u-%02u-%02uT%02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay,
                    t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
      EXPECT_EQ(time.substr(0, 23), ours);
      tally->mismatches += time.substr(0, 23) != ours;
    }
    double speed;
    if (epoch.speed && gps_.status == 'A' && Number(json, "speed", &speed)) {
      ++tally->speeds;
      const double gap = speed * 3.6 - gps_.speed, printed = 0.0005 * 3.6;
      const double fineGap = speed * 3.6 - GpsRecord_SpeedKmh(gps_);
      const bool within = gap >= -0.5 - printed && gap <= 0.5 + printed &&
                          std::fabs(fineGap) <= 0.005 + printed + 1e-9;
      EXPECT_TRUE(within) << "gpsd " << speed * 3.6 << " km/h, record " << gps_.speed << " and "
                          << GpsRecord_SpeedKmh(gps_);
      tally->mismatches += !within;
    }
    double track;
    if (epoch.course && Number(json, "track", &track)) {
      ++tally->courses;
      const long ours = std::lround(gps_.course / kNmeaRadiansPerDegree);
      EXPECT_EQ(ours, static_cast<long>(std::floor(track + 1e-6)));
      tally->mismatches += ours != static_cast<long>(std::floor(track + 1e-6));
    }
    double alt;
    if (epoch.altitude && Number(json, "altMSL", &alt)) {
      ++tally->altitudes;
      EXPECT_NEAR(gps_.altitude, alt, FloatStep(alt) + 1e-4);
      tally->mismatches += std::fabs(gps_.altitude - alt) > FloatStep(alt) + 1e-4;
    }
  }

  // gpsd's report right after a GSA: its mode and dilutions.
  void Gsa(const std::string& json, Tally* tally) {
    double mode;
    if (IsClass(json, "TPV") && Number(json, "mode", &mode)) {
      ++tally->modes;
      // The record keeps the receiver's word; gpsd calls a 2D fix 3D when
      // the receiver's GGA brought an altitude all the same.
      const int ours = gps_.label[kGpsTailFixMode];
      double alt;
      const bool same = ours == mode || (ours == 2 && mode == 3 && Number(json, "altMSL", &alt));
      EXPECT_TRUE(same) << "record " << ours << ", gpsd " << mode;
      tally->mismatches += !same;
    }
    double pdop, vdop, hdop;
    if (IsClass(json, "SKY") && Number(json, "pdop", &pdop) && Number(json, "vdop", &vdop) &&
        Number(json, "hdop", &hdop)) {
      ++tally->dops;
      const bool same = std::fabs(GpsTail_U16(gps_, kGpsTailPdop) - pdop) < 1e-6 &&
                        std::fabs(GpsTail_U16(gps_, kGpsTailVdop) - vdop) < 1e-6 &&
                        std::fabs(gps_.hdop - hdop) < 1e-6;
      EXPECT_TRUE(same) << "record " << GpsTail_U16(gps_, kGpsTailPdop) << " " << gps_.hdop << " "
                        << GpsTail_U16(gps_, kGpsTailVdop);
      tally->mismatches += !same;
    }
  }

  void Sky(const std::string& json, Tally* tally) {
    // The satellites of every system heard with a strength, by number: the
    // record keeps them in the order of the systems, gpsd in the order
    // their sentences came.
    std::map<int32_t, double> heard, ours;
    std::map<int32_t, bool> used, oursUsed;
    for (const std::string& sat : Satellites(json)) {
      double prn, ss;
      if (Number(sat, "PRN", &prn) && Number(sat, "ss", &ss)) {
        heard[static_cast<int32_t>(prn)] = ss;
        used[static_cast<int32_t>(prn)] = sat.find("\"used\":true") != std::string::npos;
      }
    }
    for (int32_t k = 0; k < gps_.satellitesInView && k < kNmeaSatellitesMax; ++k) {
      ours[gps_.satellites[k].prn] = gps_.satellites[k].snr;
      oursUsed[gps_.satellites[k].prn] = GpsRecord_SatelliteUsed(gps_, k);
    }
    ++tally->usedMarks;
    EXPECT_EQ(oursUsed, used) << "satellites used in the fix";
    tally->mismatches += oursUsed != used;
    ++tally->skies;
    EXPECT_EQ(gps_.satellitesInView, static_cast<int32_t>(heard.size()));
    EXPECT_EQ(ours, heard);
    tally->mismatches += ours != heard || gps_.satellitesInView != static_cast<int32_t>(heard.size());
  }
};

void Print(const std::string& name, const Tally& t) {
  std::printf("%-38s positions %3d times %3d speeds %3d courses %3d altitudes %3d used %3d "
              "skies %3d modes %3d dops %3d used marks %3d: %d disagree\n",
              name.c_str(), t.positions, t.times, t.speeds, t.courses, t.altitudes, t.used, t.skies,
              t.modes, t.dops, t.usedMarks, t.mismatches);
}

TEST_F(GpsdCapture, RealReceiversCapturesDecodeAsGpsdDecodesThem) {
  if (!fs::exists(kCaptures)) GTEST_SKIP() << kCaptures << " is absent";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(kCaptures))
    if (e.path().extension() == ".chk") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  Tally all;
  for (const fs::path& chk : files) {
    // Each capture starts a fresh record, as a receiver freshly connected.
    gps_ = GpsRecord{};
    GpsRecord_Defaults(&gps_);
    NmeaParser_Free(parser_);
    parser_ = NmeaParser_Create(nullptr);
    const Tally t = Check(chk);
    Print(chk.filename().string(), t);
    all.positions += t.positions;
    all.times += t.times;
    all.speeds += t.speeds;
    all.courses += t.courses;
    all.altitudes += t.altitudes;
    all.used += t.used;
    all.skies += t.skies;
    all.modes += t.modes;
    all.dops += t.dops;
    all.usedMarks += t.usedMarks;
    all.mismatches += t.mismatches;
  }
  Print("all", all);
  EXPECT_EQ(all.mismatches, 0);
  for (int compared : {all.positions, all.times, all.speeds, all.altitudes, all.used, all.skies,
                       all.dops, all.usedMarks})
    EXPECT_GT(compared, 100) << "too few reports compared to mean much";
  // The receivers stood nearly still: a course is kept only above 8 km/h.
  EXPECT_GE(all.courses, 5);
}

}  // namespace

namespace {

// A drive of `count` fixes a second apart from a start, turning and
// changing speed as it goes, starting at 23:58:20 on 31 December 2023.
std::vector<tools::NmeaFix> Drive(double lat, double lon, int count, int seed) {
  std::vector<tools::NmeaFix> fixes;
  double heading = 37.0 * seed;
  for (int i = 0; i < count; ++i) {
    tools::NmeaFix f;
    const int second = 20 + i;
    f.year = 2023;
    f.month = 12;
    f.day = 31;
    f.hour = 23;
    f.minute = 58 + second / 60;
    if (f.minute >= 60) {
      f.year = 2024, f.month = 1, f.day = 1, f.hour = 0, f.minute -= 60;
    }
    f.second = second % 60 + 0.25 * (seed - 1);  // each drive its own times
    f.knots = 35 + 33 * std::sin(i * 0.07 + seed);  // 2 to 68 knots
    heading = std::fmod(heading + 7.3 + 5 * std::sin(i * 0.13), 360.0);
    f.courseDeg = heading;
    const double metres = f.knots * 1852.0 / 3600.0;
    lat += metres * std::cos(heading * M_PI / 180) / 111320.0;
    lon += metres * std::sin(heading * M_PI / 180) / (111320.0 * std::cos(lat * M_PI / 180));
    f.lat = lat;
    f.lon = lon;
    f.satellitesUsed = 4 + (i + seed) % 9;
    f.hdop = 0.7 + 0.1 * (i % 7);
    f.altitude = 100 + 10 * std::sin(i * 0.05) + seed;
    fixes.push_back(f);
  }
  return fixes;
}

std::string Key(const tools::NmeaFix& f) {
  char key[64];
  std::snprintf(key, sizeof key, "%04d-%02d-%02dT%02d:%02d:%06.3f", f.year, f.month, f.day, f.hour,
                f.minute, f.second);
  return key;
}

TEST_F(GpsdCapture, ADriveInEveryHemisphereDecodesAsGpsdecodeDecodesIt) {
  if (std::system("command -v gpsdecode > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "gpsdecode (Debian's gpsd-clients) is missing";
  // Each drive from a receiver of its own: GPS or combined talkers, lines
  // ended by CR LF or by LF alone.
  const struct {
    double lat, lon;
    tools::NmeaStyle style;
  } drives[] = {{42.5, 1.5, {"GP", "\r\n"}},
                {-33.9, 151.2, {"GN", "\n"}},
                {40.7, -74.0, {"GN", "\r\n"}},
                {-22.9, -43.2, {"GP", "\n"}}};
  std::vector<tools::NmeaFix> fixes;
  std::vector<tools::NmeaStyle> styles;
  for (int d = 0; d < 4; ++d)
    for (const tools::NmeaFix& f : Drive(drives[d].lat, drives[d].lon, 150, d + 1)) {
      fixes.push_back(f);
      styles.push_back(drives[d].style);
    }
  std::string capture;
  for (size_t i = 0; i < fixes.size(); ++i) {
    capture += tools::Nmea_Rmc(fixes[i], styles[i]) + tools::Nmea_Gga(fixes[i], styles[i]);
    if (i % 5 == 0) {
      std::vector<tools::NmeaSatellite> sky;
      for (int k = 0; k < 5 + static_cast<int>(i % 7); ++k)
        sky.push_back({2 + 3 * k, 10 + 7 * k, (40 * k + static_cast<int>(i)) % 360, 20 + k});
      capture += tools::Nmea_Gsv(sky, {"GP", styles[i].lineEnd});
    }
  }
  test::DeviceRoot scratch;
  test::WriteHostFile(scratch.Host("drive.nmea"), capture);
  ASSERT_EQ(std::system(("gpsdecode < " + scratch.Host("drive.nmea") + " > " +
                         scratch.Host("drive.json") + " 2>/dev/null")
                            .c_str()),
            0);

  // The record after each fix's two sentences, by the fix's time.
  std::map<std::string, GpsRecord> ours;
  for (size_t i = 0; i < fixes.size(); ++i) {
    EXPECT_EQ(Rmc(tools::Nmea_Rmc(fixes[i], styles[i])), 1);
    EXPECT_EQ(Gga(tools::Nmea_Gga(fixes[i], styles[i])), 1);
    ours[Key(fixes[i])] = gps_;
  }

  Tally tally;
  std::ifstream in(scratch.Host("drive.json"));
  for (std::string json; std::getline(in, json);) {
    std::string time;
    if (!IsClass(json, "TPV") || !Text(json, "time", &time)) continue;
    const auto it = ours.find(time.substr(0, 23));
    if (it == ours.end()) continue;
    SCOPED_TRACE(json);
    gps_ = it->second;
    Epoch epoch;
    epoch.position = epoch.time = epoch.speed = epoch.altitude = true;
    epoch.course = gps_.speed > 8;  // slower, the course is kept from before
    Tpv(json, time, epoch, &tally);
  }
  Print("drive through gpsdecode", tally);
  EXPECT_EQ(tally.mismatches, 0);
  EXPECT_GT(tally.positions, 500);
  EXPECT_GT(tally.courses, 500);
  EXPECT_GT(tally.speeds, 500);
  EXPECT_GT(tally.times, 500);
}

}  // namespace
