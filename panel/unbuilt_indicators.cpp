/*
 * Answers both drawing slots with -1 and leaves the DC untouched.
 */
#include "panel/unbuilt_indicators.h"

int32_t Oprt_DrawNextTurn(HDC) { return -1; }
int32_t Oprt_DrawMapCursor(intptr_t, HDC) { return -1; }
