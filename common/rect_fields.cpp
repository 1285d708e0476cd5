#include "common/rect_fields.h"

#include <cstdint>

#include <algorithm>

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

int32_t TField_Coord(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, -kSkinCoordMax, kSkinCoordMax));
}

RECT TField_Rect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  return RECT{TField_Coord(left), TField_Coord(top), TField_Coord(right), TField_Coord(bottom)};
}

RECT TField_ReadRectXYWH(RECT* rect, char** cursor) {
  int32_t v[4];
  bool read[4];
  ReadFour(cursor, v, read);
  // The sums of the values as read: a width that only takes a place far
  // off the screen back near it keeps its meaning.
  RECT r{TField_Coord(v[0]), TField_Coord(v[1]), 0, 0};
  if (read[2]) r.right = TField_Coord(int64_t{v[0]} + v[2]);
  if (read[3]) r.bottom = TField_Coord(int64_t{v[1]} + v[3]);
  if (rect) *rect = r;
  return r;
}

RECT TField_ReadRectLTRB(RECT* rect, char** cursor) {
  int32_t v[4];
  bool read[4];
  ReadFour(cursor, v, read);
  RECT r = TField_Rect(v[0], v[1], v[2], v[3]);
  if (rect) *rect = r;
  return r;
}
