// The session's tag: a short text naming the session this process is in
// (win_session.h), the same in each of its programs and different in every
// other session on the machine, for named objects that belong to one
// session (an input method's one-instance lock) rather than to the machine.
//
// Threads: any.
#pragma once

#include "platform/win_types.h"

// Writes the tag (letters, digits and dots, ended by a 0) into `out` and
// returns its length; 0 outside a session or when `chars` is too small.
PLATFORM_API int Platform_SessionTag(WCHAR* out, int chars);
