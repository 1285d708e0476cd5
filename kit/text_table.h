// Tokenizers of ".T" text tables. Lines end with LF (a CR before it is
// dropped); a field ends with a comma, the last field of a line too; a
// colour is three comma-terminated decimal components red, green, blue.
// Each cuts the text in place by writing zeros.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

namespace kit {

// Ends the line at `text` at its first LF (and at a CR just before it) and
// returns the start of the next line; null when the text has no LF (the text
// is left whole) or is null.
char* Tok_NextLine(char* text);

// Ends the field under the cursor at the first comma and moves the cursor
// past it; null when there is no comma (or no cursor or text), the cursor
// then stays.
char* Tok_NextField(char** cursor);

// Three fields read as integers, each kept to its low 8 bits, as 0x00BBGGRR;
// -1 when a comma is missing or a field is empty. The cursor ends after the
// last comma consumed.
int32_t Tok_ParseRgb(char** cursor);

// A decimal field as atoi reads it (leading blanks, a sign, digits), kept
// within the i32 range.
int32_t Tok_Int(const char* field);

}  // namespace kit
