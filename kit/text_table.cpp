#include "kit/text_table.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kit {

char* Tok_NextLine(char* text) {
  if (!text) return nullptr;
  char* lf = std::strchr(text, '\n');
  if (!lf) return nullptr;
  *lf = '\0';
  if (lf > text && lf[-1] == '\r') lf[-1] = '\0';
  return lf + 1;
}

char* Tok_NextField(char** cursor) {
  if (!cursor || !*cursor) return nullptr;
  char* field = *cursor;
  char* comma = std::strchr(field, ',');
  if (!comma) return nullptr;
  *comma = '\0';
  *cursor = comma + 1;
  return field;
}

int32_t Tok_Int(const char* field) {
  // Most fields are a few plain digits, maybe after a minus: read here, as
  // the tables hold thousands of them. Anything else (spaces, a plus, a
  // number of ten digits or more) goes to strtoll.
  constexpr int kPlainDigits = 9;
  const char* p = field + (*field == '-' ? 1 : 0);
  int64_t plain = 0;
  int digits = 0;
  while (digits <= kPlainDigits && p[digits] >= '0' && p[digits] <= '9') plain = plain * 10 + (p[digits++] - '0');
  if (digits > 0 && digits <= kPlainDigits) return static_cast<int32_t>(*field == '-' ? -plain : plain);
  long long v = std::strtoll(field, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int32_t Tok_ParseRgb(char** cursor) {
  uint32_t colour = 0;
  bool complete = true;
  for (int i = 0; i < 3; ++i) {
    char* field = Tok_NextField(cursor);
    if (!field) return -1;
    if (!*field) complete = false;
    colour |= (static_cast<uint32_t>(Tok_Int(field)) & 0xFFu) << (8 * i);
  }
  return complete ? static_cast<int32_t>(colour) : -1;
}

}  // namespace kit
