// The navigation BusyState word (NavContext::busy): every long navigation
// operation waits until the word is idle (and, when it touches maps, until
// the engine's word is idle too), claims it with its own positive code and
// stores the negated code when done. The claim is one compare-and-swap, so
// two threads never hold the word at once; the word stays a plain signed
// 32-bit field that other modules and libraries poll in place.
#pragma once

#include <cstdint>

#include "core/nav_records.h"
#include "platform/win_types.h"

// The codes of the word; 9 and 10 were free and 9 now guards track loading.
enum NavBusyCode : int32_t {
  kNavBusyPlanAll = 1,
  kNavBusySetDestination = 2,
  kNavBusySetStart = 3,
  kNavBusyRoutePoint = 4,
  kNavBusyOptimise = 5,
  kNavBusyFitRoute = 6,
  kNavBusyClearRoute = 7,
  kNavBusyRegionMap = 8,   // open or select a region map
  kNavBusyTrackLoad = 9,   // a track file is read into the route's point area
  kNavBusyPendingZoom = 11,
  kNavBusyDrawMap = 12,
  kNavBusyFollow = 13,     // per-fix update, road matching, region lookup
};

// Claims the navigation word with `code` when neither it nor the engine's
// word is positive; false (nothing changed) otherwise.
bool NavBusy_TryEnter(NavContext* nav, int32_t code);
// Waits, sleeping `pollMs` between tries, until NavBusy_TryEnter succeeds.
void NavBusy_Enter(NavContext* nav, int32_t code, DWORD pollMs);
// The same, giving up (false, nothing changed) after `limitMs`: the wait of
// an operation that may refuse rather than hang on a word never released.
bool NavBusy_EnterWithin(NavContext* nav, int32_t code, DWORD pollMs, DWORD limitMs);
// Stores -code.
void NavBusy_Leave(NavContext* nav, int32_t code);
// The navigation word and the engine's word, read atomically.
int32_t NavBusy_Read(const NavContext* nav);
// Any word of the navigator's records that another thread writes in place
// (the simulation word, counters, flags), read atomically.
int32_t NavWord_Read(const int32_t& word);
int32_t NavBusy_ReadEngine(const NavContext* nav);
