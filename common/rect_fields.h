// Rectangle fields of ".T" text layouts: four comma-ended decimal values read
// from a field cursor, as x, y, width, height ("AllRect", cells, the message
// window) or as left, top, right, bottom (edit rectangles, page buttons,
// list rectangles, the navigator's window rectangle).
//
// Every place, extent and offset a skin gives, whatever reads it, goes
// through TField_Coord: held to +-kSkinCoordMax, forty times the widest
// screen, so that what the drawing works out from them (a width, a right
// edge from a left one, an inset, a width times a level of up to
// kSkinCoordMax) stays within 32 bits. A value at the edge of the integer
// range in a damaged or hostile skin then only puts its part off the screen.
//
// Threads: any; each call touches only the text it is given.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

inline constexpr int32_t kSkinCoordMax = 32767;

// A skin's place, extent or offset, or a sum of them worked out in 64 bits,
// held to +-kSkinCoordMax.
int32_t TField_Coord(int64_t value);
// A rectangle of four such values, each held.
RECT TField_Rect(int64_t left, int64_t top, int64_t right, int64_t bottom);

// Each value is read only when a comma follows it (the text is cut at the
// comma and the cursor moves past it); a value without its comma reads 0
// and the cursor stays. Without a cursor (or text) the rectangle is zeros.
// right = x + width only when the width was read (else 0), bottom = y +
// height likewise; every value and sum is held by TField_Coord.
RECT TField_ReadRectXYWH(RECT* rect, char** cursor);
// The four values as read, each held by TField_Coord.
RECT TField_ReadRectLTRB(RECT* rect, char** cursor);
