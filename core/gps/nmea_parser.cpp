#include "core/gps/nmea_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/gps/nmea_field.h"
#include "core/gps/nmea_sentence.h"
#include "kit/busy.h"
#include "kit/zeroed.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kCourseSpeedMin = 8;        // km/h: the course is kept at or below it
constexpr int32_t kClockConfidenceMin = 6;    // without a valid fix the clock needs this much
constexpr float kSnrConfident = 60.0f;        // dB: a signal below it (and above 0) counts

// The position fields of RMC and GGA: latitude, N/S, longitude, E/W. An
// empty number keeps the variable's value (0 at the start of the sentence);
// the hemisphere makes it negative unless it is N or E.
struct Position {
  float lat = 0.0f;
  float lon = 0.0f;
  bool usable = true;  // false once a number was too large to be a position
};

void ReadDegrees(const NmeaField& number, float* value, bool* usable) {
  if (number.empty()) return;
  if (!NmeaField_Degrees(number, value)) *usable = false;
}

void ApplyHemisphere(const NmeaField& hemisphere, char positive, float* value) {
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
  if (!p.usable || p.lon < -180.0f || p.lon > 180.0f || p.lat < -90.0f || p.lat > 90.0f)
    return false;
  if (gps->status != 'A' && p.lon == 0.0f && p.lat == 0.0f) return false;
  gps->lon = p.lon;
  gps->lat = p.lat;
  return true;
}

constexpr int32_t kSecondsPerDay = 24 * 3600;

// The record's time of day set to a fix's; when that moves the time by more
// than half a day, midnight passed between the two and the date follows.
void SetTimeOfDay(GpsRecord* gps, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME& t = gps->utcTime;
  const int32_t before = t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
  const int32_t after = hour * 3600 + minute * 60 + second;
  if (before - after > kSecondsPerDay / 2) Nmea_StepDay(&t, 1);
  if (after - before > kSecondsPerDay / 2) Nmea_StepDay(&t, -1);
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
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
  int16_t kmh = 0;
  double knots = 0.0;
  bool inRange = true;
  if (gps->satellitesUsed > 0 && !f.empty())
    inRange = NmeaField_Real(f, &knots) && NmeaSpeed_KmhFromKnots(knots, &kmh);
  gps->speed = kmh;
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
  return parser;
}

void NmeaParser_Free(NmeaParser* parser) { std::free(parser); }

int32_t Nmea_ParseRmc(NmeaParser* parser, const char* text, int32_t length, GpsRecord* gps,
                      int32_t clockInterval) {
  NmeaSentence sentence(text, length);
  if (sentence.HasTag("$GPVTG,")) return Nmea_ParseVtg(parser, text, length, gps);
  if (!sentence.HasTag("$GPRMC,") || !NmeaSentence_ChecksumPasses(text, length)) return 0;
  PaceClock(parser, clockInterval);
  parser->courseTaken = 0;

  NmeaField f;
  SYSTEMTIME time{};
  if (!sentence.Next(&f)) return 1;
  WORD hour, minute, second;
  const bool timeValid = NmeaField_ClockTime(f, &hour, &minute, &second);
  if (timeValid) {
    GetSystemTime(&time);
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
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
  if (!sentence.HasTag("$GPVTG,") || !NmeaSentence_ChecksumPasses(text, length)) return 0;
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
  if (!sentence.HasTag("$GPGGA,") || !NmeaSentence_ChecksumPasses(text, length)) return 0;
  NmeaField f;
  if (!sentence.Next(&f)) return 0;
  WORD hour, minute, second;
  const bool timeValid = NmeaField_ClockTime(f, &hour, &minute, &second);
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
    SetTimeOfDay(gps, hour, minute, second);

  if (!usedField) return 0;
  gps->satellitesUsed = used;

  float value = 0.0f;
  if (!sentence.Next(&f)) return 1;
  gps->hdop = !f.empty() && NmeaField_Float(f, &value) ? value : 0.0f;
  if (!sentence.Next(&f)) return 1;
  gps->altitude = !f.empty() && NmeaField_Float(f, &value) ? value : 0.0f;
  return 1;
}

int32_t Nmea_ParseGsv(NmeaParser* parser, const char* text, int32_t length, GpsRecord* gps) {
  NmeaSentence sentence(text, length);
  if (!sentence.HasTag("$GPGSV,") || !NmeaSentence_ChecksumPasses(text, length)) return 0;
  NmeaField f;
  int32_t messages, message;
  if (!sentence.Next(&f) || f.empty() || !NmeaField_Int(f, &messages) || !sentence.Next(&f) ||
      f.empty() || !NmeaField_Int(f, &message)) {
    // No set to go on with: the next message starts afresh.
    parser->gsvEntered = 0;
    parser->gsvMessages = 0;
    parser->gsvMessage = 0;
    return 0;
  }
  // The set goes on with the next message of the same count; any other
  // message (a first one, or one after a message was lost or repeated)
  // starts the table over.
  const bool next = message == parser->gsvMessage + 1 && messages == parser->gsvMessages;
  parser->gsvMessages = messages;
  parser->gsvMessage = message;
  if (message <= 1 || !next) parser->gsvEntered = 0;

  // Satellites in view (not used), then groups of PRN, elevation, azimuth
  // and signal strength. A satellite without a strength is not entered: the
  // next one takes its entry.
  if (sentence.Next(&f)) {
    while (parser->gsvEntered < kNmeaSatellitesMax) {
      SatelliteInfo& entry = gps->satellites[parser->gsvEntered];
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
      entry.snr = snr;
      if (snr > 0.0f && snr < kSnrConfident) RaiseConfidence(gps);
      gps->satellitesInView = ++parser->gsvEntered;
    }
  }
  // The set's last message leaves the table's count at the set's, also
  // when none of its satellites had a strength.
  if (message >= messages) gps->satellitesInView = parser->gsvEntered;
  return 0;
}
