/*
 * Takes numbers, rectangles and colours out of separator-packed text by moving the caller's
 * cursor. One route writes terminators into the text and hands each field to Tok_Int; the other
 * reads digits from constant text and commits cursor and value only on success. On both, a field
 * counts only when its separator follows.
 */
#include "common/text_fields.h"

#include <cstring>

#include "common/rect_fields.h"
#include "kit/text_table.h"

char* Text_SplitAt(char** cursor, char separator) {
  if (!cursor || !*cursor) return nullptr;
  char* start = *cursor;
  char* end = std::strchr(start, separator);
  // strchr also finds the terminator itself, so a zero separator must be refused or the cursor
  // would step past the end of the text.
  if (!end || separator == '\0') return nullptr;
  *end = '\0';
  *cursor = end + 1;
  return start;
}

bool Text_NumberField(const char** cursor, const char* end, char separator, bool fraction,
                      double* out) {
  if (!cursor || !*cursor || !out) return false;
  constexpr int32_t kMostDigits = 40;  // beyond them a digit no longer changes a double
  const char* s = *cursor;
  const auto more = [&] { return end ? s < end : *s != '\0'; };
  const auto digit = [&] { return more() && *s >= '0' && *s <= '9'; };
  const bool negative = more() && *s == '-';
  if (negative) ++s;
  double whole = 0;
  int32_t digits = 0;
  // Digits past the limit still multiply by ten, so a long number keeps its magnitude.
  for (; digit(); ++s, ++digits)
    if (digits < kMostDigits) whole = whole * 10 + (*s - '0');
    else whole *= 10;
  double part = 0, scale = 1;
  if (fraction && digits && more() && *s == '.') {
    ++s;
    for (int32_t n = 0; digit(); ++s, ++n)
      if (n < kMostDigits) {
        part = part * 10 + (*s - '0');
        scale *= 10;
      }
  }
  if (!digits || !more() || *s != separator) return false;
  const double value = whole + part / scale;
  *out = negative ? -value : value;
  *cursor = s + 1;
  return true;
}

// The limits are tested before the cast, because converting a double outside the int32_t range is
// undefined.
bool Text_IntField(const char** cursor, const char* end, char separator, int32_t* out) {
  double v = 0;
  if (!out || !Text_NumberField(cursor, end, separator, false, &v)) return false;
  *out = v >= INT32_MAX ? INT32_MAX : v <= INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
  return true;
}

const char* Text_After(const char* text, const char* prefix) {
  if (!text || !prefix) return nullptr;
  const size_t n = std::strlen(prefix);
  return std::strncmp(text, prefix, n) == 0 ? text + n : nullptr;
}

RECT Text_ParseRect(RECT* rect, char** cursor, char separator) {
  RECT r{0, 0, 0, 0};
  if (cursor && *cursor) {
    int32_t values[4] = {0, 0, 0, 0};
    bool read[4] = {false, false, false, false};
    // The first missing field ends the reading. "10_20_30_40_" gives TField_Coord the edges 10,
    // 20, 40 and 60.
    for (int i = 0; i < 4; ++i) {
      char* field = Text_SplitAt(cursor, separator);
      if (!field) break;
      values[i] = kit::Tok_Int(field);
      read[i] = true;
    }
    r.left = TField_Coord(values[0]);
    r.top = TField_Coord(values[1]);
    if (read[2]) r.right = TField_Coord(int64_t{values[0]} + values[2]);
    if (read[3]) r.bottom = TField_Coord(int64_t{values[1]} + values[3]);
  }
  if (rect) *rect = r;
  return r;
}

int32_t Text_ParseColorSep(char** cursor, char separator) {
  uint32_t colour = 0;
  bool whole = true;
  for (int i = 0; i < 3; ++i) {
    char* field = Text_SplitAt(cursor, separator);
    if (!field) return -1;
    // An empty field spoils the colour but does not stop the loop, so the cursor still passes the
    // later fields. "255_128_0_" gives 0x000080FF.
    if (!*field) whole = false;
    colour |= (static_cast<uint32_t>(kit::Tok_Int(field)) & 0xFFu) << (8 * i);
  }
  return whole ? static_cast<int32_t>(colour) : -1;
}
