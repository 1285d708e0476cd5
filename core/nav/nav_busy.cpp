/*
 * Guards navigation work with a single claim word; both waiting forms loop over the same try, so a
 * claim follows the same rules however it is made.
 */
#include "core/nav/nav_busy.h"

#include <atomic>

#include "core/map/map_engine.h"
#include "kit/busy.h"
#include "platform/platform.h"

bool NavBusy_TryEnter(NavContext* nav, int32_t code) {
  // The engine's word is only read here; the claim below is made on the navigation word alone.
  if (NavBusy_ReadEngine(nav) > 0) return false;
  return kit::BusyState_TryEnter(&nav->busy, code);
}

void NavBusy_Enter(NavContext* nav, int32_t code, DWORD pollMs) {
  while (!NavBusy_TryEnter(nav, code)) Sleep(pollMs);
}

bool NavBusy_EnterWithin(NavContext* nav, int32_t code, DWORD pollMs, DWORD limitMs) {
  const DWORD since = GetTickCount();
  while (!NavBusy_TryEnter(nav, code)) {
    // The unsigned difference stays right when the tick count wraps. The try comes first, so even
    // a limit of 0 gets one.
    if (GetTickCount() - since >= limitMs) return false;
    Sleep(pollMs);
  }
  return true;
}

void NavBusy_Leave(NavContext* nav, int32_t code) { kit::BusyState_Leave(&nav->busy, code); }

int32_t NavBusy_Read(const NavContext* nav) { return NavWord_Read(nav->busy); }

int32_t NavBusy_ReadEngine(const NavContext* nav) { return NavWord_Read(nav->engine->busy); }

int32_t NavWord_Read(const int32_t& word) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(word)).load();
}
