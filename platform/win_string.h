// String functions of the system library: the case of UTF-16 text.
//
// Threads: any; no state.
#pragma once

#include "platform/win_types.h"

// Upper-cases a zero-terminated text in place by Unicode's simple case
// mapping (the C library's UTF-8 locale); surrogate pairs and characters
// whose upper case lies outside the 16-bit range stay as they are. Returns
// the text (null for null).
PLATFORM_API WCHAR* CharUpperW(WCHAR* text);
