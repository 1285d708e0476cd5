/*
 * Checks a sentence's checksum and splits its data into fields, copied out one per call from a
 * cursor that only moves forward. The reader does not check the checksum itself; that is a
 * separate call.
 */
#include "core/gps/nmea_sentence.h"

#include <algorithm>
#include <cstring>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool EndsData(char c) { return c == '*' || c == '\r' || c == '\n'; }

}  // namespace

bool NmeaSentence_ChecksumPasses(const char* text, int32_t length) {
  if (!text || length <= 0) return true;
  const char* star = static_cast<const char*>(std::memchr(text, '*', static_cast<size_t>(length)));
  if (!star) return true;
  const int32_t at = static_cast<int32_t>(star - text);
  if (at + 2 >= length) return true;  // the digits were cut off
  const int high = HexValue(text[at + 1]), low = HexValue(text[at + 2]);
  if (high < 0 || low < 0) return false;
  unsigned sum = 0;
  for (int32_t i = text[0] == '$' ? 1 : 0; i < at; ++i) sum ^= static_cast<unsigned char>(text[i]);
  // The first digit fills the upper four bits: "4A" gives 4 << 4 | 10 = 74.
  return sum == static_cast<unsigned>(high << 4 | low);
}

NmeaSentence::NmeaSentence(const char* text, int32_t length)
    : text_(text), length_(text ? std::max(length, 0) : 0), end_(0), pos_(kNmeaHeadLength) {
  while (end_ < length_ && !EndsData(text_[end_])) ++end_;
  // Null text, or text shorter than the tag, has no fields; data ending right after the tag still
  // gives one empty field.
  if (pos_ > end_) pos_ = -1;
}

int32_t NmeaSentence::System(const char* type) const { return Nmea_TalkerSystem(text_, end_, type); }

bool NmeaSentence::Next(NmeaField* field) {
  field->length = 0;
  field->text[0] = '\0';
  if (pos_ < 0) return false;
  int32_t stop = pos_;
  while (stop < end_ && text_[stop] != ',') ++stop;
  const int32_t length = stop - pos_;
  if (length > kNmeaFieldMax) {
    pos_ = -1;
    return false;
  }
  std::memcpy(field->text, text_ + pos_, static_cast<size_t>(length));
  field->text[length] = '\0';
  field->length = length;
  // A comma ending the data leaves one more empty field: "A," gives "A", then "", then false.
  pos_ = stop < end_ ? stop + 1 : -1;
  return true;
}
