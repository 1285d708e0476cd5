// The shell's reaction to the core's other-map events (5004, the types
// below; NavCore_OnGisEventHooked in shell/events/nav_events.h gives the
// plug-ins their say first). A change of code page (type 1) first has the
// display write the texts the core draws and the language folder (value
// 0), then register the fonts of that folder, load its dot-matrix fonts and
// reopen the core's TrueType engine, and lets the panel and the dialogs load
// their skins again (value 1); a panel that cannot makes the navigator end.
// Type 2 events hold or resume the shell's paint and draw the panel's map
// cursor; types 3 and 4 go to the route list while it is open.
//
// Threads: the thread that set the code page (the window thread, or the
// worker at the first run) and the core's threads that post paint events;
// the panel's paint words are atomic.
#pragma once

#include <cstdint>

struct NavCoreContext;

// Other-map event types of this module (1 is kGisEventCodePage).
inline constexpr int32_t kGisEventPaint = 2;
// Passed on to the route list while it is open, as its types 4 and 5.
inline constexpr int32_t kGisEventListKind = 3;
inline constexpr int32_t kGisEventListRefill = 4;
inline constexpr int32_t kGisPaintHold = 1;
inline constexpr int32_t kGisPaintCursor = 2;
inline constexpr int32_t kGisPaintResume = 3;

// The shell's handling of an other-map event; 1.
intptr_t NavCore_OnGisEvent(NavCoreContext* context, int32_t type, int32_t kind, intptr_t value);
