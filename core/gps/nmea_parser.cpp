#include "core/gps/nmea_parser.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/gps/nmea_field.h"
#include "core/gps_tail.h"
#include "core/gps/nmea_sentence.h"
#include "kit/busy.h"
#include "kit/zeroed.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kCourseSpeedMin = 8;        // km/h: the course is kept at or below it
constexpr int32_t kClockConfidenceMin = 6;    // without a valid fix the clock needs this much
constexpr float kSnrConfident = 60.0f;        // dB: a signal below it (and above 0) counts
// Whole sets of other systems after which a system that sends none has
// gone quiet (a receiver switched it off): its satellites leave the table.
constexpr int32_t kSkyStaleSets = 8;

// The position fields of RMC and GGA: latitude, N/S, longitude, E/W. An
// empty number keeps the variable's value (0 at the start of the sentence);
// the hemisphere makes it negative unless it is N or E.
struct Position {
  double lat = 0.0;
  double lon = 0.0;
  bool usable = true;  // false once a number was too large to be a position
};

void ReadDegrees(const NmeaField& number, double* value, bool* usable) {
  if (number.empty()) return;
  if (!NmeaField_Degrees(number, value)) *usable = false;
}

void ApplyHemisphere(const NmeaField& hemisphere, char positive, double* value) {
  if (hemisphere.text[0] != positive) *value = -std::fabs(*value);
}

// False when the sentence ended before the four fields.
bool ReadPosition(NmeaSentence& sentence, Position* p) {
  NmeaField f;
  if (!sentence.Next(&f)) return false;
  ReadDegrees(f, &p->lat, &p->usable);
  if (!sentence.Next(&f)) return false;
  ApplyHemisphere(f, 'N', &p->lat);
  if (!sentence.Next(&f)) return false;
  ReadDegrees(f, &p->lon, &p->usable);
  if (!sentence.Next(&f)) return false;
  ApplyHemisphere(f, 'E', &p->lon);
  return true;
}

// The position as received, when it lies on the globe and is not the empty
// 0, 0 of a receiver without a fix. True when it was stored.
bool StorePosition(const Position& p, GpsRecord* gps) {
  if (!p.usable || p.lon < -180.0 || p.lon > 180.0 || p.lat < -90.0 || p.lat > 90.0) return false;
  if (gps->status != 'A' && p.lon == 0.0 && p.lat == 0.0) return false;
  GpsRecord_SetReceived(gps, p.lon, p.lat);
  return true;
}

constexpr int32_t kSecondsPerDay = 24 * 3600;

// The record's time of day set to a fix's; when that moves the time by more
// than half a day, midnight passed between the two and the date follows.
// Before any sentence brought a date, the record holds none (a date of 0),
// not the host's.
void SetTimeOfDay(const NmeaParser* parser, GpsRecord* gps, const NmeaClock& clock) {
  SYSTEMTIME& t = gps->utcTime;
  if (!parser->dateTaken) {
    t.wYear = t.wMonth = t.wDayOfWeek = t.wDay = 0;
  } else {
    const int32_t before = t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
    const int32_t after = clock.hour * 3600 + clock.minute * 60 + clock.second;
    if (before - after > kSecondsPerDay / 2) Nmea_StepDay(&t, 1);
    if (after - before > kSecondsPerDay / 2) Nmea_StepDay(&t, -1);
  }
  t.wHour = clock.hour;
  t.wMinute = clock.minute;
  t.wSecond = clock.second;
  t.wMilliseconds = clock.milliseconds;
}

void RaiseConfidence(GpsRecord* gps) {
  gps->fixConfidence = std::min(gps->fixConfidence + 1, kNmeaConfidenceMax);
}

// A course field in whole degrees, taken while the car moves faster than
// the course's minimum speed. True when it was taken.
bool ReadCourse(const NmeaField& f, GpsRecord* gps) {
  int32_t degrees;
  if (!(gps->speed > kCourseSpeedMin && !f.empty() && NmeaField_Int(f, &degrees))) return false;
  gps->course = static_cast<float>(degrees * kNmeaRadiansPerDegree);
  return true;
}

// A speed field in knots, taken while satellites are used (else 0). False
// when the speed is out of range (it is then 0).
bool ReadSpeed(const NmeaField& f, GpsRecord* gps) {
  double kmh = 0.0;
  double knots = 0.0;
  bool inRange = true;
  if (gps->satellitesUsed > 0 && !f.empty())
    inRange = NmeaField_Real(f, &knots) && NmeaSpeed_KmhFromKnots(knots, &kmh);
  GpsRecord_SetSpeed(gps, kmh);
  return inRange;
}

// RMC sentences between two settings of the clock: the counter follows a
// smaller interval at once and counts down to 0 otherwise.
void PaceClock(NmeaParser* parser, int32_t interval) {
  int32_t& counter = parser->clockCounter;
  if (interval > 0 && interval < counter) {
    counter = interval;
  } else if (counter > 0 && interval > 0) {
    --counter;
  } else if (counter < 0 && interval > 0) {
    counter = 0;
  }
}

// A satellite's number as gpsd numbers it: a talker of one system may send
// its own numbering (GLONASS 1-24, Galileo 1-36, BeiDou 1-63 or 201-263).
int32_t SatelliteNumber(NmeaSystem system, int32_t prn) {
  switch (system) {
    case kNmeaGlonass:
      return prn >= 1 && prn <= 32 ? prn + 64 : prn;
    case kNmeaGalileo:
      return prn >= 1 && prn <= 36 ? prn + 300 : prn;
    case kNmeaBeidou:
      if (prn >= 1 && prn <= 63) return prn + 400;
      return prn >= 201 && prn <= 263 ? prn + 200 : prn;
    default:
      return prn;
  }
}

// The record's table marked with the satellites the GSA sentences in hand
// name as used. An entry without a number (PRN 0) is empty: the shell's
// table may have such gaps between its satellites.
void MarkUsed(const NmeaParser* parser, GpsRecord* gps) {
  const int32_t* end = parser->gsaUsed + parser->gsaUsedCount;
  for (int32_t k = 0; k < kNmeaSatellitesMax; ++k) {
    const int32_t prn = gps->satellites[k].prn;
    GpsRecord_MarkUsed(gps, k, prn > 0 && std::find(parser->gsaUsed, end, prn) != end);
  }
}

// The system a GSA speaks for: its talker's, or for a combined receiver
// the system identifier its last field may carry (1 GPS, 2 GLONASS, 3
// Galileo, 4 BeiDou); without one its numbers stand as sent.
NmeaSystem GsaSystem(int32_t talker, const NmeaField& last, bool hasLast) {
  if (talker != kNmeaCombined || !hasLast || last.empty()) return static_cast<NmeaSystem>(talker);
  int32_t id;
  if (!NmeaField_Int(last, &id)) return kNmeaCombined;
  switch (id) {
    case 1: return kNmeaGps;
    case 2: return kNmeaGlonass;
    case 3: return kNmeaGalileo;
    case 4: return kNmeaBeidou;
    default: return kNmeaCombined;
  }
}

// The record's table: every system's last whole set, in the systems' order,
// up to the table's size; the entries past it are cleared.
void PublishSky(const NmeaParser* parser, GpsRecord* gps) {
  int32_t count = 0;
  for (const NmeaSkySet& set : parser->sky)
    for (int32_t i = 0; i < set.heard && count < kNmeaSatellitesMax; ++i)
      gps->satellites[count++] = set.whole[i];
  std::fill(gps->satellites + count, gps->satellites + kNmeaSatellitesMax, SatelliteInfo{});
  gps->satellitesInView = count;
  MarkUsed(parser, gps);
}

// The satellites used of an epoch: each system's GGA brings its own (a
// "$GN" one all of them), and a new time of day starts a new epoch.
int32_t SatellitesUsed(NmeaParser* parser, int32_t system, int32_t second, int32_t used) {
  if (second != parser->ggaSecond || second < 0) std::fill_n(parser->ggaUsed, kNmeaSystems, 0);
  parser->ggaSecond = second;
  parser->ggaUsed[system] = used;
  if (system == kNmeaCombined) return used;
  int64_t sum = 0;
  for (int32_t s = 0; s < kNmeaCombined; ++s) sum += parser->ggaUsed[s];
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

bool Simulating(const NmeaParser* parser) {
  const NavContext* nav = parser->context;
  return nav && nav->settings && kit::Busy_Read(&nav->settings->simulation) != 0;
}

}  // namespace

NmeaParser* NmeaParser_Create(NavContext* context) {
  auto* parser = kit::Zeroed<NmeaParser>();
  if (!parser) return nullptr;
  parser->context = context;
  parser->clockCounter = kNmeaClockCountdown;
  parser->ggaSecond = -1;
  return parser;
}

void NmeaParser_Free(NmeaParser* parser) { std::free(parser); }

int32_t Nmea_ParseRmc(NmeaParser* parser, const char* text, int32_t length, GpsRecord* gps,
                      int32_t clockInterval) {
  NmeaSentence sentence(text, length);
  if (sentence.System("VTG") >= 0) return Nmea_ParseVtg(parser, text, length, gps);
  if (sentence.System("GSA") >= 0) return Nmea_ParseGsa(parser, text, length, gps);
  if (sentence.System("RMC") < 0 || !NmeaSentence_ChecksumPasses(text, length)) return 0;
  parser->gsaRun = 0;
  PaceClock(parser, clockInterval);
  parser->courseTaken = 0;

  NmeaField f;
  SYSTEMTIME time{};
  if (!sentence.Next(&f)) return 1;
  NmeaClock clock;
  const bool timeValid = NmeaField_ClockTime(f, &clock);
  if (timeValid) {
    // The time is the sentence's, to its milliseconds; the date comes below.
    time.wHour = clock.hour;
    time.wMinute = clock.minute;
    time.wSecond = clock.second;
    time.wMilliseconds = clock.milliseconds;
  }

  if (!sentence.Next(&f)) return 1;
  gps->status = f.text[0];
  if (gps->status != 'A') {
    gps->satellitesUsed = 0;
  } else if (gps->satellitesUsed < 1) {
    gps->satellitesUsed = 1;
  }

  Position position;
  if (!ReadPosition(sentence, &position)) return 1;
  if (!sentence.Next(&f)) return 1;
  if (ReadSpeed(f, gps)) StorePosition(position, gps);

  if (!sentence.Next(&f)) return 1;
  parser->courseTaken = ReadCourse(f, gps);

  if (!sentence.Next(&f) || !timeValid) return 1;
  if (!NmeaField_Date(f, &time.wYear, &time.wMonth, &time.wDay)) return 1;
  time.wDayOfWeek = Nmea_DayOfWeek(time.wYear, time.wMonth, time.wDay);
  gps->utcTime = time;
  parser->dateTaken = 1;

  if (gps->status == 'A') {
    RaiseConfidence(gps);
  } else if (gps->fixConfidence < kClockConfidenceMin) {
    return 1;
  }
  if (parser->clockCounter == 0 && SetSystemTime(&time)) parser->clockCounter = clockInterval;
  return 1;
}

int32_t Nmea_ParseVtg(NmeaParser* parser, const char* text, int32_t length, GpsRecord* gps) {
  NmeaSentence sentence(text, length);
  if (sentence.System("VTG") < 0 || !NmeaSentence_ChecksumPasses(text, length)) return 0;
  parser->gsaRun = 0;
  parser->courseTaken = 0;
  NmeaField f;
  if (!sentence.Next(&f)) return 1;
  parser->courseTaken = ReadCourse(f, gps);  // true course
  for (int skip = 1; skip <= 3; ++skip)
    if (!sentence.Next(&f)) return 1;
  if (!sentence.Next(&f)) return 1;
  ReadSpeed(f, gps);  // knots
  return 1;
}

int32_t Nmea_ParseGga(NmeaParser* parser, const char* text, int32_t length, GpsRecord* gps) {
  NmeaSentence sentence(text, length);
  const int32_t system = sentence.System("GGA");
  if (system < 0 || !NmeaSentence_ChecksumPasses(text, length)) return 0;
  parser->gsaRun = 0;
  NmeaField f;
  if (!sentence.Next(&f)) return 0;
  NmeaClock clock;
  const bool timeValid = NmeaField_ClockTime(f, &clock);
  Position position;
  if (!ReadPosition(sentence, &position)) return 0;

  if (!sentence.Next(&f)) return 0;  // fix quality
  const bool quality = static_cast<unsigned char>(f.text[0]) > '0';
  // The satellites used tell the fix too: a quality without a satellite
  // used is none.
  const bool usedField = sentence.Next(&f);
  int32_t used = 0;
  const bool usedRead = usedField && !f.empty() && NmeaField_Int(f, &used);
  if (!usedRead) used = 0;
  const bool noneUsed = usedRead && used == 0;
  gps->status = quality && !noneUsed ? 'A' : 'V';
  if (!Simulating(parser) && StorePosition(position, gps) && timeValid)
    SetTimeOfDay(parser, gps, clock);

  if (!usedField) return 0;
  gps->satellitesUsed = SatellitesUsed(parser, system, timeValid ? clock.hour * 3600 + clock.minute * 60 + clock.second : -1, used);

  float value = 0.0f;
  if (!sentence.Next(&f)) return 1;
  gps->hdop = !f.empty() && NmeaField_Float(f, &value) ? value : 0.0f;
  if (!sentence.Next(&f)) return 1;
  gps->altitude = !f.empty() && NmeaField_Float(f, &value) ? value : 0.0f;
  return 1;
}

int32_t Nmea_ParseGsa(NmeaParser* parser, const char* text, int32_t length, GpsRecord* gps) {
  NmeaSentence sentence(text, length);
  const int32_t talker = sentence.System("GSA");
  if (talker < 0 || !NmeaSentence_ChecksumPasses(text, length)) return 0;
  if (!parser->gsaRun) parser->gsaUsedCount = 0;
  parser->gsaRun = 1;
  NmeaField f;
  if (!sentence.Next(&f) || !sentence.Next(&f)) return 0;  // selection mode, fix mode
  int32_t mode;
  if (!f.empty() && NmeaField_Int(f, &mode) && mode >= 1 && mode <= 3)
    gps->label[kGpsTailFixMode] = static_cast<char>(mode);
  int32_t prns[kNmeaGsaPrns];
  int32_t named = 0;
  bool whole = true;  // the twelve numbers came
  for (int32_t i = 0; i < kNmeaGsaPrns && (whole = sentence.Next(&f)); ++i) {
    int32_t prn;
    if (!f.empty() && NmeaField_Int(f, &prn) && prn > 0) prns[named++] = prn;
  }
  float dop[3] = {};  // PDOP, HDOP, VDOP
  bool dopRead[3] = {};
  for (int32_t i = 0; whole && i < 3 && sentence.Next(&f); ++i)
    dopRead[i] = !f.empty() && NmeaField_Float(f, &dop[i]) && dop[i] >= 0.0f;
  const bool hasSystem = whole && dopRead[2] && sentence.Next(&f);
  const NmeaSystem system = GsaSystem(talker, f, hasSystem);
  for (int32_t i = 0; i < named && parser->gsaUsedCount < kNmeaGsaUsedMax; ++i)
    parser->gsaUsed[parser->gsaUsedCount++] = SatelliteNumber(system, prns[i]);
  if (dopRead[0]) GpsTail_PutU16(gps, kGpsTailPdop, dop[0]);
  if (dopRead[1]) gps->hdop = dop[1];
  if (dopRead[2]) GpsTail_PutU16(gps, kGpsTailVdop, dop[2]);
  MarkUsed(parser, gps);
  return 0;
}

int32_t Nmea_ParseGsv(NmeaParser* parser, const char* text, int32_t length, GpsRecord* gps) {
  NmeaSentence sentence(text, length);
  const int32_t system = sentence.System("GSV");
  if (system < 0 || !NmeaSentence_ChecksumPasses(text, length)) return 0;
  parser->gsaRun = 0;
  NmeaSkySet& set = parser->sky[system];
  parser->gsvSetDone = 0;
  NmeaField f;
  int32_t messages, message;
  if (!sentence.Next(&f) || f.empty() || !NmeaField_Int(f, &messages) || !sentence.Next(&f) ||
      f.empty() || !NmeaField_Int(f, &message)) {
    // No set to go on with: the next message starts afresh.
    set.entered = set.messages = set.message = 0;
    parser->gsvEntered = parser->gsvMessages = parser->gsvMessage = 0;
    return 0;
  }
  // The set goes on with the next message of the same count; a first
  // message starts it over. Any other message (one after a message was
  // lost or repeated) spoils the set: it never reaches the record.
  const bool next = message == set.message + 1 && messages == set.messages && set.message > 0;
  if (message <= 1) {
    set.entered = 0;
    set.message = 1;
  } else {
    set.message = next ? message : -1;  // -1: spoilt until a first message
  }
  set.messages = messages;

  // Satellites in view (not used), then groups of PRN, elevation, azimuth
  // and signal strength. A satellite without a strength is not entered: the
  // next one takes its entry.
  if (set.message >= 0 && sentence.Next(&f)) {
    while (set.entered < kNmeaSatellitesMax) {
      SatelliteInfo& entry = set.reading[set.entered];
      int32_t* words[] = {&entry.prn, &entry.elevation, &entry.azimuth};
      bool ended = false;
      for (int32_t* word : words) {
        if (!sentence.Next(&f)) {
          ended = true;
          break;
        }
        int32_t v;
        if (!f.empty() && NmeaField_Int(f, &v)) *word = v;
      }
      if (ended || !sentence.Next(&f)) break;
      float snr;
      if (f.empty() || !NmeaField_Float(f, &snr)) continue;
      entry.prn = SatelliteNumber(static_cast<NmeaSystem>(system), entry.prn);
      entry.snr = snr;
      if (snr > 0.0f && snr < kSnrConfident) RaiseConfidence(gps);
      ++set.entered;
    }
  }
  parser->gsvMessages = messages;
  parser->gsvMessage = message;
  parser->gsvEntered = set.message >= 0 ? set.entered : 0;
  // The set's last message, the set whole: the record's table follows.
  if (set.message >= 1 && message >= messages) {
    std::copy_n(set.reading, set.entered, set.whole);
    set.heard = set.entered;
    set.setsSince = 0;
    for (int32_t s = 0; s < kNmeaSystems; ++s)
      if (s != system && parser->sky[s].heard > 0 && ++parser->sky[s].setsSince > kSkyStaleSets)
        parser->sky[s].heard = 0;  // that system went quiet
    PublishSky(parser, gps);
    parser->gsvSetDone = 1;
  }
  return 0;
}
