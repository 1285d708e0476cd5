// One NMEA 0183 sentence as the parsers read it: the seven-character tag
// ("$GPRMC,"), then fields separated by ',' up to the '*' of the checksum.
// Sentences come from outside (a serial port or a network peer), so nothing
// beyond the given length is ever read, and a sentence that carries a
// checksum ("*hh" within the length) is taken only when it matches.
//
// Threads: none of its own; a sentence is read on the thread that parses it.
//
// No busy word.
#pragma once

#include <cstdint>

#include "core/nmea_talker.h"

// The longest field the parsers take: a longer one stops the parse.
inline constexpr int32_t kNmeaFieldMax = 255;

// A field's text, NUL-terminated.
struct NmeaField {
  char text[kNmeaFieldMax + 1];
  int32_t length;
  bool empty() const { return length == 0; }
};

// The XOR of the bytes between '$' and '*' against the two hex digits after
// the '*' (either case). A sentence without them (no '*', or the text cut
// before both digits) carries no checksum and passes.
bool NmeaSentence_ChecksumPasses(const char* text, int32_t length);

class NmeaSentence {
 public:
  // `length` is the number of bytes that may be examined (a negative one
  // examines none). The data ends at the first '*', CR or LF, or at the length.
  NmeaSentence(const char* text, int32_t length);

  // The system of the sentence's talker when it is one of the three-letter
  // `type` ("RMC") from a talker the parsers take; -1 otherwise.
  int32_t System(const char* type) const;

  // The next field after the tag; false once the data has ended, and for a
  // field longer than kNmeaFieldMax (which ends the sentence there).
  bool Next(NmeaField* field);

 private:
  const char* text_;
  int32_t length_;
  int32_t end_;  // where the data ends
  int32_t pos_;  // start of the next field; -1 once the data is used up
};
