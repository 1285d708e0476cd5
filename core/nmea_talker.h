// The talkers of the NMEA 0183 sentences the navigator takes: "$GP" (GPS),
// "$GL" (GLONASS), "$GA" (Galileo), "$GB" and "$BD" (BeiDou) and "$GN" (a
// receiver that combines several systems). A shared record of the core's
// top folder, written inline so that the core's parsers and the shell's
// sentence cutters agree on which sentences are the parsers'.
//
// Threads: none; every function works on what it is given.
//
// No busy word.
#pragma once

#include <cstdint>
#include <cstring>

// The satellite system a talker speaks for. The order is the order of the
// systems' satellites in the GPS record's table.
enum NmeaSystem : int32_t {
  kNmeaGps,
  kNmeaGlonass,
  kNmeaGalileo,
  kNmeaBeidou,
  kNmeaCombined,  // "$GN": the fix of all systems, satellites as numbered
  kNmeaSystems
};

// The length of "$ttTTT,": '$', the talker, the type and the comma.
inline constexpr int32_t kNmeaHeadLength = 7;

// The system of a text that starts "$<talker>" with a talker of the list
// above, looking at no more than `length` bytes; -1 for any other text.
inline int32_t Nmea_TalkerOf(const char* text, int32_t length) {
  if (!text || length < 3 || text[0] != '$') return -1;
  static constexpr struct {
    char talker[3];
    NmeaSystem system;
  } kTalkers[] = {{"GP", kNmeaGps},     {"GL", kNmeaGlonass}, {"GA", kNmeaGalileo},
                  {"GB", kNmeaBeidou},  {"BD", kNmeaBeidou},  {"GN", kNmeaCombined}};
  for (const auto& t : kTalkers)
    if (text[1] == t.talker[0] && text[2] == t.talker[1]) return t.system;
  return -1;
}

// The system of a sentence "$<talker><type>," with a talker of the list
// above and the three-letter `type` ("RMC"), looking at no more than
// `length` bytes; -1 for any other sentence.
inline int32_t Nmea_TalkerSystem(const char* text, int32_t length, const char* type) {
  if (!text || length < kNmeaHeadLength || text[6] != ',' || std::memcmp(text + 3, type, 3) != 0)
    return -1;
  return Nmea_TalkerOf(text, length);
}

// Whether the sentence is one of `type` from any talker the navigator takes.
inline bool Nmea_IsType(const char* text, int32_t length, const char* type) {
  return Nmea_TalkerSystem(text, length, type) >= 0;
}
