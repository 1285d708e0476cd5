// The wait hook: a call every wait of one thread makes while it waits. The
// thread that installs it (a host's window thread) runs the hook at least
// every `periodMs` of the clock while it sleeps, waits for an object or a
// thread, idles in GetMessageW, polls with PeekMessageW or waits for
// another thread or process to answer; so whatever loop it is in (a
// dialog's, a message box's, the host's own), a desktop window it shows
// stays drawn and its input arrives.
//
// Threads: installed and run on one thread; the hook runs outside every
// lock of the platform and may post and inject messages. A wait inside the
// hook does not run it again. Carried out by the clock (win_clock.cpp),
// the one wait every blocking call goes through.
#pragma once

#include "platform/win_types.h"

typedef void (*PLATFORM_WAIT_HOOK)(void);

// Installs `hook` for the calling thread (one thread at a time); a null hook
// removes it.
PLATFORM_API void Platform_SetWaitHook(PLATFORM_WAIT_HOOK hook, DWORD periodMs);
