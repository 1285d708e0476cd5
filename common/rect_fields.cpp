#include "common/rect_fields.h"

#include <cstdint>

#include "kit/saturate.h"
#include "kit/text_table.h"

namespace {

// Up to four comma-ended values; `read` says which were there.
void ReadFour(char** cursor, int32_t values[4], bool read[4]) {
  for (int i = 0; i < 4; ++i) {
    values[i] = 0;
    read[i] = false;
  }
  if (!cursor || !*cursor) return;
  for (int i = 0; i < 4; ++i) {
    char* field = kit::Tok_NextField(cursor);
    if (!field) return;
    values[i] = kit::Tok_Int(field);
    read[i] = true;
  }
}

}  // namespace

RECT TField_ReadRectXYWH(RECT* rect, char** cursor) {
  int32_t v[4];
  bool read[4];
  ReadFour(cursor, v, read);
  RECT r{v[0], v[1], 0, 0};
  if (read[2]) r.right = kit::ClampI32(int64_t{v[0]} + v[2]);
  if (read[3]) r.bottom = kit::ClampI32(int64_t{v[1]} + v[3]);
  if (rect) *rect = r;
  return r;
}

RECT TField_ReadRectLTRB(RECT* rect, char** cursor) {
  int32_t v[4];
  bool read[4];
  ReadFour(cursor, v, read);
  RECT r{v[0], v[1], v[2], v[3]};
  if (rect) *rect = r;
  return r;
}
