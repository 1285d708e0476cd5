// Rectangle fields of ".T" text layouts: four comma-ended decimal values read
// from a field cursor, as x, y, width, height ("AllRect", cells, the message
// window) or as left, top, right, bottom (edit rectangles, page buttons,
// list rectangles, the navigator's window rectangle).
//
// Threads: any; each call touches only the text it is given.
#pragma once

#include "platform/win_types.h"

// Each value is read only when a comma follows it (the text is cut at the
// comma and the cursor moves past it); a value without its comma reads 0
// and the cursor stays. Without a cursor (or text) the rectangle is zeros.
// right = x + width only when the width was read (else 0), bottom = y +
// height likewise; the sums saturate at the 32-bit range.
RECT TField_ReadRectXYWH(RECT* rect, char** cursor);
// The four values as read.
RECT TField_ReadRectLTRB(RECT* rect, char** cursor);
