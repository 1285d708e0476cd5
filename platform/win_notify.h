// Programs the system runs at its own events (CeRunAppAtEvent). There are no
// such events on the Linux host, so the registrations are only kept: one
// line "<event>,<program path>" each in the file "\Windows\RunAppAtEvent.txt"
// under the device root, which a host or a test reads.
//
// Threads: any; writes of the registration file are serialised by the module's
// lock.
#pragma once

#include "platform/win_types.h"

#define NOTIFICATION_EVENT_NONE 0
#define NOTIFICATION_EVENT_WAKEUP 11

// Registers the program (a device path) for the event, once; the event
// NOTIFICATION_EVENT_NONE removes every registration of the program. FALSE
// when the file cannot be written.
PLATFORM_API BOOL CeRunAppAtEvent(const WCHAR* application, LONG event);
