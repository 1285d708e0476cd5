// The field parsers of button names and effect texts: numbers packed into a
// text with a separator after each ("M" distances, "X0_" offsets,
// relative rectangles, colours as "R_G_B_"). Each works on a cursor into the
// text and cuts it in place by writing a terminator over a separator.
//
// Threads: any; each call touches only the text it is given.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// The field under the cursor, ended by the first `separator` (which becomes
// a terminator) with the cursor moved past it; the field may be empty. Null,
// the cursor as it was, when the cursor or its text is null or no separator
// follows: the last field of a text needs its separator too.
char* Text_SplitAt(char** cursor, char separator);

// A number at the cursor of a read-only text: an optional '-', decimal
// digits and, with `fraction`, optionally a '.' and more digits, ended
// straight after by `separator`. True with the value and the cursor past the
// separator; false, with the cursor and `out` as they were, when a digit or
// the separator is missing. `end` bounds the text (null: the text's
// terminator does). Every number field of a button name or effect text is
// read here.
bool Text_NumberField(const char** cursor, const char* end, char separator, bool fraction,
                      double* out);
// The same for a whole number, saturated at the 32-bit range.
bool Text_IntField(const char** cursor, const char* end, char separator, int32_t* out);

// The rest of `text` after `prefix`, or null when the text does not begin
// with it (or either is null).
const char* Text_After(const char* text, const char* prefix);

// Up to four numbers x, y, w, h, each read only when its separator follows
// it: left = x, top = y, right = x + w, bottom = y + h. A missing x or y is
// 0, a missing w or h leaves right or bottom 0; an empty field reads 0.
// Every value and sum is held as a skin's are (TField_Coord, rect_fields.h). Without a cursor the rectangle is all
// zeros. The cursor ends past the last separator consumed.
RECT Text_ParseRect(RECT* rect, char** cursor, char separator);

// Three decimal numbers red, green, blue, each ended by the separator, as
// 0x00BBGGRR (each component keeps its low 8 bits); -1 when a separator is
// missing or a field is empty. The cursor still moves past every separator
// found.
int32_t Text_ParseColorSep(char** cursor, char separator);
